#pragma once

#include "platform/NotificationCenter.h"

#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace lumora {

namespace net {
class HttpSession;
}

class LORCategoryList;
class LORMaterialCacheData;
class LORMaterialData;
class LORMaterialList;
class LORMaterialManagerDelegate;
class LORQueue;
class KROServiceWorker;
class PIController;

// The print service's material lists for the tab menus: per material kind (LORMaterialKind) the
// categories, sort orders and book sizes the service offers, the list of the category shown now
// and the favourites. It asks the service interface for the lists ("GETCATEGORY", "GETITEM"),
// keeps each list file for the rest of the run (one request per address), keeps a cache of every
// material's local files with the checksum they were made for, queues the thumbnails to fetch and
// fetches them on a worker of its own, and fetches a material file on demand under a progress
// window with an MD5 check.
//
// Threads: everything runs on the main thread except updateCategoryList() and
// updateCategoryListWithPIController(), which may run on a progress window's worker: they fetch
// and read there and swap their results in on the main thread, and requestCategoryListRefresh(),
// which any thread may call. The queue table is the only state shared with the thumbnail worker
// (under the manager's lock).
//
// Cache and favourites entries are keyed by kind and material name
// (LORMaterialPaths::cacheEntryKey), so a box layout and an illustration of the same file name
// keep their own entries.
class LORMaterialManager {
public:
    LORMaterialManager();
    ~LORMaterialManager();
    LORMaterialManager(const LORMaterialManager&) = delete;
    LORMaterialManager& operator=(const LORMaterialManager&) = delete;

    // --- kinds ---
    // "Box", "Illust", "Mask", "Board", "DesignBoard", "Template"; null for any other number.
    static QString getMaterialInfoKey(qint64 kind);
    // The kind of a key; -1 for any other text.
    static qint64 downloadTypeForKey(const QString& key);
    // The service's "PARAM" code of a kind ("4205", "4202", ...); empty for any other number.
    static QString materialParamCode(qint64 kind);

    // --- lists ---
    // Reloads the category lists of kinds 0 to 4 (after resetting every list), advancing the
    // window's bar by a sixth of its remaining range per kind, then posts "CategoryListDidUpdate"
    // with the manager as object. `progress` may be null.
    void updateCategoryListWithPIController(PIController* progress);
    // Fetches and reads one kind's category list; a failed request keeps the kind's list.
    void updateCategoryList(qint64 kind);
    void updateTemplateCategoryList();
    // The refresh after a book opens, without waiting: the category lists of kinds 0 to 4 are
    // fetched on workers from the main thread's next turn on; each that arrives whole replaces its
    // kind's list and file there and posts "CategoryListDidUpdate" with "kind" in the user info.
    // Until then, and for a kind that fails or is cancelled, the list in use and its file stay as
    // they are; a kind that fails is asked again later while the refresh stands. A newer request
    // supersedes one under way. Any thread.
    void requestCategoryListRefresh();
    // While held (main thread), a refresh asked for counts as under way and starts once released:
    // the application keeps the lists' replies off the window's thread until the book opened at
    // start is on the screen.
    void holdCategoryListRefreshes(bool hold);
    // Drops the refresh under way without waiting for it: nothing of it is applied any more.
    // Main thread.
    void cancelCategoryListRefresh();
    // Whether a refresh is asked for or has requests under way (a kind that failed is asked
    // again later, without counting meanwhile). Main thread.
    bool isRefreshingCategoryLists() const;
    // Whether the kind's category list is asked for now by the refresh (asked, or a request under
    // way; not while a failed kind waits to be asked again). A request that fails posts
    // "CategoryListDidFail" with "kind" in the user info. Main thread.
    bool isAwaitingCategoryList(qint64 kind) const;
    // The first wait before a failed kind is asked again (tests shorten it).
    void setCategoryListRetryDelay(int ms) { refreshRetryMs_ = ms; }
    // Makes the kind's current list: a category's materials ("000" all), the favourites ("-1");
    // "-2" (the user's own files) does nothing. Main thread.
    void updateMaterialList(qint64 kind, const QString& categoryID, const QString& order, const QString& bookSizeID,
                            const QString& nowPage);
    // --- lists fetched off the main thread ---
    // A material-list request: its address and the file it is kept in. Made on the main thread
    // (it reads the product and the service address); "-1" asks for the kind's "000" list, by
    // which favourites are ordered; "-2" asks for nothing (an empty address).
    struct MaterialListRequest {
        QString address;
        QString filePath;
    };
    static MaterialListRequest materialListRequest(qint64 kind, const QString& categoryID, const QString& order,
                                                   const QString& bookSizeID, const QString& nowPage);
    // Whether this run already holds the list of that address.
    bool hasMaterialListFile(const QString& address) const;
    // Fetches a request's list into its file on any thread, touching no manager state: true when
    // a 2xx reply was written whole.
    static bool fetchMaterialList(const MaterialListRequest& request);
    // Takes a fetched list file for its address, so updateMaterialList reads it instead of asking
    // the service again. Main thread.
    void setMaterialListFile(const QString& address, const QString& path);

    std::shared_ptr<LORCategoryList> getCategoryList(qint64 kind) const;
    std::shared_ptr<LORMaterialList> getMaterialList(qint64 kind) const;
    std::shared_ptr<LORMaterialList> getFavoriteMaterialList(qint64 kind) const;
    void setFavoriteMatialList(const std::shared_ptr<LORMaterialList>& list, qint64 kind);
    // The kind's thumbnail queue, by kind key; null when none. Under the manager's lock.
    std::shared_ptr<LORQueue> materialDataQueue(const QString& key) const;
    void setMaterialDataQueue(const std::shared_ptr<LORQueue>& queue, const QString& key);
    // Sort key (kind number followed by the page value: "1", "4<page file id>") -> the file of
    // the kind's all-materials list, by which the grids order favourites.
    QMap<QString, QString> getSortMaterialListPathDic() const;
    static QString sortKey(qint64 kind, const QString& nowPage);
    // The list files fetched in this run, by request address.
    QMap<QString, QString> materialListCachePathDic() const { return _materialListCachePathDic; }

    void resetCategoryList(qint64 kind);
    void resetMaterialList(qint64 kind);
    void resetAllCategoryList();
    void resetAllMaterialList();
    void resetAllList();
    // "DeleteCurrentAlbum": unless "isPreLoadBook" is true, every list goes and
    // "CategoryListDidUpdate" is posted.
    void handleDeleteAlbum(const Notification& notification);

    // The query addresses (exposed for the service and its tests).
    static QString getCategoryListLinkPath(qint64 kind);
    static QString getMaterialListLinkPath(qint64 kind, const QString& categoryID, const QString& order,
                                           const QString& bookSizeID, const QString& nowPage);

    // --- cache and favourites property lists ---
    // The cache entries (entry key -> cache dictionary); empty when the file is missing.
    static QVariantMap cacheMaterialInfo();
    static QVariantMap favoriteMaterialInfo();
    // The cache record of a material in a cache (or favourites) dictionary; null when none.
    static std::shared_ptr<LORMaterialCacheData> cacheDataFor(const QVariantMap& entries, qint64 kind,
                                                              const QString& materialName);
    // Atomic writes; false when the file could not be written (the old file stays whole).
    static bool writeCacheMaterialInfo(const QVariantMap& entries);
    static bool writeFavoriteMaterialInfo(const QVariantMap& entries);

    // --- downloads ---
    void setDelegate(LORMaterialManagerDelegate* delegate) { _delegate = delegate; }
    LORMaterialManagerDelegate* delegate() const { return _delegate.load(); }
    // Thumbnails the worker fetches at a time.
    static constexpr int kThumbnailFetchesInFlight = 6;
    // Starts the thumbnail worker on the kind's queue (stopping a running one first); nothing when
    // the queue is empty. Each of its fetches takes the next record of the queue (priority items
    // first) when it is free, and reports it to the delegate on its own thread as it ends, so
    // reports of different records may come at the same time and in another order.
    void runDownloadMaterialThread(qint64 kind);
    // Asks the worker to stop after the records it is fetching (they are reported first) and
    // waits, serving the calling thread's events meanwhile.
    void waitStopDownloadMaterialThread();
    void waitStopDownloadThreadAll();
    // The kind the thumbnail worker works on; -1 when idle.
    qint64 currentDownloadType() const { return _currentDownloadType.load(); }
    bool isDownloadThreadRunning() const { return _runDownloadThread.load(); }
    // Whether the worker is fetching that material's thumbnail now (taken out of the line, not
    // reported yet; taking it out and marking it are one step). Any thread.
    bool isFetchingThumbnail(qint64 kind, const QString& materialName) const;
    // Fetches one material file under the material download window: true when it arrived whole
    // and matches its MD5. A failure shows the material error alert; a cancel returns false
    // silently. Main thread.
    bool downloadActualData(const QString& dataURL, const QString& destPath, const QString& checksum);
    // A template's title image and page previews, each reported to the delegate.
    void runDownloadTemplateInfoDataThread(const std::shared_ptr<LORMaterialData>& material,
                                           const std::shared_ptr<LORMaterialCacheData>& cacheData);
    void runDownloadTemplatePagePreviewDataThread(const std::shared_ptr<LORMaterialData>& material,
                                                  const std::shared_ptr<LORMaterialCacheData>& cacheData);
    void waitStopDownloadTemplateInfoDataThread();
    void waitStopDownloadTemplatePagePreviewDataThread();

    // Fetches one thumbnail-like file: only allowed addresses (https; plain http on this machine),
    // 5-second time-out, no cache, status 200 to 299; the body replaces `targetPath` whole. False
    // when nothing arrived or it could not be written.
    static bool requestFile(const QString& address, const QString& targetPath);

private:
    // Fetches a list into `folder/fileName`; the path on success (2xx and written), else empty.
    QString startDownload(const QString& address, const QString& folder, const QString& fileName);
    static bool makeDirectoryForListDownload(qint64 kind);
    void setCategoryListOnMainThread(qint64 kind, const std::shared_ptr<LORCategoryList>& list);
    void startCategoryListRefresh();
    void fetchCategoryListInBackground(qint64 kind, const std::shared_ptr<std::atomic<bool>>& cancel, int attempt);
    void applyRefreshedCategoryList(qint64 kind, const QByteArray& reply, const std::shared_ptr<LORCategoryList>& list);
    // Forgets the kind's material-list files of this run, so the panes ask for them again.
    void forgetMaterialListFiles(qint64 kind);
    QString listFileForAddress(const QString& address, qint64 kind, const QString& categoryID, const QString& order,
                               const QString& bookSizeID, const QString& nowPage);
    bool makeMaterialList(const QString& path, qint64 kind, const QString& nowPage);
    void makeFavoriteMaterialList(qint64 kind);
    void makeFavoriteDesignBoardList(const QString& nowPage);
    void downloadMaterial(qint64 kind);
    // One fetcher of the worker: takes records until the queue is empty or a stop is asked.
    void fetchThumbnails(qint64 kind, LORQueue& queue, const QVariantMap& cacheEntries);
    static bool requestFile(net::HttpSession& session, const QString& address, const QString& targetPath);

    QMap<QString, std::shared_ptr<LORCategoryList>> _categoryListDic;
    QMap<QString, std::shared_ptr<LORMaterialList>> _materialDataDic;
    QMap<QString, std::shared_ptr<LORMaterialList>> _favoriteDataDic;
    mutable std::mutex queueMutex_;
    // The kind the worker works on and the thumbnails it fetches now, under queueMutex_.
    qint64 fetchingKind_ = -1;
    QSet<QString> fetchingNames_;
    QMap<QString, std::shared_ptr<LORQueue>> _materialDataQueueDic;
    std::atomic<LORMaterialManagerDelegate*> _delegate{nullptr};
    std::atomic<bool> _runDownloadThread{false};
    std::atomic<bool> _cancelDownloadThread{true};
    std::atomic<bool> _runDownloadTemplateInfoDataThread{false};
    std::atomic<bool> _runDownloadTemplatePagePreviewDataThread{false};
    std::atomic<bool> _cancelDownloadTemplatePagePreviewDataThread{false};
    std::atomic<qint64> _currentDownloadType{-1};
    QMap<QString, QString> _materialListCachePathDic;
    QMap<QString, QString> _sortMaterialListPathDic;
    std::thread downloadThread_;
    std::thread templateInfoThread_;
    std::thread templatePreviewThread_;
    ObserverHandle deleteAlbumObserver_;
    // Queued refresh starts are delivered to it, and die with it.
    std::unique_ptr<QObject> refreshContext_;
    std::atomic<int> refreshesAsked_{0};
    bool refreshesHeld_ = false;
    int refreshesDueOnRelease_ = 0;
    // The refresh under way: its cancel flag (shared with its jobs) and the lists still to come.
    std::shared_ptr<std::atomic<bool>> refreshCancel_;
    int refreshPending_ = 0;
    QSet<qint64> refreshKindsUnderWay_;
    int refreshRetryMs_ = 0;
    std::unique_ptr<KROServiceWorker> refreshWorker_;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::LORMaterialManager*)
