/*
 * Watches folders for changes and asks for a refresh of the grid when one concerns the folder on
 * show. The handler given to FolderWatcher appends folder and flag to two parallel lists under
 * observeMutex_. The first event of a batch queues a 50 ms timer on the grid's thread, which
 * empties the lists and passes them to catchObserveEventCallBack. One batch leads to at most one
 * kUpdateThumbnailFolderNotification, however many folders changed.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/thumbnails/ObserveEventReceiver.h"
#include "platform/FolderWatcher.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace lumora {

namespace {

struct ModalObserveEventReceiver {
    QPointer<QWidget> window;
    ObserveEventReceiver* receiver = nullptr;
};

ModalObserveEventReceiver& modalObserveEventReceiver()
{
    static ModalObserveEventReceiver registered;
    return registered;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes go first because fileName() of "/a/b/" is empty; cut to "/a/b" it gives
    // "b". The size test leaves the root "/" whole.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).fileName();
}

} // namespace

void BaseThumbnailView::setModalObserveEventReceiver(QWidget* window, ObserveEventReceiver* receiver)
{
    modalObserveEventReceiver() = ModalObserveEventReceiver{window, receiver};
}

void BaseThumbnailView::startObserveFolder(const QStringList& paths)
{
    stopObserveFolder();
    _observeStream = std::make_unique<FolderWatcher>([this](const QString& folder) {
        // A folder that is no longer a directory gets a flag of its own, while a plain change gets
        // 0, the one value that can lead to a refresh.
        queueObserveEvent(folder, QFileInfo(folder).isDir() ? 0 : kObserveEventRootChanged);
    });
    for (const QString& path : paths) {
        _observeStream->addFolder(path);
        if (!_isRecursive)
            continue;
        // The platform's watcher sees a whole tree; ours watches folders one by one.
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        // At most 4096 subfolders are added for each path, which bounds the walk and the number of
        // watches in a huge tree.
        for (int n = 0; it.hasNext() && n < 4096; ++n)
            _observeStream->addFolder(it.next());
    }
}

void BaseThumbnailView::stopObserveFolder()
{
    _observeStream.reset(); // joins the watcher thread: no handler runs afterwards
    std::lock_guard lock(observeMutex_);
    // A delivery that is already queued stays queued; if nothing new has come by then, it finds
    // empty lists and calls nobody.
    pendingEventPaths_.clear();
    pendingEventFlags_.clear();
}

// Watcher thread: events that come close together are handed over as one batch, as the
// platform's event stream does.
void BaseThumbnailView::queueObserveEvent(const QString& folder, quint32 flags)
{
    std::lock_guard lock(observeMutex_);
    pendingEventPaths_.append(folder);
    pendingEventFlags_.append(flags);
    if (eventDeliveryQueued_)
        return;
    eventDeliveryQueued_ = true;
    runQueued(
        this, [this] { QTimer::singleShot(50, this, [this] { deliverObserveEvents(); }); });
}

void BaseThumbnailView::deliverObserveEvents()
{
    QStringList paths;
    QList<quint32> flags;
    QList<quint64> ids;
    {
        std::lock_guard lock(observeMutex_);
        eventDeliveryQueued_ = false;
        // Swapping under the lock and calling back outside it lets the watcher thread go on
        // queueing while receivers work.
        paths.swap(pendingEventPaths_);
        flags.swap(pendingEventFlags_);
        for (qsizetype i = 0; i < paths.size(); ++i)
            ids.append(nextEventId_++);
    }
    if (!paths.isEmpty())
        catchObserveEventCallBack(paths.size(), paths, flags, ids);
}

void BaseThumbnailView::catchObserveEventCallBack(qint64 numEvents, const QStringList& pathArray,
                                                  const QList<quint32>& eventFlags, const QList<quint64>& eventIds)
{
    const ModalObserveEventReceiver& modal = modalObserveEventReceiver();
    // The modal window's receiver gets the batch in addition to the grid, and only while that
    // window is the active modal one.
    if (modal.receiver && modal.window && QApplication::activeModalWidget() == modal.window)
        modal.receiver->catchObserveEventCallBack(numEvents, pathArray, eventFlags, eventIds);
    const qint64 count = std::min<qint64>({numEvents, pathArray.size(), eventFlags.size()});
    const QString parentName = lastComponent(_thumbnailParentPath);
    for (qint64 i = 0; i < count; ++i) {
        if (eventFlags[i] != 0)
            continue;
        // Without recursion the last path components are compared, not whole paths: "/x/pics/"
        // matches a parent "/y/pics".
        if (_isRecursive || lastComponent(pathArray[i]) == parentName) {
            NotificationCenter::defaultCenter().post(kUpdateThumbnailFolderNotification,
                                                     QVariant::fromValue<QObject*>(this), {}, this);
            return;
        }
    }
}

} // namespace lumora
