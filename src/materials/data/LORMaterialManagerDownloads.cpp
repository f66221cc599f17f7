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

namespace lumora {

namespace {

void joinEnded(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

} // namespace

bool LORMaterialManager::requestFile(const QString& address, const QString& targetPath)
{
    if (targetPath.isEmpty() || !net::HttpClient::isAllowedUrl(address))
        return false;
    const net::HttpResponse response = net::HttpClient(KROServiceQuery::queryOptions()).get(address);
    if (!response.ok() || response.status < 200 || response.status > 299)
        return false;
    if (!KROUtilsPaths::makeDirectoryFromFilePath(targetPath))
        return false;
    AtomicFile file(targetPath);
    if (!file.open() || file.file().write(response.body) != response.body.size())
        return false;
    // A thumbnail can always be fetched again: no need to wait for the disk.
    return file.commitUnsynced();
}

// --- thumbnail worker ---

void LORMaterialManager::runDownloadMaterialThread(qint64 kind)
{
    const QString key = getMaterialInfoKey(kind);
    const std::shared_ptr<LORQueue> queue = materialDataQueue(key);
    if (key.isEmpty() || !queue || queue->isEmpty())
        return;
    waitStopDownloadMaterialThread();
    joinEnded(downloadThread_);
    _cancelDownloadThread = false;
    _currentDownloadType = kind;
    _runDownloadThread = true;
    downloadThread_ = std::thread([this, kind] { downloadMaterial(kind); });
}

void LORMaterialManager::downloadMaterial(qint64 kind)
{
    // The entries were written by the list build before the worker started.
    const QVariantMap cacheEntries = cacheMaterialInfo();
    const std::shared_ptr<LORQueue> queue = materialDataQueue(getMaterialInfoKey(kind));
    while (queue && !_cancelDownloadThread) {
        const LORQueue::Item item = queue->dequeue();
        if (!item)
            break;
        const auto material = std::dynamic_pointer_cast<LORMaterialData>(item);
        if (!material)
            continue;
        {
            std::lock_guard lock(queueMutex_);
            fetchingKind_ = kind;
            fetchingName_ = material->materialName();
        }
        const std::shared_ptr<LORMaterialCacheData> cache = cacheDataFor(cacheEntries, kind, material->materialName());
        const bool success = cache && requestFile(material->thumbnailURL(), cache->thumbnailPath());
        if (LORMaterialManagerDelegate* delegate = _delegate.load())
            delegate->onDownloadMaterial(material, kind, success);
        std::lock_guard lock(queueMutex_);
        fetchingKind_ = -1;
        fetchingName_.clear();
    }
    _currentDownloadType = -1;
    _runDownloadThread = false;
}

bool LORMaterialManager::isFetchingThumbnail(qint64 kind, const QString& materialName) const
{
    std::lock_guard lock(queueMutex_);
    return fetchingKind_ == kind && !materialName.isEmpty() && fetchingName_ == materialName;
}

void LORMaterialManager::waitStopDownloadMaterialThread()
{
    _cancelDownloadThread = true;
    waitServingEvents([this] { return !_runDownloadThread.load(); });
    joinEnded(downloadThread_);
    _cancelDownloadThread = false;
}

void LORMaterialManager::waitStopDownloadThreadAll()
{
    waitStopDownloadMaterialThread();
    waitStopDownloadTemplateInfoDataThread();
    waitStopDownloadTemplatePagePreviewDataThread();
}

// --- material files ---

bool LORMaterialManager::downloadActualData(const QString& dataURL, const QString& destPath, const QString& checksum)
{
    LORDownloadMaterialPIController window(QApplication::activeWindow());
    window.setMaterialInfo(dataURL, destPath, checksum);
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
    templateInfoThread_ = std::thread([this, material, cacheData] {
        const QString target = cacheData->titlePath();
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
    _cancelDownloadTemplatePagePreviewDataThread = false;
    _runDownloadTemplatePagePreviewDataThread = true;
    templatePreviewThread_ = std::thread([this, material, cacheData] {
        const QVariantMap addresses = material->pageThumbURLDic();
        const QVariantMap targets = cacheData->pageThumbPathDic();
        for (auto it = addresses.cbegin(); it != addresses.cend() && !_cancelDownloadTemplatePagePreviewDataThread; ++it) {
            const QString target = targets.value(it.key()).toString();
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
    _cancelDownloadTemplatePagePreviewDataThread = true;
    waitServingEvents([this] { return !_runDownloadTemplatePagePreviewDataThread.load(); });
    joinEnded(templatePreviewThread_);
}

} // namespace lumora
