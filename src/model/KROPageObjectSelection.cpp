/*
 * Keeps the page's selection in two places that must agree: an ordered list of raw object pointers
 * and a flag on each object. The two list helpers change the list alone and leave the flag to
 * their callers; the other methods update both. An object that belongs to a group is handed on to
 * the group selection. Groups have a flag and tracker objects of their own, which a full reset
 * clears too.
 */
#include "model/KROPageObject.h"

#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>

namespace lumora {

namespace {

bool holds(const std::vector<KROObject*>& list, const KROObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

} // namespace

void KROPageObject::removeFromSelection(KROObject* object)
{
    std::erase(_selectedObjectArray, object);
}

// Removing first keeps the object in the list once, now as its last entry.
void KROPageObject::moveToSelectionEnd(KROObject* object)
{
    removeFromSelection(object);
    _selectedObjectArray.push_back(object);
}

bool KROPageObject::resetSelectedObject(qint64 index)
{
    if (index < 0 || index >= totalObjectCount())
        return false;
    KROObject* object = _objectArray[size_t(index)].get();
    // Read before the flag is cleared, since the answer is the former state.
    const bool wasSelected = object->isSelected();
    object->setSelected(false);
    // Also without its flag: the list must never keep an object that leaves the page.
    removeFromSelection(object);
    return wasSelected;
}

bool KROPageObject::resetSelectedObjects()
{
    bool any = false;
    for (KROObject* object : _selectedObjectArray) {
        any = any || object->isSelected();
        object->setSelected(false);
    }
    _selectedObjectArray.clear();
    for (const std::shared_ptr<KROGroupObject>& group : _groupObjects) {
        group->setSelected(false);
        group->removeAllDrawTrackerObjects();
    }
    return any;
}

// For an object outside any group the answer tells whether the list changed, order included; an
// index out of range changes nothing.
bool KROPageObject::selectObject(qint64 index, bool multiple)
{
    if (index < 0 || index >= totalObjectCount())
        return false;
    KROObject* object = _objectArray[size_t(index)].get();
    if (groupObject(object))
        return selectGroupObject(object, multiple, false);

    const std::vector<KROObject*> before = _selectedObjectArray;
    if (!multiple) {
        // Selecting an already selected object keeps a multiple selection, so a drag can start
        // from any of its members.
        if (!holds(_selectedObjectArray, object)) {
            _selectedObjectArray = {object};
            for (const std::shared_ptr<KROObject>& other : _objectArray)
                other->setSelected(other.get() == object);
            for (const std::shared_ptr<KROGroupObject>& group : _groupObjects) {
                group->setSelected(false);
                group->removeAllDrawTrackerObjects();
            }
        }
    } else {
        if (!holds(_selectedObjectArray, object)) {
            // Rebuilt so that a group with a selected member is taken whole and without
            // duplicates: with a and b grouped, the list a, x, b plus a new y becomes x, a, b, y,
            // because each pass over the group moves its members to the end.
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
            // Multiple selection works as a toggle, so picking a selected object drops it.
            removeFromSelection(object);
            object->setSelected(false);
        }
        for (const std::shared_ptr<KROGroupObject>& group : _groupObjects)
            group->removeAllDrawTrackerObjects();
    }
    return before != _selectedObjectArray;
}

} // namespace lumora
