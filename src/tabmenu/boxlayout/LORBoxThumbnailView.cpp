/*
 * Lists box layouts, from the user's folder or from the print service, and shows them with
 * previews drawn for the active page. A listing fills _thumbnailArray; a preview pass then tests
 * and draws the items on several threads and publishes them in list order to _viewArray and
 * _activePageBoxTemplateArray. Each pass takes a new generation number, which makes older passes
 * stop and their results be dropped. Service layouts may be listed before their file exists;
 * painting, downloads and double clicks then lead to refreshServiceLayout, which reads and
 * previews a single item. Page data is read and results are published on the main thread.
 */
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"

#include "foundation/AppServices.h"
#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "services/KROConfigurationData.h"
#include "model/album/KROAlbumObject.h"
#include "tabmenu/LORTabMenuServices.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <new>
#include <thread>
#include <vector>

namespace lumora {

namespace {

constexpr long kRelocationKey = 3;
constexpr long kAspectKey = 2;

bool configurationFlag(long key)
{
    return KROConfigurationData::sharedInstance().configurationBoolData(KROConfigurationData::kBox, key);
}

} // namespace

// One preview pass: the items it works on, which of them are done and which fit the page.
struct LORBoxThumbnailView::PassState {
    // The number this pass took from passGeneration_; publish ignores the state once a newer pass
    // has raised the counter.
    quint64 generation = 0;
    // Copied at the start, so that one pass treats its items by the same rule throughout.
    bool ownFiles = true;
    QList<std::shared_ptr<LORBoxThumbnailItem>> items;
    // Both arrays run parallel to items. A worker writes fits before done, so a reader that sees
    // done set can rely on the fits value.
    std::unique_ptr<std::atomic<char>[]> done;
    std::unique_ptr<std::atomic<char>[]> fits;
    // True while a publish call waits on the main thread, so that many finished items share one
    // call instead of queueing one each.
    std::atomic<bool> deliveryQueued{false};
};

LORBoxThumbnailView::LORBoxThumbnailView(QWidget* parent) : LORTabMenuThumbnailView(parent)
{
    setType(2);
    setIsObserveParentFolder(false);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A notification without a path gives an empty string, which layoutPlaced ignores.
    placedObserver_ = ObserverHandle(center, center.addObserver(kPlacedNotification, [this](const Notification& n) {
        layoutPlaced(n.userInfo.value(QStringLiteral("filePath")).toString());
    }));
}

LORBoxThumbnailView::~LORBoxThumbnailView()
{
    // The listing and draw threads run this grid's overrides: they end before the grid goes.
    stopWorkers();
}

// ---- the new mark ------------------------------------------------------------------------------

namespace {

// The service layouts placed at least once, by their material names.
constexpr const char* kPlacedLayoutsKey = "PlacedBoxLayouts";

QStringList placedLayouts()
{
    QStringList names;
    for (const QVariant& name : UserDefaults::standard().array(QLatin1String(kPlacedLayoutsKey)))
        names << name.toString();
    return names;
}

} // namespace

bool LORBoxThumbnailView::showsNewMark(const LORTabMenuThumbnailItem& item) const
{
    // The stored list is consulted only when the base rule already shows the mark, so a placed
    // layout can lose the mark but cannot gain one here.
    return LORTabMenuThumbnailView::showsNewMark(item) && !placedLayouts().contains(item.materialData()->dataID());
}

void LORBoxThumbnailView::layoutPlaced(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    // Both paths are normalised before comparing, so "a//b/./c.txt" matches "a/b/c.txt". The
    // comparison is textual and does not follow links.
    const QString placed = QDir::cleanPath(filePath);
    QStringList names = placedLayouts();
    bool changed = false;
    std::lock_guard lock(imageArrayMutex());
    for (const auto& base : viewArray()) {
        const auto* item = dynamic_cast<const LORBoxThumbnailItem*>(base.get());
        if (!item || !item->materialData() || QDir::cleanPath(item->filePath()) != placed)
            continue;
        const QString name = item->materialData()->dataID();
        // A name is stored once however often its layout is placed; when nothing new was found,
        // the settings are not written and the grid is not repainted.
        if (!name.isEmpty() && !names.contains(name)) {
            names << name;
            changed = true;
        }
    }
    if (!changed)
        return;
    QVariantList stored;
    for (const QString& name : names)
        stored << name;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QLatin1String(kPlacedLayoutsKey), stored);
    defaults.synchronize();
    update();
}

// ---- relocation and flips ----------------------------------------------------------------------

bool LORBoxThumbnailView::initialRelocation()
{
    // The stored setting wins, then the default for the user's language, then true. With language
    // id "en" the section is "BOX_EN"; a value of " 0 " gives false and "1" gives true. Text that
    // is not a number converts to 0 and so also gives false.
    const QVariant stored =
        KROConfigurationData::sharedInstance().configurationData(KROConfigurationData::kBox, kRelocationKey);
    if (stored.isValid())
        return stored.toBool();
    const AppServices* services = AppServices::instance();
    if (!services)
        return true;
    const QString language =
        UserDefaults::standard().dictionary(QStringLiteral("language")).value(QStringLiteral("id")).toString();
    const QVariantMap section =
        services->systemSettingKRODic().value(QStringLiteral("BOX_") + language.toUpper()).toMap();
    const QVariant value = section.value(QStringLiteral("AUTORELOCATION"));
    return !value.isValid() || value.toString().trimmed().toLongLong() != 0;
}

void LORBoxThumbnailView::storeInitialRelocation()
{
    // Once written, the value counts as stored, so a later change of language no longer alters the
    // result.
    KROConfigurationData::sharedInstance().setConfigurationBoolData(initialRelocation(), KROConfigurationData::kBox,
                                                                   kRelocationKey);
}

QList<std::shared_ptr<LORBoxThumbnailItem>> LORBoxThumbnailView::boxItems() const
{
    // Returns a snapshot of everything listed, not only what is shown. The shared pointers keep
    // the items alive after the lock is released, even if a new listing clears the array.
    QList<std::shared_ptr<LORBoxThumbnailItem>> items;
    std::lock_guard lock(const_cast<LORBoxThumbnailView*>(this)->imageArrayMutex());
    for (const ItemPtr& item : _thumbnailArray)
        if (auto box = std::dynamic_pointer_cast<LORBoxThumbnailItem>(item))
            items.append(box);
    return items;
}

void LORBoxThumbnailView::reverseVertical(bool on)
{
    // No preview pass is needed: the four pictures already exist and the flag only selects
    // another. Items not shown now are flipped too, so they agree when they appear.
    for (const auto& item : boxItems())
        item->setVerticalReverse(on);
    update();
}

void LORBoxThumbnailView::reverseHorizontal(bool on)
{
    for (const auto& item : boxItems())
        item->setHorizontalReverse(on);
    update();
}

void LORBoxThumbnailView::setReArrangeBoxFlag()
{
    const QList<std::shared_ptr<LORBoxThumbnailItem>> items = boxItems();
    // The flag is read from the configuration, so a changed setting must be stored before this
    // call.
    for (const auto& item : items)
        item->setDispose(configurationFlag(kRelocationKey));
}

void LORBoxThumbnailView::setAspectRatioFlag()
{
    for (const auto& item : boxItems())
        item->setAspectRatio(configurationFlag(kAspectKey));
}

QList<std::shared_ptr<LORBoxThumbnailItem>> LORBoxThumbnailView::activePageThumbnailArray() const
{
    return _activePageBoxTemplateArray;
}

// ---- listing -----------------------------------------------------------------------------------

bool LORBoxThumbnailView::isValidFile(const QString& path) const
{
    if (!isUserData())
        return LORTabMenuThumbnailView::isValidFile(path);
    const QFileInfo info(path);
    // The suffix is what follows the last dot, in any case: "A.TXT" passes, and a folder named
    // "x.txt" does not.
    return info.isFile() && info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

qint64 LORBoxThumbnailView::createThumbnailItem(const QString& path, qint64 /*index*/)
{
    // A result of 1 means that no item could be made, and listFolder then ends the whole walk. A
    // file without a usable layout still returns 0, so the walk goes on.
    const auto item = newListedItem<LORBoxThumbnailItem>();
    if (!item)
        return 1;
    item->setBoxFilePath(path);
    item->setDispose(configurationFlag(kRelocationKey));
    // A file that holds no usable layout is left out without a word.
    if (item->isUsableBox())
        appendThumbnailItem(item);
    return 0;
}

std::shared_ptr<LORTabMenuThumbnailItem> LORBoxThumbnailView::createMaterialItem(
    const std::shared_ptr<LORMaterialData>& material, const std::shared_ptr<LORMaterialCacheData>& cache)
{
    auto item = std::make_shared<LORBoxThumbnailItem>();
    item->setMaterialData(material);
    item->setMaterialCacheData(cache);
    // Listed whatever its state: without its file it waits for the download.
    item->setBoxFilePath(cache ? cache->dataPath() : QString());
    item->setDispose(configurationFlag(kRelocationKey));
    return item;
}

std::unique_ptr<BaseThumbnailItem> LORBoxThumbnailView::newDecodedThumbnailItem() const
{
    // A decoded item must be of this class, since only its initWithCoder restores the layout and
    // the flags.
    return std::make_unique<LORBoxThumbnailItem>();
}

bool LORBoxThumbnailView::threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request,
                                                         qint64& counter, QStringList& visited)
{
    if (!isUserData())
        return LORTabMenuThumbnailView::threadSub_BackgroundImageArray(path, isParent, request, counter, visited);
    if (isParent) {
        // Thumbnail making is stopped before the arrays are emptied, and the call waits for the
        // main thread, so listing starts on an empty grid.
        stopMakingThumbnail();
        runOnMainThreadAndWait([this] {
            {
                std::lock_guard lock(imageArrayMutex());
                setThumbnailArray(nullptr);
                _thumbnailArray.clear();
                makeThumbnailViewArray();
                _activePageBoxTemplateArray.clear();
            }
            update();
        });
        counter = 0;
    }
    // An empty path lists nothing and still succeeds, leaving the grid empty.
    if (!path.isEmpty() && !listFolder(path, request, counter, visited, false))
        return false;
    // The folder becomes the current parent only after a complete listing; a cancelled one leaves
    // the previous path in place.
    if (isParent && !listingCancelled(request))
        runOnMainThreadAndWait([this, path] { _thumbnailParentPath = path; });
    return true;
}

// Walks one folder and, when recursion is on, its subfolders. False means cancelled or out of
// items and is passed up through every level; true means the walk may go on. The counter and the
// visited list are shared by all levels.
bool LORBoxThumbnailView::listFolder(const QString& path, quint64 request, qint64& counter, QStringList& visited,
                                     bool favorites)
{
    // A link to an enclosing folder would make the walk endless: each real folder is entered once.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return true;
        visited.append(canonical);
    }
    const QString favoriteFolder = QFileInfo(KROUtils::boxFavoriteFolderPath()).canonicalFilePath();
    QString favoriteMet;
    const QDir folder(path);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        if (listingCancelled(request))
            return false;
        QString fullPath = folder.filePath(entry);
        QString name = entry;
        const QFileInfo info(fullPath);
        // The test follows links, so a link whose target is gone is skipped.
        if (!info.exists())
            continue;
        if (info.isDir()) {
            if (!_isRecursive)
                continue;
            // Compared by real path, so the favourites folder is recognised through a link too. It
            // is put aside here and entered at the end of this call.
            if (!favoriteFolder.isEmpty() && info.canonicalFilePath() == favoriteFolder) {
                favoriteMet = fullPath;
                continue;
            }
            if (!listFolder(fullPath, request, counter, visited, favorites))
                return false;
            continue;
        }
        // Aliases are resolved after the folder test, so an alias to a folder is not walked: its
        // target fails isValidFile. The target's name replaces the alias name in the hidden-file
        // and duplicate tests below.
        if (FileManagerExtensions::isAliasPath(fullPath)) {
            fullPath = FileManagerExtensions::resolveAliasPath(fullPath);
            name = QFileInfo(fullPath).fileName();
        }
        if (!isValidFile(fullPath) || name.startsWith(QLatin1Char('.')))
            continue;
        // Inside the favourites a file is skipped when its name is already listed, so a favourite
        // copy of a listed layout does not appear twice. Outside them, files of the same name in
        // different folders are all kept.
        if (favorites) {
            bool listed = false;
            {
                std::lock_guard lock(imageArrayMutex());
                for (const ItemPtr& item : _thumbnailArray)
                    if (item && item->fileName() == name) {
                        listed = true;
                        break;
                    }
            }
            if (listed)
                continue;
        }
        if (createThumbnailItem(fullPath, counter) == 1)
            return false;
        ++counter;
    }
    // Favourite layouts come after all others.
    if (!favoriteMet.isEmpty())
        return listFolder(favoriteMet, request, counter, visited, true);
    return true;
}

// ---- preview pass ------------------------------------------------------------------------------

std::optional<BoxLayoutPage> LORBoxThumbnailView::activePage() const
{
    // Read once, so the test and the lookup below use the same page number even if another thread
    // changes it.
    const qint64 pageNum = _activePageNum.load();
    if (pageNum < 0)
        return std::nullopt;
    // A provider, when set, takes precedence over the open book, and its answer is final even when
    // it gives no page.
    if (pageProvider_)
        return pageProvider_(pageNum);
    // The book the shell holds open now, never a page list kept from an earlier book.
    const LORTabMenuServices* services = LORTabMenuServices::instance();
    const KROAlbumObject* album = services ? services->albumObject() : nullptr;
    const KROPageObject* page = album ? album->getPageObjectAtPage(pageNum) : nullptr;
    if (!page)
        return std::nullopt;
    const gfx::Size largest = album->maxPageSize();
    return BoxLayoutPage::fromPage(*page, QSizeF(largest.width, largest.height));
}

// Works out which items fit the active page, makes their previews and publishes the result step by
// step. It returns only after its helper threads have ended. Cancelling or starting another pass
// makes it stop between two items, and it then skips its final publish.
void LORBoxThumbnailView::thumbnailPassAfterListing(const std::function<bool()>& cancelled)
{
    runOnMainThreadAndWait([this] { _refreshed.clear(); });
    auto state = std::make_shared<PassState>();
    // With the counter at 5 this pass becomes 6; a pass still running as 5 sees the difference and
    // stops.
    state->generation = passGeneration_.fetch_add(1) + 1;
    state->ownFiles = isUserData();
    state->items = boxItems();
    const qsizetype n = state->items.size();
    // Both arrays start at zero: nothing done, nothing fitting.
    state->done = std::make_unique<std::atomic<char>[]>(size_t(n));
    state->fits = std::make_unique<std::atomic<char>[]>(size_t(n));
    // The page is read on the main thread only; the pass works on the copy.
    std::optional<BoxLayoutPage> page;
    runOnMainThreadAndWait([&] { page = activePage(); });
    // Without a page all items are marked done and none fits, so service layouts are still shown
    // while the user's own list becomes empty.
    if (!page) {
        for (qsizetype i = 0; i < n; ++i)
            state->done[size_t(i)] = 1;
        runOnMainThreadAndWait([this, state] { publish(state); });
        return;
    }
    const auto stopped = [&] { return cancelled() || passGeneration_.load() != state->generation; };
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // The shared counter hands each index to exactly one thread, so no two threads prepare the
        // same item in this pass.
        for (qsizetype i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            if (stopped())
                return;
            const std::shared_ptr<LORBoxThumbnailItem>& item = state->items[i];
            BaseLayoutBox* box = item->layoutBox();
            // The user's own layouts are always previewed afresh. Service layouts keep an existing
            // preview as long as it was made for the current pixel ratio.
            if (state->ownFiles && box)
                box->resetLayoutBoxImage();
            const bool fits = box && item->isUsableBox() && box->isVisible(page->boxAreas);
            if (fits && (!box->isMakeImage() || box->imageRatio() != thumbnailRatio()))
                box->makeBoxImage(*page, thumbnailRatio());
            state->fits[size_t(i)] = fits ? 1 : 0;
            state->done[size_t(i)] = 1;
            // Only the thread that changes the flag from false to true queues a delivery. The flag
            // is cleared before publish runs, so an item finished during it can queue another. The
            // weak pointer covers a grid destroyed in the meantime.
            if (!state->deliveryQueued.exchange(true))
                runOnMainThread([self = QPointer<LORBoxThumbnailView>(this), state] {
                    state->deliveryQueued = false;
                    if (self)
                        self->publish(state);
                });
        }
    };
    // The number includes the calling thread: with 8 cores and 3 items it is 3, so two threads are
    // started and the caller does the rest. With no items it is 1 and no thread is started.
    const int helpers = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), std::max<qsizetype>(1, n)));
    std::vector<std::thread> threads;
    for (int h = 1; h < helpers; ++h)
        threads.emplace_back(work);
    work();
    // The threads use this function's local variables by reference, so they must end before it
    // returns.
    for (std::thread& t : threads)
        t.join();
    // This last publish sees all items done, so the final list does not depend on which queued
    // deliveries have run.
    if (!stopped())
        runOnMainThreadAndWait([this, state] { publish(state); });
}

void LORBoxThumbnailView::publish(const std::shared_ptr<PassState>& state)
{
    if (state->generation != passGeneration_.load())
        return;
    // Items are shown in list order: only the finished beginning of the list.
    qsizetype prefix = 0;
    // With done flags 1, 1, 0, 1 the prefix is 2; the fourth item waits until the third is
    // finished, so items do not jump about in the grid.
    while (prefix < state->items.size() && state->done[size_t(prefix)].load())
        ++prefix;
    ItemArray shown;
    QList<std::shared_ptr<LORBoxThumbnailItem>> active;
    for (qsizetype i = 0; i < state->items.size(); ++i) {
        const bool fits = i < prefix && state->fits[size_t(i)].load();
        if (fits)
            active.append(state->items[i]);
        // The user's own layouts appear only when they fit the page. Service layouts appear once
        // finished, whether they fit or not, but only fitting ones count as active.
        if (fits || (!state->ownFiles && i < prefix))
            shown.append(state->items[i]);
    }
    // During a pass, equal counts are taken as no visible progress and the redraw is saved. The
    // finished pass always goes through, because equal counts may stand for different items.
    if (shown.size() == _viewArray.size() && active.size() == _activePageBoxTemplateArray.size() &&
        prefix < state->items.size())
        return;
    {
        // Both lists change under one lock, so a thread that holds it sees them from the same
        // publish.
        std::lock_guard lock(imageArrayMutex());
        _viewArray = shown;
        _activePageBoxTemplateArray = active;
    }
    // The grid draws from now on (the base grid's blank state ends with its first list).
    _isClear = false;
    setRelatedDispArg(true);
    update();
    if (LORThumbnailPaneHost* pane = paneHost()) {
        pane->updateTumbnail();
        pane->horizonScrollUpdate();
    }
}

// ---- drawing and dragging ----------------------------------------------------------------------

QRectF LORBoxThumbnailView::previewRect(const QRectF& cell, const LORBoxThumbnailItem& item) const
{
    // Centres the preview in the cell, less its margins and the text strip. For a cell of 120 x
    // 140 at the origin with rate 1, added width and height of 20 and no info text, the area is
    // 100 x 120; a 60 x 80 preview then starts at (30, 30). Without a preview size the base
    // calculation is used.
    const QSizeF size = item.layoutBoxSize();
    if (!item.isUsableBox() || size.isEmpty())
        return calcThumbnailRect(cell, item);
    const double r = _thumbnailSizeRate;
    const double n = _isInfoView ? double(_infoViewAddBottomHeight) : 0.0;
    const QSizeF area(cell.width() - r * _addWidth, cell.height() - r * (n + _addHeight));
    const QSizeF scaled = size * r;
    return QRectF(cell.x() + (area.width() - scaled.width()) / 2 + r * _addWidth / 2,
                  cell.y() + (area.height() - scaled.height()) / 2 + r * _addHeight / 2, scaled.width(),
                  scaled.height());
}

void LORBoxThumbnailView::drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& base)
{
    auto* item = dynamic_cast<LORBoxThumbnailItem*>(&base);
    if (!item)
        return;
    const BaseLayoutBox* box = item->layoutBox();
    // A usable layout can still give a null picture: its preview may not be made yet, or its draw
    // area may be empty.
    const QImage preview = box && item->isUsableBox() ? box->layoutBoxImage() : QImage();
    if (!preview.isNull()) {
        const QRectF r = previewRect(item->thumbnailDisps().backRect, *item);
        item->thumbnailDisps().thumbRect = r;
        if (r.width() <= 0 || r.height() <= 0)
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(r, preview);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.restore();
        return;
    }
    // The user's own layouts are shown only with their previews.
    if (isUserData())
        return;
    const QRectF r = thumbnailDrawRect(*item);
    if (r.isEmpty())
        return;
    // A service layout whose file came after the listing (the grid's download command, a drop)
    // is read and previewed now.
    if (!item->isUsableBox() && item->materialCacheData() && !_refreshed.contains(item) &&
        QFileInfo::exists(item->materialCacheData()->dataPath()))
        scheduleRefresh(item);
    // A preview set that exists but gave no picture counts as failed, as does a service layout
    // whose data is marked as erroneous.
    const bool failed = (box && box->isMakeImage()) || (item->materialData() && isErrData(item->materialName()));
    // Until its file is fetched a service layout shows the service's thumbnail of it, not the
    // loading picture for ever.
    const QImage thumbnail = item->smallThumbCGImage();
    if (!failed && !thumbnail.isNull() && !item->isUsableBox())
        drawFitted(p, thumbnail, r);
    else
        drawFitted(p, failed ? errorPicture(devicePixelRatioF()) : loadingPicture(devicePixelRatioF()), r);
}

void LORBoxThumbnailView::thumbnailRatioChanged()
{
    if (!isUserData())
        LORTabMenuThumbnailView::thumbnailRatioChanged();
    // The pass finds that the stored previews have another pixel ratio and makes them again for
    // the new one.
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) { thumbnailPassAfterListing(cancelled); });
}

void LORBoxThumbnailView::scheduleRefresh(LORBoxThumbnailItem* item)
{
    // Called while painting: the item is looked up and read after the paint, never during it.
    _refreshed.insert(item);
    // The raw pointer is used only for comparison. If the item has left the list by then, nothing
    // is read; if it is found, the shared pointer keeps it alive. The entry in _refreshed stops
    // further paints from scheduling it again until the next pass clears the set.
    QTimer::singleShot(0, this, [this, item] {
        std::shared_ptr<LORBoxThumbnailItem> live;
        for (const auto& candidate : boxItems())
            if (candidate.get() == item)
                live = candidate;
        if (live)
            refreshServiceLayout(live);
    });
}

// Reads the item's file again and, if it fits the active page, previews it and adds it to the
// active list. The shown list needs no change, since service layouts are in it whether they fit or
// not. When the file cannot be used the item is only repainted.
void LORBoxThumbnailView::refreshServiceLayout(const std::shared_ptr<LORBoxThumbnailItem>& item)
{
    if (!item->makeBoxInfoDic() || !item->isUsableBox()) {
        update();
        return;
    }
    const std::optional<BoxLayoutPage> page = activePage();
    BaseLayoutBox* box = item->layoutBox();
    if (page && box && box->isVisible(page->boxAreas)) {
        if (!box->isMakeImage())
            box->makeBoxImage(*page, thumbnailRatio());
        std::lock_guard lock(imageArrayMutex());
        // Several routes can refresh the same item, such as a paint and a finished download, so it
        // is added only if absent.
        if (!_activePageBoxTemplateArray.contains(item))
            _activePageBoxTemplateArray.append(item);
    }
    update();
    if (LORThumbnailPaneHost* pane = paneHost())
        pane->updateTumbnail();
}

void LORBoxThumbnailView::download()
{
    // The chosen items are held before the base download runs, so they stay valid whatever that
    // call does to the selection or the lists.
    QList<std::shared_ptr<LORBoxThumbnailItem>> chosen;
    for (qint64 index : selIndexes())
        if (index >= 0 && index < _viewArray.size())
            if (auto item = std::dynamic_pointer_cast<LORBoxThumbnailItem>(_viewArray[index]))
                chosen.append(item);
    LORTabMenuThumbnailView::download();
    // Layouts already read are left alone. One whose file still did not arrive fails the read and
    // is merely repainted.
    for (const auto& item : chosen)
        if (!item->isUsableBox())
            refreshServiceLayout(item);
}

void LORBoxThumbnailView::setNeedDisplayThumbnail(const std::shared_ptr<const LORMaterialData>& material,
                                                  bool success)
{
    LORTabMenuThumbnailView::setNeedDisplayThumbnail(material, success);
    if (isUserData() || !material || !success)
        return;
    const QString name = material->materialName();
    // All listed items with that material name are refreshed. Each call goes to the main thread
    // with weak pointers, so an item or grid removed before it runs is simply passed over.
    for (const auto& item : boxItems())
        if (item->materialData() && item->materialName() == name)
            runOnMainThread([self = QPointer<LORBoxThumbnailView>(this), weak = std::weak_ptr<LORBoxThumbnailItem>(item)] {
                if (const auto live = weak.lock(); live && self)
                    self->refreshServiceLayout(live);
            });
}

// ---- mouse -------------------------------------------------------------------------------------

void LORBoxThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        LORTabMenuThumbnailView::mousePressEvent(event);
        return;
    }
    // Left presses are handled here without the base class; the last argument is the click count,
    // which separates a press from a double click.
    boxMouseDown(event->position(), event->button(), 1);
}

void LORBoxThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        LORTabMenuThumbnailView::mouseDoubleClickEvent(event);
        return;
    }
    boxMouseDown(event->position(), event->button(), 2);
}

void LORBoxThumbnailView::boxMouseDown(const QPointF& point, Qt::MouseButton button, int clickCount)
{
    _isDown = true;
    if (button == Qt::LeftButton)
        _seletionPoint = point;
    // A double click acts on the existing selection, not on the point clicked. Fetching comes
    // before apply because a service layout may have no file yet.
    if (clickCount == 2 && !_selIndexes.isEmpty()) {
        fetchMissingLayouts();
        apply();
    }
}

bool LORBoxThumbnailView::fetchMissingLayouts()
{
    // With the user's own files or without a manager there is nothing to fetch, which counts as
    // success.
    LORMaterialManager* manager = materialManager();
    if (isUserData() || !manager)
        return true;
    // The missing items are collected before the first download, so later changes to the shown
    // list do not affect the loop.
    QList<std::shared_ptr<LORBoxThumbnailItem>> missing;
    for (qint64 index : selIndexes())
        if (index >= 0 && index < _viewArray.size())
            if (auto item = std::dynamic_pointer_cast<LORBoxThumbnailItem>(_viewArray[index]))
                if (item->materialData() && item->materialCacheData() &&
                    !QFileInfo::exists(item->materialCacheData()->dataPath()))
                    missing.append(item);
    bool all = true;
    for (const auto& item : missing) {
        const auto material = item->materialData();
        const auto cache = item->materialCacheData();
        // The download window says why when it fails; a cancel stops the others.
        if (!manager->downloadActualData(material->dataURL(), cache->dataPath(), material->checksum())) {
            // If three files are missing and the second download fails leaving no file, the first
            // stays refreshed, the third is not tried and the result is false. If a file is there
            // despite the failure, it is read and the loop goes on, but the result is still false.
            all = false;
            if (!QFileInfo::exists(cache->dataPath()))
                break;
        }
        refreshServiceLayout(item);
    }
    return all;
}

void LORBoxThumbnailView::prepareDragImage(const QPoint& pos)
{
    // Without a picture the base preparation is skipped, so an item with failed data gets no drag
    // image.
    if (draggImage().isNull())
        return;
    BaseThumbnailView::prepareDragImage(pos);
}

QImage LORBoxThumbnailView::draggImage() const
{
    // No current item, or an index beyond the shown list, gives a null image.
    const qint64 index = currentIndex();
    if (index < 0 || index >= _viewArray.size())
        return {};
    const auto* item = dynamic_cast<const LORBoxThumbnailItem*>(_viewArray[index].get());
    if (item && item->materialData() && isErrData(item->materialName()))
        return {};
    QImage preview = item && item->layoutBox() ? item->layoutBox()->layoutBoxImage() : QImage();
    // A service layout not fetched yet is dragged by its thumbnail; the drop fetches its file.
    if (preview.isNull() && item && item->materialData() && !item->isUsableBox())
        preview = item->smallThumbCGImage();
    if (preview.isNull() || preview.width() == 0 || preview.height() == 0)
        return {};
    const QSizeF shown = preview.deviceIndependentSize();
    // The limit is measured in points, not pixels: a preview of 200 pixels at ratio 2 is 100
    // points and is returned unchanged. A thumbnail of 320 x 240 at ratio 1 is reduced to 160 x
    // 120.
    if (std::max(shown.width(), shown.height()) <= 160)
        return preview;
    return preview.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace lumora
