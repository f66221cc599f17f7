/*
 * Keeps the page's list of groups and the selection that goes with it. Lookups climb from an
 * object to its outermost group, which then stands for the object as one unit.
 * addGroupWithGroupObject and removeGroup lead to each other through undo, and the shared pointer
 * captured there keeps a removed group alive. Inside a selected group single members can be
 * picked; that sub-selection is the group's draw tracker list and has to stay in step with the
 * page's selection array.
 */
#include "model/page/KROPageObject.h"

#include "model/page/KROUndoManager.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>

namespace lumora {

namespace {

bool holds(const std::vector<KROObject*>& list, const KROObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

bool isDirectMember(const KROGroupObject& group, const KROObject* object)
{
    return holds(group.containObjects(), object);
}

} // namespace

// Finds the owning pointer for a raw one, so that an undo can hold the group. Null when the page's
// list does not contain it.
std::shared_ptr<KROGroupObject> KROPageObject::sharedGroup(const KROGroupObject* group) const
{
    for (const std::shared_ptr<KROGroupObject>& candidate : _groupObjects)
        if (candidate.get() == group)
            return candidate;
    return nullptr;
}

// Answers the outermost group, not the direct one. An outermost group passed in yields null, as
// nothing contains it; groupObjectArray relies on this to keep such a group as its own unit.
KROGroupObject* KROPageObject::groupObject(const KROObject* object) const
{
    if (!object)
        return nullptr;
    for (const std::shared_ptr<KROGroupObject>& group : _groupObjects)
        if (isDirectMember(*group, object))
            return upperGroupObject(group.get());
    return nullptr;
}

KROGroupObject* KROPageObject::upperGroupObject(KROGroupObject* group) const
{
    // Each climb needs a group not yet passed, so a malformed cycle cannot hold the loop.
    for (size_t climbs = 0; group && climbs <= _groupObjects.size(); ++climbs) {
        KROGroupObject* outer = nullptr;
        for (const std::shared_ptr<KROGroupObject>& candidate : _groupObjects)
            if (isDirectMember(*candidate, group)) {
                outer = candidate.get();
                break;
            }
        if (!outer)
            return group;
        group = outer;
    }
    return group;
}

// Keeps the order of first appearance and drops nulls and repeats: with A and B in group G, the
// list A, C, B gives G, C.
std::vector<KROObject*> KROPageObject::groupObjectArray(const std::vector<KROObject*>& objects) const
{
    std::vector<KROObject*> units;
    for (KROObject* object : objects) {
        KROObject* unit = groupObject(object);
        if (!unit)
            unit = object;
        if (unit && !holds(units, unit))
            units.push_back(unit);
    }
    return units;
}

// Adds without touching the selection or registering an undo, unlike addGroupWithGroupObject.
void KROPageObject::addGroupObject(const std::shared_ptr<KROGroupObject>& group)
{
    if (group)
        _groupObjects.push_back(group);
}

void KROPageObject::addGroupWithGroupObject(const std::shared_ptr<KROGroupObject>& group)
{
    if (!group)
        return;
    for (KROObject* member : group->allObjects()) {
        member->setSelected(true);
        moveToSelectionEnd(member);
    }
    // The last member becomes the primary object of a following drag.
    if (KROObject* last = group->lastSelectObject())
        moveToSelectionEnd(last);
    group->setSelected(true);
    _groupObjects.push_back(group);
    registerUndo([this, group] { removeGroup(group.get()); });
}

void KROPageObject::removeGroup(KROGroupObject* group)
{
    const auto it = std::find_if(_groupObjects.begin(), _groupObjects.end(),
                                 [group](const std::shared_ptr<KROGroupObject>& g) { return g.get() == group; });
    if (!group || it == _groupObjects.end())
        return;
    // This call reselects the members and registers the undo but leaves the list as it is. The
    // group is erased afterwards, when the undo has already captured a shared pointer to it.
    removeGroupAtIndex(it - _groupObjects.begin());
    std::erase_if(_groupObjects, [group](const std::shared_ptr<KROGroupObject>& g) { return g.get() == group; });
}

void KROPageObject::removeGroupAtIndex(qint64 index)
{
    if (index < 0 || size_t(index) >= _groupObjects.size())
        return;
    const std::shared_ptr<KROGroupObject> group = _groupObjects[size_t(index)];
    for (KROObject* member : group->containObjects()) {
        // A nested group survives as a group: its members are selected together and its
        // sub-selection is cleared.
        if (auto* inner = member->objectType() == kObjectTypeGroup ? dynamic_cast<KROGroupObject*>(member) : nullptr) {
            for (KROObject* object : inner->allObjects()) {
                object->setSelected(true);
                moveToSelectionEnd(object);
            }
            inner->setSelected(true);
            inner->removeAllDrawTrackerObjects();
        } else {
            member->setSelected(true);
            moveToSelectionEnd(member);
        }
    }
    if (KROObject* last = group->lastSelectObject())
        moveToSelectionEnd(last);
    // Undo appends the group at the end of the list, so its former index is not restored.
    registerUndo([this, group] { addGroupWithGroupObject(group); });
}

// Returns whether the selection array changed, order included. An object in no group also gives
// false, so the result does not tell the two cases apart.
bool KROPageObject::selectGroupObject(KROObject* object, bool multiple, bool rightMouseDown)
{
    KROGroupObject* group = groupObject(object);
    if (!group)
        return false;
    // The branches below modify the selection and the sub-selection, so their former state is
    // copied first.
    const std::vector<KROObject*> before = _selectedObjectArray;
    const std::vector<KROObject*> members = group->allObjects();
    const std::vector<KROObject*> sub = group->drawTrackerObjects();
    const bool groupSelected = group->isSelected();
    const bool inSub = holds(sub, object);
    const bool others = std::any_of(_selectedObjectArray.begin(), _selectedObjectArray.end(),
                                    [&members](const KROObject* o) { return !holds(members, o); });
    auto appendAllMembers = [&] {
        for (KROObject* member : members) {
            member->setSelected(true);
            moveToSelectionEnd(member);
        }
    };
    auto makeLastOfSub = [&] {
        group->removeDrawTrackerObject(object);
        group->addDrawTrackerObject(object);
    };

    bool commonTail = true;
    // A plain click takes the whole group first. With the group selected and nothing outside it, a
    // click on a member not yet picked narrows the selection to that member.
    if (!rightMouseDown && !multiple) {
        if (!groupSelected) {
            resetSelectedObjects();
            appendAllMembers();
        } else if (others) {
            for (KROObject* member : members)
                moveToSelectionEnd(member);
        } else if (!inSub) {
            resetSelectedObjects();
            makeLastOfSub();
        } else {
            makeLastOfSub();
        }
        group->setSelected(true);
    } else if (rightMouseDown) {
        // A right click keeps a selection of the whole group, but replaces a sub-selection the
        // object is not part of.
        if (!groupSelected) {
            resetSelectedObjects();
            group->setSelected(true);
            appendAllMembers();
        } else if (!sub.empty() && !inSub) {
            for (KROObject* member : sub) {
                member->setSelected(false);
                removeFromSelection(member);
            }
            group->removeAllDrawTrackerObjects();
            makeLastOfSub();
        } else if (!sub.empty()) {
            makeLastOfSub();
        }
    } else if (!groupSelected) {
        group->setSelected(true);
        for (const std::shared_ptr<KROGroupObject>& g : _groupObjects)
            g->removeAllDrawTrackerObjects();
        appendAllMembers();
    } else if (!inSub && others) {
        // With outside objects selected too, a multiple click drops the whole group. The common
        // tail is skipped, as it would select the clicked object again.
        for (KROObject* member : members) {
            member->setSelected(false);
            removeFromSelection(member);
        }
        group->setSelected(false);
        commonTail = false;
    } else if (!inSub) {
        group->addDrawTrackerObject(object);
        // Read again, since sub was copied before the add. With A, B, C selected as a group, a
        // multiple click on B leaves just B; one on C then gives B and C.
        const std::vector<KROObject*> nowSub = group->drawTrackerObjects();
        for (KROObject* member : members)
            if (!holds(nowSub, member)) {
                member->setSelected(false);
                removeFromSelection(member);
            }
    } else {
        object->setSelected(false);
        group->removeDrawTrackerObject(object);
        removeFromSelection(object);
        if (!group->drawTrackerObjects().empty()) {
            group->setFirstSelectObject(object);
            commonTail = false;
        } else {
            // With the last picked member gone, the group goes back to being selected as a whole.
            appendAllMembers();
        }
    }

    if (commonTail) {
        object->setSelected(true);
        moveToSelectionEnd(object);
        group->setLastSelectObject(object);
    }
    return before != _selectedObjectArray;
}

bool KROPageObject::addGroupWithObjectArray(const std::vector<KROObject*>& objects)
{
    // Who joins is settled before anything changes: a selection of locked objects alone makes no
    // group (a group without members has no last member to select).
    std::vector<KROObject*> members;
    for (KROObject* unit : groupObjectArray(objects)) {
        if (!unit || holds(members, unit))
            continue;
        // Locked single objects stay out, while a group joins whatever its own lock state is.
        if (unit->objectType() != kObjectTypeGroup && unit->isLocked())
            continue;
        members.push_back(unit);
    }
    if (members.empty())
        return false;

    std::vector<KROObject*> freedBoxes;
    for (KROObject* unit : members) {
        if (auto* group = unit->objectType() == kObjectTypeGroup ? dynamic_cast<KROGroupObject*>(unit) : nullptr) {
            group->removeAllDrawTrackerObjects();
            group->setSelected(false);
        } else if (auto* box = unit->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(unit) : nullptr;
                   box && box->isFixed()) {
            box->setFixed(false);
            // Just the boxes that were fixed are noted, so undo does not fix others.
            freedBoxes.push_back(box);
        }
    }
    // Undo runs in reverse: the group goes first, then the boxes are fixed again.
    const std::vector<bool> fixedAgain(freedBoxes.size(), true);
    // Registered even when no box was freed. The captured keep holds the boxes for the raw
    // pointers beside it.
    registerUndo([this, keep = sharedObjects(freedBoxes), freedBoxes, fixedAgain] {
        setBoxObjectFixedStatus(freedBoxes, fixedAgain);
    });
    addGroupWithGroupObject(std::make_shared<KROGroupObject>(members));
    return true;
}

std::vector<KROObject*> KROPageObject::selectedObjectAndGroupArray() const
{
    std::vector<KROObject*> result;
    auto putFront = [&result](KROObject* object) {
        if (!holds(result, object))
            result.insert(result.begin(), object);
    };
    // Walking backwards and inserting at the front keeps the selection order, with the other group
    // members ahead of the selected one. X and B selected, with B in a group of A, B, C, gives X,
    // A, C, B.
    for (auto it = _selectedObjectArray.rbegin(); it != _selectedObjectArray.rend(); ++it) {
        putFront(*it);
        if (const KROGroupObject* group = groupObject(*it)) {
            const std::vector<KROObject*> members = group->allObjects();
            for (auto m = members.rbegin(); m != members.rend(); ++m)
                putFront(*m);
        }
    }
    return result;
}

std::vector<KROObject*> KROPageObject::selectedObjectArrayWithoutGroup() const
{
    std::vector<KROObject*> result;
    for (KROObject* object : _selectedObjectArray)
        if (!groupObject(object))
            result.push_back(object);
    return result;
}

qint64 KROPageObject::topObjectIndex(const KROGroupObject* group) const
{
    if (!group)
        return kNotFound;
    // Stays -1 when no member is found on the page. The test below keeps kNotFound out of the
    // maximum.
    qint64 top = -1;
    for (const KROObject* member : group->allObjects()) {
        const qint64 index = getObjectIndex(member);
        if (index != kNotFound)
            top = std::max(top, index);
    }
    return top;
}

} // namespace lumora
