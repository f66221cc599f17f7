// The material side of the tab-menu grid: listing a material list, the draw thread and the error
// list, finished thumbnail downloads, and the drawing pass that puts the visible cells first.
#include "materials/grid/LORTabMenuThumbnailView.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/thumbnails/DensityPicture.h"
#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/MainThread.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <new>
#include <thread>

namespace lumora {

namespace {

// The names of a complete-list file in list order; empty for a missing or foreign file.
QHash<QString, qint64> completeListPositions(const QString& listFile)
{
    QHash<QString, qint64> positions;
    if (listFile.isEmpty() || !QFileInfo::exists(listFile))
        return positions;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromFile(listFile);
    if (!document)
        return positions;
    const XmlNode root = document->rootElement();
    if (root.isNull() || root.attributeForName(QStringLiteral("value")) != QLatin1String("0"))
        return positions;
    qint64 index = 0;
    for (const XmlNode& item : root.elementsForName(QStringLiteral("item"))) {
        const std::vector<XmlNode> names = item.elementsForName(QStringLiteral("name"));
        if (!names.empty() && !positions.contains(names.front().stringValue()))
            positions.insert(names.front().stringValue(), index);
        ++index;
    }
    return positions;
}

QImage newMarkPicture(qreal ratio)
{
    const QImage named = ImageExtensions::imageNamed(QStringLiteral("new"));
    if (!named.isNull())
        return named;
    // Without the picture: a small red tag reading "NEW".
    return DensityPicture::painted(QSize(30, 14), ratio, Qt::transparent, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawRoundedRect(QRectF(0, 0, 30, 14), 3, 3);
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 30, 14), Qt::AlignCenter, QStringLiteral("NEW"));
    });
}

} // namespace

// ---- list and queue key ------------------------------------------------------------------------

void LORTabMenuThumbnailView::setMaterialList(const std::shared_ptr<const LORMaterialList>& list)
{
    std::lock_guard lock(listMutex_);
    _materialList = list ? std::shared_ptr<const LORMaterialList>(list->copy()) : nullptr;
}

std::shared_ptr<const LORMaterialList> LORTabMenuThumbnailView::materialList() const
{
    std::lock_guard lock(listMutex_);
    return _materialList;
}

bool LORTabMenuThumbnailView::isFavoriteList() const
{
    const auto list = materialList();
    return list && list->isFavorite();
}

QString LORTabMenuThumbnailView::sortListKey(qint64 viewType, const QString& pageFileId)
{
    switch (viewType) {
    case 2: return QStringLiteral("0") + pageFileId;
    case 3: return QStringLiteral("1");
    case 4: return QStringLiteral("2");
    case 5: return QStringLiteral("3");
    case 6: return QStringLiteral("4") + pageFileId;
    default: return QString();
    }
}

qint64 LORTabMenuThumbnailView::getFavoriteSortIndex(const QString& listFile, const QString& fileName)
{
    return completeListPositions(listFile).value(fileName, -1);
}

// ---- error list --------------------------------------------------------------------------------

void LORTabMenuThumbnailView::setErrDataID(const QString& dataID)
{
    std::lock_guard lock(errLock_);
    if (!_arrayErrDataID.contains(dataID))
        _arrayErrDataID.append(dataID);
}

bool LORTabMenuThumbnailView::isErrData(const QString& dataID) const
{
    std::lock_guard lock(errLock_);
    return _arrayErrDataID.contains(dataID);
}

void LORTabMenuThumbnailView::clearErrDataID(const QString& dataID)
{
    std::lock_guard lock(errLock_);
    _arrayErrDataID.removeAll(dataID);
}

void LORTabMenuThumbnailView::resetErrDataID()
{
    std::lock_guard lock(errLock_);
    _arrayErrDataID.clear();
}

// ---- listing -----------------------------------------------------------------------------------

void LORTabMenuThumbnailView::listingWillStart()
{
    // A new listing starts with no drawing left from the last one and tries every failed
    // material again.
    waitStopMakeAndDrawThumbnail();
    _drawItemQueue.clear();
    resetErrDataID();
    onPane(&LORThumbnailPaneHost::waitTumbnail);
}

bool LORTabMenuThumbnailView::threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request,
                                                             qint64& counter, QStringList& visited)
{
    if (!listsMaterials())
        return BaseThumbnailView::threadSub_BackgroundImageArray(path, isParent, request, counter, visited);
    return listMaterials(isParent, request);
}

bool LORTabMenuThumbnailView::listMaterials(bool isParent, quint64 request)
{
    if (isParent) {
        runOnMainThreadAndWait([this] {
            {
                std::lock_guard lock(mutex_imageArray);
                setThumbnailArray(nullptr);
                _thumbnailArray.clear();
                makeThumbnailViewArray();
            }
            update();
        });
    }
    const std::shared_ptr<const LORMaterialList> list = materialList();
    // What the pane and the manager know is read on the main thread, where they live (and where
    // the manager is taken away when it goes).
    QString completeList;
    runOnMainThreadAndWait([&] {
        const LORThumbnailPaneHost* pane = paneHost();
        LORMaterialManager* manager = materialManager();
        if (!pane || !manager || !list || !list->isFavorite())
            return;
        completeList = manager->getSortMaterialListPathDic().value(sortListKey(pane->viewType(), pane->getPageFileId()));
    });

    struct Entry {
        qint64 order;
        QString name;
        std::shared_ptr<LORMaterialData> material;
    };
    std::vector<Entry> entries;
    if (list) {
        const bool byCompleteList = list->isFavorite() && !completeList.isEmpty();
        const QHash<QString, qint64> positions = byCompleteList ? completeListPositions(completeList)
                                                                : QHash<QString, qint64>();
        for (auto it = list->materialDataDic().cbegin(); it != list->materialDataDic().cend(); ++it) {
            if (!it.value())
                continue;
            qint64 order = it.value()->index();
            if (byCompleteList) {
                order = positions.value(it.value()->materialName(), -1);
                if (order < 0)
                    continue; // a favourite the kind's list no longer holds
            }
            entries.push_back({order, it.value()->materialName(), it.value()});
        }
    }
    // Equal places (favourites whose records lost theirs) keep a fixed order: by name.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });

    const qint64 kind = LORMaterialManager::downloadTypeForKey(_queueKey);
    const QVariantMap cacheEntries = LORMaterialManager::cacheMaterialInfo();
    for (const Entry& entry : entries) {
        if (listingCancelled(request))
            return false;
        std::shared_ptr<LORTabMenuThumbnailItem> item;
        try {
            item = createMaterialItem(entry.material, LORMaterialManager::cacheDataFor(cacheEntries, kind, entry.name));
        } catch (const std::bad_alloc&) {
            runOnMainThreadAndWait([this] { showMemoryAlert(); });
            break;
        }
        appendThumbnailItem(item);
        _drawItemQueue.enqueue(item, false);
    }
    if (isParent && !listingCancelled(request)) {
        runOnMainThreadAndWait([this] {
            std::lock_guard lock(mutex_imageArray);
            const ItemArray empty;
            setThumbnailArray(&empty);
            makeThumbnailViewArray();
        });
        if (keepsListOrder())
            runOnMainThreadAndWait([this] { updateThumbnailView(true, true, true); });
        else
            doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
    }
    return true;
}

std::shared_ptr<LORTabMenuThumbnailItem> LORTabMenuThumbnailView::createMaterialItem(
    const std::shared_ptr<LORMaterialData>& material, const std::shared_ptr<LORMaterialCacheData>& cache)
{
    auto item = std::make_shared<LORTabMenuThumbnailItem>();
    item->setMaterialData(material);
    item->setMaterialCacheData(cache);
    return item;
}

void LORTabMenuThumbnailView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    if (!listsMaterials()) {
        BaseThumbnailView::thumbnailPassAfterListing(cancelled);
        return;
    }
    startDrawThread();
}

void LORTabMenuThumbnailView::thumbnailRatioChanged()
{
    if (!listsMaterials()) {
        BaseThumbnailView::thumbnailRatioChanged();
        return;
    }
    // Marked as not made, the cells in view are queued for the draw thread by the next paint,
    // the others when they come into view.
    const ItemArray items = [this] {
        std::lock_guard lock(mutex_imageArray);
        return _viewArray;
    }();
    for (const ItemPtr& base : items)
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            if (item->isMakeThumbnail() && !item->hasSmallThumbnailAt(thumbnailRatio()))
                item->setMakeThumbnailFlag(false);
    update();
}

void LORTabMenuThumbnailView::listingDidEnd()
{
    onPane(&LORThumbnailPaneHost::updateTumbnail);
    onPane(&LORThumbnailPaneHost::horizonScrollUpdate);
}

// ---- draw thread -------------------------------------------------------------------------------

void LORTabMenuThumbnailView::startDrawThread()
{
    if (_drawThreadRunning.exchange(true))
        return;
    _makingAndDrawThumbnailThreadCancelled = false;
    std::thread([this] { makeAndDrawThumbnail(); }).detach();
}

void LORTabMenuThumbnailView::makeAndDrawThumbnail()
{
    while (!_makingAndDrawThumbnailThreadCancelled) {
        const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(_drawItemQueue.dequeue());
        if (!item) {
            if (_drawItemQueue.isEmpty())
                break;
            continue;
        }
        const QString source = item->thumbnailSourcePath();
        if (!source.isEmpty() && QFileInfo::exists(source) && !isValidFile(source))
            setErrDataID(item->materialName());
        makeItemThumbnail(*item, false);
        drawThumbnailAndInfoString(item);
    }
    _makingAndDrawThumbnailThreadCancelled = false;
    // The last thing the thread does with the grid.
    _drawThreadRunning = false;
}

void LORTabMenuThumbnailView::waitStopMakeAndDrawThumbnail()
{
    _makingAndDrawThumbnailThreadCancelled = true;
    // The thread only ever asks the main thread to repaint, without waiting: a plain wait is safe,
    // but the main thread keeps serving its events meanwhile.
    while (_drawThreadRunning.load())
        runCurrentRunLoop(0.005);
    _makingAndDrawThumbnailThreadCancelled = false;
}

void LORTabMenuThumbnailView::makeItemThumbnail(LORTabMenuThumbnailItem& item, bool force)
{
    if (!force && item.isMakeThumbnail())
        return;
    const QString source = item.thumbnailSourcePath();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    const QImage image = ThumbnailImageSource::newSmallThumbnailAt(source, item.isUseExifOrientaion(),
                                                                   item.readImageSizeVal(), thumbnailRatio(),
                                                                   item.colorSpace());
    {
        std::lock_guard lock(mutex_imageArray);
        item.setSmallThumbCGImage(image);
    }
    item.setMakeThumbnailFlag(true);
}

void LORTabMenuThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<const LORMaterialData>& material,
                                                      bool success)
{
    if (_userData || !material)
        return;
    const QString name = material->materialName();
    const ItemArray items = [this] {
        std::lock_guard lock(mutex_imageArray);
        return _thumbnailArray;
    }();
    bool listed = false;
    for (const ItemPtr& base : items) {
        const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base);
        if (!item || !item->materialData() || item->materialName() != name)
            continue;
        listed = true;
        // Reports come from several fetches at once and in any order, beside the draw thread: the
        // cell follows the file on disk, not the last report. A usable file is shown (and outdoes
        // a failure reported before or after it); without one the material is in error.
        const QString source = item->thumbnailSourcePath();
        const bool usable = !source.isEmpty() && QFileInfo::exists(source) && isValidFile(source);
        if (usable)
            clearErrDataID(name);
        else
            setErrDataID(name);
        makeItemThumbnail(*item, true);
        drawThumbnailAndInfoString(item);
    }
    if (!listed && !success)
        setErrDataID(name);
}

// ---- drawing -----------------------------------------------------------------------------------

void LORTabMenuThumbnailView::drawByDrawRect(QPainter& p, const QRectF& rect)
{
    if (!listsMaterials()) {
        BaseThumbnailView::drawByDrawRect(p, rect);
        return;
    }
    LORMaterialManager* manager = materialManager();
    const std::shared_ptr<LORQueue> downloads = manager ? manager->materialDataQueue(_queueKey) : nullptr;
    // The items hold copies of the records; the download line holds the manager's own, and a
    // promotion moves that one (a copy would wait beside it and be fetched twice).
    const qint64 kind = LORMaterialManager::downloadTypeForKey(_queueKey);
    const std::shared_ptr<LORMaterialList> managerList = downloads ? manager->getMaterialList(kind) : nullptr;
    // A pass over a new part of the grid (scrolled or resized) puts what left the view back in
    // line; what is in view goes first in both queues.
    const QRectF visible = visibleRect();
    if (visible != _prevVisibleRect) {
        if (downloads)
            downloads->clear(true);
        _drawItemQueue.clear(true);
        _prevVisibleRect = visible;
    }
    _prevViewRect = rect;
    _mouseUpOperation = false;
    bool drawQueued = false;
    ThumbnailLayout::forEachCellIn(visible, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) {
                                       const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(_viewArray[i]);
                                       if (!item || item->isMakeThumbnail())
                                           return;
                                       const QString name = item->materialName();
                                       if (isErrData(name))
                                           return;
                                       // The queues keep every enqueue: a cell already first in line
                                       // stays where it is, so no pass queues it twice.
                                       const QString thumbnail = item->thumbnailSourcePath();
                                       if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail)) {
                                           if (!(_drawItemQueue.duplicateResult(item->dataID()) & 2))
                                               _drawItemQueue.enqueue(item, true);
                                           drawQueued = true;
                                       } else if (downloads && item->materialData()) {
                                           const int waiting = downloads->duplicateResult(name);
                                           // Waiting first already, or on its way: nothing to ask for.
                                           if ((waiting & 2) || (waiting == 0 && manager->isFetchingThumbnail(kind, name)))
                                               return;
                                           std::shared_ptr<LORMaterialData> record =
                                               managerList ? managerList->materialDataForKey(name) : nullptr;
                                           if (!record)
                                               record = std::const_pointer_cast<LORMaterialData>(item->materialData());
                                           downloads->enqueue(record, true);
                                       }
                                   });
    // A cached thumbnail found after the listing's thread ended is made by a new one.
    if (drawQueued && !_drawThreadRunning.load() && !isMakingThumbnail())
        startDrawThread();
    drawAllBackRect(p, rect);
    ThumbnailLayout::forEachCellIn(rect, _viewArray.size(), _xDisp, _isWide, widthOfThumbnail(),
                                   heightOfThumbnail(), [&](qint64 i) {
                                       if (BaseThumbnailItem* item = _viewArray[i].get()) {
                                           drawThumbnailNeedsFlush(p, *item);
                                           drawInfoString(p, *item);
                                           drawNewIcon(p, *item);
                                       }
                                   });
}

bool LORTabMenuThumbnailView::showsNewMark(const LORTabMenuThumbnailItem& item) const
{
    return item.materialData() && item.materialData()->isNewly();
}

void LORTabMenuThumbnailView::drawNewIcon(QPainter& p, BaseThumbnailItem& base)
{
    const auto* item = dynamic_cast<LORTabMenuThumbnailItem*>(&base);
    if (!item || !showsNewMark(*item))
        return;
    static const DensityPicture marks(newMarkPicture);
    const QImage mark = marks.at(devicePixelRatioF());
    const QRectF thumb = item->thumbnailDisps().thumbRect;
    if (thumb.isEmpty())
        return;
    // At the bottom left of the item's own thumbnail, whatever its row, so the picture's own
    // top-left corner stays in sight.
    double bottom = thumb.bottom();
    if (_isInfoView)
        bottom -= double(_infoViewAddBottomHeight) * _thumbnailSizeRate;
    p.drawImage(QPointF(thumb.x(), bottom - mark.deviceIndependentSize().height()), mark);
}

} // namespace lumora
