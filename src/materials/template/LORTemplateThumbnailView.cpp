#include "materials/template/LORTemplateThumbnailView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/thumbnails/DensityPicture.h"
#include "foundation/thumbnails/ThumbnailLayout.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/template/LORTemplateThumbnailItem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <map>
#include <new>
#include <utility>

namespace lumora {

namespace {

std::shared_ptr<LORTemplateThumbnailItem> templateItem(const BaseThumbnailView::ItemPtr& item)
{
    return std::dynamic_pointer_cast<LORTemplateThumbnailItem>(item);
}

QImage errorImage(qreal ratio)
{
    static const DensityPicture picture([](qreal r) {
        QImage read = QImageReader(KROUtilsPaths::errorTemplateThumbImgPath()).read();
        if (!read.isNull())
            return read;
        return DensityPicture::painted(QSize(160, 120), r, QColor(236, 236, 236), [](QPainter&) {});
    });
    return picture.at(ratio);
}

QString materialKey() { return LORMaterialManager::getMaterialInfoKey(LORMaterialKind::kTemplate); }

} // namespace

LORTemplateThumbnailView::LORTemplateThumbnailView(const QSize& frame, QWidget* parent)
    : BaseThumbnailView(parent), drawItemQueue_(std::make_unique<LORQueue>())
{
    (void)errorImage(thumbnailRatio());
    setIsObserveParentFolder(false);
    setAllowMutiSelect(false);
    setIsInfoView(false);
    _addHeight = 0;
    const double width = (frame.width() - ThumbnailLayout::kScrollerWidth) * 0.5 - _addWidth;
    setThumbnailSize(QSizeF(std::max(1.0, width), std::max(1.0, frame.height() / 3.0)));
}

LORTemplateThumbnailView::~LORTemplateThumbnailView() { stopThumbnailThreads(); }

void LORTemplateThumbnailView::setMaterialList(const std::shared_ptr<LORMaterialList>& list)
{
    materialList_ = list ? list->copy() : nullptr;
}

bool LORTemplateThumbnailView::isErrData(const QString& dataID) const
{
    std::lock_guard lock(errLock_);
    return arrayErrDataID_.contains(dataID);
}

std::vector<std::shared_ptr<LORTemplateThumbnailItem>> LORTemplateThumbnailView::templateItems() const
{
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> items;
    for (const ItemPtr& item : _viewArray)
        if (auto t = templateItem(item))
            items.push_back(t);
    return items;
}

std::vector<std::shared_ptr<LORTemplateThumbnailItem>> LORTemplateThumbnailView::selectedTemplateItems() const
{
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> items;
    for (qint64 index : _selIndexes)
        if (index >= 0 && index < _viewArray.size())
            if (auto t = templateItem(_viewArray[index]))
                items.push_back(t);
    return items;
}

bool LORTemplateThumbnailView::threadSub_BackgroundImageArray(const QString& /*path*/, bool /*isParent*/,
                                                              quint64 request, qint64& counter, QStringList& /*visited*/)
{
    drawItemQueue_->clear();
    drawItemQueue_->clear(false);
    {
        std::lock_guard lock(errLock_);
        arrayErrDataID_.clear();
    }
    stopMakingThumbnail();
    std::shared_ptr<LORMaterialList> list;
    runOnMainThreadAndWait([this, &list] {
        std::lock_guard lock(mutex_imageArray);
        for (const ItemPtr& item : _thumbnailArray)
            if (auto t = templateItem(item))
                t->releaseIndicator();
        setThumbnailArray(nullptr);
        _thumbnailArray.clear();
        makeThumbnailViewArray();
        list = materialList_;
        update();
    });
    counter = 0;
    // The list's order: by each material's position in the reply.
    std::map<qint64, std::shared_ptr<LORMaterialData>> ordered;
    if (list)
        for (const auto& material : list->materialDataDic())
            if (material)
                ordered.emplace(material->index(), material);
    const QVariantMap cache = LORMaterialManager::cacheMaterialInfo();
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> made;
    for (const auto& [position, material] : ordered) {
        (void)position;
        if (listingCancelled(request))
            return false;
        std::shared_ptr<LORTemplateThumbnailItem> item;
        try {
            item = std::make_shared<LORTemplateThumbnailItem>();
        } catch (const std::bad_alloc&) {
            runOnMainThreadAndWait([this] { showMemoryAlert(); });
            break;
        }
        item->setMaterialData(material);
        item->setMaterialCacheData(LORMaterialManager::cacheDataFor(cache, LORMaterialKind::kTemplate, material->materialName()));
        item->setSmallThumbCGImage(errorImage(thumbnailRatio()));
        drawItemQueue_->enqueue(item, false);
        made.push_back(item);
        ++counter;
    }
    if (listingCancelled(request))
        return false;
    // The items join the grid on the main thread, where its arrays are read without a lock.
    runOnMainThreadAndWait([this, made] {
        for (const auto& item : made)
            item->attachIndicator(this);
        {
            std::lock_guard lock(mutex_imageArray);
            for (const auto& item : made)
                _thumbnailArray.append(item);
            const ItemArray empty;
            setThumbnailArray(&empty);
            makeThumbnailViewArray();
        }
        // The list's order stands: no sort.
        updateThumbnailView(true, true, true);
    });
    return true;
}

void LORTemplateThumbnailView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    while (!cancelled()) {
        const auto item = std::dynamic_pointer_cast<LORTemplateThumbnailItem>(drawItemQueue_->dequeue());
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

void LORTemplateThumbnailView::thumbnailRatioChanged()
{
    const qreal ratio = thumbnailRatio();
    {
        std::lock_guard lock(mutex_imageArray);
        for (const ItemPtr& base : _viewArray) {
            const auto item = templateItem(base);
            if (!item || item->hasSmallThumbnailAt(ratio))
                continue;
            const auto cache = item->materialCacheData();
            if (item->isMakeThumbnail() && cache && QFileInfo::exists(cache->thumbnailPath()))
                drawItemQueue_->enqueue(item, false);
            else
                item->setSmallThumbCGImage(errorImage(ratio));
        }
    }
    update();
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) { thumbnailPassAfterListing(cancelled); });
}

void LORTemplateThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<LORMaterialData>& material, bool success)
{
    if (!material)
        return;
    const QString id = material->dataID();
    if (!success) {
        std::lock_guard lock(errLock_);
        if (!arrayErrDataID_.contains(id))
            arrayErrDataID_.append(id);
    }
    std::vector<std::shared_ptr<LORTemplateThumbnailItem>> matching;
    {
        std::lock_guard lock(mutex_imageArray);
        // Const: a download thread must not detach the main thread's array.
        for (const ItemPtr& base : std::as_const(_viewArray)) {
            auto item = templateItem(base);
            if (item && item->materialData() && item->materialData()->dataID() == id) {
                if (!item->makeSmallThumbnailForced(true, thumbnailRatio()) && !success)
                    item->setMakeThumbnailFlag(true); // failed: the error image is drawn
                matching.push_back(item);
            }
        }
    }
    for (const auto& item : matching)
        drawThumbnailAndInfoString(item);
}

void LORTemplateThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    p.fillRect(rect, Qt::white);
    const std::shared_ptr<LORQueue> managerQueue =
        materialManager_ ? materialManager_->materialDataQueue(materialKey()) : nullptr;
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
                                       if (!item || !item->materialData())
                                           return;
                                       const bool failed = isErrData(item->materialData()->dataID());
                                       const auto cache = item->materialCacheData();
                                       const bool there = cache && QFileInfo::exists(cache->thumbnailPath());
                                       if (item->thumbnailDisps().backRect.intersects(visible) && !failed) {
                                           if (there && !item->isMakeThumbnail())
                                               drawItemQueue_->enqueue(item, true);
                                           else if (!there && managerQueue)
                                               managerQueue->enqueue(item->materialData(), true);
                                       }
                                       drawThumbnailNeedsFlush(p, *item);
                                       drawInfoString(p, *item);
                                   });
}

void LORTemplateThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORTemplateThumbnailItem*>(&base);
    if (!item)
        return;
    ThumbnailLayout::Measures m = measures();
    m.nameLineHeight = 20;
    m.infoView = true;
    ThumbDisps& disps = item->thumbnailDisps();
    QRectF r = ThumbnailLayout::thumbnailRect(disps.backRect, QSizeF(item->smallThumbCGImage().size()), m);
    r.translate(0, -17);
    disps.thumbRect = r;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    item->drawThumbnailOrIndicator(p, r, devicePixelRatioF());
}

void LORTemplateThumbnailView::drawInfoString(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORTemplateThumbnailItem*>(&base);
    if (!item || !item->materialData() || !(_thumbnailSize.width() > 100 || _isInfoView))
        return;
    const QRectF cell = item->thumbnailDisps().backRect;
    if (item->materialData()->isNewly()) {
        const QImage badge = ImageExtensions::imageNamed(QStringLiteral("new"));
        if (!badge.isNull())
            p.drawImage(item->thumbnailDisps().thumbRect.topLeft(), badge);
    }
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(Qt::black);
    const QRectF band(cell.x() + 5, cell.bottom() - 18, cell.width() - 10, 20);
    p.drawText(band, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
               QFontMetricsF(font).elidedText(item->materialData()->bookProduct(), Qt::ElideRight, band.width()));
}

bool LORTemplateThumbnailView::selectAt(const QPointF& point)
{
    qint64 hit = -1;
    for (qint64 i = 0; i < _viewArray.size(); ++i)
        if (_viewArray[i] && _viewArray[i]->thumbnailDisps().backRect.contains(point))
            hit = i;
    const QList<qint64> before = _selIndexes;
    const QList<qint64> after = hit >= 0 ? QList<qint64>{hit} : QList<qint64>{};
    if (after != before) {
        setSelIndexArrayPtr(after);
        QVariantList indexes;
        for (qint64 index : after)
            indexes.append(index);
        NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this),
                                                 {{kSelectedItemsKey, indexes}}, this);
        update();
    } else if (hit >= 0) {
        NotificationCenter::defaultCenter().post(kSelectThumbnail, QVariant::fromValue<QObject*>(this), {}, this);
    }
    return hit >= 0;
}

void LORTemplateThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        selectAt(event->position());
}

void LORTemplateThumbnailView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void LORTemplateThumbnailView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool LORTemplateThumbnailView::canDownload() const
{
    for (const auto& item : selectedTemplateItems()) {
        const auto cache = item->materialCacheData();
        if (cache && !QFileInfo::exists(cache->dataPath()))
            return true;
    }
    return false;
}

void LORTemplateThumbnailView::download()
{
    if (!materialManager_)
        return;
    for (const auto& item : selectedTemplateItems()) {
        const auto material = item->materialData();
        const auto cache = item->materialCacheData();
        if (material && cache)
            materialManager_->downloadActualData(material->dataURL(), cache->dataPath(), material->checksum());
    }
}

void LORTemplateThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    // The cell under the pointer is selected first; outside every cell there is no menu.
    if (!selectAt(event->pos()))
        return;
    QMenu menu(this);
    QAction* fetch = menu.addAction(localizedString(QStringLiteral("STR_BOOK_TEMPLATE_DL")));
    fetch->setEnabled(canDownload());
    connect(fetch, &QAction::triggered, this, &LORTemplateThumbnailView::download);
    addObseverMenuNotification(&menu);
    menu.exec(event->globalPos());
}

void LORTemplateThumbnailView::makeToolTip()
{
    toolTips_.clear();
    const double rate = _thumbnailSizeRate;
    const double cellWidth = (_thumbnailSize.width() + _addWidth) * rate;
    const double cellHeight = (_thumbnailSize.height() + _addHeight + (_isInfoView ? _infoViewAddBottomHeight : 0)) * rate;
    if (cellWidth <= 0 || cellHeight <= 0)
        return;
    const qint64 rows = qint64(height() / cellHeight);
    const qint64 columns = qint64(width() / cellWidth);
    if (rows < 1 || columns < 1)
        return;
    qint64 next = 0;
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < columns; ++c, ++next) {
            if (next >= _viewArray.size())
                return;
            const auto item = templateItem(_viewArray[next]);
            const QString tip = item && item->materialData() ? item->materialData()->toolTip() : QString();
            if (tip.isEmpty())
                continue;
            toolTips_.append({QRect(int(_addWidth / 2 + c * cellWidth), int(_addHeight / 2 + r * cellHeight),
                                    int(_thumbnailSize.width()), int(_thumbnailSize.height())),
                              tip});
        }
}

bool LORTemplateThumbnailView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& [rect, text] : toolTips_)
            if (rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), text, this, rect);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return BaseThumbnailView::event(event);
}

} // namespace lumora
