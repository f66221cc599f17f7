// Save panels (name check, extension, overwrite question, remembered folder), the window title,
// the history of ten books, the window information, quitting while a worker runs and a quit asked
// from outside during a modal run.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"

#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "model/album/KROAlbumObject.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// Shared setup for the tests that need a delegate. Every alert, question and file panel is
// answered from the lists below instead of appearing on screen, so a test queues its answers
// first, calls the delegate, then checks what was recorded.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults are one store for the whole process. A remembered folder or history left by
        // an earlier test would change the results here, so they are cleared both before and
        // after.
        UserDefaults::standard().removeAll();
        delegate.setAlertHandler([this](const QString&, const QString& message, const QString&) { alerts << message; });
        delegate.setQuestionHandler([this](const QString&, const QString&, const QStringList&) {
            ++questions;
            // Answers are button indexes: 0 is the first button, which replaces the file, and 1
            // declines. With nothing queued the answer is 1, so an unexpected overwrite question
            // never replaces a file.
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
        // The test run's event loop must go on.
        delegate.shellHooks().quitApplication = [] {};
        delegate.setPanelRunner([this](const D::PanelRequest& request) {
            requests.push_back(request);
            // An empty queue returns a null string, which the delegate takes as a cancelled panel.
            // This also ends the ask-again loop of savePanel when a test queues too few names.
            return typed.isEmpty() ? QString() : typed.takeFirst();
        });
    }
    void TearDown() override
    {
        UserDefaults::standard().removeAll();
        // Writes the cleared state out, so the next run does not start from this test's values.
        UserDefaults::standard().synchronize();
    }

    D delegate;
    TempDir dir;
    QStringList typed;
    QList<int> answers;
    QStringList alerts;
    int questions = 0;
    // One entry per panel shown, kept in order, so its size counts the repeats and back() is the
    // latest panel.
    std::vector<D::PanelRequest> requests;
};

TEST(FilePanels, ExtensionRules)
{
    // The wanted extension is appended, never swapped in: "/b/Trip.pdf" as type 1 becomes
    // "/b/Trip.pdf.kvd", and the ".2" of "/b/v1.2" counts as part of the name. Type 7 adds
    // nothing.
    const struct {
        const char* path;
        int type;
        const char* result;
    } cases[] = {
        {"/b/Trip", 1, "/b/Trip.kvd"},
        {"/b/Trip.KVD", 1, "/b/Trip.KVD"}, // differs only in case: kept
        {"/b/Trip.kvd", 1, "/b/Trip.kvd"},
        {"/b/Trip.pdf", 1, "/b/Trip.pdf.kvd"},
        {"/b/Sample", 3, "/b/Sample.pdf"},
        {"/b/Proof.PDF", 14, "/b/Proof.PDF"},
        {"/b/page", 4, "/b/page.kvp"},
        {"/b/v1.2", 4, "/b/v1.2.kvp"},
        {"/b/any", 7, "/b/any"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D::pathWithPanelExtension(QLatin1String(c.path), c.type), QLatin1String(c.result)) << c.path;
}

TEST_F(Shell, SavePanelChecksTheNameRemembersTheFolderAndAsksBeforeReplacing)
{
    const QString existing = dir.write(QStringLiteral("Old.kvd"), "old");
    // A refused name, then an existing file declined, then a new name.
    typed = {dir.file(QStringLiteral("bad/name:?.kvd")), existing, dir.file(QStringLiteral("Trip"))};
    answers = {1};
    // Three passes: the bad name raises the alert without a question, Old.kvd raises the question
    // and gets 1, and "Trip" becomes Trip.kvd, which does not exist yet and so is accepted
    // unasked.
    EXPECT_EQ(delegate.savePanel(1, QString()), dir.file(QStringLiteral("Trip.kvd")));
    EXPECT_EQ(alerts.size(), 1) << "the refused name";
    EXPECT_EQ(questions, 1) << "the overwrite question";
    EXPECT_EQ(requests.size(), 3u) << "each refusal runs the panel again";
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("DefaultOpenSaveDirPath")), dir.path());

    // The remembered folder is where the next page-data panel starts; the first button replaces.
    requests.clear();
    typed = {existing};
    // The same existing file as before, but now answered with 0, so savePanel returns it after a
    // single pass.
    answers = {0};
    EXPECT_EQ(delegate.savePanel(1, QString()), existing);
    typed = {dir.file(QStringLiteral("p"))};
    EXPECT_EQ(delegate.savePanel(4, QStringLiteral("Page 3")), dir.file(QStringLiteral("p.kvp")));
    EXPECT_EQ(requests.back().folder, dir.path());
    EXPECT_EQ(requests.back().name, QStringLiteral("Page 3"));
    typed = {};
    // Type 3 differs from type 4 above: although a folder is remembered, its panel starts on the
    // desktop, and with no name passed in it suggests "Sample".
    EXPECT_TRUE(delegate.savePanel(3, QString()).isNull()) << "a cancelled panel gives none";
    EXPECT_EQ(requests.back().name, QStringLiteral("Sample"));
    EXPECT_TRUE(requests.back().folder.endsWith(QLatin1String("/Desktop")));

    // The open panel starts in the remembered folder and never writes it.
    typed = {dir.file(QStringLiteral("x.kvd"))};
    // The picked file lies in dir while the stored folder is dir/gone. If openPanel stored the
    // folder of its choice, the value would change to dir and the last check would fail.
    UserDefaults::standard().setObject(QStringLiteral("DefaultOpenSaveDirPath"), dir.path() + QStringLiteral("/gone"));
    delegate.openPanel(0, QString());
    EXPECT_TRUE(requests.back().folder.endsWith(QLatin1String("/Desktop"))) << "a folder that no longer exists";
    EXPECT_EQ(requests.back().fileTypes, (QStringList{"kvd", "KVD"}));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("DefaultOpenSaveDirPath")), dir.path() + QStringLiteral("/gone"));
}

TEST_F(Shell, WindowTitle)
{
    // Filled beforehand to show that windowTitle clears the output when no book is open, rather
    // than leaving it untouched.
    QString file = QStringLiteral("stale");
    EXPECT_EQ(delegate.windowTitle(&file), QStringLiteral("Lumora Editor"));
    EXPECT_TRUE(file.isEmpty());

    // The product name in the title comes from these stored attributes; the album supplies only
    // the file name and the item code.
    UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                       QVariantMap{{"Product", QVariantMap{{"ProductType_Name", "Hard cover A4"}}}});
    auto album = std::make_unique<KROAlbumObject>();
    album->setAlbumFilePath(QStringLiteral("/books/Trip.kvd"));
    album->setItemCode(QVariant(qint64(4711)));
    // Ownership moves to the delegate two lines down. This plain pointer stays usable only as long
    // as the delegate keeps the album.
    KROAlbumObject* book = album.get();
    delegate.setAlbumObject(std::move(album));
    EXPECT_EQ(delegate.windowTitle(&file), QStringLiteral("Trip.kvd \u2014 Hard cover A4"));
    EXPECT_EQ(file, QStringLiteral("/books/Trip.kvd"));
    delegate.setTestMode(true);
    EXPECT_EQ(delegate.windowTitle(), QStringLiteral("Trip.kvd \u2014 Hard cover A4 (4711)"));
    // Changed after the album was handed over: the title and file are worked out from the album on
    // each call, not remembered from setAlbumObject.
    book->setAlbumFilePath(QStringLiteral("/books/Untitled"));
    delegate.windowTitle(&file);
    EXPECT_TRUE(file.isEmpty()) << "a path without extension represents no file";
}

TEST_F(Shell, HistoryOfTen)
{
    // One more than the limit, so adding 11 pushes out 1 and leaves 11 down to 2, newest first.
    for (int i = 1; i <= 11; ++i)
        delegate.setOpenedBookHistory(QStringLiteral("/b/%1.kvd").arg(i));
    QStringList history = delegate.openBookHistory();
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), QStringLiteral("/b/11.kvd"));
    EXPECT_EQ(history.last(), QStringLiteral("/b/2.kvd")) << "the oldest dropped";

    // Book 5 is already in the list, so it moves to the front. The size stays 10 and nothing is
    // pushed out.
    delegate.setOpenedBookHistory(QStringLiteral("/b/5.kvd"));
    history = delegate.openBookHistory();
    EXPECT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), QStringLiteral("/b/5.kvd"));
    EXPECT_EQ(history.count(QStringLiteral("/b/5.kvd")), 1);

    // An empty path is ignored by both adding and removing.
    delegate.setOpenedBookHistory(QString());
    delegate.removeOpenedBookHistoryArray(QString());
    EXPECT_EQ(delegate.openBookHistory(), history);
    delegate.removeOpenedBookHistoryArray(QStringLiteral("/b/11.kvd"));
    EXPECT_EQ(delegate.openBookHistory().size(), 9);
    // Reads the store again, so the comparison is with what was saved and not with the delegate's
    // own list.
    UserDefaults::standard().reload();
    EXPECT_EQ(D::historyFromStoredValue(UserDefaults::standard().object(QStringLiteral("OpenedBookHistory"))),
              delegate.openBookHistory()) << "stored at once";
}

TEST_F(Shell, WindowInformationIsWrittenAtQuitUnlessCancelled)
{
    delegate.buildMainWindow();
    ASSERT_TRUE(delegate.mainWindowCtrl());
    // The delegate hears the commands it handles once the window is built.
    QStringList heard;
    for (const char* name : {"NewBook", "ReadBook", "TOOLPDF"})
        delegate.shellHooks().notificationHandlers.insert(QLatin1String(name), [&heard, name](const Notification&) {
            heard << QLatin1String(name);
        });
    NotificationCenter::defaultCenter().post(QStringLiteral("NewBook"));
    // No handler is registered for this name, so it must not show up in heard. The check follows
    // the posts with no event loop between, so delivery has to be immediate.
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLPREVIEW"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ReadBook"));
    EXPECT_EQ(heard, (QStringList{"NewBook", "ReadBook"}));
    // The handlers refer to the local list heard, while the delegate belongs to the fixture and
    // outlives this test body. Clearing them avoids a call into a dead variable.
    delegate.shellHooks().notificationHandlers.clear();
    delegate.mainWindowCtrl()->setGeometry(QRect(20, 40, 900, 650));
    delegate.mainWindowCtrl()->setDividerPosition(150);

    // An edited book whose save question is cancelled keeps the run and writes nothing new.
    delegate.setAlbumObject(std::make_unique<KROAlbumObject>());
    delegate.shellHooks().closeBook = [] { return false; };
    delegate.terminate();
    EXPECT_FALSE(delegate.shouldEnd());
    // The stored information exists already, but without a window rectangle: the geometry set
    // above is written only by a quit that goes through.
    EXPECT_FALSE(D::readWindowsInfo()->contains(QStringLiteral("windowRect")));

    delegate.shellHooks().closeBook = [this] {
        delegate.setAlbumObject(nullptr);
        return true;
    };
    // The cached option pictures go: names ending exactly in "jpg" or "png", directly inside.
    const QString options = KROUtilsPaths::optionalItemImageRootFolderPath();
    for (const char* name : {"a.jpg", "b.png", "c.PNG", "d.txt", "sub/e.png"}) {
        const QString path = options + QLatin1Char('/') + QLatin1String(name);
        // Creates the options folder as well as "sub", since opening a file for writing does not
        // create its folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    delegate.terminate();
    QStringList left;
    for (const char* name : {"a.jpg", "b.png", "c.PNG", "d.txt", "sub/e.png"})
        if (QFileInfo::exists(options + QLatin1Char('/') + QLatin1String(name)))
            left << QLatin1String(name);
    EXPECT_EQ(left, (QStringList{"c.PNG", "d.txt", "sub/e.png"}));
    // This folder comes from the application's paths and not from the temporary directory, so the
    // test has to remove it itself.
    QDir(options).removeRecursively();
    EXPECT_TRUE(delegate.shouldEnd());
    UserDefaults::standard().reload();
    const std::optional<QVariantMap> info = D::readWindowsInfo();
    // Must hold before info is dereferenced below; an ASSERT leaves the test here, where an EXPECT
    // would carry on.
    ASSERT_TRUE(info);
    const QVariantMap rect = info->value(QStringLiteral("windowRect")).toMap();
    EXPECT_EQ(rect.value(QStringLiteral("x")).toDouble(), 20);
    EXPECT_EQ(rect.value(QStringLiteral("height")).toDouble(), 650);
    EXPECT_EQ(info->value(QStringLiteral("splitPosition")).toDouble(), 150);

    // A stored version above 1 is not read.
    D::storeWindowsInfo({{QStringLiteral("version"), 2}, {QStringLiteral("splitPosition"), 90.0}});
    EXPECT_FALSE(D::readWindowsInfo());
}

TEST_F(Shell, QuittingWhileAWorkerRunsStopsItAndNothingIsWrittenHalf)
{
    const QString target = dir.file(QStringLiteral("book.kvd"));
    // Set by the worker and read by the timer on the main thread, hence atomic, like the piece
    // counter.
    std::atomic<bool> started{false};
    std::atomic<int> piecesWritten{0};
    PIController progress;
    progress.setObj(
        [&](PIController& controller, const QVariant&) -> QVariant {
            AtomicFile file(target);
            if (!file.open())
                return false;
            // Set only after the file is open, so the quit always arrives while a temporary file
            // exists to be cleaned up.
            started = true;
            // 400 pieces with a 5 ms pause each take at least two seconds, far longer than the
            // poll needs to ask for the quit.
            for (int piece = 0; piece < 400; ++piece) {
                if (!controller.threadCheckpoint())
                    return false; // abandoned: the temporary goes, the target was never there
                file.file().write(QByteArray(1024, 'x'));
                ++piecesWritten;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return file.commit();
        },
        QVariant());
    bool quitAllowed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!started)
            return;
        // Stopped first, so the quit is asked only once.
        poll.stop();
        EXPECT_EQ(PIController::runningWorkerCount(), 1);
        quitAllowed = delegate.applicationShouldTerminate();
        EXPECT_EQ(PIController::runningWorkerCount(), 0) << "the quit waits for the worker";
    });
    // Started before runModal, which blocks until the run ends; its event loop is what lets the
    // timer fire.
    poll.start();
    EXPECT_EQ(progress.runModal(), 1) << "the run ends as stopped";
    EXPECT_TRUE(quitAllowed);
    EXPECT_LT(piecesWritten.load(), 400);
    EXPECT_FALSE(QFileInfo::exists(target)) << "no half-written file";
    // Hidden files are listed too, so a temporary with a leading dot would also be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "nor a temporary";
}

TEST_F(Shell, AQuitFromOutsideDuringAModalRunStopsItClosesItsAlertAndQuitsInTheMainLoop)
{
    int quits = 0;
    // Replaces the empty hook from SetUp with a counter, so the test sees when the delegate really
    // quits.
    delegate.shellHooks().quitApplication = [&] { ++quits; };
    std::atomic<bool> started{false};
    PIController progress;
    progress.setObj(
        [&](PIController& controller, const QVariant&) -> QVariant {
            started = true;
            // This worker has no end of its own; it leaves only when the checkpoint reports a
            // stop.
            while (controller.threadCheckpoint())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        },
        QVariant());
    // Starts at -1, so 0 later proves that the timer callback ran and saw no quit.
    int quitsInsideTheRun = -1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!started)
            return;
        poll.stop();
        delegate.terminateWhenIdle(); // what SIGTERM and SIGINT reach
        quitsInsideTheRun = quits;
    });
    poll.start();
    EXPECT_EQ(progress.runModal(), 1) << "the run ends as stopped";
    EXPECT_EQ(quitsInsideTheRun, 0) << "no quit from inside the modal run";
    EXPECT_EQ(quits, 0);

    // A stopped open reports its failure in an alert; the pending quit closes it.
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("title"), QStringLiteral("The book could not be opened."));
    bool stuck = false;
    // A limit against hanging: if the pending quit does not close the alert within five seconds,
    // this does and marks the test as failed.
    QTimer::singleShot(5000, &alert, [&] {
        stuck = true;
        alert.done(0);
    });
    alert.exec();
    EXPECT_FALSE(stuck) << "the alert was left waiting";

    QEventLoop mainLoop;
    // The same kind of limit for the main loop. Normally the check timer leaves it as soon as a
    // quit is counted.
    QTimer::singleShot(5000, &mainLoop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (quits > 0)
            mainLoop.quit();
    });
    check.start(5);
    mainLoop.exec();
    // Exactly one: the single request must neither get lost during the modal run nor be carried
    // out twice.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(delegate.shouldEnd());
}

} // namespace
