/*
 * Runs a progress dialog with real worker threads and checks how its buttons, bar, stop question
 * and tips banner behave. runModal blocks the test, so a Script of condition and action pairs,
 * driven by a timer inside the modal loop, presses the buttons. The worker sends reports that the
 * main thread applies, and both sides share atomic flags where a test depends on timing. The
 * banner tests add a local HTTP server, a fake news entry and a cache folder that is emptied
 * before each test.
 */
#include "foundation/progress/PIController.h"

#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "support/FakeAppServices.h"
#include "support/TestHttpServer.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::TestHttpServer;

namespace {

// Drives a modal run: each step waits for its condition, then acts after the timer's slot has
// returned (acts may open nested modal loops). A watchdog ends a stuck run with -99.
class Script : public QObject {
public:
    // The timer polls every 5 ms but fires only while an event loop runs, so steps added before
    // runModal are in place before the first check.
    explicit Script(PIController& pi) : pi_(pi)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(5);
        watchdog_.start();
    }
    // Returns the script itself so that steps can be chained. They run strictly in the order
    // added.
    Script& then(std::function<bool()> ready, std::function<void()> act)
    {
        steps_.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    // True once the last step has been picked up, which happens just before its action runs.
    bool finished() const { return next_ == steps_.size(); }

private:
    void tick()
    {
        // After 20 seconds any open message box is rejected first, because its nested loop has to
        // end before the run beneath it can return. The result -99 then fails the test's check of
        // runModal.
        if (watchdog_.elapsed() > 20000) {
            timer_.stop();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->reject();
            QTimer::singleShot(0, &pi_, [this] { pi_.done(-99); });
            return;
        }
        // One step at a time: busy_ holds the next one back from the moment an action is queued
        // until it starts.
        if (busy_ || next_ >= steps_.size() || !steps_[next_].ready())
            return;
        busy_ = true;
        // The action is copied and the index moved on before it is queued, so the queued call does
        // not depend on the list.
        auto act = steps_[next_++].act;
        QTimer::singleShot(0, this, [this, act] {
            // Cleared before the action and not after it. Clicking Cancel does not return until
            // the stop question is answered, and the answer is itself a later step that tick has
            // to start meanwhile.
            busy_ = false;
            act();
        });
    }

    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // The controller is held by reference and has to outlive the script; the tests declare it
    // first.
    PIController& pi_;
    QTimer timer_;
    QElapsedTimer watchdog_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
};

// Looks among the top-level windows, since the question is a window of its own. A hidden one is
// passed over, and null means that no question is open.
QMessageBox* stopQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PIStopQuestion") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

// Does nothing when no question is open. The buttons are found by object name, so translated
// captions do not matter.
void answer(bool yes)
{
    if (QMessageBox* box = stopQuestion())
        box->findChild<QPushButton*>(yes ? QStringLiteral("yesButton") : QStringLiteral("noButton"))->click();
}

// findChild gives null when the name or the type does not match, and the callers use the result
// unchecked.
template <class T>
T* child(PIController& pi, const char* name)
{
    return pi.findChild<T*>(QString::fromLatin1(name));
}

// Polls for about 10 seconds, 1000 times 10 ms, and reports whether the condition came true. It
// blocks its thread without handling events, so it belongs in worker functions; on the main thread
// it would hold up the very events it waits for.
bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(PIController, WorkerEndEnablesOkAndOkReturnsZero)
{
    PIController pi;
    pi.setStateString(QStringLiteral("Working"));
    pi.setStateEndString(QStringLiteral("Finished"));
    // The second argument of setObj reaches the worker as its input, and what the worker returns
    // becomes the output: "job" comes back as "job done".
    pi.setObj(
        [](PIController& c, const QVariant& input) {
            c.requestSetValuePI(20);
            c.requestIncrementPI(10.5);
            return QVariant(input.toString() + QStringLiteral(" done"));
        },
        QStringLiteral("job"));
    // The worker's reports reach the bar through the main thread's event loop, so nothing is
    // missed between these lines.
    pi.loadWindow();
    std::vector<int> shown;
    // Connected before any event loop runs, so the first report is recorded too.
    QObject::connect(child<QProgressBar>(pi, "createStatePI"), &QProgressBar::valueChanged,
                     [&](int v) { shown.push_back(v); });
    auto* ok = child<QPushButton>(pi, "okButton");
    Script script(pi);
    script.then([&] { return ok->isEnabled(); }, [&] { ok->click(); });

    EXPECT_EQ(pi.runModal(), 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(pi.getOutput().toString(), QStringLiteral("job done"));
    // The bar counts hundredths of a percent: 20 gives 2000, adding 10.5 gives 3050, and the
    // worker's end fills it to 10000. valuePI stays in percent.
    EXPECT_EQ(shown, (std::vector<int>{2000, 3050, 10000}));
    EXPECT_EQ(pi.valuePI(), 100.0);
    EXPECT_FALSE(child<QPushButton>(pi, "cancelButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(pi, "otherButton")->isEnabled());
    EXPECT_EQ(child<QLabel>(pi, "guidanceLabel")->text(), QStringLiteral("Finished"));
    EXPECT_EQ(pi.threadStateFlag(), PIController::kEnded);
    EXPECT_FALSE(pi.isRunThread());
}

TEST(PIController, ConfirmedStopAbandonsTheWorkAndReturnsOne)
{
    PIController pi;
    pi.setObj(
        [](PIController& c, const QVariant&) {
            // At 2 ms a turn this lasts at least 8 seconds unless stopped, and adds at most 4000 x
            // 0.01 = 40, so only a worker that ended by itself would bring the bar to 100.
            for (int i = 0; i < 4000; ++i) {
                // The worker is not killed. A confirmed stop makes the checkpoint return false,
                // and the worker has to leave by itself.
                if (!c.threadCheckpoint())
                    return QVariant(QStringLiteral("abandoned"));
                c.requestIncrementPI(0.01);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return QVariant(QStringLiteral("finished"));
        },
        {});
    auto* cancel = child<QPushButton>(pi, "cancelButton");
    Script script(pi);
    // Waiting for the first report makes sure the worker is running before Cancel is pressed.
    script.then([&] { return pi.valuePI() > 0; }, [&] { cancel->click(); })
        .then([&] { return stopQuestion() != nullptr; }, [&] {
            EXPECT_EQ(pi.threadStateFlag(), PIController::kStopQuestion);
            EXPECT_TRUE(pi.isStop());
            answer(true);
        });

    EXPECT_EQ(pi.runModal(), 1);
    // The output is read right after the run returns, so the worker must have handed over its
    // result by then.
    EXPECT_EQ(pi.getOutput().toString(), QStringLiteral("abandoned"));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(child<QPushButton>(pi, "okButton")->isEnabled());
    EXPECT_EQ(child<QLabel>(pi, "guidanceLabel")->text(), localizedString(QStringLiteral("STR_PRG_MESSAGE_STOP")));
    EXPECT_EQ(pi.threadStateFlag(), PIController::kEnded);
    EXPECT_LT(pi.valuePI(), 100.0);
}

TEST(PIController, DeclinedStopResumesAndDropsReportsSentMeanwhile)
{
    PIController pi;
    std::atomic<bool> sentWhileUp{false};
    pi.setObj(
        [&](PIController& c, const QVariant&) {
            c.requestSetValuePI(10);
            // Holds the worker until the question is open, so that the next two reports are sent
            // while it is up.
            if (!waitUntil([&] { return c.threadStateFlag() == PIController::kStopQuestion; }))
                return QVariant(QStringLiteral("no question"));
            c.requestSetValuePI(50);
            c.requestIncrementPI(5);
            // Set after both reports. The script declines only once it sees this, so neither
            // report can slip in after the answer.
            sentWhileUp = true;
            // The checkpoint waits for the answer and returns true when the stop is declined.
            // Without that wait the increment below could be dropped as well.
            if (!c.threadCheckpoint())
                return QVariant(QStringLiteral("abandoned"));
            c.requestIncrementPI(20);
            return QVariant(QStringLiteral("finished"));
        },
        {});
    // The worker's reports reach the bar through the main thread's event loop, so nothing is
    // missed between these lines.
    pi.loadWindow();
    std::vector<int> shown;
    QObject::connect(child<QProgressBar>(pi, "createStatePI"), &QProgressBar::valueChanged,
                     [&](int v) { shown.push_back(v); });
    auto* ok = child<QPushButton>(pi, "okButton");
    Script script(pi);
    script.then([&] { return pi.valuePI() == 10; }, [&] { child<QPushButton>(pi, "cancelButton")->click(); })
        .then([&] { return stopQuestion() && sentWhileUp; }, [&] { answer(false); })
        .then([&] { return ok->isEnabled(); }, [&] { ok->click(); });

    EXPECT_EQ(pi.runModal(), 0);
    EXPECT_EQ(pi.getOutput().toString(), QStringLiteral("finished"));
    // 10 gives 1000. The 50 and the 5 sent during the question are lost, so the later 20 is added
    // to 10 and gives 3000, not 7500.
    EXPECT_EQ(shown, (std::vector<int>{1000, 3000, 10000}));
}

// Records whether a window was ever shown.
class ShowSeen : public QObject {
public:
    explicit ShowSeen(QWidget& window) { window.installEventFilter(this); }
    // Atomic because a worker reads it while the main thread sets it.
    std::atomic<bool> shown{false};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown = true;
        // False lets the event go on to the window; the filter only watches.
        return false;
    }
};

TEST(PIController, ARunShorterThanItsDelayNeverShowsItsWindow)
{
    PIController pi;
    // The delay of 60 seconds is longer than the script's 20 second limit, so the window cannot
    // become due during this test.
    pi.setShowDelay(60000);
    pi.setObj(
        [](PIController& c, const QVariant&) {
            c.requestSetValuePI(50);
            return QVariant(true);
        },
        {});
    ShowSeen seen(pi);
    // The worker's end enables OK; nobody can press it on a window not shown, so a run that
    // ends by itself stands in: the script finishes the run once the work is done.
    Script script(pi);
    script.then([&] { return pi.threadStateFlag() == PIController::kEnded; }, [&] {
        // The run counts as modal although no window is visible, and the count falls back to 0
        // when it returns.
        EXPECT_TRUE(pi.isRunningModal());
        EXPECT_EQ(PIController::modalRunCount(), 1);
        // The value given to done is what runModal returns.
        pi.done(7);
    });
    EXPECT_EQ(pi.runModal(), 7);
    EXPECT_FALSE(seen.shown);
    EXPECT_FALSE(pi.isRunningModal());
    EXPECT_EQ(PIController::modalRunCount(), 0);
}

TEST(PIController, ARunLongerThanItsDelayShowsItsWindowWhileItWorks)
{
    PIController pi;
    pi.setShowDelay(1);
    ShowSeen seen(pi);
    pi.setObj(
        [&](PIController&, const QVariant&) {
            // The worker keeps working until it sees the window shown, and its output is false if
            // that does not happen within about 10 seconds.
            return QVariant(waitUntil([&] { return seen.shown.load(); }));
        },
        {});
    auto* ok = child<QPushButton>(pi, "okButton");
    Script script(pi);
    script.then([&] { return ok->isEnabled(); }, [&] {
        EXPECT_TRUE(pi.isVisible());
        ok->click();
    });
    EXPECT_EQ(pi.runModal(), 0);
    EXPECT_TRUE(pi.getOutput().toBool());
}

TEST(PIController, ConfirmingAfterTheWorkerEndedChangesNothing)
{
    PIController pi;
    pi.setStateEndString(QStringLiteral("Finished"));
    pi.setObj(
        [](PIController& c, const QVariant&) {
            // The worker ends only once the question is open, which forces the case where the work
            // finishes while the user is still deciding.
            waitUntil([&] { return c.threadStateFlag() == PIController::kStopQuestion; });
            return QVariant(1);
        },
        {});
    auto* ok = child<QPushButton>(pi, "okButton");
    Script script(pi);
    // The first step has nothing to wait for. The second answers only when OK is enabled, so the
    // worker's end has been handled before the stop is confirmed.
    script.then([] { return true; }, [&] { child<QPushButton>(pi, "cancelButton")->click(); })
        .then([&] { return stopQuestion() && ok->isEnabled(); }, [&] { answer(true); })
        .then([&] { return !stopQuestion(); }, [&] {
            // The late confirmation is ignored: the state, the end text and OK stay, and the run
            // returns 0 instead of 1.
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_EQ(pi.threadStateFlag(), PIController::kEnded);
            EXPECT_EQ(child<QLabel>(pi, "guidanceLabel")->text(), QStringLiteral("Finished"));
            ok->click();
        });
    EXPECT_EQ(pi.runModal(), 0);
    EXPECT_TRUE(script.finished());
}

TEST(PIController, EmptyTextsFallBackAndMissingWorkerCanStillBeStopped)
{
    // No worker is set here. The captions show the fallback text, the other button without a title
    // is hidden instead, and OK stays disabled because no work ends.
    PIController pi;
    pi.loadWindow();
    const QString fallback = QStringLiteral("No String...");
    EXPECT_EQ(pi.windowTitle(), fallback);
    EXPECT_EQ(child<QPushButton>(pi, "okButton")->text(), fallback);
    EXPECT_EQ(child<QPushButton>(pi, "cancelButton")->text(), fallback);
    EXPECT_EQ(child<QLabel>(pi, "guidanceLabel")->text(), fallback);
    EXPECT_TRUE(child<QPushButton>(pi, "otherButton")->isHidden());
    EXPECT_TRUE(child<QPushButton>(pi, "cancelButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(pi, "okButton")->isEnabled());

    Script script(pi);
    script.then([] { return true; }, [&] { child<QPushButton>(pi, "cancelButton")->click(); })
        .then([] { return stopQuestion() != nullptr; }, [] { answer(true); });
    // With no worker to wait for, the confirmed stop still has to end the run.
    EXPECT_EQ(pi.runModal(), 1);

    PIController titled;
    titled.setOtherButtunTitle(QStringLiteral("Details"));
    titled.loadWindow();
    EXPECT_FALSE(child<QPushButton>(titled, "otherButton")->isHidden());
    EXPECT_EQ(child<QPushButton>(titled, "otherButton")->text(), QStringLiteral("Details"));
}

// ---- Tips banner ----

QByteArray pngBytes(QColor colour)
{
    QImage image(110, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString bannerFolder() { return StandardFolders::userDataFolder() + QStringLiteral("/BannerImage"); }

class TipsBanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts without cached banners, since a file left by an earlier test could make a
        // download needless.
        QDir(bannerFolder()).removeRecursively();
        // The handler reads served when a request arrives, so a test can set it after the server
        // has started, as long as it does so before showing the banner.
        server.server().Get("/banner/tip01.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(served.toStdString(), "image/png");
        });
        ASSERT_TRUE(server.start());
    }
    // The fake services are shared by the process, so the news entry set here must not reach other
    // tests.
    void TearDown() override { FakeAppServices::shared().reset(); }

    void setNews(const QString& img, const QString& checksum,
                 const QString& link = QStringLiteral("https://example.com/tips"))
    {
        FakeAppServices::shared().newsInfo = {
            {QStringLiteral("tips"), QVariantMap{{QStringLiteral("img"), img},
                                                 {QStringLiteral("checksum"), checksum},
                                                 {QStringLiteral("link"), link}}}};
    }
    // SetUp removes the banner folder, so the path is created again before the file is written.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes, so a comparison fails instead of stopping
    // the test.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Shows the banner and waits for its worker.
    static void showBanner(PIController& pi)
    {
        // Showing the banner starts its worker. qWaitFor keeps handling events meanwhile, which
        // waitUntil does not.
        pi.setHiddenOfTipsView(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pi.isTipsRunning(); }, 120000));
    }
    static bool hasPicture(PIController& pi)
    {
        const QPixmap p = child<QLabel>(pi, "tipsView")->pixmap();
        return !p.isNull() && p.size() == QSize(550, 320);
    }
    // Lists files with the temporary prefix, joined by commas so that a failure names them. Empty
    // means that no partial download was left behind.
    QString remnants() const
    {
        return QDir(bannerFolder()).entryList({QStringLiteral("temp_*")}, QDir::Files).join(QLatin1Char(','));
    }

    TestHttpServer server;
    QByteArray served;
    const QString cached = bannerFolder() + QStringLiteral("/tip01.png");
};

TEST_F(TipsBanner, ShowingResizesOnceAndHidingRestores)
{
    PIController pi;
    pi.loadWindow();
    auto* ok = child<QPushButton>(pi, "okButton");
    const QSize small = pi.size();
    const int okTop = ok->y();
    // Called twice to show that repeating the same state changes nothing: the window grows by 320
    // once, and hiding twice takes it off once.
    pi.setHiddenOfTipsView(false);
    pi.setHiddenOfTipsView(false);
    EXPECT_EQ(pi.size(), QSize(small.width(), small.height() + 320));
    EXPECT_EQ(ok->y(), okTop + 320);
    EXPECT_FALSE(child<QLabel>(pi, "tipsView")->isHidden());
    pi.setHiddenOfTipsView(true);
    pi.setHiddenOfTipsView(true);
    EXPECT_EQ(pi.size(), small);
    EXPECT_EQ(ok->y(), okTop);
}

TEST_F(TipsBanner, CachedFileWithMatchingDigestIsUsedWithoutDownload)
{
    const QByteArray picture = pngBytes(Qt::darkCyan);
    writeFile(cached, picture);
    // The digest is that of the cached file, so the banner comes from disk and the server sees no
    // request.
    setNews(server.url(QStringLiteral("/banner/tip01.png")), sha256Hex(picture));

    PIController pi;
    pi.setWindowTitleString(QStringLiteral("Saving the book"));
    pi.setStateString(QStringLiteral("Saving page 3 of 8..."));
    pi.setOKButtunTitle(QStringLiteral("OK"));
    pi.setCancelButtunTitle(QStringLiteral("Cancel"));
    // Keeps the worker at 40 percent while the window is checked and its picture is saved.
    std::atomic<bool> release{false};
    pi.setObj(
        [&](PIController& c, const QVariant&) {
            c.requestSetValuePI(40);
            waitUntil([&] { return release.load(); });
            return QVariant();
        },
        {});
    pi.loadWindow();
    showBanner(pi);
    // There is no modal run here; the event loop inside qWaitFor delivers the worker's report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pi.valuePI() == 40; }, 120000));
    EXPECT_TRUE(hasPicture(pi));
    EXPECT_EQ(pi.tipsLink(), QStringLiteral("https://example.com/tips"));
    EXPECT_EQ(server.hits("/banner/tip01.png"), 0);
    pi.grab().save(lumora::testing::shotPath(QStringLiteral("progress-window.png")));
    release = true;
    // The worker's function refers to release, which is destroyed before pi, so the test waits for
    // the thread to end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pi.isRunThread(); }, 120000));
}

TEST_F(TipsBanner, StaleOrMissingFileIsDownloadedCheckedAndMovedIntoPlace)
{
    served = pngBytes(Qt::darkMagenta);
    writeFile(cached, pngBytes(Qt::yellow));  // an older banner under the same name
    // The cached file does not have this digest, which forces a download. The query is no part of
    // the file name, so the new picture replaces tip01.png.
    setNews(server.url(QStringLiteral("/banner/tip01.png?rev=2")), sha256Hex(served),
            QStringLiteral("http://example.com/plain"));

    PIController pi;
    pi.loadWindow();
    showBanner(pi);
    EXPECT_EQ(server.hits("/banner/tip01.png"), 1);
    EXPECT_EQ(readFile(cached), served);
    EXPECT_EQ(remnants(), QString());
    EXPECT_TRUE(hasPicture(pi));
    // Only https links are kept for the banner click.
    EXPECT_EQ(pi.tipsLink(), QString());
}

TEST_F(TipsBanner, MismatchingDownloadLeavesNoPictureAndKeepsTheOldFile)
{
    served = pngBytes(Qt::darkMagenta);
    const QByteArray older = pngBytes(Qt::yellow);
    writeFile(cached, older);
    // This digest fits neither the cached file nor the download. The download is thrown away, and
    // the banner shows no picture and keeps no link, although the link itself is https.
    setNews(server.url(QStringLiteral("/banner/tip01.png")), sha256Hex("something else"));

    PIController pi;
    pi.loadWindow();
    showBanner(pi);
    EXPECT_EQ(server.hits("/banner/tip01.png"), 1);
    EXPECT_EQ(readFile(cached), older);
    EXPECT_EQ(remnants(), QString());
    EXPECT_FALSE(hasPicture(pi));
    EXPECT_EQ(pi.tipsLink(), QString());
}

TEST_F(TipsBanner, NamesThatLeaveTheBannerFolderAreRefused)
{
    served = pngBytes(Qt::red);
    // Percent-decoded, the last parts read "../../escape.png", ".." and nothing at all, none of
    // which is a plain file name inside the banner folder.
    for (const char* path : {"/banner/..%2F..%2Fescape.png", "/banner/%2E%2E", "/banner/"}) {
        setNews(server.url(QString::fromLatin1(path)), sha256Hex(served));
        PIController pi;
        pi.loadWindow();
        showBanner(pi);
        EXPECT_FALSE(hasPicture(pi)) << path;
    }
    EXPECT_FALSE(QFile::exists(StandardFolders::userDataFolder() + QStringLiteral("/escape.png")));
    EXPECT_FALSE(QFile::exists(StandardFolders::userDataFolder() + QStringLiteral("/temp_escape.png")));
    EXPECT_EQ(server.hits("/banner/tip01.png"), 0);
}

// setUrlHandler calls its target by slot name, so this has to be a QObject with Q_OBJECT, and the
// moc file is included at the end because the class lives in a source file.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(TipsBanner, SingleClickOpensTheLinkDoubleClickDoesNot)
{
    const QByteArray picture = pngBytes(Qt::darkGreen);
    writeFile(cached, picture);
    setNews(server.url(QStringLiteral("/banner/tip01.png")), sha256Hex(picture));
    LinkCatcher catcher;
    // Takes the place of the desktop's browser, so an opened link is recorded here instead.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

    PIController pi;
    pi.loadWindow();
    showBanner(pi);
    pi.show();
    auto* banner = child<QLabel>(pi, "tipsView");
    // A double click also contains an ordinary press and release, and these must not open the
    // link.
    QTest::mouseDClick(banner, Qt::LeftButton);
    EXPECT_TRUE(catcher.opened.isEmpty());
    QTest::mouseClick(banner, Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QStringLiteral("https://example.com/tips")));
    // The handler is registered for the whole application and catcher is local, so it is removed
    // before the test returns.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

} // namespace

#include "PIControllerTest.moc"
