/*
 * Gives read access to the page's objects and applies simple operations to all of them.
 * `_objectArray` owns the objects, and the methods here either hand out raw pointers into it or
 * turn such pointers back into shared ones. Counts are taken from the list on each call, so there
 * is no stored total to keep in step with insertions and removals.
 */
#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"

#include <algorithm>

namespace lumora {

namespace {

// Each entry is dereferenced without a test, so the list must not contain null pointers.
qint64 countOfType(const std::vector<std::shared_ptr<KROObject>>& objects, long type)
{
    return std::count_if(objects.begin(), objects.end(),
                         [type](const std::shared_ptr<KROObject>& o) { return o->objectType() == type; });
}

} // namespace

std::vector<KROObject*> KROPageObject::getObjectArray() const
{
    std::vector<KROObject*> objects;
    objects.reserve(_objectArray.size());
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        objects.push_back(object.get());
    return objects;
}

// Gives null if the object is not on this page, even if it is alive elsewhere.
std::shared_ptr<KROObject> KROPageObject::sharedObject(const KROObject* object) const
{
    for (const std::shared_ptr<KROObject>& candidate : _objectArray)
        if (candidate.get() == object)
            return candidate;
    return nullptr;
}

// Objects that are not on the page are left out, so the result may be shorter than the input and
// positions need not match.
std::vector<std::shared_ptr<KROObject>> KROPageObject::sharedObjects(const std::vector<KROObject*>& objects) const
{
    std::vector<std::shared_ptr<KROObject>> shared;
    for (const KROObject* object : objects)
        if (std::shared_ptr<KROObject> owned = sharedObject(object))
            shared.push_back(std::move(owned));
    return shared;
}

std::vector<KROObject*> KROPageObject::getSelectedObjectArray() const { return _selectedObjectArray; }

// Relies on the most recent selection being at the end of the list.
KROObject* KROPageObject::getLastSelectObject() const
{
    return _selectedObjectArray.empty() ? nullptr : _selectedObjectArray.back();
}

qint64 KROPageObject::textObjectCount() const { return countOfType(_objectArray, kObjectTypeText); }
qint64 KROPageObject::boxObjectCount() const { return countOfType(_objectArray, kObjectTypeBox); }
qint64 KROPageObject::illustObjectCount() const { return countOfType(_objectArray, kObjectTypeIllust); }
qint64 KROPageObject::totalObjectCount() const { return qint64(_objectArray.size()); }

bool KROPageObject::isAllFixedBox() const
{
    // Objects of other types do not count against the result, so a page without boxes, or an empty
    // one, gives true.
    return std::all_of(_objectArray.begin(), _objectArray.end(), [](const std::shared_ptr<KROObject>& o) {
        const auto* box = dynamic_cast<const KROBoxObject*>(o.get());
        return o->objectType() != kObjectTypeBox || (box && box->isFixed());
    });
}

void KROPageObject::setAllFixedBox()
{
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        auto* box = dynamic_cast<KROBoxObject*>(object.get());
        if (box && object->objectType() == kObjectTypeBox && !box->isFixed())
            box->setFixed(true);
    }
}

void KROPageObject::releaseWithoutMinimumInfo()
{
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        object->releaseWithoutMinimumInfo();
    // Groups are kept in a list of their own, which the loop above does not reach.
    for (const std::shared_ptr<KROGroupObject>& group : _groupObjects)
        group->releaseWithoutMinimumInfo();
}

} // namespace lumora
