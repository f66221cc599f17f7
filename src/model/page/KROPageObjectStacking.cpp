/*
 * Moves objects up and down in the page's array, where a higher index is nearer the front and the
 * texts take the highest slots. The four commands share one scheme: they find the limit slots for
 * texts and for other objects, visit the objects in stacking order, and turn each into a signed
 * number of steps. moveObjectZOrder then applies the steps one by one and registers their reverse
 * as the undo.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROObject.h"

namespace lumora {

namespace {

enum class Towards { Front, Back };

// The slots one class of objects may take: texts above every other object.
struct ClassSlots {
    qint64 text;
    qint64 other;
    // Returns a reference, so that a command can use up a slot by changing the count in place.
    qint64& of(const KROObject* object) { return object->objectType() == kObjectTypeText ? text : other; }
};

} // namespace

// Pairs each object with its step; surplus entries in the longer vector are ignored, and so are
// objects that are not on the page.
void KROPageObject::moveObjectZOrder(const std::vector<KROObject*>& objects, const std::vector<qint64>& steps)
{
    std::vector<KROObject*> moved;
    std::vector<qint64> undoSteps;
    const size_t count = std::min(objects.size(), steps.size());
    for (size_t i = 0; i < count; ++i) {
        const qint64 index = getObjectIndex(objects[i]);
        if (index == kNotFound)
            continue;
        objects[i]->releaseWithoutMinimumInfo();
        // This copy of the pointer keeps the object alive between erase and insert. The target
        // index counts in the shortened array: an object at 2 with step 1 is taken out and put in
        // at 3, which is where it ends up.
        std::shared_ptr<KROObject> owned = _objectArray[size_t(index)];
        _objectArray.erase(_objectArray.begin() + index);
        insertObjectAt(std::move(owned), index + steps[i]);
        // Each move shifts the indexes the next one relies on, so the undo must run backwards.
        // Hence both lists are filled from the front and the steps are negated.
        moved.insert(moved.begin(), objects[i]);
        undoSteps.insert(undoSteps.begin(), -steps[i]);
    }
    thumbnailRedraw();
    registerUndo([this, keep = sharedObjects(moved), moved, undoSteps] { moveObjectZOrder(moved, undoSteps); });
}

namespace {

// Visiting the selection in stacking order (topmost first towards the front, lowest first
// towards the back) keeps its own order whatever order it was selected in: steps are worked
// out on the indexes before any move and applied one after the other.
std::vector<KROObject*> visitOrder(const KROPageObject& page, const std::vector<KROObject*>& objects, Towards towards)
{
    return page.sortObjectByZOrder(objects, towards == Towards::Back);
}

} // namespace

void KROPageObject::moveObjectToFront(const std::vector<KROObject*>& objects)
{
    const qint64 n = totalObjectCount();
    // With five objects of which one is a text, the highest slot is 4 for texts and 3 for the
    // others.
    ClassSlots top{n - 1, n - 1 - textObjectCount()};
    const std::vector<KROObject*> visited = visitOrder(*this, objects, Towards::Front);
    std::vector<qint64> steps;
    for (KROObject* object : visited) {
        qint64& slot = top.of(object);
        // An object already at its limit stays there and lowers the limit for the next one. With
        // no texts, five objects and 4 and 2 selected, 4 stays, the limit drops to 3, and 2 moves
        // up to 3. Without this a block at the top would change its inner order.
        if (getObjectIndex(object) == slot) {
            steps.push_back(0);
            --slot;
        } else {
            steps.push_back(1);
        }
    }
    moveObjectZOrder(visited, steps);
}

void KROPageObject::moveObjectToBack(const std::vector<KROObject*>& objects)
{
    const qint64 n = totalObjectCount();
    // With five objects of which two are texts, the lowest slot is 3 for texts and 0 for the
    // others.
    ClassSlots bottom{n - textObjectCount(), 0};
    const std::vector<KROObject*> visited = visitOrder(*this, objects, Towards::Back);
    std::vector<qint64> steps;
    for (KROObject* object : visited) {
        qint64& slot = bottom.of(object);
        if (getObjectIndex(object) == slot) {
            steps.push_back(0);
            ++slot;
        } else {
            steps.push_back(-1);
        }
    }
    moveObjectZOrder(visited, steps);
}

void KROPageObject::moveObjectToFrontEnd(const std::vector<KROObject*>& objects)
{
    const qint64 n = totalObjectCount();
    ClassSlots top{n - 1, n - 1 - textObjectCount()};
    const std::vector<KROObject*> visited = visitOrder(*this, objects, Towards::Front);
    std::vector<qint64> steps;
    for (KROObject* object : visited) {
        qint64& slot = top.of(object);
        // The step is the whole distance to the next free slot. With five objects, no texts and 1
        // and 3 selected, 3 goes to 4 by one step and 1 goes to 3 by two, so their relative order
        // is kept.
        steps.push_back(slot - getObjectIndex(object));
        --slot;
    }
    moveObjectZOrder(visited, steps);
}

void KROPageObject::moveObjectToBackEnd(const std::vector<KROObject*>& objects)
{
    const qint64 n = totalObjectCount();
    ClassSlots bottom{n - textObjectCount(), 0};
    const std::vector<KROObject*> visited = visitOrder(*this, objects, Towards::Back);
    std::vector<qint64> steps;
    for (KROObject* object : visited) {
        qint64& slot = bottom.of(object);
        steps.push_back(slot - getObjectIndex(object));
        ++slot;
    }
    moveObjectZOrder(visited, steps);
}

} // namespace lumora
