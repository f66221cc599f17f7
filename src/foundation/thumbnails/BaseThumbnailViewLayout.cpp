/*
 * Works out the grid's columns, direction and size from the space its parent offers, and keeps the
 * items' cell rectangles in line with them. setRelatedDispArg is the centre: it measures, takes
 * the result from ThumbnailLayout, resizes the widget, and then sets rectangles and tool tips.
 * Widget access there is handed to the main thread and waited for, so a worker may call it. An
 * event filter on the parent repeats the layout after a resize. Hit tests and painting rely on the
 * _xDisp and _isWide stored here.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace lumora {

// ---- Layout ------------------------------------------------------------------------------------

void BaseThumbnailView::updateThumbnailView(bool scrollToTop, bool isNeedThumbnailMake, bool isNeedThumbnailDraw)
{
    if (!isNeedThumbnailDraw)
        return;
    // The anchor for range selection is an index, and it may mean another item after an update, so
    // it is dropped.
    _baseIndex = -1;
    _needStartThumbnailReading = true;
    if (scrollToTop || _isNeedScrollClear) {
        runOnMainThreadAndWait([this] {
            if (QAbstractScrollArea* sa = enclosingScrollView()) {
                sa->horizontalScrollBar()->setValue(0);
                sa->verticalScrollBar()->setValue(0);
            }
        });
        // _isNeedScrollClear is a request for one scroll to the start and is used up here.
        _isNeedScrollClear = false;
    }
    if (isNeedThumbnailMake) {
        setRelatedDispArg(false);
        makeThumbnailThreadAndDraw(true);
    }
    postSelectThumbnail();
    _needStartThumbnailReading = false;
}

void BaseThumbnailView::makeThumbnailThreadAndDraw(bool flag)
{
    if (!flag)
        return;
    _isClear = false;
    // The repaint may run after this call has returned, when the grid could be gone; the QPointer
    // turns that case into nothing.
    runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
        if (self)
            self->update();
    });
}

void BaseThumbnailView::setRelatedDispArg(bool recompute)
{
    QSizeF visible;
    double frameHeight = 0;
    // Capturing locals by reference works because the call returns after the block has run.
    runOnMainThreadAndWait([&] {
        watchSuperview();
        if (QWidget* superview = parentWidget())
            visible = QSizeF(superview->size());
        frameHeight = height();
    });
    // Kept before _isWide is overwritten, so that the notification at the end goes out when the
    // direction changed and not on each layout.
    const bool wasWide = _isWide;
    const ThumbnailLayout::Result result = ThumbnailLayout::layout(measures(), visible, frameHeight, _viewArray.size());
    _isWide = result.wide;
    _xDisp = result.columns;
    frameSizeTmp = result.frameSize;
    runOnMainThreadAndWait([this] { setFrameSizeWrap(); });
    // Cell rectangles depend on the new _xDisp and _isWide, so this has to come after both are
    // stored.
    setThumbnailDisps(recompute);
    runOnMainThreadAndWait([this] { makeToolTip(); });
    if (wasWide != _isWide)
        NotificationCenter::defaultCenter().post(kChangeScrollDirection, QVariant(qint64(_type)), {}, this);
}

void BaseThumbnailView::setFrameSizeWrap()
{
    // Rounded up, so a fractional size such as 640.2 becomes 641 and the last cell is not cut.
    resize(int(std::ceil(frameSizeTmp.width())), int(std::ceil(frameSizeTmp.height())));
}

void BaseThumbnailView::setThumbnailDisps(bool recompute)
{
    const qint64 w = widthOfThumbnail();
    const qint64 h = heightOfThumbnail();
    for (qint64 i = 0; i < _viewArray.size(); ++i) {
        BaseThumbnailItem* item = _viewArray[i].get();
        // An empty slot still uses up its index, so the cells after it stay where they are.
        if (!item)
            continue;
        ThumbDisps& disps = item->thumbnailDisps();
        disps.backRect = ThumbnailLayout::cellRect(i, _xDisp, _isWide, w, h);
        if (recompute)
            disps.thumbRect = calcThumbnailRect(disps.backRect, *item);
    }
}

QRectF BaseThumbnailView::calcThumbnailRect(const QRectF& cell, const BaseThumbnailItem& item) const
{
    return ThumbnailLayout::thumbnailRect(cell, QSizeF(item.smallThumbCGImage().size()), measures());
}

qint64 BaseThumbnailView::thumbIndexAtPoint(const QPointF& point) const
{
    // This goes by the widget's width, whereas hitIndex goes by the stored column count and
    // direction.
    return ThumbnailLayout::thumbIndexAtPoint(point, width(), _viewArray.size(), widthOfThumbnail(),
                                              heightOfThumbnail());
}

QRectF BaseThumbnailView::cellOf(qint64 index) const
{
    return ThumbnailLayout::cellRect(index, _xDisp, _isWide, widthOfThumbnail(), heightOfThumbnail());
}

qint64 BaseThumbnailView::hitIndex(const QPointF& point) const
{
    // Callers take a negative result as a point that lies on no cell.
    return ThumbnailLayout::indexAtPoint(point, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                         heightOfThumbnail());
}

void BaseThumbnailView::watchSuperview()
{
    QWidget* superview = parentWidget();
    // Called on each layout and parent change; without this test, the filter would be moved again
    // for an unchanged parent.
    if (superview == watchedSuperview_)
        return;
    if (watchedSuperview_)
        watchedSuperview_->removeEventFilter(this);
    watchedSuperview_ = superview;
    if (superview)
        superview->installEventFilter(this);
}

bool BaseThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchSuperview();
    return QWidget::event(event);
}

bool BaseThumbnailView::eventFilter(QObject* watched, QEvent* event)
{
    // The visible area changed (window resized, scroller shown or hidden): lay out again once
    // the size has settled.
    if (watched == watchedSuperview_ && event->type() == QEvent::Resize && !relayoutQueued_ && !_isClear) {
        // Several resizes before the timer fires lead to one layout, since the flag stays up until
        // then.
        relayoutQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            relayoutQueued_ = false;
            setRelatedDispArg(false);
            update();
        });
    }
    return QWidget::eventFilter(watched, event);
}

QAbstractScrollArea* BaseThumbnailView::enclosingScrollView() const
{
    QWidget* viewport = parentWidget();
    auto* sa = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    // Inside a scroll area the direct parent is the viewport. The comparison rejects a grid that
    // sits elsewhere within the area, and callers get null.
    return sa && sa->viewport() == viewport ? sa : nullptr;
}

QRectF BaseThumbnailView::visibleRect() const
{
    QWidget* superview = parentWidget();
    if (!superview)
        return QRectF(rect());
    // Scrolled down by 300, the grid lies at y -300 and the parent's corner maps to y 300. An 800
    // by 600 viewport over a grid 700 high then leaves 400 visible rows of pixels.
    const QRect inSelf(mapFrom(superview, QPoint(0, 0)), superview->size());
    return QRectF(inSelf & rect());
}

} // namespace lumora
