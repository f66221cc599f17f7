// The tool button bar: the button table, tool modes and the toggle group, the reset, the
// optimise question, the preview menu, and the banner loader against a loopback service.
#include "app/toolbar/LORToolButtonsView.h"
#include "app/toolbar/ToolButtonsViewController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROObjectTypes.h"
#include "platform/NotificationCenter.h"
#include "support/TestHttpServer.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TestHttpServer;

namespace {

// Every tool notification posted while it lives, in order, with its object.
struct ToolPosts {
    // Registers one observer per name, and each callback captures this. The recorder must
    // therefore stay at the address where it was built, because a copy or move would leave the
    // callbacks writing to the old object.
    ToolPosts()
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        for (const char* name : {"TOOLUNDO", "TOOLREDO", "TOOLSELECT", "TOOLROTATEL", "TOOLROTATER", "TOOLEFFECT", "TOOLTEXT",
                                 "TOOLSHAPE", "TOOLBACKCOLOR", "openColorWindow", "TOOLOPTIMIZE", "TOOLTRASH", "TOOLPALM",
                                 "TOOLLUPE", "TOOLPDF", "TOOLPREVIEW", "TOOLCONFIRMATIONPDF"})
            handles.emplace_back(center, center.addObserver(QLatin1String(name), [this](const Notification& n) {
                names << n.name;
                objects << n.object;
            }));
    }
    QStringList names;
    // Kept in step with names: each post appends to both lists, so index i in one belongs to index
    // i in the other.
    QVariantList objects;
    // Declared last, so it is destroyed first. The handles go while the two lists that the
    // callbacks write to still exist.
    std::vector<ObserverHandle> handles;
};

bool shownOn(const LORToolButtonsView& bar, int n) { return bar.isButtonOn(n); }

TEST(ToolButtons, StartsDisabledAndInitialEnablingLeavesUndoRedoOff)
{
    LORToolButtonsView bar;
    EXPECT_EQ(bar.toolMode(), -1);
    for (int n = 0; n < LORToolButtonsView::kButtonCount; ++n)
        EXPECT_FALSE(bar.button(n)->isEnabled()) << n;
    EXPECT_FALSE(bar.orderButton()->isEnabled());

    bar.enableButtonsInitialize();
    // Undo (0) and redo (1) are the two that must stay off after the initial enabling; from button
    // 2 on, all are enabled.
    for (int n = 0; n < LORToolButtonsView::kButtonCount; ++n)
        EXPECT_EQ(bar.button(n)->isEnabled(), n > 1) << n;
    EXPECT_TRUE(bar.orderButton()->isEnabled());
}

// An undo recorded on a worker (a page-data transfer pastes there) reaches the bar's widget on the
// main thread, in order.
TEST(ToolButtons, EnablingFromAWorkerChangesTheButtonOnTheMainThread)
{
    // The controller and its bar are shared by the whole process, so button 0 is put in a known
    // state here and switched off again at the end.
    ToolButtonsViewController& controller = ToolButtonsViewController::sharedInstance();
    LORToolButtonsView* bar = controller.view();
    bar->enableButton(0, false);
    std::thread([&controller] {
        controller.enableButton(0, true);
        controller.enableButton(0, false);
        controller.enableButton(0, true);
    }).join();
    // The worker has been joined, yet nothing has changed: its calls only queue the change, and
    // the main thread has not handled events since.
    EXPECT_FALSE(bar->button(0)->isEnabled());
    // Delivers just the events posted to this bar, without running a full event loop. The last of
    // the three queued values, true, must be the one that remains.
    QCoreApplication::sendPostedEvents(bar);
    EXPECT_TRUE(bar->button(0)->isEnabled());
    bar->enableButton(0, false);
}

TEST(ToolButtons, ClickTable)
{
    // Button, notifications in order, the object of the first, the tool mode after (-1: unchanged).
    struct Case {
        int button;
        QStringList posts;
        QVariant object;
        // A fresh bar starts at mode -1, so "unchanged" can be compared directly with -1.
        long mode;
        int zoom;
    } cases[] = {
        {0, {"TOOLUNDO"}, {}, -1, 0},
        {1, {"TOOLREDO"}, {}, -1, 0},
        {2, {"TOOLSELECT"}, {}, 2, 0},
        {3, {"TOOLROTATEL"}, {}, -1, 0},
        {4, {"TOOLROTATER"}, {}, -1, 0},
        {5, {"TOOLEFFECT"}, {}, -1, 0},
        {6, {"TOOLTEXT"}, {}, 6, 0},
        {7, {"TOOLSHAPE"}, {}, 7, 0},
        {8, {"TOOLBACKCOLOR", "openColorWindow"}, {}, 8, 0},
        {10, {"TOOLTRASH"}, {}, -1, 0},
        {12, {"TOOLPALM"}, {}, 12, 0},
        {13, {"TOOLLUPE"}, QVariant(1), 13, 1},
        {14, {"TOOLLUPE"}, QVariant(2), 14, 2},
    };
    // Button 9 is not in the table because its post depends on the page and on an answer;
    // OptimiseAsksOnlyWithImageBoxes covers it.
    for (const Case& c : cases) {
        // A new bar per case keeps the mode, zoom and shown-on state of one click from leaking
        // into the next.
        LORToolButtonsView bar;
        // A Qt button ignores click() while it is disabled, and a new bar starts with its buttons
        // disabled.
        bar.enableAllButtons();
        ToolPosts posts;
        bar.button(c.button)->click();
        EXPECT_EQ(posts.names, c.posts) << c.button;
        // value(0) gives an invalid QVariant when nothing was posted, so a missing post fails the
        // checks instead of reading out of range. For button 8 only the object of TOOLBACKCOLOR is
        // compared, not that of openColorWindow.
        EXPECT_EQ(posts.objects.value(0), c.object) << c.button;
        EXPECT_EQ(bar.toolMode(), c.mode) << c.button;
        EXPECT_EQ(bar.zoomMode(), c.zoom) << c.button;
        EXPECT_EQ(bar.pushedButton(), c.button);
        EXPECT_EQ(LORToolButtonsView::isModeButton(c.button), c.mode != -1) << c.button;
        // Only a mode button stays shown on. Clicking 13 leaves 13 on and the rest off, while
        // clicking 5 leaves none on, although 5 belongs to the toggle group.
        for (int n = 0; n < LORToolButtonsView::kButtonCount; ++n)
            EXPECT_EQ(shownOn(bar, n), n == c.button && c.mode != -1) << "click " << c.button << " button " << n;
    }
}

TEST(ToolButtons, ToggleGroupAndModeChanges)
{
    LORToolButtonsView bar;
    bar.enableAllButtons();
    // A mode, then the effect button shown on by hand would be turned off by the next mode.
    for (int n : {2, 5, 6, 7, 8, 12, 13, 14})
        EXPECT_TRUE(LORToolButtonsView::isInToggleGroup(n)) << n;
    for (int n : {0, 1, 3, 4, 9, 10, 11})
        EXPECT_FALSE(LORToolButtonsView::isInToggleGroup(n)) << n;

    bar.button(6)->click();
    // Created after the click on 6, so TOOLTEXT is not recorded and the list holds only what the
    // switch to 14 posts.
    ToolPosts posts;
    bar.button(14)->click(); // zoom out
    EXPECT_TRUE(shownOn(bar, 14));
    for (int n : {2, 5, 6, 7, 8, 12, 13})
        EXPECT_FALSE(shownOn(bar, n)) << n;
    EXPECT_EQ(bar.toolMode(), 14);
    EXPECT_EQ(posts.names, QStringList{"TOOLLUPE"});
    EXPECT_EQ(posts.objects.value(0), QVariant(2));

    // changeToolMode acts exactly as the click.
    LORToolButtonsView clicked, changed;
    clicked.enableAllButtons();
    ToolPosts clickPosts;
    clicked.button(7)->click();
    // The copy is needed because clickPosts is still observing when changeToolMode posts below,
    // and its own list would grow to two entries.
    const QStringList byClick = clickPosts.names;
    ToolPosts changePosts;
    // This bar was never enabled, so the call has to work while the buttons are disabled, unlike a
    // click.
    changed.changeToolMode(7);
    EXPECT_EQ(changePosts.names, byClick);
    EXPECT_EQ(changed.toolMode(), clicked.toolMode());
    EXPECT_EQ(changed.isButtonOn(7), clicked.isButtonOn(7));

    LORToolButtonsView select;
    select.changeSelectMode();
    EXPECT_EQ(select.toolMode(), 2);
    EXPECT_TRUE(select.isButtonOn(2));
}

TEST(ToolButtons, ResetToolMode)
{
    LORToolButtonsView bar;
    bar.enableButtonsInitialize();
    bar.changeToolMode(6);
    ASSERT_TRUE(bar.isButtonOn(6));
    // Reset does three things at once: it turns the shown button off, sets the mode to 2 and
    // disables the buttons, including the order button.
    bar.resetToolMode();
    EXPECT_FALSE(bar.isButtonOn(6));
    EXPECT_FALSE(bar.isButtonOn(2)) << "select is the mode but is not shown on";
    EXPECT_EQ(bar.toolMode(), 2);
    for (int n = 0; n < LORToolButtonsView::kButtonCount; ++n)
        EXPECT_FALSE(bar.button(n)->isEnabled()) << n;
    EXPECT_FALSE(bar.orderButton()->isEnabled());

    // Before any mode: nothing to turn off, the mode becomes 2.
    LORToolButtonsView fresh;
    fresh.resetToolMode();
    EXPECT_EQ(fresh.toolMode(), 2);
}

TEST(ToolButtons, OptimiseAsksOnlyWithImageBoxes)
{
    KROPageObject withBox;
    withBox.addObjectNotUpdate(std::make_shared<KROBoxObject>());
    KROPageObject withoutBox;
    auto shape = std::make_shared<KROShapeObject>();
    shape->createShape(kObjectTypeRectangle, {0, 0});
    withoutBox.addObjectNotUpdate(shape);
    // The question depends on this type. If a box object stopped being type 1, the cases below
    // would no longer test what they claim, so the test stops here.
    ASSERT_EQ(withBox.getObjectArray().front()->objectType(), 1);

    struct Case {
        KROPageObject* page;
        // The index of the chosen button: 0 goes ahead with optimising, 1 declines. Where no
        // question is expected the value is never used.
        int answer;
        int questions;
        bool optimises;
    } cases[] = {
        {&withBox, 0, 1, true},
        {&withBox, 1, 1, false},
        {&withoutBox, 0, 0, false},
        {nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        LORToolButtonsView bar;
        bar.enableAllButtons();
        int asked = 0;
        QStringList buttonsAsked;
        // Both handlers capture locals of this loop pass by reference, so they are valid only
        // until the pass ends.
        bar.setPageProvider([&] { return c.page; });
        bar.setQuestionHandler([&](const QString&, const QString&, const QStringList& buttons) {
            ++asked;
            buttonsAsked = buttons;
            return c.answer;
        });
        ToolPosts posts;
        bar.button(9)->click();
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(posts.names.contains("TOOLOPTIMIZE"), c.optimises);
        // Checks that nothing else is posted either. With no image box or no page, the click asks
        // nothing and posts nothing.
        EXPECT_EQ(posts.names.size(), c.optimises ? 1 : 0);
        if (asked) {
            EXPECT_EQ(buttonsAsked.size(), 2);
        }
    }
}

TEST(ToolButtons, PreviewMenuAndOrderButton)
{
    LORToolButtonsView bar;
    bar.enableAllButtons();
    // Stops the test if an entry is missing, since at(0) and at(1) below require both to exist.
    ASSERT_EQ(bar.previewMenu()->actions().size(), 2);
    ToolPosts posts;
    // trigger() fires the action without opening the menu, so no popup blocks the test.
    bar.previewMenu()->actions().at(0)->trigger();
    bar.previewMenu()->actions().at(1)->trigger();
    bar.orderButton()->click();
    EXPECT_EQ(posts.names, (QStringList{"TOOLPREVIEW", "TOOLCONFIRMATIONPDF", "TOOLPDF"}));
    EXPECT_EQ(bar.toolMode(), -1) << "none of these is a mode";
}

// --- banner ---

QByteArray bannerPng(QColor colour)
{
    // Twice the 150 by 40 size that the bar shows. After halving, the 30 by 20 marker covers 15 by
    // 10 pixels, so pixel (2, 2) is inside it and (140, 30) is plain background.
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(colour);
    // The marker: a red top-left corner.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the tests can compare exact colours after loading.
    image.save(&buffer, "PNG");
    return bytes;
}

// Hashes through Qt directly and not through KROSha256, so the getFileSha256 checks do not compare
// that function with itself. The hex digits are lower case.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Handles events while the loader runs, so that work queued for this thread can proceed. The
// 120-second limit makes a stuck loader fail in the caller's checks instead of hanging the run,
// and the last processEvents picks up whatever was posted as the loader finished.
void waitForBanner(LORToolButtonsView& bar)
{
    QElapsedTimer clock;
    clock.start();
    while (bar.isBannerLoaderRunning() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

class Banner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The body is read at request time, on a server thread. A test may set served after SetUp,
        // but must do so before it starts the loader.
        server.server().Get("/img/banner.png", [this](const httplib::Request&, httplib::Response& res) {
            const std::string body = served.toStdString();
            res.set_content(body, "image/png");
        });
        // Holds the reply back until release is set, which keeps a download under way for as long
        // as a test needs it.
        server.server().Get("/img/slow.png", [this](const httplib::Request&, httplib::Response& res) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("x", "image/png");
        });
        ASSERT_TRUE(server.start());
        // Only the path is set; the folder is not created. Tests that plant a cached file have to
        // call mkpath first.
        folder = dir.path() + QStringLiteral("/banner");
    }
    // Runs even when an assertion ended the test early, so a handler still waiting in the slow
    // route can finish before the server is destroyed.
    void TearDown() override { release = true; }

    std::unique_ptr<LORToolButtonsView> barFor(const QVariantMap& info)
    {
        auto bar = std::make_unique<LORToolButtonsView>();
        bar->setBannerFolder(folder);
        // info is captured by value because the bar keeps the provider after this function
        // returns. Names other than "banner" get an empty map.
        bar->setNewsInfoProvider([info](const QString& name) { return name == "banner" ? info : QVariantMap(); });
        return bar;
    }

    QByteArray served;
    std::atomic<bool> release{false};
    // Declared after served and release, so it is destroyed before them and its handlers do not
    // outlive the data they use.
    TestHttpServer server;
    QTemporaryDir dir;
    QString folder;
};

TEST_F(Banner, VerifiedCachedFileIsShownWithoutDownload)
{
    const QByteArray png = bannerPng(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile cached(folder + "/banner.png");
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write(png);
    cached.close();
    // The cached file is blue and the served one green, so the colour on screen tells which of the
    // two was used.
    served = bannerPng(Qt::green);

    auto bar = barFor({{"link", "https://service.example/offer"}, {"img", server.url("/img/banner.png")}, {"checksum", sha256Hex(png)}});
    bar->startBannerLoader();
    waitForBanner(*bar);
    EXPECT_EQ(server.hits("/img/banner.png"), 0);
    EXPECT_EQ(bar->bannerDownloadCount(), 0);
    const QImage shown = bar->bannerImage().toImage();
    ASSERT_EQ(shown.size(), QSize(150, 40));
    EXPECT_EQ(QColor(shown.pixel(2, 2)), QColor(Qt::red)) << "upright: the marker stays top left";
    EXPECT_EQ(QColor(shown.pixel(140, 30)), QColor(Qt::blue));
    EXPECT_EQ(bar->bannerLink(), "https://service.example/offer");
}

TEST_F(Banner, StaleFileIsReplacedAfterVerifiedDownload)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(folder + "/banner.png");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(bannerPng(Qt::blue));
    old.close();
    served = bannerPng(Qt::green);

    // The checksum fits the served green image and not the blue file on disk, which is what makes
    // the cached file stale.
    auto bar = barFor({{"img", server.url("/img/banner.png")}, {"checksum", sha256Hex(served)}});
    bar->startBannerLoader();
    waitForBanner(*bar);
    EXPECT_EQ(server.hits("/img/banner.png"), 1);
    EXPECT_EQ(KROSha256::getFileSha256(folder + "/banner.png"), sha256Hex(served));
    EXPECT_FALSE(QFile::exists(folder + "/temp_banner.png"));
    EXPECT_EQ(QColor(bar->bannerImage().toImage().pixel(140, 30)), QColor(Qt::green));
    EXPECT_TRUE(bar->bannerLink().isEmpty()) << "no link: the arrow cursor stays";
    int asked = 0;
    bar->setNewsWindowOpener([&] { ++asked; });
    // The argument is the click count: 1 opens the news window and 2 does not, so the pair leaves
    // asked at 1.
    bar->clickBanner(1);
    bar->clickBanner(2);
    EXPECT_EQ(asked, 1) << "a single click asks for the news window even without a link";
}

TEST_F(Banner, DownloadThatDoesNotVerifyKeepsTheOldFile)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray kept = bannerPng(Qt::blue);
    QFile old(folder + "/banner.png");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kept);
    old.close();
    served = bannerPng(Qt::green);

    // This checksum fits neither image. The cached file fails it, which causes the one download;
    // the download fails it too and is dropped, and the old file is still shown.
    auto bar = barFor({{"img", server.url("/img/banner.png")}, {"checksum", sha256Hex("something else")}});
    bar->startBannerLoader();
    waitForBanner(*bar);
    EXPECT_EQ(server.hits("/img/banner.png"), 1);
    EXPECT_EQ(KROSha256::getFileSha256(folder + "/banner.png"), sha256Hex(kept));
    EXPECT_FALSE(QFile::exists(folder + "/temp_banner.png"));
    EXPECT_EQ(QColor(bar->bannerImage().toImage().pixel(140, 30)), QColor(Qt::blue)) << "the earlier banner is shown";
}

TEST_F(Banner, NothingToLoad)
{
    struct Case {
        const char* what;
        QVariantMap info;
    } cases[] = {
        {"no entry", {}},
        {"empty img", {{"link", "https://x.example/"}, {"img", ""}, {"checksum", "00"}}},
        {"a name that climbs out of the folder", {{"img", server.url("/img/..")}, {"checksum", "00"}}},
    };
    for (const Case& c : cases) {
        auto bar = barFor(c.info);
        bar->startBannerLoader();
        waitForBanner(*bar);
        EXPECT_TRUE(bar->bannerImage().isNull()) << c.what;
        EXPECT_EQ(bar->bannerDownloadCount(), 0) << c.what;
    }
    EXPECT_FALSE(QFile::exists(folder + "/.."));
}

TEST_F(Banner, CancelStopsARunningDownloadWithoutWaitingForIt)
{
    auto bar = barFor({{"img", server.url("/img/slow.png")}, {"checksum", "00"}});
    bar->startBannerLoader();
    QElapsedTimer clock;
    clock.start();
    // Cancelling before the request is under way would test nothing, so wait until the download
    // has really begun.
    while (!bar->isDownloading() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(bar->isDownloading());
    bar->CancelBannerThred();
    // release is still false here, so the server has not replied: the loader stopped because of
    // the cancel and not because the download ended.
    EXPECT_FALSE(bar->isBannerLoaderRunning());
    // The clock has run since the loader started, so the limit includes the wait for the download
    // to begin. Staying under 4500 ms rules out the time-out as the reason for stopping.
    EXPECT_LT(clock.elapsed(), 4500) << "cancelled well before the 5-second time-out";
    release = true;
    // Destroying a bar with a load under way returns at once too; the load ends by itself.
    auto again = barFor({{"img", server.url("/img/banner.png")}, {"checksum", "00"}});
    again->startBannerLoader();
    // There is no check after this; a hang or a crash while the bar is destroyed during its load
    // is what would fail the test.
    again.reset();
}

} // namespace
