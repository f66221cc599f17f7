// The material manager's downloads: the thumbnail worker, material files under their progress
// window, and a template's title image and page previews.
#include "materials/data/LORMaterialManager.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialManagerDelegate.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/download/LORDownloadMaterialPIController.h"
#include "materials/data/LORMaterialWait.h"
#include "platform/AtomicFile.h"
#include "platform/Strings.h"
#include "platform/net/HttpClient.h"
#include "services/KROServiceQuery.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <vector>

namespace lumora {

namespace {

// Joins a thread that has been started and does nothing otherwise: joining a thread object that
// holds no thread throws, and assigning a new thread over one not yet joined ends the program.
void joinEnded(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

} // namespace

namespace {

// Checks a reply and writes its body over the target through a temporary beside it.
bool writeFetchedFile(const net::HttpResponse& response, const QString& targetPath)
{
    // The status is checked as well as ok(), so a reply such as a 404 page never ends up on disk
    // as an image.
    if (!response.ok() || response.status < 200 || response.status > 299)
        return false;
    if (!KROUtilsPaths::makeDirectoryFromFilePath(targetPath))
        return false;
    AtomicFile file(targetPath);
    // A short write returns before the commit, so a file already at the target is not replaced by
    // part of a body.
    if (!file.open() || file.file().write(response.body) != response.body.size())
        return false;
    // A thumbnail can always be fetched again: no need to wait for the disk.
    return file.commitUnsynced();
}

} // namespace

bool LORMaterialManager::requestFile(const QString& address, const QString& targetPath)
{
    if (targetPath.isEmpty() || !net::HttpClient::isAllowedUrl(address))
        return false;
    return writeFetchedFile(net::HttpClient(KROServiceQuery::queryOptions()).get(address), targetPath);
}

// Same checks as the overload above, but the request goes through the caller's session, so a
// fetcher working through many records can reuse its connection.
bool LORMaterialManager::requestFile(net::HttpSession& session, const QString& address, const QString& targetPath)
{
    if (targetPath.isEmpty() || !net::HttpClient::isAllowedUrl(address))
        return false;
    return writeFetchedFile(session.get(address), targetPath);
}

// --- thumbnail worker ---

void LORMaterialManager::runDownloadMaterialThread(qint64 kind)
{
    // These checks come before the stop below, so a call for an unknown kind or an empty queue
    // leaves a worker that is already running alone.
    const QString key = getMaterialInfoKey(kind);
    const std::shared_ptr<LORQueue> queue = materialDataQueue(key);
    if (key.isEmpty() || !queue || queue->isEmpty())
        return;
    // The previous worker must be gone before the fields below are set: as it ends it writes -1
    // and false into the same fields and would wipe the new values.
    waitStopDownloadMaterialThread();
    joinEnded(downloadThread_);
    _cancelDownloadThread = false;
    _currentDownloadType = kind;
    {
        std::lock_guard lock(queueMutex_);
        fetchingKind_ = kind;
    }
    // Raised before the thread exists, so a stop asked for right after this call already sees a
    // worker to wait for.
    _runDownloadThread = true;
    downloadThread_ = std::thread([this, kind] { downloadMaterial(kind); });
}

// Body of the worker thread. It shares the queue out among the fetchers, waits for them, and then
// puts the state back to idle.
void LORMaterialManager::downloadMaterial(qint64 kind)
{
    // The entries were written by the list build before the worker started.
    const QVariantMap cacheEntries = cacheMaterialInfo();
    const std::shared_ptr<LORQueue> queue = materialDataQueue(getMaterialInfoKey(kind));
    if (queue) {
        // A few fetches in flight, each taking the next record when it is free, so priority
        // items still go first; this thread is one of them.
        const int fetches = int(std::clamp<qsizetype>(queue->count(), 1, kThumbnailFetchesInFlight));
        std::vector<std::thread> fetchers;
        // Counts from 1 because this thread is the remaining fetcher. The threads borrow
        // cacheEntries by reference, which holds because they are joined before this function
        // returns.
        for (int i = 1; i < fetches; ++i)
            fetchers.emplace_back([this, kind, queue, &cacheEntries] { fetchThumbnails(kind, *queue, cacheEntries); });
        fetchThumbnails(kind, *queue, cacheEntries);
        for (std::thread& fetcher : fetchers)
            fetcher.join();
    }
    {
        std::lock_guard lock(queueMutex_);
        fetchingKind_ = -1;
    }
    _currentDownloadType = -1;
    // Lowered last: a waiting stop goes on as soon as it reads false, and a new run may then set
    // the fields reset above.
    _runDownloadThread = false;
}

// Runs on several threads at once. The lock covers taking a record and unmarking it, but not the
// request or the report, so the fetches really overlap and the delegate may call back into methods
// that take the lock.
void LORMaterialManager::fetchThumbnails(qint64 kind, LORQueue& queue, const QVariantMap& cacheEntries)
{
    // One kept-alive connection per fetcher.
    net::HttpSession session(KROServiceQuery::queryOptions());
    // The stop is read between records, so one already taken is still fetched and reported.
    while (!_cancelDownloadThread) {
        std::shared_ptr<LORMaterialData> material;
        {
            // Taken out of the line and marked as on its way in one step, so a grid never finds
            // it in neither place and queues it again.
            std::lock_guard lock(queueMutex_);
            const LORQueue::Item item = queue.dequeue();
            if (!item)
                break;
            material = std::dynamic_pointer_cast<LORMaterialData>(item);
            // A record already on its way is reported by the fetch that has it.
            if (!material || fetchingNames_.contains(material->materialName()))
                continue;
            fetchingNames_.insert(material->materialName());
        }
        const std::shared_ptr<LORMaterialCacheData> cache = cacheDataFor(cacheEntries, kind, material->materialName());
        // A material without a cache entry has no target path: nothing is requested, but it is
        // still reported, as a failure.
        const bool success = cache && requestFile(session, material->thumbnailURL(), cache->thumbnailPath());
        if (LORMaterialManagerDelegate* delegate = _delegate.load())
            delegate->onDownloadMaterial(material, kind, success);
        // Unmarked after the report, so isFetchingThumbnail() still answers true while the
        // delegate handles the result.
        std::lock_guard lock(queueMutex_);
        fetchingNames_.remove(material->materialName());
    }
}

bool LORMaterialManager::isFetchingThumbnail(qint64 kind, const QString& materialName) const
{
    std::lock_guard lock(queueMutex_);
    // The set holds bare names, so the kind is compared too: a material of the same name in
    // another kind is not taken for the one on its way.
    return fetchingKind_ == kind && !materialName.isEmpty() && fetchingNames_.contains(materialName);
}

void LORMaterialManager::waitStopDownloadMaterialThread()
{
    _cancelDownloadThread = true;
    // With no worker running the condition holds at once and the call falls through.
    waitServingEvents([this] { return !_runDownloadThread.load(); });
    joinEnded(downloadThread_);
    // Lowered after the join; lowered earlier, a fetcher that had not read it yet would go on with
    // the next record.
    _cancelDownloadThread = false;
}

void LORMaterialManager::waitStopDownloadThreadAll()
{
    // The stops run one after another, so the page previews are asked to stop once the title
    // download has ended.
    waitStopDownloadMaterialThread();
    waitStopDownloadTemplateInfoDataThread();
    waitStopDownloadTemplatePagePreviewDataThread();
}

// --- material files ---

bool LORMaterialManager::downloadActualData(const QString& dataURL, const QString& destPath, const QString& checksum)
{
    LORDownloadMaterialPIController window(QApplication::activeWindow());
    window.setMaterialInfo(dataURL, destPath, checksum);
    // A cancel has its own code and is told apart before the output is read, so the user gets no
    // error alert for it.
    const int code = window.runModal();
    if (code == LORDownloadMaterialPIController::kModalCancelled)
        return false;
    if (window.getOutput().toBool())
        return true;
    QMessageBox alert(QApplication::activeWindow());
    alert.setObjectName(QStringLiteral("LORMaterialErrorAlert"));
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(localizedString(QStringLiteral("STR_MATERIAL_ERR_TITLE")));
    alert.setText(localizedString(QStringLiteral("STR_MATERIAL_ERR_TITLE")));
    alert.setInformativeText(localizedString(QStringLiteral("STR_MATERIAL_ERR_MSG")));
    alert.addButton(localizedString(QStringLiteral("STR_MATERIAL_ERR_OK")), QMessageBox::AcceptRole);
    alert.exec();
    return false;
}

// --- template title and page previews ---

void LORMaterialManager::runDownloadTemplateInfoDataThread(const std::shared_ptr<LORMaterialData>& material,
                                                           const std::shared_ptr<LORMaterialCacheData>& cacheData)
{
    if (!material || !cacheData)
        return;
    waitStopDownloadTemplateInfoDataThread();
    _runDownloadTemplateInfoDataThread = true;
    // The thread holds its own references to both records, so the caller may drop its own. The
    // manager is held by plain pointer and has to outlive the thread.
    templateInfoThread_ = std::thread([this, material, cacheData] {
        const QString target = cacheData->titlePath();
        // A title already on disk is neither fetched nor reported, so the delegate hears nothing
        // in that case.
        if (!QFileInfo::exists(target)) {
            const bool success = requestFile(material->titleURL(), target);
            if (LORMaterialManagerDelegate* delegate = _delegate.load())
                delegate->onDownloadTemplateInfo(material, target, success);
        }
        _runDownloadTemplateInfoDataThread = false;
    });
}

void LORMaterialManager::waitStopDownloadTemplateInfoDataThread()
{
    // The title download has no stop request: it is one file.
    waitServingEvents([this] { return !_runDownloadTemplateInfoDataThread.load(); });
    joinEnded(templateInfoThread_);
}

void LORMaterialManager::runDownloadTemplatePagePreviewDataThread(
    const std::shared_ptr<LORMaterialData>& material, const std::shared_ptr<LORMaterialCacheData>& cacheData)
{
    if (!material || !cacheData)
        return;
    waitStopDownloadTemplatePagePreviewDataThread();
    // The wait above has just raised this flag; left raised, the loop would end before its first
    // page.
    _cancelDownloadTemplatePagePreviewDataThread = false;
    _runDownloadTemplatePagePreviewDataThread = true;
    templatePreviewThread_ = std::thread([this, material, cacheData] {
        const QVariantMap addresses = material->pageThumbURLDic();
        const QVariantMap targets = cacheData->pageThumbPathDic();
        // The stop is read between pages, so a page being fetched is finished and reported first.
        for (auto it = addresses.cbegin(); it != addresses.cend() && !_cancelDownloadTemplatePagePreviewDataThread; ++it) {
            const QString target = targets.value(it.key()).toString();
            // Pages on disk are skipped without a report: of three pages with the second present,
            // two are reported. A page with no target goes on to requestFile, which refuses the
            // empty path, and is reported as failed.
            if (!target.isEmpty() && QFileInfo::exists(target))
                continue;
            const bool success = requestFile(it.value().toString(), target);
            if (LORMaterialManagerDelegate* delegate = _delegate.load())
                delegate->onDownloadTemplatePagePreviewData(material, target, success);
        }
        _runDownloadTemplatePagePreviewDataThread = false;
    });
}

void LORMaterialManager::waitStopDownloadTemplatePagePreviewDataThread()
{
    // Stays raised after the stop; the next run lowers it.
    _cancelDownloadTemplatePagePreviewDataThread = true;
    waitServingEvents([this] { return !_runDownloadTemplatePagePreviewDataThread.load(); });
    joinEnded(templatePreviewThread_);
}

} // namespace lumora
