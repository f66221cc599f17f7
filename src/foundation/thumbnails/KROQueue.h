#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace lumora {

class FolderWatcher;
class KROQueue;

// Receives the watcher's reports on the main thread.
class KROQueueDelegate {
public:
    virtual ~KROQueueDelegate() = default;
    // `reportName` is "WatchingDeleteFile", "WatchingAddFile" or "WatchingRenewFile".
    virtual void watcherReport(KROQueue* watcher, const QString& reportName, const QString& path) = 0;
};

// Watches the folders that hold the given files and reports each watched file (or folder entry)
// that was deleted, added or renewed.
class KROQueue {
public:
    static constexpr const char* kDeleteReport = "WatchingDeleteFile";
    static constexpr const char* kAddReport = "WatchingAddFile";
    static constexpr const char* kRenewReport = "WatchingRenewFile";

    static KROQueue& sharedFileWatcher();

    // Without `watchFolders` nothing is watched and only checkFolder() compares (for tests and
    // callers that poll).
    explicit KROQueue(bool watchFolders = true);
    ~KROQueue();
    KROQueue(const KROQueue&) = delete;
    KROQueue& operator=(const KROQueue&) = delete;

    void setDelegate(KROQueueDelegate* delegate) { delegate_ = delegate; }

    // `mask` names the events of interest; every change of a folder's entries is watched here.
    void addPathToQueue(const QString& path, quint32 mask = 0);
    void removePathFromQueue(const QString& path);
    void removeAllPathsFromQueue();

    bool isWatchingFolder(const QString& folder) const;
    // Compares the folder's and the files' dates with the last known ones and sends the reports.
    // The watcher thread runs it on every change; callable directly.
    void checkFolder(const QString& folder);

    // Watch a folder's own entries (reports name the entries).
    void watchFolderContents(const QString& folder);

private:
    void report(const QStringList& deleted, const QStringList& added, const QStringList& renewed);

    std::unique_ptr<FolderWatcher> watcher_;
    mutable std::mutex mutex_;
    QHash<QString, QHash<QString, QDateTime>> _watchingFolderDic;
    QHash<QString, std::optional<QDateTime>> _watchingFileDic;
    QHash<QString, int> _addPathCnt;
    QStringList watchedFolders_;
    std::atomic<KROQueueDelegate*> delegate_{nullptr};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

} // namespace lumora
