#pragma once

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora {

class LORQueue;
class LORTemplateGroupCacheData;
class LORTemplateGroupData;

// Receives the group manager's thumbnail reports, on the worker thread.
class LORGroupManagerDelegate {
public:
    virtual ~LORGroupManagerDelegate() = default;
    virtual void onDownloadGroupTemplate(const std::shared_ptr<LORTemplateGroupData>& group, bool success) = 0;
};

// The print service's template groups for the template step of the new-book wizard, for one
// category, book type, shape and size ("GETTEMPLATEGROUP_LIST"): the groups in reply order, each
// group's thumbnail cached in a folder of its own ("Template/GroupList/<group id>") with the list
// checksum it was fetched for, and a worker that fetches the missing thumbnails and reports each.
// List requests and builds run on the main thread.
class LORGroupManager {
public:
    static constexpr const char* kQueueKey = "templateGroupListKey";

    LORGroupManager();
    ~LORGroupManager();
    LORGroupManager(const LORGroupManager&) = delete;
    LORGroupManager& operator=(const LORGroupManager&) = delete;

    void setDelegate(LORGroupManagerDelegate* delegate) { _delegate = delegate; }
    LORGroupManagerDelegate* delegate() const { return _delegate.load(); }

    // Stops a running worker, fetches the list and builds the groups from it; false when no
    // usable reply came (the previous groups stay).
    bool updateGroupTempalteList(const QString& categoryID, const QString& bookType, const QString& bookShape,
                                 const QString& bookSize);
    const std::vector<std::shared_ptr<LORTemplateGroupData>>& getGroupTemplateList() const
    {
        return _groupTempalteListArray;
    }
    std::shared_ptr<LORQueue> groupTempalteDataQueue() const;
    void setGroupTempalteDataQueue(const std::shared_ptr<LORQueue>& queue);
    // Starts the thumbnail worker when the queue holds anything (stopping a running one first).
    void runDownloadTemplateGroupListThread();
    // Asks the worker to stop after its current group and waits, serving events meanwhile.
    void waitStopDownloadMaterialThread();
    bool isDownloadThreadRunning() const { return _runDownloadThread.load(); }

    static QString getGroupTemplateListLinkPath(const QString& categoryID, const QString& bookType,
                                                const QString& bookShape, const QString& bookSize);

    // The template-group cache property list: group identifier -> cache dictionary.
    static QVariantMap cacheTemplateGroupInfo();
    static std::shared_ptr<LORTemplateGroupCacheData> cacheDataForGroup(const QString& groupID);
    // Replaces one group's entry (the wizard's details and data values go through here too).
    // False when the file could not be written.
    static bool setCacheDataForGroup(const QString& groupID, const LORTemplateGroupCacheData& cacheData);
    static bool writeCacheTemplateGroupInfo(const QVariantMap& entries);

private:
    bool makeGroupTemplateList(const QByteArray& reply);
    void downloadTempalteGroupList();

    std::vector<std::shared_ptr<LORTemplateGroupData>> _groupTempalteListArray;
    mutable std::mutex queueMutex_;
    std::shared_ptr<LORQueue> queue_;
    std::atomic<LORGroupManagerDelegate*> _delegate{nullptr};
    std::atomic<bool> _runDownloadThread{false};
    std::atomic<bool> _cancelDownloadThread{true};
    std::thread downloadThread_;
};

} // namespace lumora
