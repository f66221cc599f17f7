/*
 * Finds which object, blank box or group lies under a point given in view coordinates and answers
 * with an index or kNotFound. The searches walk their lists from the end, and nearly all stop at
 * the first hit, so the highest index wins where objects overlap. The index does not always refer
 * to the same list: it may count page objects, selected objects, selected blank objects or groups,
 * and a caller must look it up in the matching one. Except for blank boxes, the code returned by
 * hitTest decides what counts as a hit.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>

namespace lumora {

namespace {

qint64 indexInList(const std::vector<KROObject*>& list, const KROObject* object)
{
    const auto it = std::find(list.begin(), list.end(), object);
    return it == list.end() ? KROPageObject::kNotFound : qint64(it - list.begin());
}

bool isHandle(long tracker) { return tracker >= 1; }

// The platform's rule: left and top edges inside, right and bottom edges outside.
bool hitRectHolds(const gfx::Rect& r, gfx::Point p)
{
    // With a rect from x = 10 to 20, x = 10 is a hit and x = 20 is not, so two rects sharing an
    // edge never both claim a point on it.
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

} // namespace

KROObject* KROPageObject::objectHitTest(gfx::Point viewPoint) const
{
    const qint64 index = pointOnObject(viewPoint);
    return index == kNotFound ? nullptr : _objectArray[size_t(index)].get();
}

qint64 KROPageObject::pointOnObject(gfx::Point viewPoint) const
{
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i)
        if (_objectArray[size_t(i)]->hitTest(viewPoint) == kTrackerBody)
            return i;
    return kNotFound;
}

std::vector<qint64> KROPageObject::pointOnObjects(gfx::Point viewPoint) const
{
    std::vector<qint64> hits;
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i)
        if (_objectArray[size_t(i)]->hitTest(viewPoint) == kTrackerBody)
            hits.push_back(i);
    return hits;
}

qint64 KROPageObject::pointOnBlankObject(gfx::Point viewPoint) const
{
    // Blank boxes are tested by their layer rect instead of hitTest, so the point is converted
    // once up front. The result indexes _selectedBlankObjectArray.
    const gfx::Point p = getLayerPointFromViewPoint(viewPoint);
    for (qint64 i = qint64(_selectedBlankObjectArray.size()) - 1; i >= 0; --i)
        if (hitRectHolds(_selectedBlankObjectArray[size_t(i)]->getRect(), p))
            return i;
    return kNotFound;
}

qint64 KROPageObject::pointOnNotGroupObjectTopSelected(gfx::Point viewPoint) const
{
    // Comparing with >= also accepts codes above kTrackerBody, which the == test in pointOnObject
    // turns down.
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i) {
        KROObject* object = _objectArray[size_t(i)].get();
        if (object->isSelected() && !groupObject(object) && object->hitTest(viewPoint) >= kTrackerBody)
            return i;
    }
    return kNotFound;
}

qint64 KROPageObject::pointOnContainGroupObjectTopSelected(gfx::Point viewPoint) const
{
    // Walked from the end, so the hit kept last belongs to the object nearest the start.
    qint64 found = kNotFound;
    for (auto it = _selectedObjectArray.rbegin(); it != _selectedObjectArray.rend(); ++it) {
        const KROGroupObject* group = groupObject(*it);
        if (!group)
            continue;
        const std::vector<KROObject*> members = group->allObjects();
        for (auto m = members.rbegin(); m != members.rend(); ++m) {
            if ((*m)->hitTest(viewPoint) >= kTrackerBody) {
                const qint64 index = getObjectIndex(*m);
                // A member that is not in the page's list leaves an earlier hit standing. The
                // break below ends only this group's walk, and the outer loop goes on.
                if (index != kNotFound)
                    found = index;
                break;
            }
        }
    }
    return found;
}

qint64 KROPageObject::pointOnGroupObjectTopSelected(gfx::Point viewPoint) const
{
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i) {
        KROObject* object = _objectArray[size_t(i)].get();
        const KROGroupObject* group = groupObject(object);
        if (!group || !group->isSelected() || object->hitTest(viewPoint) < kTrackerBody)
            continue;
        // The hit is found through a member object, but the answer is the group's position in
        // _groupObjects, not an object index.
        for (size_t g = 0; g < _groupObjects.size(); ++g)
            if (_groupObjects[g].get() == group)
                return qint64(g);
    }
    return kNotFound;
}

qint64 KROPageObject::pointOnDragPointIncludeSelected(gfx::Point viewPoint) const
{
    for (qint64 i = qint64(_selectedObjectArray.size()) - 1; i >= 0; --i)
        if (isHandle(_selectedObjectArray[size_t(i)]->hitTest(viewPoint)))
            return i;
    return kNotFound;
}

qint64 KROPageObject::pointOnGroupDragPointIncludeSelected(gfx::Point viewPoint) const
{
    for (qint64 i = qint64(_selectedObjectArray.size()) - 1; i >= 0; --i) {
        KROGroupObject* group = groupObject(_selectedObjectArray[size_t(i)]);
        // The first group with a handle under the point ends the search, even if its last selected
        // object is not in the selection and the answer is therefore kNotFound.
        if (group && isHandle(group->hitTest(viewPoint)))
            return indexInList(_selectedObjectArray, group->lastSelectObject());
    }
    return kNotFound;
}

qint64 KROPageObject::pointOnObjectMyElse(gfx::Point viewPoint, const KROObject* myObject) const
{
    // Passing null for myObject excludes nothing, which gives the same answer as pointOnObject.
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i) {
        KROObject* object = _objectArray[size_t(i)].get();
        if (object != myObject && object->hitTest(viewPoint) == kTrackerBody)
            return i;
    }
    return kNotFound;
}

qint64 KROPageObject::pointOnObjectTopSelected(gfx::Point viewPoint) const
{
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i) {
        KROObject* object = _objectArray[size_t(i)].get();
        if (object->isSelected() && object->hitTest(viewPoint) >= kTrackerBody)
            return i;
    }
    return kNotFound;
}

qint64 KROPageObject::pointOnDragPointInclude(gfx::Point viewPoint) const
{
    for (qint64 i = totalObjectCount() - 1; i >= 0; --i)
        if (isHandle(_objectArray[size_t(i)]->hitTest(viewPoint)))
            return i;
    return kNotFound;
}

} // namespace lumora
