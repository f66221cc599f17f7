// The page editing view's pointer input: hover feedback, presses, drags, releases, the right
// button, the wheel and modifier changes, for every tool.
#include "editor/KROBoxOperation.h"
#include "editor/KROCoordPosWindowController.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "editor/KRODropBox.h"
#include "editor/KROEditorRules.h"
#include "editor/SubRulerView.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "platform/gfx/Geometry.h"

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

using Rules = KROEditorRules;

gfx::Point toPagePoint(QPointF p) { return {p.x(), p.y()}; }

// Without an application services instance the view behaves as tool mode 2, the mode that routes
// presses to selectPress and releases to selectRelease.
int viewToolMode()
{
    const AppServices* services = AppServices::instance();
    return services ? services->currentToolMode() : 2;
}

bool isImageBox(const KROObject* object) { return object && object->objectType() == kObjectTypeBox; }

// Gives null for a null object, for another object type and for a failed cast, so callers can test
// the result instead of checking the type first.
KROBoxObject* asBox(KROObject* object) { return isImageBox(object) ? dynamic_cast<KROBoxObject*>(object) : nullptr; }

bool isFixedBox(const KROObject* object)
{
    const auto* box = isImageBox(object) ? dynamic_cast<const KROBoxObject*>(object) : nullptr;
    return box && box->isFixed();
}

// An index outside the list gives null, so callers can hand over the result of a page hit test
// without checking it for "not found" first.
KROObject* objectAt(const KROPageObject& page, qint64 index)
{
    const std::vector<KROObject*> objects = page.getObjectArray();
    return index >= 0 && size_t(index) < objects.size() ? objects[size_t(index)] : nullptr;
}

// Gives the place within the selection order, which differs from the object's index in the page.
// An unselected object gives kNotFound, so this also serves as the "is it selected" test.
qint64 selectionPosition(const KROPageObject& page, const KROObject* object)
{
    const std::vector<KROObject*> selection = page.getSelectedObjectArray();
    const auto it = std::find(selection.begin(), selection.end(), object);
    return it == selection.end() ? KROPageObject::kNotFound : qint64(it - selection.begin());
}

// A view rectangle's four corners turned by the object's angle about its centre; a line its ends.
std::vector<gfx::Point> rubberBandOutline(const KROPageObject& page, KROObject* object)
{
    const gfx::Rect view = page.getViewRectFromLayerRect(object->getRect());
    // A line is represented by its two end points in view coordinates. If the cast fails, the code
    // falls through and uses the rectangle's corners like other objects.
    if (object->objectType() == kObjectTypeLine) {
        if (const auto* ends = dynamic_cast<const KROGroupObject::LineEnds*>(object))
            return {page.getViewPointFromLayerPoint(ends->getStartPoint()),
                    page.getViewPointFromLayerPoint(ends->getEndPoint())};
    }
    gfx::Point corners[4];
    KROUtilsGeometry::getRotatePointFromRect(view, object->rotateDegree(), {view.midX(), view.midY()}, corners);
    return {corners, corners + 4};
}

bool outlineCaughtBy(const std::vector<gfx::Point>& outline, const gfx::Rect& rect)
{
    // A rectangle is dismissed when neither side has an extent. A drag straight along one axis,
    // say 40 wide and 0 high, still goes on to the polygon test.
    if (rect.width() <= 0 && rect.height() <= 0)
        return false;
    const gfx::Point box[4] = {{rect.minX(), rect.minY()},
                               {rect.maxX(), rect.minY()},
                               {rect.maxX(), rect.maxY()},
                               {rect.minX(), rect.maxY()}};
    return IsContainedPolygonInPolygon(outline.data(), int(outline.size()), box, 4);
}

} // namespace

// --- helpers ---

QRectF KRODocumentView::visibleRect() const
{
    // Outside a scroll view nothing is clipped by a viewport, so the widget's own rectangle stands
    // in for the visible part.
    if (const KRODocumentScrollView* scroll = documentScrollView())
        return scroll->documentVisibleRect();
    return QRectF(rect());
}

bool KRODocumentView::isKeyWindow() const
{
    const QWidget* top = window();
    // The view also counts as key when no window of the application is active, so hover feedback
    // is dropped just when another window of this application is the active one.
    return top && (top->isActiveWindow() || QApplication::activeWindow() == nullptr);
}

void KRODocumentView::hideCoordinateWindow() { KROCoordPosWindowController::sharedInstance().orderOut(); }

// Asks the page for the object's index to confirm that a pointer kept elsewhere still belongs to
// it. The picture gestures and the wheel use it on the overlay's box, and dropDecision on the
// dragged box after an exchange.
bool KRODocumentView::pageHoldsObject(const KROObject* object) const
{
    return _pageObject && object && _pageObject->getObjectIndex(object) != KROPageObject::kNotFound;
}

// Picks whose handles answer for the point: the object itself when the point hits it, otherwise
// the group it belongs to. With no group the object is returned even on a miss, so the result is
// null just for a null object.
KROObject* KRODocumentView::cursorTargetOf(KROObject* object, QPointF point) const
{
    if (!object || !_pageObject)
        return object;
    if (object->hitTest(toPagePoint(point)) == kTrackerNone)
        if (KROGroupObject* group = _pageObject->groupObject(object))
            return group;
    return object;
}

// The angle takes in the handle, the object's rotation and its flips, so the cursor lines up with
// the handle as drawn. Rules decides the kind of cursor. Hover, press and release pass eitherKey
// as false, while drags and modifier changes pass true.
void KRODocumentView::setTrackerCursor(KROObject* target, long tracker, unsigned long flags, bool eitherKey)
{
    if (!target)
        return;
    const bool box = isImageBox(target);
    const double angle = Rules::cursorAngle(tracker, target->rotateDegree(), target->isHReverse(), target->isVReverse());
    switch (Rules::trackerCursor(box, isFixedBox(target), tracker, flags, eitherKey)) {
    case Rules::TrackerCursor::Resize: _boxOperation->changeExpandCursor(angle); break;
    case Rules::TrackerCursor::Trimming: _boxOperation->changeTrimmingCursor(angle); break;
    case Rules::TrackerCursor::Rotate: _boxOperation->changeRotateCursor(angle); break;
    case Rules::TrackerCursor::Arrow: _boxOperation->changeDefMouseCursor(); break;
    case Rules::TrackerCursor::Keep: break;
    }
}

// Centres the 75 by 75 overlay on the box and shows it if the caller allows it and the box has
// room. The subtracted 37 is half of 75 rounded down: a centre at (200, 150) puts the overlay's
// corner at (163, 113).
void KRODocumentView::placeOverlayOver(KROBoxObject* box, QPointF point, bool allowed)
{
    const gfx::Rect view = _pageObject->getViewRectFromLayerRect(box->getRect());
    const QRect frame(int(std::lround(view.midX() - 37)), int(std::lround(view.midY() - 37)), 75, 75);
    // The geometry is set again just when it differs, so moving the pointer inside one box does
    // not cause repeated geometry changes.
    if (_boxOperation->geometry() != frame)
        _boxOperation->setGeometry(frame);
    // A box narrower or lower than 75 in view units gets no overlay, since the overlay would stick
    // out of it. The bounds are those of the unrotated rectangle, edges included.
    const bool fits = view.width() >= 75 && view.height() >= 75 && point.x() >= view.minX() &&
                      point.x() <= view.maxX() && point.y() >= view.minY() && point.y() <= view.maxY();
    if (allowed && fits) {
        if (_boxOperation->isHidden() || _boxOperation->mouseStatus() == 0)
            _boxOperation->setHidden(false);
        _boxOperation->raise();
        // The overlay is given its box again just when the box changes. The pointer position, in
        // contrast, is passed on with every call that shows the overlay.
        if (_boxOperation->boxObject() != box)
            _boxOperation->setOperationObject(box);
        _boxOperation->mouseMovedAt(point);
    } else {
        _boxOperation->setHidden(true);
    }
}

// Scrolls by as much as the pointer has left the visible area, for the horizontal and the vertical
// direction separately. Inside the area it returns early, so the rulers are not redrawn for
// nothing.
void KRODocumentView::autoscroll(QPointF point)
{
    KRODocumentScrollView* scroll = documentScrollView();
    if (!scroll)
        return;
    const QRectF visible = visibleRect();
    if (visible.contains(point))
        return;
    QScrollBar* h = scroll->horizontalScrollBar();
    QScrollBar* v = scroll->verticalScrollBar();
    // Rounding up turns the smallest overshoot into a full step: 0.3 beyond the edge scrolls by 1,
    // and 12.4 scrolls by 13. Rounding down would leave small overshoots without effect.
    if (point.x() < visible.left())
        h->setValue(h->value() - int(std::ceil(visible.left() - point.x())));
    else if (point.x() > visible.right())
        h->setValue(h->value() + int(std::ceil(point.x() - visible.right())));
    if (point.y() < visible.top())
        v->setValue(v->value() - int(std::ceil(visible.top() - point.y())));
    else if (point.y() > visible.bottom())
        v->setValue(v->value() + int(std::ceil(point.y() - visible.bottom())));
    rulerViewSetNeedDisplay();
}

// The tool is switched before the selection info is sent, so whoever receives the info sees the
// select tool as current.
void KRODocumentView::backToSelect()
{
    if (AppServices* services = AppServices::instance())
        services->changeSelectMode();
    sendSelectedObjectInfo();
    update();
}

// --- pointer motion ---

void KRODocumentView::mouseMovedAt(QPointF point, unsigned long flags)
{
    if (!isKeyWindow())
        return;
    // Kept for flagsChanged, which is told about modifier keys but gets no pointer position of its
    // own.
    _lastMousePosition = point;
    const QRectF visible = visibleRect();
    // Outside the visible part the overlay and cursor are reset, but the method does not return
    // here, because the guide test and the cursors of the other tools still follow.
    if (!visible.contains(point)) {
        _boxOperation->setHidden(true);
        _boxOperation->changeDefMouseCursor();
        decideShowCautionMessage(point);
    }
    const int mode = viewToolMode();
    if (mode == 2 && _pageObject) {
        const gfx::Point p = toPagePoint(point);
        // Objects and groups are found by two separate hit tests, so o and g can both be set, or
        // just one of them, or neither. The code below chooses between them.
        KROObject* o = objectAt(*_pageObject, _pageObject->pointOnNotGroupObjectTopSelected(p));
        const qint64 groupIndex = _pageObject->pointOnGroupObjectTopSelected(p);
        KROGroupObject* g = groupIndex != KROPageObject::kNotFound && size_t(groupIndex) < _pageObject->groupObjects().size()
                                ? _pageObject->groupObjects()[size_t(groupIndex)].get()
                                : nullptr;
        bool isH = false;
        qint64 guide = -1;
        // Guides give way to objects: they are looked for when neither an object nor a group lies
        // under the pointer, and when guides are shown. The chosen cursor stays because the method
        // returns before the reset below.
        if (!o && !g && _showGuideLineSwitch && _pageObject->guideLineHitTest(p, &isH, &guide)) {
            if (isH)
                _boxOperation->changeRefBoxHCursor();
            else
                _boxOperation->changeRefBoxVCursor();
            return;
        }
        decideShowCautionMessage(point);
        if (!o && !g) {
            _boxOperation->setHidden(true);
            _boxOperation->changeDefMouseCursor();
            return;
        }
        if (visible.contains(point)) {
            // The object is the starting choice and the group is used when there is no object.
            // With both present, the group takes over if it is hit and the object either is not
            // hit or loses the order comparison below.
            KROObject* target = o;
            if (!o) {
                target = g;
            } else if (g) {
                const bool groupHit = g->hitTest(p) != kTrackerNone;
                const bool objectHit = o->hitTest(p) != kTrackerNone;
                // A position in the selection compared with an index in the page's order.
                if (groupHit && (!objectHit || selectionPosition(*_pageObject, o) < _pageObject->topObjectIndex(g)))
                    target = g;
            }
            const long tracker = target->hitTest(p);
            const bool isGroup = target == g;
            // On a group, handles 2, 4, 5 and 7 show the plain arrow. This test has to come before
            // the range test for 1 to 12, which would otherwise catch the same numbers.
            if (isGroup && (tracker == 2 || tracker == 4 || tracker == 5 || tracker == 7)) {
                _boxOperation->changeDefMouseCursor();
            } else if (tracker >= 1 && tracker <= 12) {
                setTrackerCursor(target, tracker, flags, false);
            } else if (tracker == kTrackerBody && !isGroup) {
                if (KROBoxObject* box = asBox(o)) {
                    const bool inFrame = rect().contains(point.toPoint());
                    // A box whose inner image cannot be controlled gets no overlay, nor does one
                    // while the pointer is outside the widget, which matters because the point may
                    // lie beyond its edges.
                    if (!box->canControlInternalImage() || !inFrame) {
                        _boxOperation->setHidden(true);
                    } else if (!box->canReadImage()) {
                        // An unreadable image leaves nothing for the overlay to work on, so the
                        // box as a whole becomes the thing to move. Operation mode 5 is the one
                        // mouseDraggedAt answers with objectDrag.
                        _boxOperation->setHidden(true);
                        _boxOperation->changeBoxMoveMouseCursor();
                        _boxOperation->setOperationMode(5);
                    } else {
                        KROGroupObject* boxGroup = _pageObject->groupObject(box);
                        // The overlay is allowed when no group is under the pointer, when the box
                        // does not belong to that group, or when the box is among the members for
                        // which the group draws trackers.
                        const bool allowed = !g || boxGroup != g ||
                                             std::find(g->drawTrackerObjects().begin(), g->drawTrackerObjects().end(),
                                                       box) != g->drawTrackerObjects().end();
                        placeOverlayOver(box, point, allowed);
                    }
                } else {
                    _boxOperation->setHidden(true);
                    // A text object that is being edited keeps the cursor it has. One that is not
                    // being edited gets the I-beam, and other non-box objects get the move cursor.
                    auto* text = o->objectType() == kObjectTypeText ? dynamic_cast<KROTextObject*>(o) : nullptr;
                    if (!text)
                        _boxOperation->changeBoxMoveMouseCursor();
                    else if (!text->isEditing())
                        _boxOperation->changeIBeamCursor();
                }
            } else if (tracker == kTrackerBody && isGroup) {
                // On a group's body the member under the pointer decides: a box can still show its
                // overlay, while a spot between members counts as empty.
                KROObject* member = objectAt(*_pageObject, _pageObject->pointOnContainGroupObjectTopSelected(p));
                if (!member) {
                    _boxOperation->setHidden(true);
                    _boxOperation->changeDefMouseCursor();
                } else if (KROBoxObject* box = asBox(member)) {
                    placeOverlayOver(box, point, true);
                    // placeOverlayOver hides the overlay when the member is too small or the
                    // pointer is outside its bounds. The move cursor then shows that the member
                    // can still be dragged.
                    if (_boxOperation->isHidden())
                        _boxOperation->changeBoxMoveMouseCursor();
                } else {
                    _boxOperation->setHidden(true);
                    _boxOperation->changeBoxMoveMouseCursor();
                }
            }
        }
    } else {
        // Outside mode 2 the cursor depends on the tool alone, whatever lies under the pointer. A
        // mode without a case keeps the current cursor.
        switch (mode) {
        case 6: _boxOperation->changeIBeamCursor(); break;
        case 7: _boxOperation->changeCrosshairCursor(); break;
        case 8: _boxOperation->changeDrawBackgroundCursor(); break;
        case 12: _boxOperation->changeOpenHandCursor(); break;
        case 13: _boxOperation->changeLupeCursor(1); break;
        case 14: _boxOperation->changeLupeCursor(2); break;
        default: break;
        }
    }
    // The drop box marks the target of a running drag, so a plain move that gets this far clears
    // it.
    _dropBox->hide();
}

// A modifier key can change what a handle does without the pointer moving, so the cursor is worked
// out again at the last known position.
void KRODocumentView::flagsChanged(unsigned long flags)
{
    if (!_pageObject)
        return;
    KROObject* last = _pageObject->getLastSelectObject();
    if (!last)
        return;
    KROObject* target = last;
    // Here the group replaces its member without a hit test, unlike in cursorTargetOf, which
    // prefers the member when the point hits it.
    if (KROGroupObject* group = _pageObject->groupObject(last))
        target = group;
    if (!isImageBox(target) || isFixedBox(target))
        return;
    const long tracker = target->hitTest(toPagePoint(_lastMousePosition));
    // Modifier changes are applied to handles 1 to 8. For 9 to 12 and for the body the cursor
    // stays as the last move or press left it.
    if (tracker >= 1 && tracker <= 8)
        setTrackerCursor(target, tracker, flags, true);
}

// --- press ---

void KRODocumentView::mouseDownAt(QPointF point, unsigned long flags, int clickCount, bool leftButton)
{
    if (AppServices* services = AppServices::instance())
        services->decideToolButtonsEnabled();
    // Set before the click count is checked. The hand tool measures its travel from this point,
    // and a drag uses it to find the handle that was grabbed.
    _draggStartPoint = point;
    // A third quick click stops here, so it does not act as a new press on top of what the double
    // click has just started.
    if (clickCount > 2)
        return;
    // The fixed corner of the rubber band. Presses of other buttons leave it alone.
    if (leftButton)
        _selectionPoint = point;
    hideCoordinateWindow();
    // A running text edit is ended before the tool acts, so that the press does not work on the
    // page with the editor still open.
    stopEditing(false);
    // A press with Control held is treated as a right press in every tool, and the tool's own
    // action is skipped.
    if (flags & Rules::kControl) {
        rightMouseDownAt(point);
        return;
    }
    if (!_pageObject)
        return;
    const int mode = viewToolMode();
    // Modes 6 and 7 create objects, so the limit is checked before anything is made. Reaching
    // kMaxObjectCount exactly is already enough to refuse.
    if ((mode == 6 || mode == 7) && _pageObject->totalObjectCount() >= KROPageObject::kMaxObjectCount) {
        showObjectMaxAlertAfterDelay(0, 0);
        return;
    }
    const AppServices* services = AppServices::instance();
    // New objects take their starting attributes from the property bar. Without services the map
    // is empty.
    const QVariantMap attributes = services ? services->propertyBarDataInfo() : QVariantMap();
    switch (mode) {
    case 6:
        _pageObject->createTextObjectAt(toPagePoint(point), attributes);
        // Editing starts on the temporary object that the call above has just created, so these
        // two calls must stay in this order.
        startEditingTextObject(_pageObject->tempTextObject());
        break;
    case 7:
        _pageObject->createShapeObject(toPagePoint(point), attributes);
        update();
        break;
    case 12: _boxOperation->changeCloseHandCursor(); break;
    case 2: selectPress(point, flags, clickCount); break;
    default: break;
    }
}

// Shows the position of the guide being dragged in the small coordinate window next to the screen
// cursor. The value is read back from the page, so the caller must set the guide there first.
void KRODocumentView::guidePressFeedback(bool follow)
{
    if (!_pageObject)
        return;
    bool handring = false, isH = false;
    double position = 0;
    _pageObject->getHandringGuideLine(&handring, &isH, &position);
    const gfx::Point origin = _pageObject->originPoint();
    // The distance is taken from the page's origin point: along y for a horizontal guide and along
    // x for a vertical one.
    const double microM = position - (isH ? origin.y : origin.x);
    const int unit = KROUtilsUnits::getSettingUnitType();
    double value = 0;
    // Percent has no direct conversion from a length, so the distance is turned into pixels and
    // set against the page: 150 pixels down a page 600 high reads 25. A page without extent gives
    // 0 instead of a division by zero.
    if (unit == KROUtilsUnits::kUnitPercent) {
        const double pixels = KROUtilsUnits::convertMicroMUnitTo(KROUtilsUnits::kUnitPixel, microM, _pageObject->getDpi());
        const double extent = isH ? _pageObject->getPageHeight() : _pageObject->getPageWidth();
        value = extent > 0 ? pixels / extent * 100 : 0;
    } else {
        value = KROUtilsUnits::convertMicroMUnitTo(unit, microM, _pageObject->getDpi());
    }
    KROCoordPosWindowController& coord = KROCoordPosWindowController::sharedInstance();
    const QPoint screen = QCursor::pos();
    // The press also sizes the window for the current unit. While the drag follows the pointer,
    // the window is just moved.
    if (follow)
        coord.setPosition(screen);
    else
        coord.setPositionAndViewSize(screen, unit);
    coord.drawPointData(KROUtilsUnits::stringWithValue(value, unit));
    coord.showWindow();
}

// Handles a press of the select tool in a fixed order: guides, double click, selection, overlay
// mode, start of the drag. The later steps read the selection that the earlier ones have settled.
void KRODocumentView::selectPress(QPointF point, unsigned long flags, int clickCount)
{
    const gfx::Point p = toPagePoint(point);
    const qint64 trackerIndex = _pageObject->pointOnDragPointIncludeSelected(p);
    const qint64 groupIndex = _pageObject->pointOnGroupDragPointIncludeSelected(p);
    const bool noHandle = trackerIndex == KROPageObject::kNotFound && groupIndex == KROPageObject::kNotFound;

    // An existing handle wins over a guide under the same point, because GuideLineStartOperation
    // is not even called when a handle has been hit.
    bool guide = noHandle && GuideLineStartOperation(point);
    if (!guide && !_showRulerSwitch) {
        const QRectF visible = visibleRect();
        // With the rulers hidden, a press within 5 of the left or top edge of the visible part
        // pulls out a new guide. With the left edge at 100, a press at x = 104 qualifies.
        const bool nearLeft = std::fabs(point.x() - visible.left()) <= 5.0;
        const bool nearTop = std::fabs(point.y() - visible.top()) <= 5.0;
        if (nearLeft || nearTop) {
            const gfx::Point layer = _pageObject->getLayerPointFromViewPoint(p);
            // In the corner, where both edges are near, the left edge wins and the guide is
            // vertical.
            const bool isH = !nearLeft;
            _pageObject->setHandringGuideLine(true, isH, isH ? layer.y : layer.x);
            _draggingGuidIdx = -1;
            // Mode 2 stands for a horizontal guide and 3 for a vertical one. mouseDraggedAt tests
            // for these two values before it looks at the tool.
            _rulerDraggMode = isH ? 2 : 3;
            for (SubRulerView* ruler : {_subHorizontalRulerView, _subVerticalRulerView})
                if (ruler)
                    ruler->setDraggMode(_rulerDraggMode);
            rulerViewSetNeedDisplay();
            guide = true;
        }
    }
    // A press that takes hold of a guide leaves the selection as it is and starts no object drag.
    if (guide) {
        guidePressFeedback(false);
        return;
    }

    if (clickCount == 2) {
        KROObject* hit = objectAt(*_pageObject, _pageObject->pointOnObject(p));
        // The double click acts on an object that is already selected, normally by the first
        // click. On an unselected object it goes on and selects like a single press.
        if (hit && selectionPosition(*_pageObject, hit) != KROPageObject::kNotFound) {
            if (hit->objectType() == kObjectTypeText) {
                // Text inside a group is not opened for editing by a double click. The press still
                // ends at the return below.
                if (!_pageObject->groupObject(hit))
                    startEditingTextObject(hit);
            } else if (ImageEffect* effect = hit->imageEffect(); effect && effect->canSetImageEffect()) {
                const KROBoxObject* box = asBox(hit);
                // A box needs a picture before the effect window opens for it. Other objects whose
                // effect can be set pass without that condition.
                if (!isImageBox(hit) || (box && box->hasImage())) {
                    openImageEffectWindow(0);
                    // The effect is fetched from the object again after the window has been
                    // opened, instead of relying on the pointer taken before.
                    if (hit->imageEffect())
                        ImageEffectWindowController::setSaveEffect(*hit->imageEffect());
                }
            }
            // Returns even when nothing was opened, so a double click on a selected object does
            // not start a drag.
            return;
        }
    }

    // This must run before the selection changes below, while getLastSelectObject still names the
    // object selected before this press.
    if (KROObject* last = _pageObject->getLastSelectObject(); last && last->imageEffect())
        ImageEffectWindowController::setSaveEffect(*last->imageEffect());

    // A press on an object's own handle skips this block and keeps the selection, since picking
    // again at that point could select whatever lies under the handle.
    if (trackerIndex == KROPageObject::kNotFound) {
        if (groupIndex != KROPageObject::kNotFound) {
            // The group index counts within the selection, not within the page, so it is looked up
            // in the selected objects.
            const std::vector<KROObject*> selection = _pageObject->getSelectedObjectArray();
            KROObject* member = size_t(groupIndex) < selection.size() ? selection[size_t(groupIndex)] : nullptr;
            _pageObject->bringGroupToSelectionEnd(member ? _pageObject->groupObject(member) : nullptr, member);
        } else {
            bool changed = false;
            const qint64 hit = _pageObject->pointOnObject(p);
            if (hit == KROPageObject::kNotFound) {
                changed = _pageObject->resetSelectedObjects();
            } else {
                // With the command key the hit object is handled as part of a multiple selection.
                // Without it, selectLockObject gets a try when selectObject has changed nothing.
                const bool multiple = flags & Rules::kCommand;
                changed = _pageObject->selectObject(hit, multiple);
                if (!multiple && !changed)
                    changed = _pageObject->selectLockObject(hit, p);
            }
            // After a change, each fixed box in the new selection has its tracker-case drawing
            // switched off, not just the one that was pressed.
            if (changed && _pageObject->objectSelecting())
                for (KROObject* selected : _pageObject->getSelectedObjectArray())
                    if (isFixedBox(selected))
                        asBox(selected)->setDrawTrackerCase(false);
            if (changed) {
                sendSelectedObjectInfo();
                update();
            }
        }
    }

    if (KROObject* last = _pageObject->getLastSelectObject()) {
        KROObject* target = cursorTargetOf(last, point);
        const long tracker = target->hitTest(p);
        // The press sets up the coming drag: the overlay goes away, and the tracker position and
        // operation mode tell mouseDraggedAt what to move.
        _boxOperation->setHidden(true);
        if (tracker == kTrackerBody) {
            _boxOperation->setDraggingTrackerPosition(0);
            _boxOperation->changeBoxMoveMouseCursor();
            _boxOperation->setOperationMode(5);
        } else if (tracker == kTrackerNone) {
            // Mode 0 lets a drag from here become a rubber band, provided the page does not report
            // an object being dragged.
            _boxOperation->setOperationMode(0);
        } else if (tracker >= 1 && tracker <= 8) {
            // For a handle the operation mode is left as it was. Even from mode 0 the drag reaches
            // objectDrag once the page reports a dragging object.
            _boxOperation->setDraggingTrackerPosition(tracker);
            setTrackerCursor(target, tracker, flags, false);
        } else if (tracker >= 9 && tracker <= 12) {
            _boxOperation->setDraggingTrackerPosition(tracker);
            setTrackerCursor(target, tracker, flags, false);
        }
    } else {
        _boxOperation->setOperationMode(0);
    }
    int status = 0;
    // Started last, because the page drags the selection as it stands after the steps above. A
    // status other than 0 raises the object limit alert, with kind 1 for status 2 and kind 0 for
    // the rest.
    _pageObject->startDraggObject(p, &status);
    if (status != 0)
        showObjectMaxAlertAfterDelay(status == 2 ? 1 : 0, 0);
}

// --- drag ---

void KRODocumentView::mouseDraggedAt(QPointF point, unsigned long flags)
{
    if (textEditing() || !_pageObject)
        return;
    // A guide drag takes precedence over the tool, so it carries on in whatever mode the view is.
    if (_rulerDraggMode == 2 || _rulerDraggMode == 3) {
        const bool isH = _rulerDraggMode == 2;
        const gfx::Point layer = _pageObject->getLayerPointFromViewPoint(toPagePoint(point));
        // The page may shift the position before it is stored, and the feedback window then shows
        // the stored value instead of the raw pointer position.
        _pageObject->setHandringGuideLine(true, isH, _pageObject->adjustGuideLineStop(isH ? layer.y : layer.x, isH));
        guidePressFeedback(true);
        rulerViewSetNeedDisplay();
        return;
    }
    switch (viewToolMode()) {
    case 2: {
        hideCoordinateWindow();
        // The overlay's operation mode selects the gesture: 0 a rubber band, 3 moving the picture
        // inside its box, 4 zooming it, and the others a drag of the selected objects.
        const int overlayMode = _boxOperation->getOperationMode();
        if (overlayMode == 0 && !_pageObject->draggingObject()) {
            rubberBand(point, flags);
        } else if (overlayMode == 3) {
            pictureMove(point, flags);
        } else if (overlayMode == 4) {
            pictureZoom(point);
        } else if (overlayMode == 5) {
            const long tracker = _boxOperation->draggingTrackerPosition();
            if (KROObject* last = _pageObject->getLastSelectObject()) {
                if (tracker == kTrackerBody)
                    _boxOperation->changeBoxMoveMouseCursor();
                else if (tracker >= 1 && tracker <= 12)
                    setTrackerCursor(cursorTargetOf(last, _draggStartPoint), tracker, flags, true);
            }
            objectDrag(point, flags);
        } else if (overlayMode == 1 || overlayMode == 2) {
            _boxOperation->setHidden(true);
            objectDrag(point, flags);
        } else {
            objectDrag(point, flags);
        }
        break;
    }
    case 6: _boxOperation->changeIBeamCursor(); break;
    case 8: _boxOperation->changeDrawBackgroundCursor(); break;
    case 7:
        // The temporary shape exists if the press could create one. A press refused at the object
        // limit leaves nothing to stretch here.
        if (_pageObject->tempShapeObject()) {
            _pageObject->draggShapeObject(toPagePoint(point), flags);
            sendTempShapeObjectInfo();
            update();
        }
        _boxOperation->changeCrosshairCursor();
        autoscroll(point);
        break;
    case 12: {
        const QRectF visible = visibleRect();
        const QPointF travel = point - _draggStartPoint;
        // The page moves with the pointer: with the visible corner at (100, 100), a drag from
        // (300, 300) to (320, 290) asks for (80, 110). The start point is not advanced, because
        // scrolling shifts the view's coordinates under the pointer.
        scrollPoint(visible.topLeft() - travel);
        _boxOperation->changeCloseHandCursor();
        break;
    }
    default: break;
    }
}

// Moves or resizes the selection through the page and, for a single picture box dragged over
// another, shows the drop box as a sign that the pictures can be exchanged.
void KRODocumentView::objectDrag(QPointF point, unsigned long flags)
{
    if (!_pageObject->objectSelecting())
        return;
    const gfx::Point p = toPagePoint(point);
    bool shown = false;
    if (_pageObject->selectedObjectAndGroupArray().size() == 1) {
        KROObject* last = _pageObject->getLastSelectObject();
        KROObject* target = nullptr;
        // Takes the first unlocked box other than the dragged one, in the order the page reports
        // them. dropDecision searches the same way, so the two must stay in step or the highlight
        // would mark a different box from the one the drop uses.
        for (qint64 index : _pageObject->pointOnObjects(p)) {
            KROObject* o = objectAt(*_pageObject, index);
            if (o && o != last && isImageBox(o) && !o->isLocked()) {
                target = o;
                break;
            }
        }
        const KROBoxObject* dragged = asBox(last);
        KROBoxObject* targetBox = asBox(target);
        // The highlight needs a picture in both boxes, an unlocked box dragged by its body, and a
        // drag the page already counts as having a dragged object. Dragging by a handle therefore
        // shows none.
        if (dragged && targetBox && dragged->hasImage() && targetBox->hasImage() && !dragged->isLocked() &&
            _boxOperation->draggingTrackerPosition() == kTrackerBody && _pageObject->draggedObject()) {
            const gfx::Rect view = _pageObject->getViewRectFromLayerRect(targetBox->getRect());
            _dropBox->setRotate(targetBox->rotateDegree());
            _dropBox->setFrame({view.midX() - 37, view.midY() - 37, 75, 75});
            _dropBox->show();
            _dropBox->raise();
            _dropBox->setBoxObjectIndex(_pageObject->getObjectIndex(targetBox));
            shown = true;
        }
    }
    // Decided anew on each move, so the highlight disappears as soon as the pointer leaves the
    // target.
    if (!shown)
        _dropBox->hide();
    _pageObject->draggObject(p, flags);
    autoscroll(point);
    sendSelectedObjectInfo();
    update();
}

// Compares the current rectangle with the previous one and touches just the objects whose state
// differs, so objects caught in both keep their selection untouched.
void KRODocumentView::rubberBand(QPointF point, unsigned long flags)
{
    _isSelectObjectDrag = true;
    const gfx::Rect now = Rules::dragSelectionRect(toPagePoint(_selectionPoint), toPagePoint(point));
    const gfx::Rect before = _oldDragRect;
    const bool command = flags & Rules::kCommand;
    for (KROObject* object : _pageObject->getObjectArray()) {
        const std::vector<gfx::Point> outline = rubberBandOutline(*_pageObject, object);
        const bool inNow = outlineCaughtBy(outline, now);
        const bool inBefore = outlineCaughtBy(outline, before);
        KROGroupObject* group = _pageObject->groupObject(object);
        if (inNow && !inBefore) {
            // In a group that is already selected, a newly caught member is not selected again. It
            // moves to the end of the selection and becomes the group's last selected object.
            if (group && group->isSelected()) {
                _pageObject->bringToSelectionEnd(object);
                group->setLastSelectObject(object);
            } else if (selectionPosition(*_pageObject, object) == KROPageObject::kNotFound || group) {
                _pageObject->selectObject(_pageObject->getObjectIndex(object), true);
            }
        } else if (inBefore && !inNow) {
            // With the command key an object leaving the rectangle goes through the same
            // selectObject call as one entering it, instead of being plainly deselected.
            if (command) {
                _pageObject->selectObject(_pageObject->getObjectIndex(object), true);
            } else if (group) {
                group->setLastSelectObject(object);
                bool anyCaught = false;
                for (KROObject* member : group->allObjects())
                    anyCaught = anyCaught || outlineCaughtBy(rubberBandOutline(*_pageObject, member), now);
                // A group stays selected while at least one member is still caught: with three
                // members, two may leave the rectangle without effect, and the third takes the
                // whole group with it.
                if (!anyCaught) {
                    for (KROObject* member : group->allObjects())
                        _pageObject->resetSelectedObject(_pageObject->getObjectIndex(member));
                    group->setSelected(false);
                    group->removeAllDrawTrackerObjects();
                }
            } else {
                _pageObject->resetSelectedObject(_pageObject->getObjectIndex(object));
            }
        }
    }
    sendSelectedObjectInfo();
    autoscroll(point);
    update();
    // Stored at the very end, because the loop above needs the previous rectangle. mouseUpAt
    // clears it so that the next rubber band starts from nothing.
    _oldDragRect = now;
}

void KRODocumentView::pictureMove(QPointF point, unsigned long flags)
{
    KROBoxObject* box = _boxOperation->boxObject();
    if (!pageHoldsObject(box))
        return;
    const gfx::Point operation = _boxOperation->getOperationPoint();
    // The whole travel since the press is converted to layer units and applied to the offset at
    // the start, so rounding does not add up from move to move and the view's scale drops out.
    const gfx::Size travel = _pageObject->getLayerSizeFromViewSize({point.x() - operation.x, point.y() - operation.y});
    const gfx::Point offset =
        Rules::pictureMoveOffset(_boxOperation->startImagePoint(), {travel.width, travel.height}, box->rotateDegree(),
                                 box->isHReverse(), box->isVReverse(), flags & Rules::kShift);
    box->setImageOffsetInBox(offset);
    // Holding Option skips the page's adjustment. The plain offset has to be set first, since
    // getImageOffsetForAdsorb is given the box and not the offset.
    if (!(flags & Rules::kOption))
        box->setImageOffsetInBox(_pageObject->getImageOffsetForAdsorb(box));
    _boxOperation->changeMouseCursor();
    update();
}

void KRODocumentView::pictureZoom(QPointF point)
{
    KROBoxObject* box = _boxOperation->boxObject();
    if (!pageHoldsObject(box))
        return;
    // The travel is measured as a share of the view's width: 200 to the right in a view 800 wide
    // gives 0.25. A view without width gives 0.
    const double r = width() > 0 ? (point.x() - _boxOperation->getOperationPoint().x) / width() : 0;
    const double f = Rules::sliderFraction(r);
    _boxOperation->moveViewCursor(f);
    const Rules::PictureZoom zoom =
        Rules::pictureZoom(f, _boxOperation->startImageZooming(), _boxOperation->startImagePoint());
    box->setImageZoomingInBox(zoom.zoom);
    const double start = _boxOperation->startImageZooming();
    // The factor uses the zoom read back from the box, so the offset fits the value the box really
    // holds. From 2 to 3 gives 1.5, and an offset of (10, -4) becomes (15, -6). A start zoom of 0
    // keeps the offset.
    const double k = start != 0 ? box->imageZoomingInBox() / start : 1;
    const gfx::Point startOffset = _boxOperation->startImagePoint();
    box->setImageOffsetInBox({startOffset.x * k, startOffset.y * k});
    _boxOperation->changeMouseCursor();
    update();
    sendSelectedObjectInfo();
}

// --- release ---

void KRODocumentView::mouseUpAt(QPointF point, unsigned long flags)
{
    makeTooltip();
    _draggStartPoint = QPointF();
    // Ends the rubber band whatever tool is active, and empties the old rectangle that the next
    // one will be compared with.
    if (_isSelectObjectDrag) {
        update();
        _isSelectObjectDrag = false;
        _oldDragRect = gfx::Rect();
    }
    decideShowCautionMessage(point);
    // When the release belongs to a guide, the tool does not see it, and any object drag on the
    // page is cancelled.
    if (GuideLineEndOperation(point)) {
        hideCoordinateWindow();
        if (_pageObject)
            _pageObject->cancelDraggObject();
        return;
    }
    if (!_pageObject)
        return;
    _pageObject->deleteBlankBox();
    switch (viewToolMode()) {
    case 2: selectRelease(point, flags); break;
    case 6:
        sendSelectedObjectInfo();
        update();
        break;
    case 7:
        if (_pageObject->tempShapeObject()) {
            _pageObject->setShapeObject();
            sendSelectedObjectInfo();
            update();
            // The shape is fixed on the page before the tool changes back to select. The info is
            // then sent a second time so that it also goes out under the new tool.
            if (AppServices* services = AppServices::instance())
                services->changeSelectMode();
            sendSelectedObjectInfo();
        }
        break;
    case 8: {
        const qint64 area = _pageObject->pointOnFillArea(toPagePoint(point));
        // A release outside the fillable areas changes nothing and sends no info.
        if (area == KROPageObject::kNotFound)
            break;
        const AppServices* services = AppServices::instance();
        const QVariantMap bar = services ? services->propertyBarDataInfo() : QVariantMap();
        // A colour component missing from the property bar reads as 0, so without services the
        // area is filled with black.
        const QVariantMap rgb = bar.value(QStringLiteral("AppMenuColorRGB")).toMap();
        const ColorRGB color(rgb.value(QStringLiteral("red")).toLongLong(),
                             rgb.value(QStringLiteral("green")).toLongLong(),
                             rgb.value(QStringLiteral("blue")).toLongLong());
        _pageObject->setFillRectColor(color, area);
        sendSelectedObjectInfo();
        update();
        break;
    }
    case 12: _boxOperation->changeOpenHandCursor(); break;
    // The two magnifier tools act on release, around the released point. They pass the same 1 and
    // 2 that choose their cursors while hovering.
    case 13: changeScaleRatio(false, point, 1); break;
    case 14: changeScaleRatio(false, point, 2); break;
    default: break;
    }
}

void KRODocumentView::selectRelease(QPointF point, unsigned long flags)
{
    // While text is being edited the release belongs to the editor, so a drag that the page may
    // have begun is cancelled instead of dropped.
    if (textEditing()) {
        sendSelectedObjectInfo();
        _pageObject->cancelDraggObject();
        update();
        return;
    }
    // The tracker position and mode are worked out again for the released point, because the drag
    // may have moved the object away from the pointer.
    if (KROObject* last = _pageObject->getLastSelectObject()) {
        KROObject* target = cursorTargetOf(last, point);
        const long tracker = target->hitTest(toPagePoint(point));
        _boxOperation->setHidden(true);
        if (tracker == kTrackerBody) {
            _boxOperation->setDraggingTrackerPosition(0);
            _boxOperation->changeBoxMoveMouseCursor();
            _boxOperation->setOperationMode(5);
        } else if (tracker == kTrackerNone) {
            _boxOperation->changeDefMouseCursor();
            _boxOperation->setOperationMode(0);
        } else {
            _boxOperation->setDraggingTrackerPosition(tracker);
            setTrackerCursor(target, tracker, flags, false);
        }
        _boxOperation->mouseUpAt(point);
    }
    // Where the page has a dragged object, the drop is decided. A drag that began without one is
    // rolled back and its blank boxes are undone.
    if (_pageObject->draggedObject()) {
        dropDecision(point);
    } else if (_pageObject->draggingObject()) {
        _pageObject->undoBoxFromBlankBox();
        sendSelectedObjectInfo();
        _pageObject->cancelDraggObject();
        update();
    }
}

// Decides what a finished drag means: back to its place, a picture put into or exchanged with
// another box, or a plain move. The facts are gathered here, while Rules makes the decision.
void KRODocumentView::dropDecision(QPointF point)
{
    KROPageObject& page = *_pageObject;
    const gfx::Point p = toPagePoint(point);
    const std::vector<KROBoxObject*> blanks = page.getBlankObjectArray();
    // Blank boxes are counted on top of the page's own objects, so the limit check sees the total
    // including them: 40 objects and one blank box count as 41.
    qint64 objects = page.totalObjectCount() + qint64(blanks.size());
    qint64 boxes = page.boxObjectCount() + qint64(blanks.size());
    const auto finishReturned = [this] {
        _dropBox->hide();
        sendSelectedObjectInfo();
        _pageObject->cancelDraggObject();
        update();
    };

    // Pictures are exchanged for a single selected object. With more selected, the drop goes
    // straight to the limit check and then ends as a plain move.
    if (page.getSelectedObjectArray().size() == 1) {
        KROObject* dragged = page.getLastSelectObject();
        KROBoxObject* target = nullptr;
        for (qint64 index : page.pointOnObjects(p)) {
            KROObject* o = objectAt(page, index);
            if (o && o != dragged && isImageBox(o) && !o->isLocked()) {
                target = asBox(o);
                break;
            }
        }
        KROBoxObject* draggedBox = asBox(dragged);
        Rules::DropSituation s;
        s.hasTarget = target != nullptr;
        s.onBlankBox = page.pointOnBlankObject(p) != KROPageObject::kNotFound;
        s.draggedIsBox = draggedBox != nullptr;
        s.draggedLocked = dragged && dragged->isLocked();
        s.draggedByBody = dragged && dragged->handringTrackerNumber() == kTrackerBody;
        s.draggedHasPicture = draggedBox && draggedBox->hasImage();
        // A fixed box whose picture is being pulled out floats until the drop puts it back.
        s.draggedFixed = draggedBox && (draggedBox->isFixed() || draggedBox->isBeforeFixed());
        s.draggedInGroup = dragged && page.groupObject(dragged);
        s.targetHasPicture = target && target->hasImage();
        s.targetFixed = target && target->isFixed();
        const std::vector<qint64>& blankIndexes = page.getBlankObjectDeleteIndexArray();
        const qint64 blankIndex = blankIndexes.empty() ? KROPageObject::kNotFound : blankIndexes.front();
        // Checked for exactly one blank box, with the target lying before it in the page's order.
        // Otherwise droppedBack keeps its initial value.
        if (target && blanks.size() == 1 && !blankIndexes.empty() && page.getObjectIndex(target) < blankIndex) {
            const gfx::Rect k = page.getViewRectFromLayerRect(blanks.front()->getRect());
            // The pointer is turned by the blank box's angle about its centre, so that it can be
            // compared with the box's unturned rectangle.
            const gfx::Point turned = KROUtilsGeometry::rotatePoint(p, blanks.front()->rotateDegree(), {k.midX(), k.midY()});
            s.droppedBack = turned.x >= k.minX() && turned.x <= k.maxX() && turned.y >= k.minY() && turned.y <= k.maxY();
        }
        s.highlightContains = !_dropBox->isHidden() && _dropBox->containsPoint(p);
        const Rules::DropAction action = Rules::dropAction(s);
        // Nothing new stays on the page in this case, so it returns without the limit check.
        if (action == Rules::DropAction::ReturnToPlace) {
            page.undoOneBoxFromBlankBox();
            finishReturned();
            return;
        }
        if (action != Rules::DropAction::Plain && draggedBox && target) {
            // The blank box is undone before the inside information is read, so both maps describe
            // the boxes after that step.
            page.undoOneBoxFromBlankBox();
            QVariantMap draggedInfo = draggedBox->getInsideInformation();
            QVariantMap targetInfo = target->getInsideInformation();
            const AppServices* services = AppServices::instance();
            // The maps are passed by pointer because the rule may rewrite them for the chosen
            // action, so the page calls below must use them after this step.
            Rules::dropInsideInfos(action, &draggedInfo, &targetInfo, blankIndex, services && services->isTestMode());
            bool draggedFlag = false, targetFlag = false;
            // The new flags are derived from the present ones before the page changes the boxes,
            // since the exchange could alter what isTemplateImage answers.
            Rules::dropTemplateFlags(action, draggedBox->isTemplateImage(), target->isTemplateImage(), &draggedFlag,
                                     &targetFlag);
            switch (action) {
            case Rules::DropAction::IntoEmptyFromFixed:
                page.changeObjectInsideInfoFromFixed(draggedBox, target, draggedInfo,
                                                     KROBoxObject::getDecoration(draggedInfo, targetInfo));
                break;
            case Rules::DropAction::IntoEmptyFromFloating:
                // For a floating box the target comes first and the dragged box second, the
                // reverse of the call for a fixed one.
                page.changeObjectInsideInfoFromFloating(target, draggedBox,
                                                        KROBoxObject::getDecoration(draggedInfo, targetInfo));
                break;
            case Rules::DropAction::ExchangeFixedFixed:
                page.changeObjectInsideInfoReplace(draggedBox, target, draggedInfo, targetInfo);
                page.changeObjectTemplateImageFlagToObjectFromFlagToFlag(draggedBox, target, draggedFlag, targetFlag);
                break;
            case Rules::DropAction::ExchangeFixedToFloating:
                page.changeObjectInsideInfoFromFixed(draggedBox, target, draggedInfo,
                                                     KROBoxObject::getDecoration(draggedInfo, targetInfo));
                page.changeObjectTemplateImageFlagToObjectFromFlagToFlag(draggedBox, target, draggedFlag, targetFlag);
                break;
            case Rules::DropAction::ExchangeFromFloating:
                page.changeObjectInsideInfoFromFloating(target, draggedBox,
                                                        KROBoxObject::getDecoration(draggedInfo, targetInfo));
                // An exchange from a floating box can leave the dragged box off the page. Its flag
                // is then left out and the target's alone is set.
                if (pageHoldsObject(draggedBox))
                    page.changeObjectTemplateImageFlagToObjectFromFlagToFlag(draggedBox, target, draggedFlag,
                                                                             targetFlag);
                else
                    page.changeObjectTemplateImageFlagFlag(target, targetFlag);
                break;
            default: break;
            }
            // Some actions leave one box less than was counted above, so both totals go down by
            // one before the limit is judged: 13 becomes 12.
            if (Rules::dropReducesCounts(action)) {
                --objects;
                --boxes;
            }
        }
    }

    const int alert = Rules::dropLimitAlertKind(objects, boxes);
    _dropBox->hide();
    // A negative kind means the totals are acceptable. Otherwise the blank boxes are undone and
    // the drag cancelled before the alert, so that it is not committed by endDraggObject.
    if (alert >= 0) {
        page.undoBoxFromBlankBox();
        page.cancelDraggObject();
        update();
        showObjectMaxAlertAfterDelay(alert, 0);
        return;
    }
    page.endDraggObject();
    sendSelectedObjectInfo();
    update();
}

// --- right button and wheel ---

void KRODocumentView::rightMouseDownAt(QPointF point)
{
    _lastMousePosition = point;
    switch (viewToolMode()) {
    case 6:
        // With the text tool the first right press just ends the editing. Another one, with no
        // text being edited, goes back to the select tool.
        if (textEditing())
            stopEditing(false);
        else
            backToSelect();
        break;
    case 7:
        // The unfinished shape is dropped before the tool changes, so it does not linger on the
        // page.
        if (_pageObject)
            _pageObject->clearShapeObject();
        backToSelect();
        break;
    case 8:
    case 12:
    case 13:
    case 14: backToSelect(); break;
    default:
        // A runner, if one is set, takes the place of the modal menu. The menu is owned here and
        // destroyed after either call returns, so a runner must not keep it.
        if (std::unique_ptr<QMenu> menu = menuForEvent(point, 0)) {
            if (menuRunner())
                menuRunner()(*menu, point);
            else
                menu->exec(mapToGlobal(point.toPoint()));
        }
        break;
    }
}

// Tells the caller whether the wheel was used up here. On false, wheelEvent hands the event to the
// base class.
bool KRODocumentView::scrollWheelBy(double deltaY)
{
    if (!_pageObject)
        return false;
    const int mode = viewToolMode();
    // With the hand tool the wheel changes the scale. The view just posts the wanted ratio and
    // leaves applying it to whoever observes the notification.
    if (mode == 12) {
        const double ratio = Rules::handWheelRatio(_pageObject->getScaleRatio(), deltaY);
        NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"), QVariant(float(ratio)),
                                                 {}, this);
        return true;
    }
    if (mode == 2 && !_boxOperation->isHidden()) {
        KROBoxObject* box = _boxOperation->boxObject();
        // The wheel counts as used even when the overlay's box has left the page, so the event is
        // not passed on while the overlay is showing.
        if (!pageHoldsObject(box))
            return true;
        // One notch in a view 500 wide gives 0.002. The limits of -1 and 1 keep a large delta in a
        // narrow view within the slider's range.
        const double r = std::clamp(width() > 0 ? deltaY / width() : 0.0, -1.0, 1.0);
        const double f = Rules::sliderFraction(r);
        // Enlarging is open to any box, while shrinking needs the box's permission.
        if (r >= 0 || box->isZoomPermit()) {
            const double before = box->imageZoomingInBox();
            // The zoom stops at 100 and the offset follows the value actually reached. From 2 with
            // f at 0.1 it becomes 2.2, so an offset of (10, 20) becomes (11, 22).
            box->setImageZoomingInBox(std::min((1 + f) * before, 100.0));
            const double k = before != 0 ? box->imageZoomingInBox() / before : 1;
            const gfx::Point offset = box->imageOffsetInBox();
            box->setImageOffsetInBox({offset.x * k, offset.y * k});
        }
        update();
        return true;
    }
    return false;
}

// --- Qt events ---

void KRODocumentView::mousePressEvent(QMouseEvent* event)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Qt reports the second press as a double click and a third one as an ordinary press again, so
    // a triple click is recognised by the time since the double click.
    const bool third = _clickCount == 2 && now - _lastDoubleClickTime <= QApplication::doubleClickInterval();
    _clickCount = third ? 3 : 1;
    const unsigned long flags = Rules::modifierFlags(event->modifiers());
    if (event->button() == Qt::RightButton) {
        rightMouseDownAt(event->position());
        return;
    }
    mouseDownAt(event->position(), flags, _clickCount, event->button() == Qt::LeftButton);
}

void KRODocumentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class answers a double click by calling mousePressEvent, so a quick second right
    // click still arrives as a normal right press.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Both values are kept for the next mousePressEvent, which uses them to recognise a third
    // click.
    _clickCount = 2;
    _lastDoubleClickTime = QDateTime::currentMSecsSinceEpoch();
    mouseDownAt(event->position(), Rules::modifierFlags(event->modifiers()), 2, true);
}

void KRODocumentView::mouseMoveEvent(QMouseEvent* event)
{
    const unsigned long flags = Rules::modifierFlags(event->modifiers());
    // Movement counts as a drag while the left button is held. With another button down it is
    // treated as hovering.
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedAt(event->position(), flags);
    else
        mouseMovedAt(event->position(), flags);
}

void KRODocumentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUpAt(event->position(), Rules::modifierFlags(event->modifiers()));
}

void KRODocumentView::wheelEvent(QWheelEvent* event)
{
    // One notch of a wheel reads as a delta of 1.
    const double dy = event->angleDelta().y() / 120.0;
    // An event that is not used goes to QWidget, which ignores it, so it can reach the parent and
    // scroll the page there.
    if (scrollWheelBy(dy))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

} // namespace lumora
