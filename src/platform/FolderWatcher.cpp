/*
 * Reports changes in a set of folders through a handler that runs on a thread of the object's own.
 * The Qt watcher lives on that thread, so adding and removing paths hops there and waits for the
 * result. A mutex-guarded list mirrors the watched folders, so queries are answered without a hop.
 */
#include "platform/FolderWatcher.h"

#include "platform/MainThread.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>

#include <mutex>

namespace lumora {

struct FolderWatcher::Impl {
    QThread thread;
    QFileSystemWatcher* watcher = nullptr; // lives on `thread`
    Handler handler;
    mutable std::mutex mutex;
    QStringList folders;

    template <typename F>
    auto onThread(F&& f)
    {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            runQueuedAndWait(watcher, f);
        } else {
            // Filled in on the watcher's thread through a reference to this local, so the call
            // must finish before the return; R needs a default constructor.
            R result{};
            runQueuedAndWait(watcher, [&] { result = f(); });
            return result;
        }
    }
};

FolderWatcher::FolderWatcher(Handler handler) : impl_(std::make_unique<Impl>())
{
    impl_->handler = std::move(handler);
    impl_->thread.setObjectName(QStringLiteral("FolderWatcher"));
    // Made without a parent, since Qt refuses to move a child object to another thread.
    impl_->watcher = new QFileSystemWatcher;
    impl_->watcher->moveToThread(&impl_->thread);
    Impl* impl = impl_.get();
    QObject::connect(impl->watcher, &QFileSystemWatcher::directoryChanged, impl->watcher,
                     [impl](const QString& folder) {
                         if (impl->handler)
                             impl->handler(folder);
                     });
    QObject::connect(&impl->thread, &QThread::finished, impl->watcher, &QObject::deleteLater);
    impl_->thread.start();
}

FolderWatcher::~FolderWatcher()
{
    impl_->handler = nullptr;
    impl_->thread.quit();
    // The thread must have ended before Impl goes, as destroying a running QThread is fatal.
    impl_->thread.wait();
}

bool FolderWatcher::addFolder(const QString& folder)
{
    // Rejects plain files, which Qt would accept but report through a signal not connected here.
    if (!QFileInfo(folder).isDir())
        return false;
    {
        std::lock_guard lock(impl_->mutex);
        // A folder already listed counts as success, without a second hop.
        if (impl_->folders.contains(folder))
            return true;
        impl_->folders.append(folder);
    }
    // The hop to the watcher's thread happens without the lock: its handler may ask us things.
    Impl* impl = impl_.get();
    const bool ok = impl->onThread([impl, folder] {
        return impl->watcher->directories().contains(folder) || impl->watcher->addPath(folder);
    });
    // Takes back the early entry, so the list does not keep a folder Qt refused.
    if (!ok) {
        std::lock_guard lock(impl_->mutex);
        impl_->folders.removeAll(folder);
    }
    return ok;
}

void FolderWatcher::removeFolder(const QString& folder)
{
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->folders.removeAll(folder))
            return;
    }
    Impl* impl = impl_.get();
    impl->onThread([impl, folder] { impl->watcher->removePath(folder); });
}

void FolderWatcher::removeAll()
{
    QStringList all;
    {
        std::lock_guard lock(impl_->mutex);
        // Empties the list in one step under the lock, leaving a private copy for the hop.
        all.swap(impl_->folders);
    }
    if (all.isEmpty())
        return;
    Impl* impl = impl_.get();
    impl->onThread([impl, all] { impl->watcher->removePaths(all); });
}

bool FolderWatcher::isWatching(const QString& folder) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->folders.contains(folder);
}

QStringList FolderWatcher::folders() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->folders;
}

} // namespace lumora
