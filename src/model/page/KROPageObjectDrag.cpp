/*
 * Carries out a mouse drag of the selected objects: moving, resizing or rotating them, with undo
 * and redo. startDraggObject finds the tracker under the pointer, records where things stand and
 * may put blank boxes in place of fixed pictures; draggObject then works from those start values
 * at each mouse move. endDraggObject registers the undo step, or passes to cancelDraggObject if
 * nothing moved. The lists filled at the start are shared by these steps and cleared at the end.
 * moveObjectRemoveObject undoes a drag and moveObjectInsertObject redoes it, each registering the
 * other with a new DragRecord.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROObject.h"

#include <algorithm>
#include <cmath>

namespace lumora {

// Holds a drag's objects with their rectangles, options and group angles in parallel lists. The
// undo and redo closures keep it by value, and its shared pointers keep alive the objects, blanks
// and groups that have left the page in the meantime.
struct KROPageObject::DragRecord {
    std::vector<std::shared_ptr<KROObject>> objects;
    std::vector<gfx::Rect> rects;
    std::vector<QVariantMap> options;
    std::vector<std::shared_ptr<KROBoxObject>> blanks;
    std::vector<gfx::Rect> blankRects;
    std::vector<QVariantMap> blankOptions;
    // Where each blank box stands (or is to stand) in the object list; -1 for none.
    std::vector<qint64> indexes;
    // Entry i of groupAngles belongs to entry i of groups. currentDragRecord leaves both empty,
    // and the methods that end a drag fill them.
    std::vector<std::shared_ptr<KROGroupObject>> groups;
    std::vector<double> groupAngles;
    // The boxes an undo put back into their blanks' places; a redo lifts them out again.
    std::vector<std::shared_ptr<KROObject>> returnedBoxes;
};

namespace {

// The presence of this key in the recorded attributes sends a line through setRectWithOption when
// it is put back.
const QString kDragLineDegreeType = QStringLiteral("LineDegreeType");

KROLineObject* dragLine(KROObject* object)
{
    return object && object->objectType() == kObjectTypeLine ? dynamic_cast<KROLineObject*>(object) : nullptr;
}

KROBoxObject* dragBox(KROObject* object)
{
    return object && object->objectType() == kObjectTypeBox ? dynamic_cast<KROBoxObject*>(object) : nullptr;
}

// A line's rectangle does not say which corners its ends are on: what is kept of a line carries
// its diagonal too.
gfx::Rect dragRecordRect(KROObject& object, QVariantMap* attributes)
{
    // The line's own options are merged into the attributes, and where both have a key, the line's
    // value wins. The attributes pointer must not be null.
    const gfx::Rect rect = object.getRectAndAttributes(attributes);
    if (KROLineObject* line = dragLine(&object)) {
        QVariantMap diagonal;
        line->getRectAndOption(&diagonal);
        attributes->insert(diagonal);
    }
    return rect;
}

void dragApplyRect(KROObject& object, const gfx::Rect& rect, const QVariantMap& attributes)
{
    // Counterpart of dragRecordRect. A line whose record lacks the diagonal is treated like the
    // other objects.
    KROLineObject* line = dragLine(&object);
    if (line && attributes.contains(kDragLineDegreeType)) {
        line->setRectWithOption(rect, attributes);
        line->setAttributes(attributes);
    } else {
        object.setRectWithAttributes(rect, attributes);
    }
}

// Brings an angle into the range from 0 up to but not including 360. fmod keeps the sign, so -90
// stays -90 and becomes 270, and 725 becomes 5. A tiny negative angle can round to exactly 360
// when 360 is added, which the last line turns into 0.
double normalizedDragDegree(double degree)
{
    double d = std::fmod(degree, 360.0);
    if (d < 0)
        d += 360.0;
    return d >= 360.0 ? 0 : d;
}

bool dragHolds(const std::vector<KROObject*>& list, const KROObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

} // namespace

// True for a fixed box with an image that is dragged by its body: the picture is then lifted out
// and a blank box stays in its place. Dragging such a box by a handle does not pull it out.
bool KROPageObject::isPulledOutBox(const KROObject* object, long tracker)
{
    const auto* box = object && object->objectType() == kObjectTypeBox ? dynamic_cast<const KROBoxObject*>(object)
                                                                       : nullptr;
    return box && tracker == kTrackerBody && box->isFixed() && box->hasImage();
}

// The lists are read by common indexes, so they are emptied together.
void KROPageObject::clearDragLists()
{
    _draggObjects.clear();
    _draggStartObjectRectOnPage.clear();
    _draggStartObjectOptions.clear();
    _selectedBlankObjectArray.clear();
    _draggStartBlankObjectRectOnPage.clear();
    _draggStartBlankObjectOptions.clear();
    _blankObjectDeleteIndexArray.clear();
}

KROPageObject::DragRecord KROPageObject::currentDragRecord() const
{
    DragRecord record;
    record.objects = _draggObjects;
    record.rects = _draggStartObjectRectOnPage;
    record.options = _draggStartObjectOptions;
    record.blanks = _selectedBlankObjectArray;
    record.blankRects = _draggStartBlankObjectRectOnPage;
    record.blankOptions = _draggStartBlankObjectOptions;
    record.indexes = _blankObjectDeleteIndexArray;
    return record;
}

// ---------------------------------------------------------------------------------------------
// Mouse down

void KROPageObject::startDraggObject(gfx::Point viewPoint, int* objOverStatus)
{
    if (objOverStatus)
        *objOverStatus = 0;
    // The state of an earlier drag is cleared before the first early return. If this method gives
    // up, the later mouse moves then find no started drag.
    clearDragLists();
    _isStartDragged = false;
    _isDraggedObj = false;
    _resizeClipping = kTrackerNone;
    if (_selectedObjectArray.empty())
        return;

    auto indexInSelection = [this](const KROObject* object) {
        const auto it = std::find(_selectedObjectArray.begin(), _selectedObjectArray.end(), object);
        return it == _selectedObjectArray.end() ? kNotFound : qint64(it - _selectedObjectArray.begin());
    };
    // Handles are tried before bodies, so a handle of a selected object still works where another
    // object lies on top of it.
    const qint64 onHandle = pointOnDragPointIncludeSelected(viewPoint);
    const qint64 onGroupHandle = pointOnGroupDragPointIncludeSelected(viewPoint);
    qint64 selected = kNotFound;
    // When an object's handle and a group's handle are both hit, the later one in the selection
    // wins: of positions 1 and 3, position 3.
    if (onHandle != kNotFound && onGroupHandle != kNotFound)
        selected = std::max(onHandle, onGroupHandle);
    else
        selected = onHandle != kNotFound ? onHandle : onGroupHandle;
    if (selected == kNotFound) {
        const qint64 index = pointOnObject(viewPoint);
        if (index == kNotFound)
            return;
        KROObject* hit = _objectArray[size_t(index)].get();
        // For a hit on a member of a group, the selection is searched for the last of the group's
        // tracker objects, if it has some, rather than for the member itself.
        const KROGroupObject* group = groupObject(hit);
        if (group && !group->drawTrackerObjects().empty())
            selected = indexInSelection(group->drawTrackerObjects().back());
        else
            selected = indexInSelection(hit);
        if (selected == kNotFound)
            return;
    }
    KROObject* primary = _selectedObjectArray[size_t(selected)];
    // draggObject takes the last of the selected units as the leading one, so the object that was
    // grabbed must stand at the end.
    moveToSelectionEnd(primary);
    if (primary->isLocked())
        return;

    // The object itself is tested first and its group only if the object has nothing there. From
    // here actor is the one whose permissions count.
    long tracker = primary->hitTest(viewPoint);
    KROObject* actor = primary;
    if (tracker == kTrackerNone)
        if (KROGroupObject* group = groupObject(primary)) {
            actor = group;
            tracker = group->hitTest(viewPoint);
        }
    // Nothing under the pointer can act: a drag without a tracker would have no step to make.
    if (tracker == kTrackerNone)
        return;
    // Trackers 1 to 8 resize, 9 to 12 rotate, and the body tracker moves. A line may start on 9 to
    // 12 without being rotatable. A box with an image may start by its body even when it cannot
    // move, since a fixed box is to be pulled out below.
    bool mayStart = true;
    if (tracker >= 1 && tracker <= 8) {
        mayStart = actor->canResize();
    } else if (tracker >= 9 && tracker <= 12) {
        mayStart = actor->objectType() == kObjectTypeLine || actor->canRotate();
    } else if (tracker == kTrackerBody) {
        const KROBoxObject* box = dragBox(actor);
        mayStart = actor->canMove() || (box && box->hasImage());
    }
    if (!mayStart)
        return;

    const std::vector<KROObject*> dragged = selectedObjectAndGroupArray();
    // Each pulled-out picture leaves a blank box behind for the length of the drag, which is one
    // more object and image box on the page: on a full page the pull-out cannot start.
    const qint64 pullOuts = std::count_if(dragged.begin(), dragged.end(),
                                          [tracker](const KROObject* o) { return isPulledOutBox(o, tracker); });
    if (pullOuts > 0) {
        const int status = objectOverStatus(pullOuts, pullOuts, kObjectTypeBox);
        if (status != 0) {
            if (objOverStatus)
                *objOverStatus = status;
            return;
        }
    }

    _draggStartpoint = viewPoint;
    for (KROObject* object : dragged) {
        std::shared_ptr<KROObject> owned = sharedObject(object);
        if (!owned)
            continue;
        // The record is taken before setFixed(false) below. Putting it back can then make the box
        // fixed again, which is what moveObjectRemoveObject looks for.
        QVariantMap options;
        _draggStartObjectRectOnPage.push_back(dragRecordRect(*object, &options));
        _draggStartObjectOptions.push_back(options);
        _draggObjects.push_back(owned);
        if (KROBoxObject* box = dragBox(object)) {
            box->setBeforeRect();
            if (isPulledOutBox(box, tracker)) {
                auto blank = std::make_shared<KROBoxObject>(true);
                blank->setRect(box->getRect());
                blank->setRotateDegree(box->rotateDegree());
                // The blank takes the box's place; the box goes to the top of the non-texts.
                const qint64 index = getObjectIndex(box);
                // Replacing the entry keeps the list's length and the order of the others. The
                // insertion that follows is what makes the list one longer.
                _objectArray[size_t(index)] = blank;
                insertObjectAt(owned, orderedInsertIndex(box));
                box->setFixed(false);
                box->setBeforeFixed(true);
                QVariantMap blankOptions;
                _draggStartBlankObjectRectOnPage.push_back(blank->getRectAndAttributes(&blankOptions));
                _draggStartBlankObjectOptions.push_back(blankOptions);
                // The blanks are collected in the order of their boxes in the dragged list.
                // moveObjectRemoveObject pairs them by that order.
                _selectedBlankObjectArray.push_back(blank);
            } else {
                box->setBeforeFixed(false);
            }
        }
        object->startHandringTracekrWith(tracker);
        if (KROGroupObject* group = groupObject(object))
            group->startHandringTracekrWith(tracker);
    }
    // Set only now, after the refusals above, so a drag counts as started once its lists and
    // trackers are ready.
    _isStartDragged = true;
    _draggDirection = 0;
    _resizeClipping = tracker;
}

// ---------------------------------------------------------------------------------------------
// Mouse dragged

void KROPageObject::draggObject(gfx::Point viewPoint, unsigned long modifierFlags)
{
    if (_selectedObjectArray.empty() || !_isStartDragged || _resizeClipping == kTrackerNone)
        return;
    const double dx = viewPoint.x - _draggStartpoint.x;
    const double dy = viewPoint.y - _draggStartpoint.y;
    // The main direction is settled at the first step and kept for the whole drag. With dx 3 and
    // dy -2 it is 1, horizontal; a tie is horizontal too.
    if (_draggDirection == 0)
        _draggDirection = std::fabs(dy) <= std::fabs(dx) ? 1 : -1;
    // Stays set once the pointer has moved, even if it comes back to the start, so such a drag
    // still ends through the path that registers an undo.
    if (viewPoint != _draggStartpoint)
        _isDraggedObj = true;
    const bool directionIsH = _draggDirection == 1;
    const std::vector<KROObject*> units = selectedGroupObjectArray();
    if (units.empty())
        return;
    KROObject* primary = units.back();
    const long tracker = _resizeClipping;

    if (tracker >= 1 && tracker <= 8) {
        // The leading unit works out the real change, and the others follow in proportion. If the
        // leading one starts 200 wide and grows by 50, the share is 0.25, and a unit 80 wide gets
        // 20, or -20 if it is mirrored. A start side of 0 gives a share of 0 instead of a division
        // by zero.
        const gfx::Size move = primary->getRealMoveValueFor(getLayerPointFromViewPoint(viewPoint), tracker,
                                                            modifierFlags, directionIsH, this);
        const gfx::Rect start = primary->getRectResizeStart();
        const double rx = start.width() != 0 ? move.width / start.width() : 0;
        const double ry = start.height() != 0 ? move.height / start.height() : 0;
        primary->resizeObject({move.width, move.height}, tracker, modifierFlags, directionIsH, {0, 0});
        for (KROObject* unit : units) {
            if (unit == primary || !unit->canResize())
                continue;
            // The same share of its own size; a mirrored unit's axis runs the other way.
            const gfx::Rect own = unit->getRectResizeStart();
            const double sx = unit->isHReverse() ? -1 : 1;
            const double sy = unit->isVReverse() ? -1 : 1;
            unit->resizeObject({sx * rx * own.width(), sy * ry * own.height()}, tracker, modifierFlags, directionIsH,
                               {0, 0});
            unit->setRect(movingObjectRange(unit));
        }
        return;
    }

    if (tracker >= 9 && tracker <= 12) {
        if (_draggStartObjectRectOnPage.empty())
            return;
        // The angle is measured around the centre of the last recorded start rectangle, in view
        // coordinates like the pointer. It is the whole turn since the drag began, not the turn
        // since the previous step.
        const gfx::Rect startView = getViewRectFromLayerRect(_draggStartObjectRectOnPage.back());
        const gfx::Point c{startView.midX(), startView.midY()};
        const double turned = std::atan2(viewPoint.y - c.y, viewPoint.x - c.x)
                              - std::atan2(_draggStartpoint.y - c.y, _draggStartpoint.x - c.x);
        // The difference of two atan2 values can jump by a full circle. Going from 170 to -170
        // degrees gives -340, which this turns into the real 20.
        const double angle = normalizedDragDegree(turned * 360 / 6.283185307179586);
        for (KROObject* unit : units) {
            if (unit->objectType() != kObjectTypeLine && !unit->canRotate())
                continue;
            // Each mirroring flips the direction of the turn, so a unit mirrored both ways turns
            // like one that is not mirrored.
            double own = angle;
            if (unit->isHReverse())
                own = -own;
            if (unit->isVReverse())
                own = -own;
            unit->rotateObject(own, modifierFlags);
            unit->setRect(movingObjectRange(unit));
        }
        return;
    }

    if (tracker != kTrackerBody)
        return;
    gfx::Point d{dx, dy};
    bool movesX = true, movesY = true;
    // Shift keeps the larger of the two movements, and a tie moves vertically. Unlike
    // _draggDirection this is decided anew at each step, so the axis can change during the drag.
    if (modifierFlags & kShiftKeyMask) {
        if (std::fabs(dy) < std::fabs(dx)) {
            d.y = 0;
            movesY = false;
        } else {
            d.x = 0;
            movesX = false;
        }
    }
    // The offset is applied in view coordinates to the rectangle from the drag's start and
    // converted back. Starting from there each time keeps the steps from adding up.
    auto movedStart = [this, d](const KROObject* unit) {
        gfx::Rect view = getViewRectFromLayerRect(unit->getRectResizeStart());
        view.origin = {view.origin.x + d.x, view.origin.y + d.y};
        return getLayerRectFromViewRect(view);
    };
    gfx::Rect probe = movedStart(primary);
    // Snapping looks at the upright rectangle around the turned object, since that is its visible
    // extent. A line's rectangle is used as it is.
    if (primary->objectType() != kObjectTypeLine)
        probe = KROUtils::circumscribedRect(probe, primary->rotateDegree());
    const gfx::Rect snapped = getAdsorbRect(probe, true);
    // The correction found for the leading unit is applied to all units that move, so their
    // distances stay the same. If its left edge is at 98 and snaps to 100, each of them moves by
    // 2. An axis held by Shift gets no correction, or snapping would move the object off its line.
    const gfx::Point snap{movesX ? snapped.minX() - probe.minX() : 0, movesY ? snapped.minY() - probe.minY() : 0};
    for (KROObject* unit : units) {
        if (!unit->canMove())
            continue;
        gfx::Rect rect = movedStart(unit);
        rect.origin = {rect.origin.x + snap.x, rect.origin.y + snap.y};
        // Set twice because movingObjectRange takes the unit itself and so needs the new rectangle
        // in place first.
        unit->setRect(rect);
        unit->setRect(movingObjectRange(unit));
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse up and Escape

void KROPageObject::endDraggObject()
{
    if (!_isDraggedObj) {
        // Nothing moved: a pulled-out picture goes back into its box and nothing is registered.
        cancelDraggObject();
        return;
    }
    _isStartDragged = false;
    // The lists are copied here because they are cleared below, while the undo step still needs
    // them.
    DragRecord record = currentDragRecord();
    if (!_selectedObjectArray.empty()) {
        for (qint64 i = qint64(record.blanks.size()) - 1; i >= 0; --i) {
            const std::shared_ptr<KROBoxObject>& blank = record.blanks[size_t(i)];
            // The start made room for each blank, so it fits again unless something else filled
            // the page since; then the box simply stays free.
            if (getObjectIndex(blank.get()) != kNotFound || size_t(i) >= record.indexes.size()
                || !canAddOneMore(totalObjectCount(), boxObjectCount(), true))
                continue;
            insertObjectAt(blank, record.indexes[size_t(i)]);
        }
        // Several dragged objects may belong to one group. This list makes sure that a group is
        // recorded and ended once, not once per member.
        std::vector<KROObject*> seen;
        for (const std::shared_ptr<KROObject>& object : record.objects) {
            object->endHandringTracker();
            object->setRect(movingObjectRange(object.get()));
            KROGroupObject* group = groupObject(object.get());
            if (!group || dragHolds(seen, group))
                continue;
            // The angle kept is the one from the start of the drag, so undo can turn the group
            // back. A group without a shared owner is noted as seen but left out of the record.
            auto recordGroup = [&](KROGroupObject* g) {
                seen.push_back(g);
                if (std::shared_ptr<KROGroupObject> owned = sharedGroup(g)) {
                    record.groups.push_back(owned);
                    record.groupAngles.push_back(g->rotateDegreeStart());
                }
            };
            // The outer group goes into the record before the groups inside it. Undo relies on
            // this order when it walks the list backwards.
            recordGroup(group);
            for (KROGroupObject* inner : group->involveObjectArray())
                if (!dragHolds(seen, inner))
                    recordGroup(inner);
            group->endHandringTracker();
        }
        thumbnailRedraw();
        // The record holds the rectangles and options from before the drag, and the present ones
        // are read when the undo runs.
        registerUndo([this, record] { moveObjectRemoveObject(record); });
    }
    clearDragLists();
    _isDraggedObj = false;
    _resizeClipping = kTrackerNone;
}

void KROPageObject::cancelDraggObject()
{
    // Without a drag there is nothing to put back (a stray mouse up or Escape).
    if (!_isStartDragged && _selectedBlankObjectArray.empty()) {
        clearDragLists();
        _resizeClipping = kTrackerNone;
        _isDraggedObj = false;
        return;
    }
    // Copied before the blanks are removed, so that the objects and start values are at hand for
    // the steps below whatever happens to the member lists.
    DragRecord record = currentDragRecord();
    std::vector<KROObject*> seen;
    for (const std::shared_ptr<KROObject>& object : record.objects) {
        KROGroupObject* group = groupObject(object.get());
        if (!group || dragHolds(seen, group))
            continue;
        seen.push_back(group);
        if (std::shared_ptr<KROGroupObject> owned = sharedGroup(group)) {
            record.groups.push_back(owned);
            record.groupAngles.push_back(group->rotateDegreeStart());
        }
    }
    deleteBlankBox();
    undoBoxFromBlankBox();
    // Puts the start rectangles and angles back while the trackers are still active; those are
    // cancelled after it. No undo step is registered, as the drag counts as not having happened.
    cancelMoveObject(record);
    for (const std::shared_ptr<KROObject>& object : record.objects)
        object->cancelHandringTracker();
    for (const std::shared_ptr<KROGroupObject>& group : record.groups)
        group->cancelHandringTracker();
    clearDragLists();
    _resizeClipping = kTrackerNone;
    _isStartDragged = false;
    _isDraggedObj = false;
}

// Each loop stops at the end of the shorter list, so an object without a recorded rectangle keeps
// the one it has.
void KROPageObject::cancelMoveObject(const DragRecord& record)
{
    for (size_t i = 0; i < record.objects.size() && i < record.rects.size(); ++i)
        record.objects[i]->setRect(record.rects[i]);
    for (size_t i = 0; i < record.groups.size() && i < record.groupAngles.size(); ++i)
        record.groups[i]->setRotateDegree(record.groupAngles[i]);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo of a drag

void KROPageObject::moveObjectRemoveObject(const DragRecord& record)
{
    // Undoes a drag. The redo record is filled on the way: each present value is read just before
    // the recorded one replaces it.
    DragRecord redo;
    redo.objects = record.objects;
    redo.blanks = record.blanks;
    redo.blankRects = record.blankRects;
    redo.blankOptions = record.blankOptions;
    redo.groups = record.groups;
    std::vector<std::shared_ptr<KROObject>> refixed;
    for (size_t i = 0; i < record.objects.size(); ++i) {
        KROObject& object = *record.objects[i];
        QVariantMap now;
        // Recorded even for an object that is then skipped, because the lists must stay in step
        // with redo.objects.
        redo.rects.push_back(dragRecordRect(object, &now));
        redo.options.push_back(now);
        if (!object.canMove() || i >= record.rects.size())
            continue;
        KROBoxObject* box = dragBox(&object);
        // Read before the recorded attributes are applied, as these may fix the box again. The
        // change from free to fixed marks a box that had been pulled out.
        const bool wasFixed = box && box->isFixed();
        dragApplyRect(object, record.rects[i], i < record.options.size() ? record.options[i] : QVariantMap());
        const double angle = object.objectType() == kObjectTypeLine ? 0 : object.rotateDegree();
        object.setRect(movingObjectRangeAngle(object.getRect(), angle));
        // A pulled-out box that is fixed again goes back into its blank's place.
        if (box && !wasFixed && box->isFixed())
            refixed.push_back(record.objects[i]);
    }
    // The k-th blank belongs to the k-th box that became fixed again, as both follow the order of
    // the dragged objects. A blank that is not on the page gets -1, which tells the redo not to
    // insert it.
    for (size_t k = 0; k < record.blanks.size(); ++k) {
        const std::shared_ptr<KROBoxObject>& blank = record.blanks[k];
        if (getObjectIndex(blank.get()) == kNotFound) {
            redo.indexes.push_back(-1);
            continue;
        }
        if (k < refixed.size()) {
            // The box leaves the list before the blank's position is looked up, since the removal
            // can shift it. With the box at 1 and the blank at 4, the blank is at 3 afterwards,
            // and that is where the box goes.
            const qint64 from = getObjectIndex(refixed[k].get());
            if (from != kNotFound)
                _objectArray.erase(_objectArray.begin() + from);
            const qint64 at = getObjectIndex(blank.get());
            _objectArray[size_t(at)] = refixed[k];
            redo.indexes.push_back(at);
            redo.returnedBoxes.push_back(refixed[k]);
        } else {
            // No box returns to this blank, so it is simply taken off the page. Its position is
            // kept for the redo.
            const qint64 at = getObjectIndex(blank.get());
            takeObjectAt(at);
            redo.indexes.push_back(at);
        }
    }
    // Sized in advance because the loop runs backwards but each angle must land at its group's
    // index. Backwards means that inner groups, recorded after their outer one, are turned back
    // first.
    redo.groupAngles.resize(record.groups.size());
    for (qint64 i = qint64(record.groups.size()) - 1; i >= 0; --i) {
        KROGroupObject& group = *record.groups[size_t(i)];
        redo.groupAngles[size_t(i)] = group.rotateDegree();
        if (size_t(i) < record.groupAngles.size())
            group.setRotateDegree(record.groupAngles[size_t(i)]);
    }
    thumbnailRedraw();
    // Undo and redo register each other in turn, each with a fresh record of the state it
    // replaced.
    registerUndo([this, redo] { moveObjectInsertObject(redo); });
}

void KROPageObject::moveObjectInsertObject(const DragRecord& record)
{
    // Redoes a drag. The boxes in returnedBoxes are not passed on, since the next undo finds them
    // again by the change from free to fixed.
    DragRecord undo;
    undo.objects = record.objects;
    undo.blanks = record.blanks;
    undo.blankRects = record.blankRects;
    undo.blankOptions = record.blankOptions;
    undo.indexes = record.indexes;
    undo.groups = record.groups;
    for (size_t i = 0; i < record.objects.size(); ++i) {
        KROObject& object = *record.objects[i];
        QVariantMap now;
        undo.rects.push_back(dragRecordRect(object, &now));
        undo.options.push_back(now);
        if (i >= record.rects.size())
            continue;
        dragApplyRect(object, record.rects[i], i < record.options.size() ? record.options[i] : QVariantMap());
        object.setRect(movingObjectRange(&object));
    }
    // Each position was noted after the earlier blanks had been dealt with, so they go back in
    // reverse order. If blanks at 2 and 5 were both taken out, 2 and 4 were noted; inserting at 4
    // and then at 2 gives 2 and 5 again.
    for (qint64 i = qint64(record.blanks.size()) - 1; i >= 0; --i) {
        const std::shared_ptr<KROBoxObject>& blank = record.blanks[size_t(i)];
        if (size_t(i) >= record.indexes.size() || record.indexes[size_t(i)] < 0
            || getObjectIndex(blank.get()) != kNotFound || !canAddOneMore(totalObjectCount(), boxObjectCount(), true))
            continue;
        insertObjectAt(blank, record.indexes[size_t(i)]);
    }
    // As at the drag's start, each lifted box lies on top of the non-text objects.
    for (const std::shared_ptr<KROObject>& box : record.returnedBoxes) {
        // By now the blank has been inserted at the box's position and pushed the box up by one,
        // so the index is looked up afresh.
        const qint64 from = getObjectIndex(box.get());
        if (from == kNotFound)
            continue;
        // Removed first, so that the insert position is worked out for a list without the box.
        _objectArray.erase(_objectArray.begin() + from);
        insertObjectAt(box, orderedInsertIndex(box.get()));
    }
    // Runs forwards, outer groups before inner ones, the reverse of the order used by the undo.
    for (size_t i = 0; i < record.groups.size(); ++i) {
        undo.groupAngles.push_back(record.groups[i]->rotateDegree());
        if (i < record.groupAngles.size())
            record.groups[i]->setRotateDegree(record.groupAngles[i]);
    }
    thumbnailRedraw();
    registerUndo([this, undo] { moveObjectRemoveObject(undo); });
}

} // namespace lumora
