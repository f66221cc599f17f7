/*
 * Fetches the category and material lists of each kind from the print service, keeps them in
 * dictionaries under the kind's key, and works out which materials still need their files
 * downloaded. A list reply becomes a file, then records, then a list in use, together with a queue
 * of the materials whose cached files are missing or outdated. Category lists can be fetched in
 * step with a progress bar or by a background refresh that retries; both announce the result with
 * CategoryListDidUpdate. Material lists depend on the category list being there first. The
 * favourites and the cache entries live on in two property lists.
 */
#include "materials/data/LORMaterialManager.h"

#include <utility>

#include "foundation/AppServices.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORMaterialReplies.h"
#include "materials/data/LORQueue.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "services/KROServiceQuery.h"
#include "services/KROServiceWorker.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace lumora {

namespace {

constexpr qint64 kServiceKinds = 5; // kinds 0 to 4: the tab menus' kinds
// A kind the refresh could not fetch is asked again after 15 s, then after twice as long each
// time, at most every 4 minutes.
constexpr int kRefreshRetryFirstMs = 15000;
// With a first wait of 15000 ms the waits run 15, 30, 60, 120 and 240 s; the sixth failure would
// give 480 s and is held at 240 s.
constexpr qint64 kRefreshRetryMaxMs = 240000;

// The two names of a kind: `key` is what the dictionaries here are keyed by, `param` is what the
// service gets as PARAM.
struct KindInfo {
    const char* key;
    const char* param;
};
// A row's position is its kind number, so kind 1 has the key "Illust" and asks with PARAM 4202.
// Moving a row would make the lookups in both directions answer for another kind.
constexpr KindInfo kKinds[LORMaterialKind::kCount] = {
    {"Box", "4205"}, {"Illust", "4202"}, {"Mask", "4203"}, {"Board", "4204"}, {"DesignBoard", "4207"}, {"Template", "4208"},
};

// List replies are a few hundred kilobytes at most; a larger one is no list of the service.
constexpr qint64 kMaxListFileBytes = 16 * 1024 * 1024;

QString applicationVersion()
{
    const AppServices* services = AppServices::instance();
    if (!services)
        return QStringLiteral("...");
    return services->versionString();
}

QString serviceBaseUrl()
{
    const AppServices* services = AppServices::instance();
    return KROServiceQuery::serviceBaseUrl(services ? services->systemSettingKRODic() : QVariantMap());
}

// "BookTypeKey", "SizeKey" and "PageKey" of the current product.
QVariantMap productValues()
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    // An attribute that is not set becomes an empty string, so the three names are in the map in
    // any case.
    return {{QStringLiteral("BOOKTYPE"), attributes.value(QStringLiteral("BookTypeKey")).toString()},
            {QStringLiteral("SIZE"), attributes.value(QStringLiteral("SizeKey")).toString()},
            {QStringLiteral("PAGE"), attributes.value(QStringLiteral("PageKey")).toString()}};
}

std::optional<QByteArray> readListFile(const QString& path)
{
    QFile file(path);
    // An empty path is what startDownload returns on failure, so a failed download ends up here as
    // "no list" without a test of its own in the callers.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxListFileBytes)
        return std::nullopt;
    return file.readAll();
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// A cache entry whose files are all there, so its thumbnail need not be fetched again.
bool isUsableCacheEntry(const QVariantMap& entry, qint64 kind)
{
    // A missing entry or path reads as an empty string, which fileExists refuses, so an empty map
    // counts as not usable.
    const QString thumbnail = entry.value(QLatin1String(LORMaterialCacheData::kThumbnailPathKey)).toString();
    const QString data = entry.value(QLatin1String(LORMaterialCacheData::kDataPathKey)).toString();
    if (!entry.contains(QLatin1String(LORMaterialCacheData::kChecksumKey)) || !fileExists(thumbnail)
        || !fileExists(data))
        return false;
    // A template must also have its title and page preview keys. Their presence is enough here;
    // the files behind them are not looked for.
    return kind != LORMaterialKind::kTemplate
           || (entry.contains(QLatin1String(LORMaterialCacheData::kTitlePathKey))
               && entry.contains(QLatin1String(LORMaterialCacheData::kPageThumbPathKey)));
}

} // namespace

// Gives kinds 0 to 4 an empty favourites list. The template kind gets none, which is why code
// reading _favoriteDataDic has to expect null.
LORMaterialManager::LORMaterialManager()
{
    for (qint64 kind = 0; kind < kServiceKinds; ++kind) {
        auto favorites = std::make_shared<LORMaterialList>();
        favorites->setFavoriteFrag(true);
        _favoriteDataDic.insert(getMaterialInfoKey(kind), favorites);
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    deleteAlbumObserver_ = ObserverHandle(
        center, center.addObserver(QStringLiteral("DeleteCurrentAlbum"),
                                   [this](const Notification& notification) { handleDeleteAlbum(notification); }));
    // Queued refreshes and retry timers are tied to this object, so destroying it drops the ones
    // that have not run yet.
    refreshContext_ = std::make_unique<QObject>();
    refreshRetryMs_ = kRefreshRetryFirstMs;
}

// The order matters. The observer goes first so that no album notification comes in, then the
// context with its queued calls and timers. The cancel flag must be set before the worker is
// destroyed, or its transfers would run on while the destructor waits for them.
LORMaterialManager::~LORMaterialManager()
{
    deleteAlbumObserver_.reset();
    refreshContext_.reset();
    cancelCategoryListRefresh();
    // Its transfers are cancelled: this waits for them to give up, not for the service.
    refreshWorker_.reset();
    waitStopDownloadThreadAll();
}

// --- kinds ---

QString LORMaterialManager::getMaterialInfoKey(qint64 kind)
{
    // An unknown kind gives an empty key; updateCategoryList, updateMaterialList and
    // setFavoriteMatialList use that as their test for a valid kind.
    return kind >= 0 && kind < LORMaterialKind::kCount ? QString::fromLatin1(kKinds[kind].key) : QString();
}

// The reverse of getMaterialInfoKey, by exact comparison. An unknown key gives -1, which the other
// kind lookups in turn answer with an empty string.
qint64 LORMaterialManager::downloadTypeForKey(const QString& key)
{
    for (qint64 kind = 0; kind < LORMaterialKind::kCount; ++kind)
        if (key == QLatin1String(kKinds[kind].key))
            return kind;
    return -1;
}

QString LORMaterialManager::materialParamCode(qint64 kind)
{
    return kind >= 0 && kind < LORMaterialKind::kCount ? QString::fromLatin1(kKinds[kind].param)
                                                       : QString(QLatin1String(""));
}

QString LORMaterialManager::sortKey(qint64 kind, const QString& nowPage)
{
    // Kind 4 on page "12" gives "412". Kind numbers have one digit, so the first character is the
    // kind and two different pairs cannot share a key.
    return QString::number(kind) + nowPage;
}

// --- queries ---

QString LORMaterialManager::getCategoryListLinkPath(qint64 kind)
{
    // Template categories are asked for without the book type, size and page of the current
    // product; the other kinds send them.
    QVariantMap values = kind == LORMaterialKind::kTemplate ? QVariantMap() : productValues();
    values.insert(QStringLiteral("PARAM"), materialParamCode(kind));
    return KROServiceQuery::queryUrl(serviceBaseUrl(), QStringLiteral("GETCATEGORY"), values, applicationVersion());
}

QString LORMaterialManager::getMaterialListLinkPath(qint64 kind, const QString& categoryID, const QString& order,
                                                    const QString& bookSizeID, const QString& nowPage)
{
    // Unlike the category query, this one sends the product values for templates too.
    QVariantMap values = productValues();
    values.insert(QStringLiteral("PARAM"), materialParamCode(kind));
    values.insert(QStringLiteral("BOOKSIZEID"), bookSizeID);
    values.insert(QStringLiteral("CATEGORYID"), categoryID);
    values.insert(QStringLiteral("ORDER"), order);
    values.insert(QStringLiteral("NOWPAGE"), nowPage);
    return KROServiceQuery::queryUrl(serviceBaseUrl(), QStringLiteral("GETITEM"), values, applicationVersion());
}

// Fetches an address and stores the reply as a file, returning its path, or an empty string when
// the request, the folder or the write fails. Without a reply nothing is written, so an earlier
// file of that name stays on disk although the caller gets no path.
QString LORMaterialManager::startDownload(const QString& address, const QString& folder, const QString& fileName)
{
    // Only a 2xx reply becomes a list file: an error page is never taken for a list.
    const std::optional<QByteArray> body = KROServiceQuery::send(address);
    if (!body || folder.isEmpty() || !KROUtilsPaths::makeDirectory(folder))
        return QString();
    const QString path = folder + QLatin1Char('/') + fileName;
    return AtomicFile::write(path, *body) ? path : QString();
}

// Stops at the first folder that cannot be made and returns false; those made before it stay.
bool LORMaterialManager::makeDirectoryForListDownload(qint64 kind)
{
    for (const QString& folder : {KROUtilsPaths::materialListPath(), LORMaterialPaths::kindFolder(kind),
                                  LORMaterialPaths::categoryFolder(kind), LORMaterialPaths::materialFolder(kind),
                                  LORMaterialPaths::cacheFolder(kind)})
        if (folder.isEmpty() || !KROUtilsPaths::makeDirectory(folder))
            return false;
    return true;
}

// --- category lists ---

void LORMaterialManager::setCategoryListOnMainThread(qint64 kind, const std::shared_ptr<LORCategoryList>& list)
{
    // The caller waits for the insert, so the new list is in use by the time updateCategoryList
    // returns.
    runOnMainThreadAndWait([this, kind, list] { _categoryListDic.insert(getMaterialInfoKey(kind), list); });
}

// Fetches one kind's category list and waits for it. If the download or the parsing fails, the
// list in use is left as it was.
void LORMaterialManager::updateCategoryList(qint64 kind)
{
    if (getMaterialInfoKey(kind).isEmpty())
        return;
    const QString address = getCategoryListLinkPath(kind);
    // The result can be ignored: startDownload makes its target folder itself and reports failure
    // through an empty path.
    makeDirectoryForListDownload(kind);
    const QString path = startDownload(address, LORMaterialPaths::categoryFolder(kind),
                                       QLatin1String(LORMaterialPaths::kCategoryListFileName));
    const std::optional<QByteArray> reply = readListFile(path);
    if (!reply)
        return;
    std::shared_ptr<LORCategoryList> list = LORMaterialReplies::categoryListFromReply(*reply, kind);
    if (list)
        setCategoryListOnMainThread(kind, list);
}

// The loops over kServiceKinds end before the template kind, so its categories are fetched through
// this call instead.
void LORMaterialManager::updateTemplateCategoryList() { updateCategoryList(LORMaterialKind::kTemplate); }

// --- the refresh after a book opens ---

void LORMaterialManager::requestCategoryListRefresh()
{
    // Counted before the call is queued, so isRefreshingCategoryLists says yes from this moment
    // and not just once the refresh starts.
    ++refreshesAsked_;
    runQueued(refreshContext_.get(), [this] {
        if (refreshesHeld_)
            ++refreshesDueOnRelease_;
        else
            startCategoryListRefresh();
    });
}

void LORMaterialManager::holdCategoryListRefreshes(bool hold)
{
    // Three requests during a hold leave both counters at 3. On release the asked count drops by 2
    // to 1, and startCategoryListRefresh takes off the last one, so a single refresh brings it
    // back to 0.
    refreshesHeld_ = hold;
    const int due = hold ? 0 : std::exchange(refreshesDueOnRelease_, 0);
    if (due == 0)
        return;
    // One refresh stands for all that were asked meanwhile.
    refreshesAsked_ -= due - 1;
    startCategoryListRefresh();
}

// Sets the flag shared with the jobs under way and then lets go of it, so the next refresh gets a
// flag of its own. The counters are cleared here because a cancelled delivery returns before it
// would count itself down. Requests asked but not yet started are not affected.
void LORMaterialManager::cancelCategoryListRefresh()
{
    if (refreshCancel_)
        *refreshCancel_ = true;
    refreshCancel_.reset();
    refreshPending_ = 0;
    refreshKindsUnderWay_.clear();
}

bool LORMaterialManager::isRefreshingCategoryLists() const { return refreshesAsked_.load() > 0 || refreshPending_ > 0; }

bool LORMaterialManager::isAwaitingCategoryList(qint64 kind) const
{
    // A refresh that has been asked for but not started counts for whatever kind is passed.
    // Between a failure and its retry the kind is not under way, so the answer is no during that
    // wait.
    return refreshesAsked_.load() > 0 || refreshKindsUnderWay_.contains(kind);
}

// Turns one counted request into fetches for kinds 0 to 4. An older refresh is cancelled first, so
// its late replies cannot replace the newer lists. The asked count falls and the pending count
// rises within the same call, which leaves no gap for the main thread to see.
void LORMaterialManager::startCategoryListRefresh()
{
    --refreshesAsked_;
    cancelCategoryListRefresh();
    if (!refreshWorker_)
        refreshWorker_ = std::make_unique<KROServiceWorker>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    refreshCancel_ = cancel;
    for (qint64 kind = 0; kind < kServiceKinds; ++kind)
        fetchCategoryListInBackground(kind, cancel, 0);
}

// Runs one attempt for one kind in two stages. The job on the worker does the transfer and the
// parsing with its captured values and touches no member; the delivery it returns changes the
// counters and lists. Keep member access out of the first stage, or it would race with the main
// thread.
void LORMaterialManager::fetchCategoryListInBackground(qint64 kind, const std::shared_ptr<std::atomic<bool>>& cancel,
                                                       int attempt)
{
    ++refreshPending_;
    refreshKindsUnderWay_.insert(kind);
    // The address is made here: it reads the product and the settings of the main thread.
    refreshWorker_->run([this, kind, cancel, attempt, address = getCategoryListLinkPath(kind)](const std::atomic<bool>& quit) {
        std::optional<QByteArray> reply;
        std::shared_ptr<LORCategoryList> list;
        // The flags are tested again after the transfer, since a cancel may have come during it
        // and the parsing would be wasted.
        if (!*cancel && !quit) {
            reply = KROServiceQuery::send(address, cancel.get());
            if (reply && !*cancel && !quit)
                list = LORMaterialReplies::categoryListFromReply(*reply, kind);
        }
        return KROServiceWorker::Delivery([this, kind, cancel, attempt, reply, list] {
            // A cancelled refresh is no longer counted, and applies nothing.
            if (*cancel)
                return;
            // Taken off the counters before any notification is posted, so an observer that asks
            // isAwaitingCategoryList gets the new state.
            --refreshPending_;
            refreshKindsUnderWay_.remove(kind);
            if (list && reply) {
                applyRefreshedCategoryList(kind, *reply, list);
                return;
            }
            // The panes waiting for it stop saying so.
            Notification failed;
            failed.name = QStringLiteral("CategoryListDidFail");
            failed.object = QVariant::fromValue(this);
            failed.sender = this;
            failed.userInfo = {{QStringLiteral("kind"), kind}};
            NotificationCenter::defaultCenter().post(failed);
            // A service that stalled past the time-out, or was away, is asked again later, less
            // and less often, for as long as the book stays open.
            const int delay = int(std::min<qint64>(qint64(refreshRetryMs_) << std::min(attempt, 8), kRefreshRetryMaxMs));
            // Cancelling does not stop this timer, so the flag is tested again when it fires. The
            // same flag is passed on: a retry still belongs to its refresh and ends with it.
            QTimer::singleShot(delay, refreshContext_.get(), [this, kind, cancel, attempt] {
                if (!*cancel)
                    fetchCategoryListInBackground(kind, cancel, attempt + 1);
            });
        });
    });
}

void LORMaterialManager::applyRefreshedCategoryList(qint64 kind, const QByteArray& reply,
                                                    const std::shared_ptr<LORCategoryList>& list)
{
    // The file and the list in use change together, here, so neither is ever a half of a refresh.
    if (makeDirectoryForListDownload(kind))
        AtomicFile::write(LORMaterialPaths::categoryFolder(kind) + QLatin1Char('/')
                              + QLatin1String(LORMaterialPaths::kCategoryListFileName),
                          reply);
    // The new list is used even when the file could not be written.
    _categoryListDic.insert(getMaterialInfoKey(kind), list);
    // Must come before the notification: an observer that asks for a material list in response
    // then gets it downloaded afresh instead of from the old file.
    forgetMaterialListFiles(kind);
    Notification notification;
    notification.name = QStringLiteral("CategoryListDidUpdate");
    notification.object = QVariant::fromValue(this);
    notification.sender = this;
    notification.userInfo = {{QStringLiteral("kind"), kind}};
    NotificationCenter::defaultCenter().post(notification);
}

void LORMaterialManager::forgetMaterialListFiles(qint64 kind)
{
    // Drops the remembered paths and leaves the files on disk. The closing slash keeps a folder
    // whose name merely begins the same way from matching.
    const QString folder = LORMaterialPaths::materialFolder(kind) + QLatin1Char('/');
    for (auto it = _materialListCachePathDic.begin(); it != _materialListCachePathDic.end();)
        if (it.value().startsWith(folder))
            it = _materialListCachePathDic.erase(it);
        else
            ++it;
}

// Discards the lists and fetches kinds 0 to 4 one after the other, waiting for each. A kind whose
// fetch fails is left without a category list, since the old one is gone by then.
void LORMaterialManager::updateCategoryListWithPIController(PIController* progress)
{
    runOnMainThreadAndWait([this] {
        // The background refresh is cancelled before the reset, so none of its deliveries can put
        // a list over those fetched below.
        cancelCategoryListRefresh();
        resetAllList();
    });
    // Divides by six although five kinds are fetched, so a sixth of the range stays for the
    // caller: from 40 to 100 the step is 10 and the loop ends at 90.
    const double step = progress ? (progress->piMaxValue() - progress->valuePI()) / 6.0 : 0.0;
    for (qint64 kind = 0; kind < kServiceKinds; ++kind) {
        updateCategoryList(kind);
        if (progress)
            progress->requestIncrementPI(step);
    }
    // This notification names no kind in its userInfo, unlike the one of
    // applyRefreshedCategoryList, because it stands for the whole set.
    Notification notification;
    notification.name = QStringLiteral("CategoryListDidUpdate");
    notification.object = QVariant::fromValue(this);
    notification.sender = this;
    NotificationCenter::defaultCenter().postOnMainThreadAndWait(notification);
}

// --- material lists ---

QString LORMaterialManager::listFileForAddress(const QString& address, qint64 kind, const QString& categoryID,
                                               const QString& order, const QString& bookSizeID,
                                               const QString& nowPage)
{
    // The address contains the query values, so the same address means the same list. The file is
    // looked for as well, because resetMaterialList deletes folders without clearing the
    // remembered paths.
    const QString known = _materialListCachePathDic.value(address);
    if (fileExists(known))
        return known;
    const QString path = startDownload(address,
                                       LORMaterialPaths::materialListFolder(kind, categoryID, order, bookSizeID, nowPage),
                                       QLatin1String(LORMaterialPaths::kMaterialListFileName));
    if (!path.isEmpty())
        _materialListCachePathDic.insert(address, path);
    return path;
}

// Makes the list of one category the list in use for its kind, with a fresh download queue. The
// user category, and a category missing from the loaded category list, return early and leave the
// list in use alone.
void LORMaterialManager::updateMaterialList(qint64 kind, const QString& categoryID, const QString& order,
                                            const QString& bookSizeID, const QString& nowPage)
{
    const QString key = getMaterialInfoKey(kind);
    if (key.isEmpty())
        return;
    // A download running for this kind is stopped first, because its list and queue are replaced
    // below.
    if (_runDownloadThread && _currentDownloadType == kind)
        waitStopDownloadThreadAll();
    const QString all = QLatin1String(LORCategoryData::kAllCategoryID);
    // Remembers the file of the "all" category for each kind and page. A failed download removes
    // the entry, so getSortMaterialListPathDic does not offer the path of an earlier order.
    const auto recordSortFile = [this, kind, &nowPage](const QString& path) {
        if (path.isEmpty())
            _sortMaterialListPathDic.remove(sortKey(kind, nowPage));
        else
            _sortMaterialListPathDic.insert(sortKey(kind, nowPage), path);
    };

    // For favourites the service is asked for the "all" list just to record its file; the
    // materials themselves come from the favourites held here.
    if (categoryID == QLatin1String(LORCategoryData::kFavoriteCategoryID)) {
        const QString address = getMaterialListLinkPath(kind, all, order, bookSizeID, nowPage);
        recordSortFile(listFileForAddress(address, kind, all, order, bookSizeID, nowPage));
        if (kind == LORMaterialKind::kDesignBoard)
            makeFavoriteDesignBoardList(nowPage);
        else
            makeFavoriteMaterialList(kind);
        return;
    }
    if (categoryID == QLatin1String(LORCategoryData::kUserCategoryID))
        return;
    const std::shared_ptr<LORCategoryList> categories = _categoryListDic.value(key);
    const std::shared_ptr<LORCategoryData> category = categories ? categories->categoryDataForKey(categoryID) : nullptr;
    if (!category)
        return;
    const QString id = category->categoryID();
    const QString address = getMaterialListLinkPath(kind, id, order, bookSizeID, nowPage);
    const QString path = listFileForAddress(address, kind, id, order, bookSizeID, nowPage);
    if (id == all)
        recordSortFile(path);
    // After a failure getMaterialList returns null, not the materials of the category shown
    // before.
    if (!makeMaterialList(path, kind, nowPage))
        _materialDataDic.remove(key);
}

// Parses a list file, compares each material with its cache entry, and replaces the kind's list,
// favourites and queue together. It returns false before anything has been changed.
bool LORMaterialManager::makeMaterialList(const QString& path, qint64 kind, const QString& nowPage)
{
    const std::optional<QByteArray> reply = readListFile(path);
    if (!reply)
        return false;
    const auto items = LORMaterialReplies::materialItemsFromReply(*reply, kind);
    if (!items)
        return false;
    const QString key = getMaterialInfoKey(kind);
    LORMaterialList::MaterialDic materials;
    auto queue = std::make_shared<LORQueue>();
    const std::shared_ptr<LORMaterialList> favorites = _favoriteDataDic.value(key);
    // Works on a copy of the dictionary, so whoever holds the present favourites list does not see
    // it change during the loop.
    LORMaterialList::MaterialDic favoriteRecords = favorites ? favorites->materialDataDic() : LORMaterialList::MaterialDic();
    QVariantMap cacheEntries = cacheMaterialInfo();
    QVariantMap favoriteEntries = favoriteMaterialInfo();
    const bool pageBound = kind == LORMaterialKind::kBox || kind == LORMaterialKind::kDesignBoard;

    for (const std::shared_ptr<LORMaterialData>& material : *items) {
        if (pageBound)
            material->setNowPage(nowPage);
        const QString name = material->materialName();
        // A name that cannot name a folder of its own is no material we can keep.
        const std::shared_ptr<LORMaterialCacheData> fresh = LORMaterialPaths::newCacheData(kind, *material);
        if (!fresh)
            continue;
        // The folder is used without a test of its own, so newCacheData must have refused any name
        // that gives no folder.
        const QString folder = *LORMaterialPaths::materialCacheFolder(kind, name);
        KROUtilsPaths::makeDirectory(folder);
        // If the reply has the same name twice, the dictionary keeps the later record.
        materials.insert(name, material);

        const QString entryKey = LORMaterialPaths::cacheEntryKey(kind, name);
        // Every favourite the list meets is the service's current record of it.
        if (favoriteEntries.contains(entryKey))
            favoriteRecords.insert(name, material);
        const QVariantMap entry = cacheEntries.value(entryKey).toMap();
        // Usable files with the same checksum need nothing more: the material is listed but not
        // queued. With another checksum the folder is emptied and the material is treated like a
        // new one.
        if (isUsableCacheEntry(entry, kind)) {
            if (entry.value(QLatin1String(LORMaterialCacheData::kChecksumKey)).toString() == material->checksum())
                continue;
            // The service renewed the material: its old files must not be taken for the new ones.
            KROUtilsPaths::deleteContentsInDirectory(folder);
        }
        const QVariantMap dictionary = fresh->cacheDatadictionary();
        // The entry is recorded before the files have arrived. As long as the thumbnail or the
        // data file is missing, isUsableCacheEntry refuses it, so a download that was broken off
        // is queued again with the next list.
        cacheEntries.insert(entryKey, dictionary);
        if (favoriteEntries.contains(entryKey))
            favoriteEntries.insert(entryKey, dictionary);
        queue->enqueue(material, false);
    }

    auto list = std::make_shared<LORMaterialList>();
    list->setMaterialDataDic(materials);
    _materialDataDic.insert(key, list);
    // A new list object replaces the favourites, now holding the service's current records;
    // favourites that are not in this reply stay as they were.
    if (favorites) {
        auto renewed = std::make_shared<LORMaterialList>();
        renewed->setFavoriteFrag(true);
        renewed->setMaterialDataDic(favoriteRecords);
        _favoriteDataDic.insert(key, renewed);
    }
    setMaterialDataQueue(queue, key);
    // If no material was kept, neither map has been changed since it was read, so there is nothing
    // to write.
    if (!materials.isEmpty()) {
        writeCacheMaterialInfo(cacheEntries);
        writeFavoriteMaterialInfo(favoriteEntries);
    }
    return true;
}

// Shows the favourites of a kind without parsing a reply, and queues those whose thumbnail is
// missing. Without a favourites list the list in use is removed and the queue is empty.
void LORMaterialManager::makeFavoriteMaterialList(qint64 kind)
{
    const QString key = getMaterialInfoKey(kind);
    const std::shared_ptr<LORMaterialList> favorites = _favoriteDataDic.value(key);
    auto queue = std::make_shared<LORQueue>();
    const QVariantMap entries = favoriteMaterialInfo();
    if (favorites) {
        for (const std::shared_ptr<LORMaterialData>& material : favorites->materialDataDic()) {
            const QVariantMap entry = entries.value(LORMaterialPaths::cacheEntryKey(kind, material->materialName())).toMap();
            if (!fileExists(entry.value(QLatin1String(LORMaterialCacheData::kThumbnailPathKey)).toString()))
                queue->enqueue(material, false);
        }
        // The list in use is now the same object as the favourites list, so a change made to it
        // shows in both.
        _materialDataDic.insert(key, favorites);
    } else {
        _materialDataDic.remove(key);
    }
    setMaterialDataQueue(queue, key);
}

// Design boards belong to a page, so a favourite from page "3" is left out when page "4" is asked
// for. The selection goes into a list of its own, which leaves the full favourites untouched.
void LORMaterialManager::makeFavoriteDesignBoardList(const QString& nowPage)
{
    const qint64 kind = LORMaterialKind::kDesignBoard;
    const QString key = getMaterialInfoKey(kind);
    const std::shared_ptr<LORMaterialList> favorites = _favoriteDataDic.value(key);
    auto queue = std::make_shared<LORQueue>();
    const QVariantMap entries = favoriteMaterialInfo();
    LORMaterialList::MaterialDic onPage;
    if (favorites) {
        for (const std::shared_ptr<LORMaterialData>& material : favorites->materialDataDic()) {
            if (material->nowPage() != nowPage)
                continue;
            onPage.insert(material->materialName(), material);
            const QVariantMap entry = entries.value(LORMaterialPaths::cacheEntryKey(kind, material->materialName())).toMap();
            if (!fileExists(entry.value(QLatin1String(LORMaterialCacheData::kThumbnailPathKey)).toString()))
                queue->enqueue(material, false);
        }
    }
    auto list = std::make_shared<LORMaterialList>();
    list->setFavoriteFrag(true);
    list->setMaterialDataDic(onPage);
    _materialDataDic.insert(key, list);
    setMaterialDataQueue(queue, key);
}

std::shared_ptr<LORCategoryList> LORMaterialManager::getCategoryList(qint64 kind) const
{
    return _categoryListDic.value(getMaterialInfoKey(kind));
}

std::shared_ptr<LORMaterialList> LORMaterialManager::getMaterialList(qint64 kind) const
{
    return _materialDataDic.value(getMaterialInfoKey(kind));
}

std::shared_ptr<LORMaterialList> LORMaterialManager::getFavoriteMaterialList(qint64 kind) const
{
    return _favoriteDataDic.value(getMaterialInfoKey(kind));
}

// Null removes the kind's favourites; an unknown kind is ignored, so nothing is stored under the
// empty key.
void LORMaterialManager::setFavoriteMatialList(const std::shared_ptr<LORMaterialList>& list, qint64 kind)
{
    const QString key = getMaterialInfoKey(kind);
    if (key.isEmpty())
        return;
    if (list)
        _favoriteDataDic.insert(key, list);
    else
        _favoriteDataDic.remove(key);
}

std::shared_ptr<LORQueue> LORMaterialManager::materialDataQueue(const QString& key) const
{
    // The lock covers the dictionary, not the queue: the caller gets a shared pointer and uses the
    // queue after the lock is released.
    std::lock_guard lock(queueMutex_);
    return _materialDataQueueDic.value(key);
}

void LORMaterialManager::setMaterialDataQueue(const std::shared_ptr<LORQueue>& queue, const QString& key)
{
    std::lock_guard lock(queueMutex_);
    if (queue)
        _materialDataQueueDic.insert(key, queue);
    else
        _materialDataQueueDic.remove(key);
}

// Returns a copy, keyed as sortKey builds it.
QMap<QString, QString> LORMaterialManager::getSortMaterialListPathDic() const { return _sortMaterialListPathDic; }

// --- resets ---

void LORMaterialManager::resetCategoryList(qint64 kind)
{
    _categoryListDic.remove(getMaterialInfoKey(kind));
    const QString folder = LORMaterialPaths::categoryFolder(kind);
    if (QFileInfo(folder).isDir())
        KROUtilsPaths::deleteDirectory(folder);
}

void LORMaterialManager::resetMaterialList(qint64 kind)
{
    // The kind's favourites and its download queue are not reset.
    _materialDataDic.remove(getMaterialInfoKey(kind));
    const QString folder = LORMaterialPaths::materialFolder(kind);
    if (QFileInfo(folder).isDir())
        KROUtilsPaths::deleteDirectory(folder);
}

void LORMaterialManager::resetAllCategoryList()
{
    // Runs to kCount, so templates are reset too, although the refresh loops do not fetch them
    // again.
    for (qint64 kind = 0; kind < LORMaterialKind::kCount; ++kind)
        resetCategoryList(kind);
}

void LORMaterialManager::resetAllMaterialList()
{
    for (qint64 kind = 0; kind < LORMaterialKind::kCount; ++kind)
        resetMaterialList(kind);
}

void LORMaterialManager::resetAllList()
{
    resetAllCategoryList();
    resetAllMaterialList();
    // The files behind these paths were deleted with the material folders.
    _materialListCachePathDic.clear();
}

void LORMaterialManager::handleDeleteAlbum(const Notification& notification)
{
    // Deleting a book that was only preloaded leaves the lists alone. Without this value in the
    // notification the lists are reset.
    if (notification.userInfo.value(QStringLiteral("isPreLoadBook")).toBool())
        return;
    runOnMainThreadAndWait([this] {
        cancelCategoryListRefresh();
        resetAllList();
    });
    // Sent after the reset, so observers find no lists. Nothing is fetched again from here.
    Notification update;
    update.name = QStringLiteral("CategoryListDidUpdate");
    update.object = QVariant::fromValue(this);
    update.sender = this;
    NotificationCenter::defaultCenter().postOnMainThreadAndWait(update);
}

// --- property lists ---

QVariantMap LORMaterialManager::cacheMaterialInfo() { return KROUtilsPaths::cacheMaterialInfo(); }

QVariantMap LORMaterialManager::favoriteMaterialInfo() { return KROUtilsPaths::favoriteMaterialInfo(); }

std::shared_ptr<LORMaterialCacheData> LORMaterialManager::cacheDataFor(const QVariantMap& entries, qint64 kind,
                                                                      const QString& materialName)
{
    // A material without an entry is passed on as an invalid QVariant.
    return LORMaterialCacheData::materialCacheDataFromDic(entries.value(LORMaterialPaths::cacheEntryKey(kind, materialName)));
}

// Takes the whole map, not just the changed entries: makeMaterialList reads it, amends it and
// hands all of it back. The result is false if either the folder or the write fails.
bool LORMaterialManager::writeCacheMaterialInfo(const QVariantMap& entries)
{
    const QString path = KROUtilsPaths::cacheMaterialInfoPlistPath();
    return KROUtilsPaths::makeDirectoryFromFilePath(path) && PropertyList::write(path, entries);
}

bool LORMaterialManager::writeFavoriteMaterialInfo(const QVariantMap& entries)
{
    const QString path = KROUtilsPaths::favoriteMaterialInfoPlistPath();
    return KROUtilsPaths::makeDirectoryFromFilePath(path) && PropertyList::write(path, entries);
}

} // namespace lumora
