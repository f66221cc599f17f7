#include "product/steps/NewTemplateThumbnailView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/thumbnails/DensityPicture.h"
#include "foundation/thumbnails/ThumbnailLayout.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORGroupManager.h"
#include "materials/data/LORQueue.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "materials/template/LORNewTempalteThumbItem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <new>
#include <utility>

namespace lumora {

namespace {

constexpr double kInfoLine = 15;

std::shared_ptr<LORNewTempalteThumbItem> templateItem(const BaseThumbnailView::ItemPtr& item)
{
    return std::dynamic_pointer_cast<LORNewTempalteThumbItem>(item);
}

LORNewTempalteThumbItem* templateItem(BaseThumbnailItem& item) { return dynamic_cast<LORNewTempalteThumbItem*>(&item); }

} // namespace

QImage NewTemplateThumbnailView::errorTemplateImage(qreal ratio)
{
    static const DensityPicture picture([](qreal r) {
        QImage read = QImageReader(KROUtilsPaths::errorTemplateThumbImgPath()).read();
        if (!read.isNull())
            return read;
        // Without the picture: a light plate with a cross.
        return DensityPicture::painted(QSize(160, 120), r, QColor(236, 236, 236), [](QPainter& p) {
            p.setPen(QPen(QColor(190, 80, 80), 4));
            p.drawLine(QPointF(60, 40), QPointF(100, 80));
            p.drawLine(QPointF(100, 40), QPointF(60, 80));
        });
    });
    return picture.at(ratio);
}

NewTemplateThumbnailView::NewTemplateThumbnailView(const QSize& frame, QWidget* parent)
    : BaseThumbnailView(parent), drawItemQueue_(std::make_unique<LORQueue>())
{
    (void)errorTemplateImage(thumbnailRatio());
    setIsObserveParentFolder(false);
    setAllowMutiSelect(false);
    _addHeight = 0;
    _infoViewAddBottomHeight = qint64(kInfoLine);
    const double width = (frame.width() - ThumbnailLayout::kScrollerWidth) / 7.0 - _addWidth;
    const double height = frame.height() / 3.0 - 15;
    setThumbnailSize(QSizeF(std::max(1.0, width), std::max(1.0, height)));
    setMouseTracking(true);
}

NewTemplateThumbnailView::~NewTemplateThumbnailView()
{
    // The listing thread calls this grid's hooks: it ends before the grid goes.
    stopThumbnailThreads();
}

void NewTemplateThumbnailView::setGroupListArray(const GroupList& groups) { groupListDataArray_ = groups; }

void NewTemplateThumbnailView::setErrDataID(const QString& dataID)
{
    std::lock_guard lock(errLock_);
    if (!arrayErrDataID_.contains(dataID))
        arrayErrDataID_.append(dataID);
}

bool NewTemplateThumbnailView::isErrData(const QString& dataID) const
{
    std::lock_guard lock(errLock_);
    return arrayErrDataID_.contains(dataID);
}

void NewTemplateThumbnailView::resetErrDataID()
{
    std::lock_guard lock(errLock_);
    arrayErrDataID_.clear();
}

std::vector<std::shared_ptr<LORNewTempalteThumbItem>> NewTemplateThumbnailView::templateItems() const
{
    std::vector<std::shared_ptr<LORNewTempalteThumbItem>> items;
    for (const ItemPtr& item : _thumbnailArray)
        if (auto t = templateItem(item))
            items.push_back(t);
    return items;
}

void NewTemplateThumbnailView::releaseIndicators()
{
    for (const ItemPtr& item : _thumbnailArray)
        if (auto t = templateItem(item))
            t->releaseIndicator();
}

bool NewTemplateThumbnailView::threadSub_BackgroundImageArray(const QString& /*path*/, bool /*isParent*/,
                                                              quint64 request, qint64& counter,
                                                              QStringList& /*visited*/)
{
    drawItemQueue_->clear();
    drawItemQueue_->clear(false);
    resetErrDataID();
    stopMakingThumbnail();
    GroupList groups;
    runOnMainThreadAndWait([this, &groups] {
        {
            std::lock_guard lock(mutex_imageArray);
            releaseIndicators();
            setThumbnailArray(nullptr);
            _thumbnailArray.clear();
            makeThumbnailViewArray();
        }
        groups = groupListDataArray_;
        update();
    });
    counter = 0;
    const QVariantMap cache = LORGroupManager::cacheTemplateGroupInfo();
    std::vector<std::shared_ptr<LORNewTempalteThumbItem>> made;
    for (const std::shared_ptr<LORTemplateGroupData>& group : groups) {
        if (listingCancelled(request))
            return false;
        std::shared_ptr<LORNewTempalteThumbItem> item;
        try {
            item = std::make_shared<LORNewTempalteThumbItem>();
        } catch (const std::bad_alloc&) {
            runOnMainThreadAndWait([this] { showMemoryAlert(); });
            break;
        }
        item->setTemplateGroupData(group);
        item->setTemplateGroupCacheData(
            LORTemplateGroupCacheData::templateGroupCacheDataFromDic(cache.value(group->groupID())));
        item->setSmallThumbCGImage(errorTemplateImage(thumbnailRatio()));
        drawItemQueue_->enqueue(item, false);
        made.push_back(item);
        ++counter;
    }
    if (listingCancelled(request))
        return false;
    // The items join the grid on the main thread, where its arrays are read without a lock
    // (clicks, tests); indicators are widgets, made there too as children of the grid.
    runOnMainThreadAndWait([this, made] {
        for (const auto& item : made)
            item->attachIndicator(this);
        std::lock_guard lock(mutex_imageArray);
        for (const auto& item : made)
            _thumbnailArray.append(item);
        setSelIndexArrayPtr({});
        const ItemArray empty;
        setThumbnailArray(&empty);
        makeThumbnailViewArray();
    });
    doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
    return true;
}

void NewTemplateThumbnailView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    // The make-and-draw pass: visible cells (priority entries) first, until the queue is empty.
    while (!cancelled()) {
        const auto item = std::dynamic_pointer_cast<LORNewTempalteThumbItem>(drawItemQueue_->dequeue());
        if (!item)
            break;
        bool made = false;
        {
            std::lock_guard lock(mutex_imageArray);
            made = item->makeSmallThumbnailForced(false, thumbnailRatio());
        }
        if (made)
            drawThumbnailAndInfoString(item);
    }
}

void NewTemplateThumbnailView::thumbnailRatioChanged()
{
    const qreal ratio = thumbnailRatio();
    {
        std::lock_guard lock(mutex_imageArray);
        for (const ItemPtr& base : _viewArray) {
            const auto item = templateItem(base);
            if (!item || item->hasSmallThumbnailAt(ratio))
                continue;
            if (item->isMakeThumbnail() && QFileInfo::exists(item->filePath()))
                drawItemQueue_->enqueue(item, false);
            else
                item->setSmallThumbCGImage(errorTemplateImage(ratio));
        }
    }
    update();
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) { thumbnailPassAfterListing(cancelled); });
}

void NewTemplateThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<LORTemplateGroupData>& group,
                                                       bool success)
{
    if (!group)
        return;
    // Failures are keyed by the group's identifier: two groups may share a name.
    const QString id = group->groupID();
    if (!success)
        setErrDataID(id);
    std::vector<std::shared_ptr<LORNewTempalteThumbItem>> matching;
    {
        std::lock_guard lock(mutex_imageArray);
        // Const: a worker must not detach the main thread's array.
        for (const ItemPtr& item : std::as_const(_viewArray)) {
            auto t = templateItem(item);
            if (t && t->templateGroupData() && t->templateGroupData()->groupID() == id) {
                t->makeSmallThumbnailForced(true, thumbnailRatio());
                matching.push_back(t);
            }
        }
    }
    for (const auto& item : matching)
        drawThumbnailAndInfoString(item);
}

QRectF NewTemplateThumbnailView::imageRect(BaseThumbnailItem& item) const
{
    ThumbnailLayout::Measures m = measures();
    m.nameLineHeight = 20;
    ThumbDisps& disps = item.thumbnailDisps();
    const QImage image = item.smallThumbCGImage();
    QRectF r = ThumbnailLayout::thumbnailRect(disps.backRect, image.isNull() ? _thumbnailSize : QSizeF(image.size()), m);
    // Widget y runs down: the picture moves up, clear of the name line.
    r.translate(0, -20);
    disps.thumbRect = r;
    return r;
}

void NewTemplateThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    p.fillRect(rect, Qt::white);
    const std::shared_ptr<LORQueue> managerQueue = groupManager_ ? groupManager_->groupTempalteDataQueue() : nullptr;
    // Only the cells of the latest drawing keep their priority.
    if (rect != lastDrawRect_) {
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
                                       const auto item = templateItem(_viewArray[i]);
                                       if (!item)
                                           return;
                                       const auto group = item->templateGroupData();
                                       const bool failed = group && isErrData(group->groupID());
                                       if (item->thumbnailDisps().backRect.intersects(visible) && !failed) {
                                           if (QFileInfo::exists(item->filePath())) {
                                               if (!item->isMakeThumbnail())
                                                   drawItemQueue_->enqueue(item, true);
                                           } else if (managerQueue && group) {
                                               managerQueue->enqueue(group, true);
                                           }
                                       }
                                       drawThumbnailNeedsFlush(p, *item);
                                       drawInfoString(p, *item);
                                   });
}

void NewTemplateThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& base)
{
    LORNewTempalteThumbItem* item = templateItem(base);
    if (!item)
        return;
    const QRectF r = imageRect(*item);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    item->drawThumbnailOrIndicator(p, r, devicePixelRatioF());
}

void NewTemplateThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& base)
{
    LORNewTempalteThumbItem* item = templateItem(base);
    if (!item || !item->templateGroupData())
        return;
    if (!(_thumbnailSize.width() > 100 || _isInfoView))
        return;
    const auto group = item->templateGroupData();
    const QRectF cell = item->thumbnailDisps().backRect;
    if (group->isNewly()) {
        static const DensityPicture badges([](qreal r) {
            QImage named = ImageExtensions::imageNamed(QStringLiteral("new"));
            if (!named.isNull())
                return named;
            return DensityPicture::painted(QSize(34, 16), r, QColor(220, 40, 40), [](QPainter& bp) {
                bp.setPen(Qt::white);
                QFont font = QApplication::font();
                font.setBold(true);
                font.setPixelSize(11);
                bp.setFont(font);
                bp.drawText(QRectF(0, 0, 34, 16), Qt::AlignCenter, QStringLiteral("NEW"));
            });
        });
        p.drawImage(item->thumbnailDisps().thumbRect.topLeft(), badges.at(devicePixelRatioF()));
    }
    QFont font = QApplication::font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::black);
    const QRectF band(cell.x() + 5, cell.y() + cell.height() - 25 + 5, cell.width() - 10, 20);
    p.drawText(band, int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine),
               QFontMetricsF(font).elidedText(group->groupName(), Qt::ElideRight, band.width()));
}

qint64 NewTemplateThumbnailView::groupIndexAtPoint(const QPointF& point) const
{
    for (const ItemPtr& base : _thumbnailArray) {
        const auto item = templateItem(base);
        if (!item || !item->templateGroupData() || !item->thumbnailDisps().backRect.contains(point))
            continue;
        // A newer list may have arrived while these cells still show the one before: the group
        // is found by its identifier in the list the step holds now.
        const QString id = item->templateGroupData()->groupID();
        for (size_t i = 0; i < groupListDataArray_.size(); ++i)
            if (groupListDataArray_[i] && groupListDataArray_[i]->groupID() == id)
                return qint64(i);
        return -1;
    }
    return -1;
}

void NewTemplateThumbnailView::mousePressEvent(QMouseEvent* event)
{
    // A click names a group; it selects nothing and starts no drag.
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 index = groupIndexAtPoint(event->position());
    if (index >= 0)
        NotificationCenter::defaultCenter().post(kSelectTemplate, QVariant(index), {}, this);
}

void NewTemplateThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void NewTemplateThumbnailView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void NewTemplateThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void NewTemplateThumbnailView::makeToolTip()
{
    toolTips_.clear();
    const double rate = _thumbnailSizeRate;
    const double cellHeight = (double(_infoViewAddBottomHeight) + _thumbnailSize.height() + _addHeight) * rate;
    const double cellWidth = (_addWidth + _thumbnailSize.width()) * rate;
    if (cellHeight <= 0 || cellWidth <= 0)
        return;
    const qint64 rows = qint64(height() / cellHeight);
    const qint64 columns = qint64(width() / cellWidth);
    if (rows < 1 || columns < 1)
        return;
    qint64 next = 0;
    for (qint64 r = 0; r < rows; ++r) {
        for (qint64 c = 0; c < columns; ++c) {
            if (next >= _viewArray.size())
                return;
            const auto item = templateItem(_viewArray[next]);
            const QString tip = item && item->templateGroupData() ? item->templateGroupData()->toolTip() : QString();
            // An item without a tool tip ends the assignment.
            if (tip.isEmpty())
                return;
            toolTips_.append({QRect(int(_addWidth / 2 + c * cellWidth), int(_addHeight / 2 + r * cellHeight),
                                    int(_thumbnailSize.width()), int(_thumbnailSize.height())),
                              tip});
            ++next;
        }
    }
}

bool NewTemplateThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& [rect, text] : toolTips_)
            if (rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), text, this, rect);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return BaseThumbnailView::event(event);
}

} // namespace lumora
