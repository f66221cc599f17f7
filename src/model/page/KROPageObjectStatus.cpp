/*
 * Applies the auto-eliminate, locked and fixed marks to a list of objects, with the values matched
 * by position. Each command skips objects the mark does not apply to, remembers the former values,
 * and registers an undo that calls the same command with them, which in turn registers the way
 * back. When no mark changes, no undo step is registered.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"

namespace lumora {

namespace {

// The callers pass the current state as the fallback, so a short list leaves the rest alone: with
// three objects and one value, the second and third keep what they have.
bool statusValueAt(const std::vector<bool>& values, size_t i, bool fallback)
{
    return i < values.size() ? values[i] : fallback;
}

KROBoxObject* statusBox(KROObject* object)
{
    return object && object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
}

} // namespace

// The context menu's commands. The thumbnail does not show these states, so none refreshes it.

void KROPageObject::setObjectEliminateStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values)
{
    // Holds every object that was considered, changed or not, in step with former. For an
    // unchanged one the undo finds the value it already has and sets nothing.
    std::vector<KROObject*> visited;
    std::vector<bool> former;
    bool changed = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROObject* object = objects[i];
        if (!object || groupObject(object))
            continue;
        const bool was = object->isAutoEliminate();
        const bool value = statusValueAt(values, i, was);
        visited.push_back(object);
        former.push_back(was);
        if (value != was) {
            object->setIsAutoEliminate(value);
            changed = true;
        }
    }
    if (!changed)
        return;
    // The closure runs later and works on raw pointers, so keep goes along with them in case the
    // page drops the objects in the meantime.
    registerUndo([this, keep = sharedObjects(visited), visited, former] { setObjectEliminateStatus(visited, former); });
}

void KROPageObject::setObjectLockedStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values)
{
    std::vector<KROObject*> visited;
    std::vector<bool> former;
    bool changed = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROObject* object = objects[i];
        if (!object || groupObject(object))
            continue;
        // An empty box is a slot of the layout: there is nothing in it to protect.
        if (const KROBoxObject* box = statusBox(object); box && !box->hasImage())
            continue;
        const bool was = object->isLocked();
        const bool value = statusValueAt(values, i, was);
        visited.push_back(object);
        former.push_back(was);
        if (value != was) {
            object->setLocked(value);
            changed = true;
        }
    }
    if (!changed)
        return;
    registerUndo([this, keep = sharedObjects(visited), visited, former] { setObjectLockedStatus(visited, former); });
}

// Works on boxes alone, and not on locked or grouped ones. Only real changes are recorded here, so
// an empty list doubles as the test for nothing to undo.
void KROPageObject::setBoxObjectFixedStatus(const std::vector<KROObject*>& objects, const std::vector<bool>& values)
{
    std::vector<KROObject*> changed;
    std::vector<bool> former;
    for (size_t i = 0; i < objects.size(); ++i) {
        KROBoxObject* box = statusBox(objects[i]);
        if (!box || box->isLocked() || groupObject(box))
            continue;
        const bool was = box->isFixed();
        const bool value = statusValueAt(values, i, was);
        if (value == was)
            continue;
        box->setFixed(value);
        changed.push_back(box);
        former.push_back(was);
    }
    if (changed.empty())
        return;
    registerUndo([this, keep = sharedObjects(changed), changed, former] { setBoxObjectFixedStatus(changed, former); });
}

} // namespace lumora
