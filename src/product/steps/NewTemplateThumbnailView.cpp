/*
 * Turns a list of template groups into a grid of painted cells and reports a pressed cell as a
 * group index. setGroupListArray() stores the list, and relist() then runs
 * threadSub_BackgroundImageArray() on the listing thread, which builds one item per group and
 * attaches the items to the grid. Drawing and hit testing work from those attached items, while a
 * press is translated back into the stored list, which may already be a newer one. The drawing
 * hooks share each item's rectangles: imageRect() writes the picture rectangle that the badge is
 * placed by.
 */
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

// Both overloads give null for an item of another kind, so callers test the result before they use
// it.
std::shared_ptr<LORNewTempalteThumbItem> templateItem(const BaseThumbnailView::ItemPtr& item)
{
    return std::dynamic_pointer_cast<LORNewTempalteThumbItem>(item);
}

LORNewTempalteThumbItem* templateItem(BaseThumbnailItem& item) { return dynamic_cast<LORNewTempalteThumbItem*>(&item); }

} // namespace

QImage NewTemplateThumbnailView::errorTemplateImage(qreal ratio)
{
    // The static is set up on the first call and shared by every grid. In the painted fallback the
    // cross is centred on the 160 x 120 plate: its strokes run from 60 to 100 across and 40 to 80
    // down, around (80, 60).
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

NewTemplateThumbnailView::NewTemplateThumbnailView(const QSize& frame, QWidget* parent) : LORTemplateGridView(parent)
{
    (void)errorTemplateImage(thumbnailRatio());
    setIsObserveParentFolder(false);
    setAllowMutiSelect(false);
    _addHeight = 0;
    _infoViewAddBottomHeight = qint64(kInfoLine);
    stopToolTipsAtUntipped_ = true;
    untippedToolTipToParent_ = true;
    // A seventh of the width left beside the scroller, less the base's extra cell width, gives the
    // thumbnail width. For the height, a frame 600 high gives 600 / 3 - 15 = 185.
    const double width = (frame.width() - ThumbnailLayout::kScrollerWidth) / 7.0 - _addWidth;
    const double height = frame.height() / 3.0 - 15;
    // A very small frame would make a side zero or negative, for example 30 / 3 - 15 = -5, so each
    // side is kept at 1 or more.
    setThumbnailSize(QSizeF(std::max(1.0, width), std::max(1.0, height)));
    setMouseTracking(true);
}

NewTemplateThumbnailView::~NewTemplateThumbnailView()
{
    // The listing thread calls this grid's hooks: it ends before the grid goes.
    stopThumbnailThreads();
}

// Only the stored list changes here. The cells keep showing the earlier groups until relist() has
// run, yet groupIndexAtPoint() searches the new list at once.
void NewTemplateThumbnailView::setGroupListArray(const GroupList& groups) { groupListDataArray_ = groups; }

std::vector<std::shared_ptr<LORNewTempalteThumbItem>> NewTemplateThumbnailView::templateItems() const
{
    std::vector<std::shared_ptr<LORNewTempalteThumbItem>> items;
    for (const ItemPtr& item : _thumbnailArray)
        if (auto t = templateItem(item))
            items.push_back(t);
    return items;
}

// Without a manager there is no queue to fetch thumbnails from, and the result is null.
std::shared_ptr<LORQueue> NewTemplateThumbnailView::serviceQueue() const
{
    return groupManager_ ? groupManager_->groupTempalteDataQueue() : nullptr;
}

bool NewTemplateThumbnailView::threadSub_BackgroundImageArray(const QString& /*path*/, bool /*isParent*/,
                                                              quint64 request, qint64& counter,
                                                              QStringList& /*visited*/)
{
    GroupList groups;
    // The listing works on its own copy, so a list set later does not change the groups this pass
    // goes through.
    clearForListing([this, &groups] { groups = groupListDataArray_; });
    // Read once per listing and then looked up by group identifier. A group without an entry
    // passes an invalid QVariant on to the cache data's factory.
    const QVariantMap cache = LORGroupManager::cacheTemplateGroupInfo();
    std::vector<std::shared_ptr<LORTemplateBaseItem>> made;
    const bool listed = makeListedItems<LORNewTempalteThumbItem>(
        groups, request, counter, made, [&cache](LORNewTempalteThumbItem& item, const auto& group) {
            item.setTemplateGroupData(group);
            item.setTemplateGroupCacheData(
                LORTemplateGroupCacheData::templateGroupCacheDataFromDic(cache.value(group->groupID())));
        });
    // An unfinished listing ends before anything is attached, and the items made so far are
    // released with the local vector.
    if (!listed)
        return false;
    // The selection is emptied as the new items go in, because indexes chosen in the previous
    // array would point at other groups.
    attachListed(made, [this] { setSelIndexArrayPtr({}); }, [] {});
    doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
    return true;
}

void NewTemplateThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<LORTemplateGroupData>& group,
                                                       bool success)
{
    // Failures are keyed by the group's identifier: two groups may share a name.
    if (group)
        redrawFetched(group->groupID(), success, false);
}

// Besides returning the picture's rectangle, this stores it in the item's thumbRect, where
// drawInfoString() finds the corner for the badge. While there is no small image, the full
// thumbnail size stands in, so the busy indicator has a place too.
QRectF NewTemplateThumbnailView::imageRect(BaseThumbnailItem& item) const
{
    ThumbnailLayout::Measures m = measures();
    // Matches the height of the name band in drawInfoString(); change the two together.
    m.nameLineHeight = 20;
    ThumbDisps& disps = item.thumbnailDisps();
    const QImage image = item.smallThumbCGImage();
    QRectF r = ThumbnailLayout::thumbnailRect(disps.backRect, image.isNull() ? _thumbnailSize : QSizeF(image.size()), m);
    // Widget y runs down: the picture moves up, clear of the name line.
    r.translate(0, -20);
    disps.thumbRect = r;
    return r;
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
    // At a thumbnail width of 100 or less, outside the info view, the cell shows neither name nor
    // badge, since this return comes before both.
    if (!(_thumbnailSize.width() > 100 || _isInfoView))
        return;
    const auto group = item->templateGroupData();
    const QRectF cell = item->thumbnailDisps().backRect;
    if (group->isNewly()) {
        // One badge picture serves all cells. The red plate is painted only when the named image
        // cannot be loaded.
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
    // The band ends exactly at the cell's lower edge: for a cell at (0, 0) of 150 x 200 it starts
    // at (5, 180) and measures 140 x 20. Longer names are cut with an ellipsis at that width.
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
        // The cell under the point shows a group that the current list no longer has, so the press
        // leads nowhere. No other cell is tried.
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

// With mouse tracking on, moves arrive even without a button held. This handler and the two below
// accept their event without calling the base, so no base mouse handling runs for them.
void NewTemplateThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void NewTemplateThumbnailView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
// Qt sends a normal press before the double click, so a double click posts "SelectTemplate" once,
// from that press.
void NewTemplateThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

} // namespace lumora
