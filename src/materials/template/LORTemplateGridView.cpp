/*
 * Lists template items, makes their small images and draws their cells. Listing empties the queues
 * and arrays, then adds the new items on the main thread; the thumbnail pass takes items from the
 * grid's queue, reads their files and draws them. Drawing feeds that work: a visible unmade cell
 * whose file exists goes to the grid's own queue, one whose file is missing goes to the service's
 * queue, and redrawFetched picks it up again when the fetch ends. The image array lock guards the
 * items, and a separate lock guards the keys of failed fetches.
 */
#include "materials/template/LORTemplateGridView.h"

#include "foundation/thumbnails/ThumbnailLayout.h"
#include "materials/data/LORQueue.h"
#include "materials/template/LORTemplateBaseItem.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace lumora {

namespace {

std::shared_ptr<LORTemplateBaseItem> baseItem(const BaseThumbnailView::ItemPtr& item)
{
    // Null for an item of another type as well as for a null one, so callers test the result.
    return std::dynamic_pointer_cast<LORTemplateBaseItem>(item);
}

} // namespace

LORTemplateGridView::LORTemplateGridView(QWidget* parent)
    : BaseThumbnailView(parent), drawItemQueue_(std::make_unique<LORQueue>())
{
}

LORTemplateGridView::~LORTemplateGridView() = default;

void LORTemplateGridView::setErrDataID(const QString& dataID)
{
    // A download thread can add a key through redrawFetched while drawing asks isErrData, hence
    // the lock.
    std::lock_guard lock(errLock_);
    if (!arrayErrDataID_.contains(dataID))
        arrayErrDataID_.append(dataID);
}

bool LORTemplateGridView::isErrData(const QString& dataID) const
{
    std::lock_guard lock(errLock_);
    return arrayErrDataID_.contains(dataID);
}

void LORTemplateGridView::resetErrDataID()
{
    std::lock_guard lock(errLock_);
    arrayErrDataID_.clear();
}

void LORTemplateGridView::queueItem(const std::shared_ptr<LORTemplateBaseItem>& item)
{
    // Queued without priority, so it waits behind the visible cells that drawing queues with true.
    drawItemQueue_->enqueue(item, false);
}

void LORTemplateGridView::clearForListing(const std::function<void()>& onMain)
{
    // The queue is emptied before the pass is stopped, so a running pass finds nothing more to
    // take and can end.
    drawItemQueue_->clear();
    drawItemQueue_->clear(false);
    resetErrDataID();
    stopMakingThumbnail();
    // Waiting keeps the captured reference to onMain valid and holds the listing back until the
    // old cells are gone.
    runOnMainThreadAndWait([this, &onMain] {
        {
            std::lock_guard lock(mutex_imageArray);
            // The bars are released here, on the main thread, because another thread may still
            // hold an item after the array is cleared.
            for (const ItemPtr& item : _thumbnailArray)
                if (auto t = baseItem(item))
                    t->releaseIndicator();
            setThumbnailArray(nullptr);
            _thumbnailArray.clear();
            makeThumbnailViewArray();
        }
        // Called with the array lock released, so a callback that takes the lock does not wait on
        // itself.
        onMain();
        update();
    });
}

void LORTemplateGridView::attachListed(const std::vector<std::shared_ptr<LORTemplateBaseItem>>& made,
                                       const std::function<void()>& underLock, const std::function<void()>& after)
{
    runOnMainThreadAndWait([this, &made, &underLock, &after] {
        // Indicators are widgets: made on the main thread as children of the grid.
        for (const auto& item : made)
            item->attachIndicator(this);
        {
            std::lock_guard lock(mutex_imageArray);
            for (const auto& item : made)
                _thumbnailArray.append(item);
            underLock();
            const ItemArray empty;
            setThumbnailArray(&empty);
            makeThumbnailViewArray();
        }
        after();
    });
}

void LORTemplateGridView::redrawFetched(const QString& key, bool success, bool showErrorOnFailure)
{
    // Recorded before the redraw, because drawing looks the key up to decide whether to ask the
    // service again.
    if (!success)
        setErrDataID(key);
    std::vector<std::shared_ptr<LORTemplateBaseItem>> matching;
    {
        std::lock_guard lock(mutex_imageArray);
        // Const: a download thread must not detach the main thread's array.
        for (const ItemPtr& base : std::as_const(_viewArray)) {
            auto item = baseItem(base);
            // An empty key means the item has no record, so it matches nothing, not even an empty
            // key passed in.
            if (!item || item->failureKey().isEmpty() || item->failureKey() != key)
                continue;
            // Forced, since an item made earlier would otherwise be skipped. If the file is still
            // missing after a failed fetch, nothing is made; setting the flag by hand then
            // replaces the busy bar with the error picture the item got when it was listed.
            if (!item->makeSmallThumbnailForced(true, thumbnailRatio()) && !success && showErrorOnFailure)
                item->setMakeThumbnailFlag(true);
            matching.push_back(item);
        }
    }
    // Drawn after the lock is released, so that drawing does not hold up the threads that need the
    // array.
    for (const auto& item : matching)
        drawThumbnailAndInfoString(item);
}

void LORTemplateGridView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    // The make-and-draw pass: visible cells (priority entries) first, until the queue is empty.
    while (!cancelled()) {
        const auto item = std::dynamic_pointer_cast<LORTemplateBaseItem>(drawItemQueue_->dequeue());
        if (!item)
            break;
        bool made = false;
        {
            std::lock_guard lock(mutex_imageArray);
            // False when the item is already made for this ratio or its file is missing; there is
            // then nothing new to draw.
            made = item->makeSmallThumbnailForced(false, thumbnailRatio());
        }
        if (made)
            drawThumbnailAndInfoString(item);
    }
}

void LORTemplateGridView::thumbnailRatioChanged()
{
    const qreal ratio = thumbnailRatio();
    {
        std::lock_guard lock(mutex_imageArray);
        for (const ItemPtr& base : _viewArray) {
            const auto item = baseItem(base);
            if (!item || item->hasSmallThumbnailAt(ratio))
                continue;
            // A made item with a file is read again by the pass below and keeps its old picture
            // until then. The rest get the error picture in the new ratio, which is what they show
            // if their fetch fails.
            if (item->isMakeThumbnail() && QFileInfo::exists(item->thumbnailFilePath()))
                drawItemQueue_->enqueue(item, false);
            else
                item->setSmallThumbCGImage(errorThumbnail(ratio));
        }
    }
    update();
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) { thumbnailPassAfterListing(cancelled); });
}

void LORTemplateGridView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    p.fillRect(rect, Qt::white);
    const std::shared_ptr<LORQueue> managerQueue = serviceQueue();
    // Only the cells of the latest drawing keep their priority.
    if (rect != lastDrawRect_) {
        // Scrolling changes the rectangle and drops the requests of cells left behind, while
        // drawing the same rectangle again keeps what is queued.
        drawItemQueue_->clear(true);
        if (managerQueue)
            managerQueue->clear(true);
        lastDrawRect_ = rect;
    }
    _prevViewRect = rect;
    drawAllBackRect(p, rect);
    const QRectF visible = visibleRect();
    ThumbnailLayout::forEachCellIn(rect, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(), heightOfThumbnail(),
                                   [&](qint64 i) {
                                       const auto item = baseItem(_viewArray[i]);
                                       if (!item)
                                           return;
                                       const auto record = item->serviceRecord();
                                       const bool failed = record && isErrData(item->failureKey());
                                       // Work is asked for only when the cell is on screen and its
                                       // fetch has not failed; the drawing below happens either
                                       // way.
                                       if (item->thumbnailDisps().backRect.intersects(visible) && !failed) {
                                           if (QFileInfo::exists(item->thumbnailFilePath())) {
                                               if (!item->isMakeThumbnail())
                                                   drawItemQueue_->enqueue(item, true);
                                           } else if (managerQueue && record) {
                                               // The record is queued, not the item, so the fetch
                                               // finds its way back to the cell through the failure
                                               // key.
                                               managerQueue->enqueue(record, true);
                                           }
                                       }
                                       drawThumbnailNeedsFlush(p, *item);
                                       drawInfoString(p, *item);
                                   });
}

// Lays the tips out by arithmetic on the cell size. With thumbnails of 100 by 80, 20 added each
// way, rate 1 and no info line, a cell is 120 by 100; a grid of 400 by 250 then has 3 columns and
// 2 rows, and the second tip starts at x 130, y 10.
void LORTemplateGridView::makeToolTip()
{
    toolTips_.clear();
    const double rate = _thumbnailSizeRate;
    const double cellWidth = (_thumbnailSize.width() + _addWidth) * rate;
    const double cellHeight =
        (_thumbnailSize.height() + _addHeight + (_isInfoView ? double(_infoViewAddBottomHeight) : 0)) * rate;
    if (cellWidth <= 0 || cellHeight <= 0)
        return;
    const qint64 rows = qint64(height() / cellHeight);
    const qint64 columns = qint64(width() / cellWidth);
    if (rows < 1 || columns < 1)
        return;
    qint64 next = 0;
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < columns; ++c, ++next) {
            // The last row may be short, so the assignment ends with the items and not with the
            // grid.
            if (next >= _viewArray.size())
                return;
            const auto item = baseItem(_viewArray[next]);
            const QString tip = item ? item->recordToolTip() : QString();
            if (tip.isEmpty()) {
                if (stopToolTipsAtUntipped_)
                    return;
                continue;
            }
            toolTips_.append({QRect(int(_addWidth / 2 + c * cellWidth), int(_addHeight / 2 + r * cellHeight),
                                    int(_thumbnailSize.width()), int(_thumbnailSize.height())),
                              tip});
        }
}

bool LORTemplateGridView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& [rect, text] : toolTips_)
            if (rect.contains(help->pos())) {
                // Given the rectangle, Qt hides the tip once the mouse leaves that cell.
                QToolTip::showText(help->globalPos(), text, this, rect);
                return true;
            }
        QToolTip::hideText();
        // Qt also looks at the accepted flag, so an ignored tool-tip event goes on to the parent
        // although true is returned.
        if (untippedToolTipToParent_)
            event->ignore();
        return true;
    }
    return BaseThumbnailView::event(event);
}

} // namespace lumora
