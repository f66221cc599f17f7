/*
 * Runs the material downloads against a local print service and checks what reaches the disk, the
 * delegate and the user. The thumbnail and template tests start a worker through
 * LORMaterialManager, wait for it, and compare the reports gathered by RecordingDelegate with the
 * files or the service's request log. Cache entries are written before a thumbnail run, because
 * the thumbnail paths are read from them. The remaining tests put up modal windows or alerts, so a
 * timer has to act on them from inside the modal event loop.
 */
#include "materials/MaterialServiceFixture.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialManagerDelegate.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORMaterialWait.h"
#include "materials/data/LORQueue.h"
#include "materials/download/LORDownloadMaterialPIController.h"
#include "materials/download/LORUpdateMaterialPIController.h"
#include "support/SpinUntil.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <thread>

namespace lumora {
namespace {

using testing::MaterialServiceFixture;

using lumora::testing::spinUntil;

// Turns each callback into one line of text, so that a test can compare whole runs as string
// lists. The mutex guards the list because a callback may arrive on a worker thread while the test
// polls taken(). The list only grows: a second run adds to the reports of the first.
struct RecordingDelegate : LORMaterialManagerDelegate {
    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64 kind, bool success) override
    {
        std::lock_guard lock(mutex);
        // Kind 1, a.png and success give "1/a.png:ok". The two strings are passed to one arg call,
        // which fills both places in a single pass, so a percent sign in a material name is not
        // taken for a place marker.
        reports.append(QStringLiteral("%1/%2:%3").arg(kind).arg(material->materialName(), success ? "ok" : "failed"));
    }
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>&, const QString& path, bool success) override
    {
        std::lock_guard lock(mutex);
        reports.append(QStringLiteral("title %1:%2").arg(QFileInfo(path).fileName(), success ? "ok" : "failed"));
    }
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>&, const QString& path,
                                           bool success) override
    {
        std::lock_guard lock(mutex);
        reports.append(QStringLiteral("page %1:%2").arg(QFileInfo(path).fileName(), success ? "ok" : "failed"));
    }
    QStringList taken()
    {
        // Returns a copy made under the lock, which the caller can read while further reports
        // arrive.
        std::lock_guard lock(mutex);
        return reports;
    }
    std::mutex mutex;
    QStringList reports;
};

// Closes every material error alert that comes up and counts them.
struct AlertCloser {
    AlertCloser()
    {
        // A modal alert blocks the code that opened it, but its event loop still runs timers, so
        // this one can close it. Any active message box is accepted, while only those with the
        // alert's object name are counted.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (box->objectName() == QLatin1String("LORMaterialErrorAlert"))
                    ++alerts;
                box->accept();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    int alerts = 0;
};

// Adds helpers for making materials and for the cache entries that give each thumbnail its path on
// disk.
class LORMaterialDownloadTest : public MaterialServiceFixture {
protected:
    std::shared_ptr<LORMaterialData> material(const QString& name, const QString& thumbnailURL)
    {
        auto data = std::make_shared<LORMaterialData>();
        data->setMaterialName(name);
        data->setThumbnailURL(thumbnailURL);
        return data;
    }
    // Cache entries for the given materials of a kind, written as the list build would.
    void writeEntries(qint64 kind, const std::vector<std::shared_ptr<LORMaterialData>>& materials)
    {
        // Starts from the stored entries and adds to them, so a call for boards followed by one
        // for illustrations leaves both in the file.
        QVariantMap entries = LORMaterialManager::cacheMaterialInfo();
        for (const auto& m : materials)
            entries.insert(LORMaterialPaths::cacheEntryKey(kind, m->materialName()),
                           LORMaterialPaths::newCacheData(kind, *m)->cacheDatadictionary());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(LORMaterialManager::writeCacheMaterialInfo(entries));
    }
    QString thumbPathOf(qint64 kind, const QString& name)
    {
        // The entry is dereferenced without a check, so writeEntries must have run for this kind
        // and name.
        return LORMaterialManager::cacheDataFor(LORMaterialManager::cacheMaterialInfo(), kind, name)->thumbnailPath();
    }
};

TEST_F(LORMaterialDownloadTest, ThumbnailsArriveAndFailuresWriteNothing)
{
    const qint64 kind = LORMaterialKind::kIllust;
    const QString thumb = service().url(QStringLiteral("/materials/Illust/thumb/star_t.png"));
    const auto a = material(QStringLiteral("a.png"), thumb);
    const auto b = material(QStringLiteral("b.png"), thumb);
    const auto missing = material(QStringLiteral("missing.png"), service().url(QStringLiteral("/materials/none.png")));
    const auto plain = material(QStringLiteral("plain.png"), QStringLiteral("http://example.invalid/t.png"));
    const auto visible = material(QStringLiteral("visible.png"), thumb);
    writeEntries(kind, {a, b, missing, plain, visible});
    auto queue = std::make_shared<LORQueue>();
    for (const auto& m : {a, b, missing, plain, visible})
        queue->enqueue(m, false);
    // Queued a second time as priority, the material moves to that list and is still fetched and
    // reported once.
    queue->enqueue(visible, true);

    LORMaterialManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.setMaterialDataQueue(queue, QStringLiteral("Illust"));
    // Counted just before the start, so that only this run's requests enter the difference below.
    const int before = service().service().requestLog().size();
    manager.runDownloadMaterialThread(kind);
    waitServingEvents([&] { return !manager.isDownloadThreadRunning(); });
    // Several are fetched at a time, so they end in any order; each is reported once.
    QStringList reports = delegate.taken();
    reports.sort();
    EXPECT_EQ(reports, (QStringList{QStringLiteral("1/a.png:ok"), QStringLiteral("1/b.png:ok"),
                                    QStringLiteral("1/missing.png:failed"), QStringLiteral("1/plain.png:failed"),
                                    QStringLiteral("1/visible.png:ok")}));
    // The plain-http address outside this machine was never asked for.
    EXPECT_EQ(service().service().requestLog().size() - before, 4);
    // Equal digests show that the file on disk is the one served, not just that some file was
    // written.
    EXPECT_EQ(KROUtilsFiles::getMD5(thumbPathOf(kind, QStringLiteral("a.png"))),
              KROUtilsFiles::getMD5(service().dataFolder() + QStringLiteral("/service/materials/Illust/thumb/star_t.png")));
    EXPECT_FALSE(QFileInfo::exists(thumbPathOf(kind, QStringLiteral("missing.png"))));
    EXPECT_FALSE(QFileInfo::exists(thumbPathOf(kind, QStringLiteral("plain.png"))));
    // The type is -1 when no download is running.
    EXPECT_EQ(manager.currentDownloadType(), -1);
    // The delegate is declared after the manager and so destroyed before it; clearing the pointer
    // keeps the manager from holding a dead object.
    manager.setDelegate(nullptr);
}

TEST_F(LORMaterialDownloadTest, AFewFetchesInFlightTakePriorityFirstAndStopBetweenRecords)
{
    const qint64 kind = LORMaterialKind::kIllust;
    // The expectations use the manager's own limit, so they follow when it changes. It has to be
    // at least 2, since both priority records are expected in the first batch, and below the 32
    // queued here.
    constexpr int inFlight = LORMaterialManager::kThumbnailFetchesInFlight;
    const QString thumb = service().url(QStringLiteral("/materials/Illust/thumb/star_t.png"));
    std::vector<std::shared_ptr<LORMaterialData>> materials;
    auto queue = std::make_shared<LORQueue>();
    for (int i = 0; i < 30; ++i) {
        materials.push_back(material(QStringLiteral("m%1.png").arg(i), thumb));
        queue->enqueue(materials.back(), false);
    }
    // Wanted first though queued last; one of them fails, which holds up none of the others.
    const auto seen = material(QStringLiteral("seen.png"), service().url(QStringLiteral("/materials/Illust/thumb/heart_t.png")));
    const auto broken = material(QStringLiteral("broken.png"), service().url(QStringLiteral("/materials/broken_t.png")));
    for (const auto& m : {seen, broken}) {
        materials.push_back(m);
        queue->enqueue(m, true);
    }
    writeEntries(kind, materials);
    // Thirty normal and two priority records make 32, the total that all later counts are measured
    // against.
    const qsizetype queued = queue->count();

    LORMaterialManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.setMaterialDataQueue(queue, QStringLiteral("Illust"));
    printservice::PrintService& served = service().service();
    const qsizetype before = served.requestLog().size();
    // Set before the worker starts, so that no reply gets through early. With the replies held,
    // the requests pile up to the limit and stay there, which gives a steady state to inspect.
    served.holdReplies(true);
    manager.runDownloadMaterialThread(kind);
    ASSERT_TRUE(spinUntil([&] { return served.heldRequests() == inFlight; }));
    const QStringList asked = served.requestLog().mid(before);
    EXPECT_EQ(asked.size(), inFlight) << "a few at a time, not all";
    // The two priority records were queued last, yet both are in the first batch of requests.
    EXPECT_EQ(asked.filter(QStringLiteral("heart_t.png")).size(), 1);
    EXPECT_EQ(asked.filter(QStringLiteral("broken_t.png")).size(), 1);
    EXPECT_TRUE(manager.isFetchingThumbnail(kind, QStringLiteral("seen.png")));
    // A record leaves the queue when its fetch starts, not when it ends: nothing has been answered
    // yet, and the count is already down by the number in flight.
    EXPECT_EQ(queue->count(), queued - inFlight);

    // A stop lets the fetches under way end and be reported, and takes no other record.
    QTimer::singleShot(0, [&] { served.holdReplies(false); });
    // The zero timer set above fires only when this thread handles events, which it next does
    // inside this wait. A wait that blocked the thread outright would leave the replies held and
    // the fetches unfinished.
    manager.waitStopDownloadMaterialThread();
    QStringList reports = delegate.taken();
    EXPECT_EQ(reports.size(), inFlight);
    EXPECT_TRUE(reports.contains(QStringLiteral("1/seen.png:ok")));
    EXPECT_TRUE(reports.contains(QStringLiteral("1/broken.png:failed")));
    // Same count as before the stop, so the worker took no new record when its fetches ended.
    EXPECT_EQ(queue->count(), queued - inFlight);
    EXPECT_EQ(served.requestLog().size() - before, inFlight);
    EXPECT_FALSE(manager.isFetchingThumbnail(kind, QStringLiteral("seen.png")));

    // Started again, the rest arrive, each once.
    manager.runDownloadMaterialThread(kind);
    ASSERT_TRUE(spinUntil([&] { return !manager.isDownloadThreadRunning(); }));
    reports = delegate.taken();
    // The delegate still holds the reports of the first run, so both runs together must give all
    // 32. The set of the same size in the next check shows that none was reported twice.
    EXPECT_EQ(reports.size(), queued);
    EXPECT_EQ(QSet<QString>(reports.begin(), reports.end()).size(), queued);
    EXPECT_EQ(reports.filter(QStringLiteral(":failed")), QStringList{QStringLiteral("1/broken.png:failed")});
    EXPECT_TRUE(queue->isEmpty());
    manager.setDelegate(nullptr);
}

TEST_F(LORMaterialDownloadTest, StartingAnotherKindStopsBetweenRecords)
{
    const QString thumb = service().url(QStringLiteral("/materials/Board/thumb/sky_t.png"));
    std::vector<std::shared_ptr<LORMaterialData>> boards;
    auto boardQueue = std::make_shared<LORQueue>();
    // Forty records are enough for the worker to be still busy when the other kind is started
    // below.
    for (int i = 0; i < 40; ++i) {
        boards.push_back(material(QStringLiteral("b%1.jpg").arg(i), thumb));
        boardQueue->enqueue(boards.back(), false);
    }
    const auto star = material(QStringLiteral("star.png"), service().url(QStringLiteral("/materials/Illust/thumb/star_t.png")));
    writeEntries(LORMaterialKind::kBoard, boards);
    writeEntries(LORMaterialKind::kIllust, {star});
    auto illustQueue = std::make_shared<LORQueue>();
    illustQueue->enqueue(star, false);

    LORMaterialManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.setMaterialDataQueue(boardQueue, QStringLiteral("Board"));
    manager.setMaterialDataQueue(illustQueue, QStringLiteral("Illust"));
    // An empty queue starts nothing and leaves a running worker alone.
    manager.setMaterialDataQueue(std::make_shared<LORQueue>(), QStringLiteral("Mask"));
    manager.runDownloadMaterialThread(LORMaterialKind::kBoard);
    // The Mask queue is empty. Had this call stopped the board worker, the next check would find
    // no thread running.
    manager.runDownloadMaterialThread(LORMaterialKind::kMask);
    EXPECT_TRUE(manager.isDownloadThreadRunning());
    // Unlike the empty queue, this one has a record, so the board worker is made to stop and the
    // illustration is fetched after it.
    manager.runDownloadMaterialThread(LORMaterialKind::kIllust);
    waitServingEvents([&] { return !manager.isDownloadThreadRunning(); });
    const QStringList reports = delegate.taken();
    ASSERT_FALSE(reports.isEmpty());
    // The star comes last because the boards under way are reported before the other kind begins.
    EXPECT_EQ(reports.last(), QStringLiteral("1/star.png:ok"));
    // Board reports start with "3/". With the star as the one exception, every other report must
    // be a board.
    EXPECT_EQ(reports.filter(QStringLiteral("3/")).size(), reports.size() - 1);
    // Fewer than 40 boards reported shows that the first worker was stopped early; the records it
    // did not take are still in its queue, as the next check confirms.
    EXPECT_LT(reports.size() - 1, 40);
    EXPECT_FALSE(boardQueue->isEmpty());
    manager.setDelegate(nullptr);
}

TEST_F(LORMaterialDownloadTest, TemplateTitleAndPagePreviews)
{
    const QString thumb = service().url(QStringLiteral("/materials/Illust/thumb/star_t.png"));
    auto templ = material(QStringLiteral("tmpl.lortemplate"), thumb);
    templ->setTitleURL(service().url(QStringLiteral("/materials/Illust/thumb/heart_t.png")));
    // Page 1 points to a picture the service has and page 2 to one it lacks, so a single run
    // covers both outcomes.
    templ->setPageThumbURLDic({{QStringLiteral("1"), thumb}, {QStringLiteral("2"), service().url(QStringLiteral("/materials/x.png"))}});
    const auto cache = LORMaterialPaths::newCacheData(LORMaterialKind::kTemplate, *templ);
    ASSERT_TRUE(cache);
    LORMaterialManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.runDownloadTemplateInfoDataThread(templ, cache);
    // Waiting for the title before the pages are started fixes the order of the reports, which are
    // compared below without sorting.
    manager.waitStopDownloadTemplateInfoDataThread();
    manager.runDownloadTemplatePagePreviewDataThread(templ, cache);
    // Three reports are due: one title and two pages. Waiting for the count and not for the thread
    // makes sure the last callback has arrived.
    waitServingEvents([&] { return delegate.taken().size() == 3; });
    EXPECT_EQ(delegate.taken(), (QStringList{QStringLiteral("title heart_t.png:ok"), QStringLiteral("page star_t.png:ok"),
                                             QStringLiteral("page x.png:failed")}));
    // What is on disk is not fetched or reported again.
    manager.runDownloadTemplateInfoDataThread(templ, cache);
    manager.runDownloadTemplatePagePreviewDataThread(templ, cache);
    // The title and page 1 are on disk now, so only the failed page 2 is tried again: three
    // earlier reports plus one.
    waitServingEvents([&] { return delegate.taken().size() == 4; });
    // Lets the threads finish before the count is checked again, so that a surplus report arriving
    // late would be noticed.
    manager.waitStopDownloadThreadAll();
    EXPECT_EQ(delegate.taken().size(), 4);
    EXPECT_EQ(delegate.taken().last(), QStringLiteral("page x.png:failed"));
    manager.setDelegate(nullptr);
}

TEST_F(LORMaterialDownloadTest, MaterialFileArrivesOnlyWhenItsDigestMatches)
{
    const QString served = service().dataFolder() + QStringLiteral("/service/materials/Illust/data/star.png");
    const QString md5 = KROUtilsFiles::getMD5(served);
    // An MD5 digest has 32 hexadecimal digits; without a proper one the rows that expect a match
    // would prove nothing.
    ASSERT_EQ(md5.size(), 32);
    const QString dest = KROUtilsPaths::materialListPath() + QStringLiteral("/Illust/Cache/star.png/data/star.png");
    struct Case {
        const char* name;
        QString url;
        QString checksum;
        bool result;
        int alerts;
    };
    // The "no length" row gets the same file without an announced size and must still pass by its
    // digest. Each failing row, whether the content, the file or the address is wrong, must return
    // false and raise exactly one alert.
    const std::vector<Case> cases = {
        {"match", service().url(QStringLiteral("/materials/Illust/data/star.png")), md5, true, 0},
        {"no length", service().url(QStringLiteral("/chunked/materials/Illust/data/star.png")), md5, true, 0},
        {"mismatch", service().url(QStringLiteral("/materials/Illust/data/star.png")), QString(32, QLatin1Char('0')), false, 1},
        {"missing", service().url(QStringLiteral("/materials/Illust/data/none.png")), md5, false, 1},
        {"plain http elsewhere", QStringLiteral("http://example.invalid/star.png"), md5, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the row before, so that its existence afterwards depends on this row
        // alone.
        QFile::remove(dest);
        // Must be alive before the download starts: a failing row opens a modal alert inside
        // downloadActualData, and nobody else would close it.
        AlertCloser closer;
        LORMaterialManager manager;
        EXPECT_EQ(manager.downloadActualData(c.url, dest, c.checksum), c.result);
        EXPECT_EQ(closer.alerts, c.alerts);
        EXPECT_EQ(QFileInfo::exists(dest), c.result);
        if (c.result) {
            EXPECT_EQ(KROUtilsFiles::getMD5(dest), md5);
        }
        // Nothing half-fetched is left beside it.
        EXPECT_EQ(QDir(QFileInfo(dest).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), c.result ? 1 : 0);
    }
}

TEST_F(LORMaterialDownloadTest, ProgressFollowsTheAnnouncedLength)
{
    const QString served = service().dataFolder() + QStringLiteral("/service/materials/Board/data/sky.jpg");
    const QString md5 = KROUtilsFiles::getMD5(served);
    const QString dest = KROUtilsPaths::materialListPath() + QStringLiteral("/sky.jpg");
    // The second round fetches the same picture from the chunked address, where the reply
    // announces no length and the total size stays -1.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        QFile::remove(dest);
        LORDownloadMaterialPIController window;
        window.setMaterialInfo(service().url(chunked ? QStringLiteral("/chunked/materials/Board/data/sky.jpg")
                                                     : QStringLiteral("/materials/Board/data/sky.jpg")),
                               dest, md5);
        // The window ends itself with this code after a finished transfer, too. Whether the
        // download succeeded is told by getOutput, not by the return code.
        EXPECT_EQ(window.runModal(), LORDownloadMaterialPIController::kModalAbort);
        EXPECT_TRUE(window.getOutput().toBool());
        EXPECT_EQ(window.downloadSize(), QFileInfo(served).size());
        EXPECT_EQ(window.downloadAllSize(), chunked ? -1 : QFileInfo(served).size());
        // Without a known length no share can be worked out during the transfer, yet the bar still
        // has to end at its maximum.
        EXPECT_DOUBLE_EQ(window.valuePI(), window.piMaxValue());
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());
        // isHidden tells whether the button itself was hidden. isVisible would be false for every
        // button here, since the window has already closed.
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("otherButton"))->isHidden());
    }
}

TEST_F(LORMaterialDownloadTest, CancelReturnsNoWithoutAlert)
{
    // A file that never ends until the client goes away.
    testing::TestHttpServer server;
    // Atomic because the server's thread reads it while the test thread writes it.
    std::atomic<bool> serving{true};
    server.server().Get("/slow.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/png", [&](size_t, httplib::DataSink& sink) {
            if (!serving)
                return false;
            // Ten bytes every 10 ms keep the transfer slow and endless: at the click after 200 ms
            // at most some 200 bytes have been sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return sink.write("0123456789", 10);
        });
    });
    ASSERT_TRUE(server.start());
    const QString dest = KROUtilsPaths::materialListPath() + QStringLiteral("/slow.png");
    LORDownloadMaterialPIController window;
    window.setMaterialInfo(server.url(QStringLiteral("/slow.png")), dest, QString(32, QLatin1Char('0')));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    // Runs inside runModal's event loop, late enough for the transfer to be under way.
    QTimer::singleShot(200, &window, [&] {
        cancel->click();
        // Disabled at once, before the transfer has stopped.
        EXPECT_FALSE(cancel->isEnabled());
    });
    // Set up although no alert is expected: if one came up, it would be closed and counted instead
    // of hanging the test.
    AlertCloser closer;
    EXPECT_EQ(window.runModal(), LORDownloadMaterialPIController::kModalCancelled);
    EXPECT_FALSE(window.getOutput().toBool());
    EXPECT_EQ(closer.alerts, 0);
    EXPECT_FALSE(QFileInfo::exists(dest));
    // Makes the content provider return false if it is still being called, which ends the endless
    // reply before the server goes away.
    serving = false;
}

TEST_F(LORMaterialDownloadTest, UpdateWindowRefreshesTheFiveKindsAndClosesByItself)
{
    LORMaterialManager manager;
    LORUpdateMaterialPIController window;
    window.setMaterialManager(&manager);
    // One notification is expected for the whole refresh, not one for each kind.
    int updates = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle observer(center, center.addObserver(QStringLiteral("CategoryListDidUpdate"), [&](const Notification&) {
        // Swapped in on the main thread.
        EXPECT_TRUE(QThread::currentThread() == qApp->thread());
        ++updates;
    }));
    // Posted before runModal and run by its event loop, so the buttons are looked at while the
    // window is up.
    QTimer::singleShot(0, &window, [&] {
        for (const char* name : {"okButton", "cancelButton", "otherButton"})
            EXPECT_TRUE(window.findChild<QPushButton*>(QLatin1String(name))->isHidden()) << name;
    });
    EXPECT_EQ(window.runModal(), LORUpdateMaterialPIController::kModalAbort);
    // The output stays false although the refresh worked; for this window the updated lists show
    // the success.
    EXPECT_FALSE(window.getOutput().toBool());
    EXPECT_EQ(updates, 1);
    // Kinds 0 to 4 get a category list. The template kind is not among them, which is why its list
    // must still be missing and only five category requests were made.
    for (qint64 kind = 0; kind < 5; ++kind)
        EXPECT_TRUE(manager.getCategoryList(kind)) << kind;
    EXPECT_FALSE(manager.getCategoryList(LORMaterialKind::kTemplate));
    EXPECT_EQ(requestsOf(QStringLiteral("GETCATEGORY")).size(), 5);
    EXPECT_DOUBLE_EQ(window.valuePI(), window.piMaxValue());
}

} // namespace
} // namespace lumora
