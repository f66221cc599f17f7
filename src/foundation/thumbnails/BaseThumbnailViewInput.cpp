/*
 * Turns mouse, wheel and key events into selection changes, drags and scrolling. A press records
 * its point, and the first move decides by that point between dragging items and stretching a
 * rubber band; a release without a band counts as a click. The flags _isDown, _isDrag and
 * _isNotDrag carry that decision from one event to the next. Keys change the selection store
 * first, then the items' marks, then notify, repaint and scroll.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/thumbnails/BaseThumbnailViewSupport.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumora {

using thumbnailview::indexRange;
using thumbnailview::integral;

// ---- Mouse -------------------------------------------------------------------------------------

void BaseThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseDown(event->position(), event->button(), 1);
}

void BaseThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    mouseDown(event->position(), event->button(), 2);
}

void BaseThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    mouseDragged(event->position(), event->modifiers());
}

void BaseThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mouseUp(event->position(), event->modifiers());
}

void BaseThumbnailView::mouseDown(const QPointF& point, Qt::MouseButton button, int clickCount)
{
    _isDown = true;
    // A drag session takes the release of the press that began it: a new press starts afresh.
    _isNotDrag = false;
    if (button == Qt::LeftButton)
        _seletionPoint = point;
    // By the second press the first click has normally made its selection, so a double click
    // applies what is selected; with an empty selection it does nothing more than a press.
    if (clickCount == 2 && !_selIndexes.isEmpty())
        apply();
    postSelectThumbnail();
}

void BaseThumbnailView::mouseDragged(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    _isDrag = true;
    _dragCurrentPoint = point;
    if (_isDown) {
        // The hit test uses the point of the press, not the present one, because the pointer may
        // already have left the cell it started on.
        const qint64 hit = hitIndex(_seletionPoint);
        if (hit >= 0) {
            // An item that is already selected keeps the whole selection, so several items can be
            // dragged together.
            if (!_selIndexes.contains(hit)) {
                // Selected first as by a click; the drag of the new selection follows.
                _isDown = false;
                // With _isDrag down, dragSelectionRect() is empty while the selection changes, so
                // no band exists for a drag of items.
                _isDrag = false;
                _isNotDrag = true;
                QPointF at = _seletionPoint;
                selectThumbnailEventIsDrag(&at, modifiers, false);
                _isNotDrag = false;
            }
            prepareDragImage(_seletionPoint.toPoint());
            // The drag session has the rest of this press; no rubber band follows.
            _isDown = false;
            _isDrag = false;
            _isNotDrag = true;
            return;
        }
    }
    // While _isNotDrag is set, further moves of the same press are ignored; the next press or the
    // release clears it.
    if (!_isNotDrag)
        selectMouseRange(point);
}

QRectF BaseThumbnailView::dragSelectionRect() const
{
    // Empty unless a drag is under way. Normalizing allows any direction: a press at (200,150)
    // dragged to (50,40) gives the rectangle at (50,40), 150 wide and 110 high.
    if (!_isDrag)
        return {};
    return QRectF(_seletionPoint, _dragCurrentPoint).normalized();
}

void BaseThumbnailView::selectMouseRange(const QPointF& mousePoint)
{
    // Once a band has begun, later moves skip the hit test in mouseDragged, so the band cannot
    // turn into a drag of items.
    _isDown = false;
    _dragCurrentPoint = mousePoint;
    QList<qint64> hits;
    ThumbnailLayout::forEachCellIn(dragSelectionRect(), _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) { hits.append(i); });
    // The cells under the band replace the selection on each move, so cells the band has left are
    // deselected again. Without multiple selection the first hit alone is kept.
    setSelIndexArrayPtr(hits);
    setSelectState();
    // Past the visible edge, the view scrolls just far enough to show the pointer, since both
    // margins are 0.
    if (!visibleRect().contains(mousePoint))
        if (auto* sa = qobject_cast<QScrollArea*>(enclosingScrollView()))
            sa->ensureVisible(int(mousePoint.x()), int(mousePoint.y()), 0, 0);
    _isClear = false;
    update();
}

void BaseThumbnailView::mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    _isNotDrag = false;
    const bool band = _isDrag;
    // The rectangle must be taken before _isDrag is cleared below, as dragSelectionRect() returns
    // an empty one afterwards.
    const QRectF bandRect = dragSelectionRect();
    if (band) {
        update(bandRect.adjusted(-2, -2, 2, 2).toAlignedRect());
    } else {
        QPointF at = point;
        // A click selects on release rather than on press, which leaves the selection untouched
        // until it is known that no drag follows.
        selectThumbnailEventIsDrag(&at, modifiers, false);
    }
    _mouseUpOperation = true;
    _isDrag = false;
    _isDown = false;
    _isNotDrag = false;
    if (band)
        update(integral(bandRect).adjusted(-0.5, -0.5, 0.5, 0.5).toAlignedRect());
    postSelectThumbnail();
}

void BaseThumbnailView::wheelEvent(QWheelEvent* event)
{
    if (!_isWide) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    event->accept();
    const QPoint pixels = event->pixelDelta();
    // Both kinds of wheel data end in steps of 10 pixels: a pixel delta of 30 gives dx 3 and moves
    // 30 pixels, a notch of 120 angle units gives dx 1 and moves 10. A positive dx moves towards
    // the left edge.
    const double dx = !pixels.isNull() ? pixels.x() / 10.0 : event->angleDelta().x() / 120.0;
    if (dx == 0)
        return;
    QAbstractScrollArea* sa = enclosingScrollView();
    if (!sa)
        return;
    const QRectF visible = visibleRect();
    // The inner max keeps the upper bound from going below 0 when the grid is narrower than the
    // visible area, because std::clamp needs ordered bounds.
    const double x = std::clamp(visible.x() - 10 * dx, 0.0, std::max(0.0, width() - visible.width()));
    sa->horizontalScrollBar()->setValue(int(std::lround(x)));
}

// ---- Keys --------------------------------------------------------------------------------------

void BaseThumbnailView::keyPressEvent(QKeyEvent* event)
{
    // A false result means the key was not used here, and QWidget then lets it travel on to the
    // parent.
    if (performKeyEquivalent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool BaseThumbnailView::performKeyEquivalent(QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool option = mods.testFlag(Qt::AltModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        update();
        scrollCurrentIntoView();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelectedFile();
        update();
        return true;
    case Qt::Key_A:
        if (!mods.testFlag(Qt::ControlModifier) || !_allowMutiSelect)
            return false;
        selectAll();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return scrollKey(event->key());
    case Qt::Key_Up:
        return moveSelection(true, true, option, shift);
    case Qt::Key_Left:
        return moveSelection(true, false, option, shift);
    case Qt::Key_Down:
        return moveSelection(false, true, option, shift);
    case Qt::Key_Right:
        return moveSelection(false, false, option, shift);
    default:
        return false;
    }
}

bool BaseThumbnailView::scrollKey(int key)
{
    QAbstractScrollArea* sa = enclosingScrollView();
    if (!sa)
        return false;
    QScrollBar* bar = sa->verticalScrollBar();
    bool vertical = true;
    // The keys act on the vertical bar if it is shown, otherwise on the horizontal one.
    // isVisibleTo() asks about the bar within the scroll area, so a hidden window does not change
    // the choice.
    if (!bar->isVisibleTo(sa)) {
        bar = sa->horizontalScrollBar();
        vertical = false;
    }
    const int visibleExtent = vertical ? sa->viewport()->height() : sa->viewport()->width();
    const int frameExtent = vertical ? height() : width();
    const int value = bar->value();
    switch (key) {
    case Qt::Key_Home:
        if (value > bar->minimum())
            bar->setValue(0);
        break;
    case Qt::Key_End:
        // End scrolls to the grid's extent minus the visible part: 1400 high with 400 visible
        // gives 1000.
        if (value < bar->maximum())
            bar->setValue(frameExtent - visibleExtent);
        break;
    case Qt::Key_PageUp:
        if (value > bar->minimum())
            bar->setValue(std::max(0, value - visibleExtent));
        break;
    case Qt::Key_PageDown:
        // The sum may pass the end, and QScrollBar limits it: value 900 plus a page of 400 stops
        // at a maximum of 1000.
        if (value < bar->maximum())
            bar->setValue(value + visibleExtent);
        break;
    default:
        return false;
    }
    update();
    return true;
}

bool BaseThumbnailView::moveSelection(bool back, bool byRow, bool option, bool shift)
{
    const qint64 count = _viewArray.size();
    const bool extend = shift && _allowMutiSelect;
    // In an empty grid there is nowhere to move; the key counts as used only if indexes are still
    // stored.
    if (count == 0)
        return !_selIndexes.isEmpty();
    const qint64 last = count - 1;
    // With Alt the move goes to the first or last item. With Shift as well, and multiple selection
    // allowed, the range from the current item to that end is selected.
    if (option) {
        if (back) {
            if (!extend) {
                if (_selIndexes.isEmpty())
                    return false;
                setSelIndexArrayPtr({0});
            } else {
                _baseIndex = currentIndex();
                setSelIndexArrayPtr(indexRange(0, _baseIndex));
            }
            _baseIndex = currentIndex();
            setCurrentIndex(0);
        } else {
            if (!extend) {
                if (_selIndexes.isEmpty())
                    return false;
                setSelIndexArrayPtr({last});
            } else {
                _baseIndex = currentIndex();
                setSelIndexArrayPtr(indexRange(_baseIndex, last));
                setCurrentIndex(last);
            }
            _baseIndex = currentIndex();
        }
    } else if (!extend) {
        const qint64 current = currentIndex();
        // Up and Down step by a row of _xDisp cells, except in the wide layout. With 4 columns,
        // Down from 6 goes to 10, or to 8 if that is the last index.
        const qint64 step = (byRow && !_isWide) ? std::max<qint64>(_xDisp, 1) : 1;
        const qint64 next = back ? std::max<qint64>(current - step, 0) : std::min<qint64>(current + step, last);
        setSelIndexArrayPtr({next});
        _baseIndex = next;
    } else {
        const qint64 current = currentIndex();
        if (current < 0)
            return false;
        // Extending moves by one item for all four arrows. With _baseIndex 3 and current 5,
        // Shift+Right selects 3 to 6 and makes 6 current, while the anchor stays at 3.
        const qint64 next = back ? std::max<qint64>(current - 1, 0) : std::min<qint64>(current + 1, last);
        const qint64 from = _baseIndex < 0 ? 0 : _baseIndex;
        setSelIndexArrayPtr(indexRange(std::min(from, next), std::max(from, next)));
        setCurrentIndex(next);
    }
    // The items' marks are derived from the stored indexes, so this has to follow the change of
    // the store and precede the repaint.
    setSelectState();
    postSelectThumbnail();
    update();
    scrollCurrentIntoView();
    return true;
}

void BaseThumbnailView::scrollCurrentIntoView()
{
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size())
        return;
    if (auto* sa = qobject_cast<QScrollArea*>(enclosingScrollView())) {
        const QRectF cell = cellOf(index);
        // The centre with margins of half a cell brings the whole cell into view: a 160 by 120
        // cell needs 80 and 60 around its centre.
        sa->ensureVisible(int(cell.center().x()), int(cell.center().y()), int(cell.width() / 2),
                          int(cell.height() / 2));
    }
}

bool BaseThumbnailView::isFirstResponder(const QWidget* view)
{
    if (!view)
        return false;
    // A window remembers its focus widget while inactive, so this can be true for a window that
    // does not have the keyboard at the moment. A focused child of the view counts too.
    const QWidget* focus = view->window()->focusWidget();
    return focus && (focus == view || view->isAncestorOf(focus));
}

} // namespace lumora
