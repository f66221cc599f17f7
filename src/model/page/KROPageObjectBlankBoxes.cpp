#include "model/page/KROPageObject.h"

#include "objects/KROBoxObject.h"
#include "objects/KROObject.h"

namespace lumora {

std::vector<KROBoxObject*> KROPageObject::getBlankObjectArray() const
{
    std::vector<KROBoxObject*> blanks;
    for (const std::shared_ptr<KROBoxObject>& blank : _selectedBlankObjectArray)
        blanks.push_back(blank.get());
    return blanks;
}

void KROPageObject::deleteBlankBox()
{
    // Each index is taken after the earlier removals, so putting the blanks back from the last
    // to the first restores the list. A blank already off the list records nothing.
    for (const std::shared_ptr<KROBoxObject>& blank : _selectedBlankObjectArray) {
        const qint64 index = getObjectIndex(blank.get());
        if (index == kNotFound)
            continue;
        _blankObjectDeleteIndexArray.push_back(index);
        takeObjectAt(index);
    }
}

void KROPageObject::undoOneBoxFromBlankBox()
{
    if (_selectedBlankObjectArray.size() != 1 || _selectedObjectArray.size() != 1)
        return;
    KROObject* object = _selectedObjectArray.front();
    auto* box = object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
    if (!box)
        return;
    if (_blankObjectDeleteIndexArray.empty())
        deleteBlankBox();
    const qint64 index = getObjectIndex(box);
    if (index == kNotFound || _blankObjectDeleteIndexArray.empty())
        return;
    box->cancelHandringTracker();
    box->setRect(movingObjectRangeAngle(box->getBeforeRect(), box->rotateDegree()));
    box->setFixed(box->isBeforeFixed());
    box->setBeforeFixed(false);
    const std::shared_ptr<KROObject> owned = _objectArray[size_t(index)];
    _objectArray.erase(_objectArray.begin() + index);
    insertObjectAt(owned, _blankObjectDeleteIndexArray.front());
    // The box holds its place again: the drag is over and its blank gone for good, so nothing
    // may put the blank back beside it.
    clearDragLists();
    _isStartDragged = false;
    _isDraggedObj = false;
    _resizeClipping = kTrackerNone;
    thumbnailRedraw();
}

void KROPageObject::undoBoxFromBlankBox()
{
    qint64 k = qint64(_blankObjectDeleteIndexArray.size()) - 1;
    const std::vector<KROObject*> selection = _selectedObjectArray;
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        auto* box = (*it)->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(*it) : nullptr;
        if (!box || !box->isBeforeFixed())
            continue;
        box->setRect(box->getBeforeRect());
        box->setFixed(true);
        box->setBeforeFixed(false);
        const qint64 index = getObjectIndex(box);
        if (index == kNotFound)
            continue;
        const std::shared_ptr<KROObject> owned = _objectArray[size_t(index)];
        _objectArray.erase(_objectArray.begin() + index);
        insertObjectAt(owned, k >= 0 ? _blankObjectDeleteIndexArray[size_t(k)] : 0);
        --k;
    }
}

} // namespace lumora
