/*
 * Lists a folder on a worker thread and then makes the small pictures of its items on several
 * threads. mutex_listing lets one listing or picture pass run at a time, and listingRequest_
 * numbers the requests so that outdated ones give up. Listed items collect in _thumbnailArray
 * under mutex_imageArray, and the arrays on show are replaced on the main thread while the worker
 * waits. runningThreads_ counts the detached workers, which use the grid directly, so it has to
 * reach 0 before the grid goes away.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace lumora {

// ---- Threads -----------------------------------------------------------------------------------

void BaseThumbnailView::runCurrentRunLoop(double seconds)
{
    // At least 1 ms, since very short times would round to 0.
    const int ms = std::max(1, int(std::lround(seconds * 1000)));
    if (QCoreApplication::instance() && isMainThread()) {
        // On the main thread, waiting must keep events running: a worker may be inside
        // runOnMainThreadAndWait, and with a plain sleep the two would wait for each other.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void BaseThumbnailView::waitUntil(const std::function<bool()>& done)
{
    while (!done())
        runCurrentRunLoop(0.01);
}

void BaseThumbnailView::threadStarted() { runningThreads_.fetch_add(1); }

// The last thing a worker does with the grid.
void BaseThumbnailView::threadEnded() { runningThreads_.fetch_sub(1); }

bool BaseThumbnailView::isMakingThumbnail() const
{
    // Workers still waiting for mutex_listing count too, as they are counted before their thread
    // starts.
    return runningThreads_.load() > 0 || _makingBackgroundImageArrayThread.load() ||
           _makingSmallThumbnailThread.load();
}

// ---- Folder listing ----------------------------------------------------------------------------

void BaseThumbnailView::makeBackgroundImageArray(const QString& path, bool isParent)
{
    _isParent_thread = isParent;
    if (_isObserveParentFolder)
        startObserveFolder(QStringList{path});
    // A newer request outdates every earlier one, running or still waiting for the lock.
    const quint64 request = listingRequest_.fetch_add(1) + 1;
    // Counted before the thread exists; otherwise stopThumbnailThreads could read 0 while a worker
    // is about to start.
    threadStarted();
    std::thread([this, path, isParent, request] { threadMain_BackgroundImageArray(path, isParent, request); })
        .detach();
}

void BaseThumbnailView::threadMain_BackgroundImageArray(const QString& path, bool isParent, quint64 request)
{
    // Done before taking the lock: a picture pass in progress may hold mutex_listing, and stopping
    // it frees the lock sooner.
    stopMakingThumbnail();
    {
        std::unique_lock serial(mutex_listing);
        // Asked again after the wait, since a newer request may have come meanwhile; an outdated
        // one leaves the shown items untouched.
        if (!listingCancelled(request)) {
            _makingBackgroundImageArrayThread = true;
            listingWillStart();
            qint64 counter = 0;
            QStringList visited;
            const bool completed = threadSub_BackgroundImageArray(path, isParent, request, counter, visited);
            if (completed && !listingCancelled(request)) {
                // stopMakingThumbnail barred new passes; the bar is lifted only for a listing that
                // ran to its end and is still wanted.
                _disableStartMakingThumbnail = false;
                _cancelSmallThumbnail = false;
                thumbnailPassAfterListing([this, request] { return listingCancelled(request); });
            }
            _makingBackgroundImageArrayThread = false;
            listingDidEnd();
            runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
                if (self)
                    self->update();
            });
        }
    }
    // Outside the block, so mutex_listing is released first: once the count falls, the grid and
    // its mutex may be destroyed.
    threadEnded();
}

bool BaseThumbnailView::threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request,
                                                       qint64& counter, QStringList& visited)
{
    // isParent is true for the folder asked for and false for its subfolders, so clearing and
    // publishing happen at the top level. counter and visited are shared by the whole recursion. A
    // false result, from cancelling or a failed item, ends every level.
    if (isParent) {
        stopMakingThumbnail();
        // The shown arrays are replaced on the main thread, where they are read.
        runOnMainThreadAndWait([this] {
            {
                std::lock_guard lock(mutex_imageArray);
                setThumbnailArray(nullptr);
                _thumbnailArray.clear();
                makeThumbnailViewArray();
            }
            update();
        });
        counter = 0;
    }
    if (!path.isEmpty()) {
        // A link to an enclosing folder would make the walk endless: each real folder is entered once.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) {
            // Skipping a known folder is no failure, so the walk goes on. A link in /a that points
            // back to /a is dropped here.
            if (visited.contains(canonical))
                return true;
            visited.append(canonical);
        }
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& entry : entries) {
            // Asked for each entry, so a long folder is left soon after a newer request arrives.
            if (listingCancelled(request))
                return false;
            QString fullPath = QDir(path).filePath(entry);
            QString name = entry;
            const QFileInfo info(fullPath);
            if (!info.exists())
                continue; // broken link
            if (info.isDir()) {
                if (_isRecursive && !threadSub_BackgroundImageArray(fullPath, false, request, counter, visited))
                    return false;
                continue;
            }
            if (FileManagerExtensions::isAliasPath(fullPath)) {
                fullPath = FileManagerExtensions::resolveAliasPath(fullPath);
                // The name comes from the target, so the test for a leading dot below applies to
                // the real file and not to the alias.
                name = QFileInfo(fullPath).fileName();
            }
            // Files with a leading dot are left out, but folders have been dealt with above, so a
            // recursive listing enters hidden ones.
            if (isValidFile(fullPath) && !name.startsWith(QLatin1Char('.'))) {
                if (createThumbnailItem(fullPath, counter) == 1)
                    return false;
                ++counter;
            }
        }
    }
    if (isParent && !listingCancelled(request)) {
        runOnMainThreadAndWait([this, path] {
            {
                std::lock_guard lock(mutex_imageArray);
                const ItemArray empty;
                setThumbnailArray(&empty);
                makeThumbnailViewArray();
            }
            // Set once the folder has been read; until then, folder events are compared with the
            // previous path.
            _thumbnailParentPath = path;
        });
        doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(true, true, true);
    }
    return true;
}

qint64 BaseThumbnailView::createThumbnailItem(const QString& path, qint64 /*index*/)
{
    // No item means 1, which ends the whole listing and not just this file.
    const ItemPtr item = newListedItem<BaseThumbnailItem>();
    if (!item)
        return 1;
    item->setImageFilePath(path);
    appendThumbnailItem(item);
    return 0;
}

void BaseThumbnailView::alertMemoryFromListing()
{
    // The worker stands still until the user has closed the message.
    runOnMainThreadAndWait([this] { showMemoryAlert(); });
}

void BaseThumbnailView::appendThumbnailItem(const ItemPtr& item)
{
    std::lock_guard lock(mutex_imageArray);
    _thumbnailArray.append(item);
}

bool BaseThumbnailView::isValidFile(const QString& path) const { return KROUtils::isImageFileWithUti(path); }

void BaseThumbnailView::showMemoryAlert()
{
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, window());
    box.addButton(localizedString(QStringLiteral("kImageAlertOK")), QMessageBox::AcceptRole);
    box.setInformativeText(localizedString(QStringLiteral("kMemoryAlert_SubMessage")));
    box.exec();
}

// ---- Small thumbnails --------------------------------------------------------------------------

void BaseThumbnailView::makeSmallThumbnails()
{
    // This pass has no outside reason to stop, but _cancelSmallThumbnail still ends it.
    makeSmallThumbnailsUntil([] { return false; });
}

void BaseThumbnailView::makeSmallThumbnailsUntil(const std::function<bool()>& cancelledFromOutside)
{
    if (_disableStartMakingThumbnail)
        return;
    _makingSmallThumbnailThread = true;
    // Const: the helpers index it at once, and a non-const QList index would detach.
    const ItemArray snapshot = [this] {
        // The copy keeps the items alive and the order fixed for this pass, even if the main
        // thread replaces _viewArray meanwhile.
        std::lock_guard lock(mutex_imageArray);
        return _viewArray;
    }();
    const auto cancelled = [&] { return _cancelSmallThumbnail.load() || cancelledFromOutside(); };
    // Pictures are decoded on all cores, taken in display order, so the first screenful comes
    // first; each is drawn as soon as it exists (repaints of the cells merge on the main thread).
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // fetch_add hands each index to exactly one helper, so no picture is made twice in a pass.
        for (qsizetype i = next.fetch_add(1); i < snapshot.size(); i = next.fetch_add(1)) {
            if (cancelled())
                return;
            const ItemPtr& item = snapshot[i];
            // Read anew for each item, so a changed ratio applies to the rest of a running pass.
            const qreal ratio = thumbnailRatio();
            // Items without a file (pages) keep the picture they were given.
            if (!item || item->filePath().isEmpty() || item->hasSmallThumbnailAt(ratio))
                continue;
            // Decoding is the slow part and runs without the lock; storing the result is all that
            // holds it.
            const QImage image = item->newSmallThumbnailImage(ratio);
            {
                std::lock_guard lock(mutex_imageArray);
                item->setSmallThumbCGImage(image);
            }
            drawThumbnailAndInfoString(item);
        }
    };
    // No more helpers than items, and the calling thread is one of them: 8 cores and 3 items give
    // 3 helpers, so 2 threads are started.
    const int helpers = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), snapshot.size()));
    std::vector<std::thread> threads;
    for (int h = 1; h < helpers; ++h)
        threads.emplace_back(work);
    work();
    // The helpers use next, snapshot and cancelled by reference, so they must end before this
    // function returns.
    for (std::thread& t : threads)
        t.join();
    if (!cancelled())
        runOnMainThread([self = QPointer<BaseThumbnailView>(this)] {
            if (self)
                self->notifyUpdatingControlsAfterMakingThumbnail();
        });
    // Cleared after the check above, which needs it, and before the pass is reported as ended:
    // stopMakingThumbnail returns on that report.
    _cancelSmallThumbnail = false;
    _makingSmallThumbnailThread = false;
}

void BaseThumbnailView::makeSmallThumbnailsWrap()
{
    runThumbnailPassWrap([this](const std::function<bool()>& cancelled) { makeSmallThumbnailsUntil(cancelled); });
}

void BaseThumbnailView::runThumbnailPassWrap(std::function<void(const std::function<bool()>& cancelled)> pass)
{
    // The number is read, not raised: the pass belongs to the present listing and is dropped if a
    // newer one is asked for before its turn comes.
    const quint64 request = listingRequest_.load();
    threadStarted();
    std::thread([this, request, pass = std::move(pass)] {
        {
            std::unique_lock serial(mutex_listing);
            if (!listingCancelled(request))
                pass([this, request] { return listingCancelled(request); });
        }
        threadEnded();
    }).detach();
}

void BaseThumbnailView::thumbnailRatioChanged()
{
    if (!_isClear)
        makeSmallThumbnailsWrap();
}

void BaseThumbnailView::stopMakingThumbnail()
{
    // Set before the wait, so a pass that has not yet begun returns at once instead of starting
    // behind it.
    _disableStartMakingThumbnail = true;
    if (_makingSmallThumbnailThread) {
        _cancelSmallThumbnail = true;
        waitUntil([this] { return !_makingSmallThumbnailThread.load(); });
    }
}

void BaseThumbnailView::stopThumbnailThreads()
{
    // Outdate every request, running or waiting, and wait for all of them.
    listingRequest_.fetch_add(1);
    _cancelSmallThumbnail = true;
    // Called on the main thread, this keeps events running, so workers that wait for a block there
    // can finish.
    waitUntil([this] { return runningThreads_.load() == 0; });
    _cancelSmallThumbnail = false;
}

void BaseThumbnailView::notifyUpdatingControlsAfterMakingThumbnail()
{
    NotificationCenter::defaultCenter().post(kUpdatingControlsAfterMakingThumbnail);
}

qint64 BaseThumbnailView::getKeepThumbnailImageCount()
{
    qint64 count = 0;
    for (qint64 i = 0; i < _viewArray.size(); ++i) {
        const ItemPtr item = _viewArray[i];
        // Counts the unbroken run from the start: with pictures at 0, 1 and 3 the result is 2.
        if (!item || item->smallThumbCGImage().isNull())
            break;
        ++count;
        // On the main thread events run here and may change _viewArray, which is why its size is
        // read again on each round.
        runCurrentRunLoop(0.01);
    }
    return count;
}

bool BaseThumbnailView::releaseThumbanilImageAtIndex(qint64 index)
{
    if (index >= 0 && index < _viewArray.size() && _viewArray[index]) {
        // Helpers store pictures under the same lock, so a release does not collide with a store.
        std::lock_guard lock(mutex_imageArray);
        _viewArray[index]->releaseThumbnailImages();
    }
    return true;
}

} // namespace lumora
