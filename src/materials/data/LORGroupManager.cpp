/*
 * Fetches the template group list, compares it with the cache property list and queues the groups
 * whose thumbnail is missing or outdated, which a worker thread then downloads. The build stores
 * each target path in the cache list, and the worker reads it back from there, so the list must be
 * written before the worker starts. One atomic flag asks the worker to stop and another tells that
 * it still runs. The queue pointer is guarded by a mutex; the group vector has no lock.
 */
#include "materials/data/LORGroupManager.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORMaterialReplies.h"
#include "materials/data/LORMaterialWait.h"
#include "materials/data/LORQueue.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "services/KROServiceQuery.h"

#include <QFileInfo>

namespace lumora {

namespace {

QString applicationVersion()
{
    const AppServices* services = AppServices::instance();
    if (!services)
        return QStringLiteral("...");
    return services->versionString();
}

} // namespace

LORGroupManager::LORGroupManager() = default;

// The worker uses this object's members, so it must be joined before they go; destroying a
// joinable std::thread would also end the program.
LORGroupManager::~LORGroupManager() { waitStopDownloadMaterialThread(); }

QString LORGroupManager::getGroupTemplateListLinkPath(const QString& categoryID, const QString& bookType,
                                                      const QString& bookShape, const QString& bookSize)
{
    const AppServices* services = AppServices::instance();
    const QString base = KROServiceQuery::serviceBaseUrl(services ? services->systemSettingKRODic() : QVariantMap());
    const QVariantMap values = {{QStringLiteral("PARAM"), QStringLiteral("4208")},
                                {QStringLiteral("CATEGORYID"), categoryID},
                                {QStringLiteral("BTYPE"), bookType},
                                {QStringLiteral("BSHAPE"), bookShape},
                                {QStringLiteral("BSIZE"), bookSize}};
    return KROServiceQuery::queryUrl(base, QStringLiteral("GETTEMPLATEGROUP_LIST"), values, applicationVersion());
}

bool LORGroupManager::updateGroupTempalteList(const QString& categoryID, const QString& bookType,
                                              const QString& bookShape, const QString& bookSize)
{
    // The worker stops first because the build below replaces its queue, rewrites the cache list
    // and may empty folders it downloads into.
    waitStopDownloadMaterialThread();
    const QString address = getGroupTemplateListLinkPath(categoryID, bookType, bookShape, bookSize);
    // Only a 2xx reply is kept as the list file, under a name of our own.
    const std::optional<QByteArray> body = KROServiceQuery::send(address);
    const QString folder = LORMaterialPaths::groupListFolder();
    if (!body || !KROUtilsPaths::makeDirectory(folder))
        return false;
    AtomicFile::write(folder + QLatin1Char('/') + QLatin1String(LORMaterialPaths::kGroupListFileName), *body);
    return makeGroupTemplateList(*body);
}

bool LORGroupManager::makeGroupTemplateList(const QByteArray& reply)
{
    auto groups = LORMaterialReplies::templateGroupsFromReply(reply);
    // The old groups are dropped only once the reply has been parsed, so an unusable reply leaves
    // them in place.
    if (!groups)
        return false;
    _groupTempalteListArray.clear();
    if (groups->empty())
        return true;
    auto queue = std::make_shared<LORQueue>();
    QVariantMap entries = cacheTemplateGroupInfo();
    for (const std::shared_ptr<LORTemplateGroupData>& group : *groups) {
        _groupTempalteListArray.push_back(group);
        // An identifier that cannot name a folder gets no cached thumbnail.
        const std::optional<QString> folder = LORMaterialPaths::groupFolder(group->groupID());
        if (!folder)
            continue;
        KROUtilsPaths::makeDirectory(*folder);
        const auto old = LORTemplateGroupCacheData::templateGroupCacheDataFromDic(entries.value(group->groupID()));
        const bool thumbnailThere = old && !old->thumbnailPath().isEmpty() && QFileInfo::exists(old->thumbnailPath());
        // A group is skipped only when its file exists and a non-empty checksum matches. A cached
        // "A1" against a listed "A2" is fetched again, and so is a group whose checksums are both
        // empty.
        if (thumbnailThere && !old->listChecksum().isEmpty() && old->listChecksum() == group->checksum())
            continue;
        // The new address may give another file name, so the old contents are cleared rather than
        // left beside the new file.
        if (thumbnailThere)
            KROUtilsPaths::deleteContentsInDirectory(*folder);
        // The entry starts from an empty record, so nothing else of the old one is carried over.
        // It is stored before the file arrives; if the file never does, the existence test above
        // fails on the next build and the group is queued again.
        LORTemplateGroupCacheData renewed;
        renewed.setThumbnailPath(*folder + QLatin1Char('/')
                                 + LORMaterialPaths::fileNameOfAddress(group->thumbnailURL(), QStringLiteral("thumbnail")));
        renewed.setListChecksum(group->checksum());
        entries.insert(group->groupID(), renewed.cacheDatadictionary());
        queue->enqueue(group, false);
    }
    setGroupTempalteDataQueue(queue);
    writeCacheTemplateGroupInfo(entries);
    return true;
}

std::shared_ptr<LORQueue> LORGroupManager::groupTempalteDataQueue() const
{
    std::lock_guard lock(queueMutex_);
    return queue_;
}

void LORGroupManager::setGroupTempalteDataQueue(const std::shared_ptr<LORQueue>& queue)
{
    std::lock_guard lock(queueMutex_);
    queue_ = queue;
}

void LORGroupManager::runDownloadTemplateGroupListThread()
{
    const std::shared_ptr<LORQueue> queue = groupTempalteDataQueue();
    // This test comes before the stop, so when the queue is already empty a running worker is left
    // to finish its last group.
    if (!queue || queue->isEmpty())
        return;
    // This also joins a worker that has already finished; assigning to a thread that is still
    // joinable would end the program.
    waitStopDownloadMaterialThread();
    _cancelDownloadThread = false;
    // Set before the thread starts, so a stop requested right afterwards sees a running worker and
    // serves events while it waits, instead of going straight to a blocking join.
    _runDownloadThread = true;
    downloadThread_ = std::thread([this] { downloadTempalteGroupList(); });
}

void LORGroupManager::downloadTempalteGroupList()
{
    // One snapshot of the cache list serves the whole run; entries changed meanwhile are not seen.
    const QVariantMap entries = cacheTemplateGroupInfo();
    const std::shared_ptr<LORQueue> queue = groupTempalteDataQueue();
    while (queue && !_cancelDownloadThread) {
        // A null item, or one that is not a template group, ends the run.
        const auto group = std::dynamic_pointer_cast<LORTemplateGroupData>(queue->dequeue());
        if (!group)
            break;
        const auto cache = LORTemplateGroupCacheData::templateGroupCacheDataFromDic(entries.value(group->groupID()));
        const bool success = cache && LORMaterialManager::requestFile(group->thumbnailURL(), cache->thumbnailPath());
        // The pointer is loaded once, so the null test and the call use the same delegate even if
        // setDelegate runs in between.
        if (LORGroupManagerDelegate* delegate = _delegate.load())
            delegate->onDownloadGroupTemplate(group, success);
    }
    _runDownloadThread = false;
}

void LORGroupManager::waitStopDownloadMaterialThread()
{
    _cancelDownloadThread = true;
    // The flag falls only after the worker's last report, so the join below has almost nothing
    // left to wait for. With no worker running, the condition holds at once.
    waitServingEvents([this] { return !_runDownloadThread.load(); });
    if (downloadThread_.joinable())
        downloadThread_.join();
    _cancelDownloadThread = false;
}

QVariantMap LORGroupManager::cacheTemplateGroupInfo() { return KROUtilsPaths::cacheTemplateGroupInfo(); }

std::shared_ptr<LORTemplateGroupCacheData> LORGroupManager::cacheDataForGroup(const QString& groupID)
{
    return LORTemplateGroupCacheData::templateGroupCacheDataFromDic(cacheTemplateGroupInfo().value(groupID));
}

bool LORGroupManager::setCacheDataForGroup(const QString& groupID, const LORTemplateGroupCacheData& cacheData)
{
    if (groupID.isEmpty())
        return false;
    // The whole list is read and written back with one entry replaced, which keeps the other
    // groups' entries.
    QVariantMap entries = cacheTemplateGroupInfo();
    entries.insert(groupID, cacheData.cacheDatadictionary());
    return writeCacheTemplateGroupInfo(entries);
}

bool LORGroupManager::writeCacheTemplateGroupInfo(const QVariantMap& entries)
{
    const QString path = KROUtilsPaths::cacheTemplateGroupInfoPlistPath();
    return KROUtilsPaths::makeDirectoryFromFilePath(path) && PropertyList::write(path, entries);
}

} // namespace lumora
