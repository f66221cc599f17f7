/*
 * Compares stored modification dates with those on disk and reports the differences to a delegate
 * on the main thread. Callers register single files or a folder's entries, and both kinds share
 * one list of the folders to follow. A change makes the watcher call checkFolder, which updates
 * the stored dates under the mutex and posts the reports after releasing it.
 */
#include "foundation/thumbnails/KROQueue.h"

#include "foundation/utils/FileModificationDate.h"
#include "platform/FolderWatcher.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

KROQueue& KROQueue::sharedFileWatcher()
{
    static KROQueue queue; // thread-safe creation
    return queue;
}

KROQueue::KROQueue(bool watchFolders)
{
    if (watchFolders)
        watcher_ = std::make_unique<FolderWatcher>([this](const QString& folder) { checkFolder(folder); });
}

KROQueue::~KROQueue()
{
    // Reports already posted to the main thread may run after this object is gone; they hold their
    // own reference to the flag and see it cleared.
    delegate_ = nullptr;
    *alive_ = false;
    watcher_.reset(); // stops the thread before the dictionaries go
}

void KROQueue::addPathToQueue(const QString& path, quint32 /*mask*/)
{
    const QString folder = QFileInfo(path).path();
    const auto date = FileModificationDate::fileModificationDate(path);
    bool watchFolder = false;
    {
        std::lock_guard lock(mutex_);
        // Each add needs its own remove: after two adds, the first remove only lowers the count to
        // 1 and the second ends the watch.
        _addPathCnt[path] += 1;
        if (!watchedFolders_.contains(folder) && QFileInfo(folder).isDir()) {
            watchedFolders_.append(folder);
            watchFolder = true;
        }
        _watchingFileDic.insert(path, date);
    }
    // Runs after the mutex is released, because the watcher's callback enters checkFolder and
    // takes the same mutex. On failure the folder leaves the list again, so a later add can retry.
    if (watchFolder && watcher_ && !watcher_->addFolder(folder)) {
        std::lock_guard lock(mutex_);
        watchedFolders_.removeAll(folder);
    }
}

void KROQueue::watchFolderContents(const QString& folder)
{
    auto dates = FileModificationDate::fileModificationDatesFromFolderPath(folder);
    if (!dates)
        return;
    bool watchFolder = false;
    {
        std::lock_guard lock(mutex_);
        _watchingFolderDic.insert(folder, *dates);
        if (!watchedFolders_.contains(folder)) {
            watchedFolders_.append(folder);
            watchFolder = true;
        }
    }
    if (watchFolder && watcher_ && !watcher_->addFolder(folder)) {
        std::lock_guard lock(mutex_);
        watchedFolders_.removeAll(folder);
    }
}

void KROQueue::removePathFromQueue(const QString& path)
{
    QString unwatch;
    {
        std::lock_guard lock(mutex_);
        const int count = _addPathCnt.value(path, 0);
        if (count > 0) {
            _addPathCnt[path] = count - 1;
            if (count > 1)
                return; // still wanted by another caller
        }
        // A path that is not a watched file is taken as a folder registered by
        // watchFolderContents, which keeps no count.
        const QString folder = _watchingFileDic.contains(path) ? QFileInfo(path).path() : path;
        _watchingFileDic.remove(path);
        _watchingFolderDic.remove(path);
        _addPathCnt.remove(path);
        bool stillUsed = _watchingFolderDic.contains(folder);
        // The added slash keeps /a/bc/x from counting as a file in /a/b.
        for (auto it = _watchingFileDic.constBegin(); !stillUsed && it != _watchingFileDic.constEnd(); ++it)
            stillUsed = it.key().startsWith(folder + QLatin1Char('/'));
        if (!stillUsed && watchedFolders_.removeAll(folder))
            unwatch = folder;
    }
    if (!unwatch.isEmpty() && watcher_)
        watcher_->removeFolder(unwatch);
}

void KROQueue::removeAllPathsFromQueue()
{
    {
        std::lock_guard lock(mutex_);
        watchedFolders_.clear();
        _watchingFolderDic.clear();
        _watchingFileDic.clear();
        _addPathCnt.clear();
    }
    if (watcher_)
        watcher_->removeAll();
}

bool KROQueue::isWatchingFolder(const QString& folder) const
{
    std::lock_guard lock(mutex_);
    // Answers from the list alone, so it is also true for a recorded folder when the queue has no
    // watcher.
    return watchedFolders_.contains(folder);
}

void KROQueue::checkFolder(const QString& folder)
{
    QStringList deleted, added, renewed;
    {
        std::lock_guard lock(mutex_);
        auto known = _watchingFolderDic.find(folder);
        if (known != _watchingFolderDic.end()) {
            auto current = FileModificationDate::fileModificationDatesFromFolderPath(folder);
            if (!current)
                return;
            const QDir dir(folder);
            // Names that start with a dot are left out of the reports but stay in the stored
            // dates.
            for (auto it = known->constBegin(); it != known->constEnd(); ++it)
                if (!it.key().startsWith(QLatin1Char('.')) && !current->contains(it.key()))
                    deleted.append(dir.filePath(it.key()));
            for (auto it = current->constBegin(); it != current->constEnd(); ++it) {
                if (it.key().startsWith(QLatin1Char('.')))
                    continue;
                auto old = known->constFind(it.key());
                if (old == known->constEnd())
                    added.append(dir.filePath(it.key()));
                else if (old.value() != it.value())
                    renewed.append(dir.filePath(it.key()));
            }
            *known = *current;
        }
        // Every watched file is compared, whichever folder changed. An empty date means absent, so
        // going from a date to none is reported once as a deletion, and from none to a date as an
        // addition.
        for (auto it = _watchingFileDic.begin(); it != _watchingFileDic.end(); ++it) {
            const auto now = FileModificationDate::fileModificationDate(it.key());
            if (!now) {
                if (it.value())
                    deleted.append(it.key());
                it.value() = std::nullopt;
            } else if (!it.value()) {
                added.append(it.key());
                it.value() = now;
            } else if (*it.value() != *now) {
                renewed.append(it.key());
                it.value() = now;
            }
        }
    }
    report(deleted, added, renewed);
}

void KROQueue::report(const QStringList& deleted, const QStringList& added, const QStringList& renewed)
{
    if (deleted.isEmpty() && added.isEmpty() && renewed.isEmpty())
        return;
    auto alive = alive_;
    runOnMainThread([this, alive, deleted, added, renewed] {
        auto send = [&](const char* name, const QStringList& paths) {
            for (const QString& p : paths) {
                // Read again for each path, since a delegate may destroy the queue or be replaced
                // while handling the previous report.
                KROQueueDelegate* d = *alive ? delegate_.load() : nullptr;
                if (d)
                    d->watcherReport(this, QString::fromLatin1(name), p);
            }
        };
        // In a folder watched for its entries, a file renamed from a to b arrives as the deletion
        // of a, then the addition of b.
        send(kDeleteReport, deleted);
        send(kAddReport, added);
        send(kRenewReport, renewed);
    });
}

} // namespace lumora
