/*
 * Exercises a file-watching queue against real files in a temporary folder. Recorder, set as the
 * delegate, stores each report as text, and pumpUntil runs the event loop until the expected
 * reports have arrived. Two tests build the queue with false and call checkFolder themselves,
 * while the last one waits for a real change to be noticed.
 */
#include "foundation/thumbnails/KROQueue.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <utime.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

struct Recorder : KROQueueDelegate {
    QStringList reports;
    void watcherReport(KROQueue*, const QString& name, const QString& path) override
    {
        // Only the file name is kept, so expected strings don't depend on where the temporary
        // folder lies.
        reports.append(name + QLatin1Char(' ') + QFileInfo(path).fileName());
    }
};

// Running out of time is not a failure here; the caller's comparison afterwards shows what is
// missing. The last processEvents also lets in surplus reports, which would break an exact list
// comparison.
void pumpUntil(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

void setDate(const QString& path, time_t when)
{
    utimbuf times{when, when};
    utime(path.toLocal8Bit().constData(), &times);
}

} // namespace

TEST(KROQueue, AddCountsKeepFolderWatchedUntilLastRemoval)
{
    TempDir dir;
    const QString a = dir.write("a.jpg", "a");
    const QString b = dir.write("b.jpg", "b");
    KROQueue queue;
    queue.addPathToQueue(a);
    queue.addPathToQueue(a);
    queue.addPathToQueue(b);
    // Path a was added twice, so one removal leaves it with a count of one.
    queue.removePathFromQueue(a);
    EXPECT_TRUE(queue.isWatchingFolder(dir.path()));
    queue.removePathFromQueue(a);
    EXPECT_TRUE(queue.isWatchingFolder(dir.path())) << "b still lies in the folder";
    queue.removePathFromQueue(b);
    EXPECT_FALSE(queue.isWatchingFolder(dir.path()));
}

TEST(KROQueue, ReportsDeletedAddedAndRenewedFiles)
{
    TempDir dir;
    const QString kept = dir.write("kept.jpg", "1");
    const QString gone = dir.write("gone.jpg", "1");
    const QString later = dir.file("later.jpg");
    // Fixed dates far apart make the later rewrite differ in date, however fast the test runs.
    setDate(kept, 1000000);
    KROQueue queue(false);
    Recorder recorder;
    queue.setDelegate(&recorder);
    queue.addPathToQueue(kept);
    queue.addPathToQueue(gone);
    queue.addPathToQueue(later); // does not exist yet

    QFile::remove(gone);
    dir.write("later.jpg", "new");
    // Deleted and recreated with a new date between two passes: renewed, not deleted and added.
    QFile::remove(kept);
    dir.write("kept.jpg", "2");
    setDate(kept, 2000000);
    queue.checkFolder(dir.path());
    pumpUntil([&] { return recorder.reports.size() >= 3; });
    EXPECT_EQ(recorder.reports,
              QStringList({"WatchingDeleteFile gone.jpg", "WatchingAddFile later.jpg", "WatchingRenewFile kept.jpg"}));

    recorder.reports.clear();
    queue.checkFolder(dir.path());
    // The condition never holds, so this waits the full 50 ms to give an unwanted report time to
    // arrive.
    pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.reports.isEmpty()) << "nothing changed since the last pass";
}

TEST(KROQueue, FolderContentsIgnoreHiddenNames)
{
    TempDir dir;
    dir.write("one.png", "1");
    KROQueue queue(false);
    Recorder recorder;
    queue.setDelegate(&recorder);
    // one.png is already there when watching starts, so only its removal is reported.
    queue.watchFolderContents(dir.path());
    dir.write(".hidden", "x");
    dir.write("two.png", "2");
    QFile::remove(dir.file("one.png"));
    queue.checkFolder(dir.path());
    pumpUntil([&] { return recorder.reports.size() >= 2; });
    EXPECT_EQ(recorder.reports, QStringList({"WatchingDeleteFile one.png", "WatchingAddFile two.png"}));
}

TEST(KROQueue, RealFolderChangeIsReportedOnTheMainThread)
{
    TempDir dir;
    const QString file = dir.file("photo.jpg");
    KROQueue queue;
    Recorder recorder;
    queue.setDelegate(&recorder);
    // Added before the file exists, so the write below counts as an addition.
    queue.addPathToQueue(file);
    dir.write("photo.jpg", "data");
    pumpUntil([&] { return !recorder.reports.isEmpty(); });
    EXPECT_EQ(recorder.reports, QStringList({"WatchingAddFile photo.jpg"}));
}
