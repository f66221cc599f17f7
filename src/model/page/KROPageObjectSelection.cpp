/*
 * Keeps the page's selection in two places that must agree: the ordered list _selectedObjectArray
 * and the selected flag on the objects themselves. Clicks enter through selectObject, which hands
 * grouped objects to selectGroupObject, or through selectLockObject, which passes a click on a
 * locked object to what lies elsewhere under the point. The low-level helpers only reorder or
 * shorten the list, so their callers have to set or clear the flags. The queries at the end read
 * the list alone and change nothing.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>
#include <iterator>

namespace lumora {

namespace {

bool holds(const std::vector<KROObject*>& list, const KROObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

} // namespace

// Takes out every occurrence and does nothing when the object is not listed. The object's flag is
// left as it was.
void KROPageObject::removeFromSelection(KROObject* object)
{
    std::erase(_selectedObjectArray, object);
}

// Removing before appending keeps the list free of duplicates, so this serves both to add an
// object and to make a listed one the last.
void KROPageObject::moveToSelectionEnd(KROObject* object)
{
    removeFromSelection(object);
    _selectedObjectArray.push_back(object);
}

void KROPageObject::bringToSelectionEnd(KROObject* object)
{
    if (!object || getObjectIndex(object) == kNotFound)
        return;
    object->setSelected(true);
    moveToSelectionEnd(object);
}

// Reorders only members that are both flagged and listed, so it never adds to the selection. With
// the list a, m1, x, m2, a group of m1 and m2 and last = m1, the members move to give a, x, m1,
// m2, and then m1 goes last: a, x, m2, m1.
void KROPageObject::bringGroupToSelectionEnd(const KROGroupObject* group, KROObject* last)
{
    if (!group)
        return;
    for (KROObject* member : group->allObjects())
        if (member->isSelected() && std::find(_selectedObjectArray.begin(), _selectedObjectArray.end(), member) !=
                                        _selectedObjectArray.end())
            moveToSelectionEnd(member);
    if (last && std::find(_selectedObjectArray.begin(), _selectedObjectArray.end(), last) != _selectedObjectArray.end())
        moveToSelectionEnd(last);
}

bool KROPageObject::resetSelectedObject(qint64 index)
{
    if (index < 0 || index >= totalObjectCount())
        return false;
    KROObject* object = _objectArray[size_t(index)].get();
    // Read before the flag is cleared, because the result reports the former flag and not whether
    // the list changed.
    const bool wasSelected = object->isSelected();
    object->setSelected(false);
    // Also without its flag: the list must never keep an object that leaves the page.
    removeFromSelection(object);
    return wasSelected;
}

bool KROPageObject::resetSelectedObjects()
{
    bool any = false;
    // The flags have to go before the list is cleared, since the list is what tells which objects
    // to visit. The result is true if at least one listed object still had its flag.
    for (KROObject* object : _selectedObjectArray) {
        any = any || object->isSelected();
        object->setSelected(false);
    }
    _selectedObjectArray.clear();
    // Groups carry a flag and tracker objects of their own, outside the list, so they are reset
    // even when the list was empty.
    for (const std::shared_ptr<KROGroupObject>& group : _groupObjects) {
        group->setSelected(false);
        group->removeAllDrawTrackerObjects();
    }
    return any;
}

bool KROPageObject::selectObject(qint64 index, bool multiple)
{
    if (index < 0 || index >= totalObjectCount())
        return false;
    KROObject* object = _objectArray[size_t(index)].get();
    if (groupObject(object))
        return selectGroupObject(object, multiple, false);

    // The snapshot decides the result: true means the list differs in content or in order. A plain
    // click on an object already in the list therefore returns false.
    const std::vector<KROObject*> before = _selectedObjectArray;
    if (!multiple) {
        // Selecting an already selected object keeps a multiple selection, so a drag can start
        // from any of its members.
        if (!holds(_selectedObjectArray, object)) {
            _selectedObjectArray = {object};
            // Walks the whole page and not just the old list, so a flag that had no entry in the
            // list is cleared too.
            for (const std::shared_ptr<KROObject>& other : _objectArray)
                other->setSelected(other.get() == object);
            for (const std::shared_ptr<KROGroupObject>& group : _groupObjects) {
                group->setSelected(false);
                group->removeAllDrawTrackerObjects();
            }
        }
    } else {
        if (!holds(_selectedObjectArray, object)) {
            // Adding to a selection widens any partly selected group to all its members. Erasing
            // before appending puts them together where the group's last listed member stood: with
            // m1, a, m2 selected and b added, the list goes m1, m2, then m1, m2, a, then a, m1,
            // m2, and ends as a, m1, m2, b.
            std::vector<KROObject*> rebuilt;
            for (KROObject* selected : _selectedObjectArray) {
                if (KROGroupObject* group = groupObject(selected)) {
                    for (KROObject* member : group->allObjects()) {
                        std::erase(rebuilt, member);
                        rebuilt.push_back(member);
                        member->setSelected(true);
                    }
                } else if (!holds(rebuilt, selected)) {
                    rebuilt.push_back(selected);
                }
            }
            object->setSelected(true);
            rebuilt.push_back(object);
            _selectedObjectArray = std::move(rebuilt);
        } else {
            // A multiple selection toggles: choosing an object already listed takes it out, and
            // the others stay.
            removeFromSelection(object);
            object->setSelected(false);
        }
        for (const std::shared_ptr<KROGroupObject>& group : _groupObjects)
            group->removeAllDrawTrackerObjects();
    }
    return before != _selectedObjectArray;
}

bool KROPageObject::selectLockObject(qint64 index, gfx::Point viewPoint)
{
    if (index < 0 || index >= totalObjectCount())
        return false;
    KROObject* locked = _objectArray[size_t(index)].get();
    // Only a locked object that is already selected lets the click through; otherwise the
    // selection is left alone.
    if (!locked->isLocked() || !locked->isSelected())
        return false;
    KROObject* found = nullptr;
    // Runs from the highest index down, so the frontmost unlocked object under the point wins. The
    // left and top edges count as inside, the right and bottom ones do not, so of two rectangles
    // that share an edge only one is hit there.
    for (qint64 i = totalObjectCount() - 1; i >= 0 && !found; --i) {
        KROObject* candidate = _objectArray[size_t(i)].get();
        if (candidate == locked || candidate->isLocked())
            continue;
        const gfx::Rect r = getViewRectFromLayerRect(candidate->getRect());
        if (viewPoint.x >= r.minX() && viewPoint.x < r.maxX() && viewPoint.y >= r.minY() && viewPoint.y < r.maxY())
            found = candidate;
    }
    if (!found)
        return false;
    // Flags stay in step with the list: whatever leaves the selection loses its flag.
    resetSelectedObjects();
    if (KROGroupObject* group = groupObject(found)) {
        group->setSelected(true);
        // The other members go in first and the object that was hit is appended after them, which
        // leaves it last in the list.
        for (KROObject* member : group->allObjects()) {
            if (member == found)
                continue;
            member->setSelected(true);
            moveToSelectionEnd(member);
        }
    }
    found->setSelected(true);
    moveToSelectionEnd(found);
    locked->setSelected(false);
    return true;
}

// False for an empty selection, as is objectSelectingWithType.
bool KROPageObject::objectSelectingWithUnlock() const
{
    return std::any_of(_selectedObjectArray.begin(), _selectedObjectArray.end(),
                       [](const KROObject* o) { return !o->isLocked(); });
}

bool KROPageObject::objectSelectingWithType(long type) const
{
    return std::any_of(_selectedObjectArray.begin(), _selectedObjectArray.end(),
                       [type](const KROObject* o) { return o->objectType() == type; });
}

std::vector<KROObject*> KROPageObject::selectingObjectWithType(long type) const
{
    std::vector<KROObject*> found;
    std::copy_if(_selectedObjectArray.begin(), _selectedObjectArray.end(), std::back_inserter(found),
                 [type](const KROObject* o) { return o->objectType() == type; });
    return found;
}

// Grouped boxes are left out here as well as locked ones. The result keeps the order of selection.
std::vector<KROBoxObject*> KROPageObject::selectingUnlockAndHasImageBoxObject() const
{
    std::vector<KROBoxObject*> found;
    for (KROObject* object : _selectedObjectArray) {
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        if (box && !box->isLocked() && box->hasImage() && !groupObject(box))
            found.push_back(box);
    }
    return found;
}

// Unlike the unlocked variant, this one accepts locked and grouped boxes, but it leaves out boxes
// whose picture is a template image.
std::vector<KROBoxObject*> KROPageObject::selectingHasImageBoxObject() const
{
    std::vector<KROBoxObject*> found;
    for (KROObject* object : _selectedObjectArray) {
        auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
        if (box && box->hasImage() && !box->isTemplateImage())
            found.push_back(box);
    }
    return found;
}

} // namespace lumora
