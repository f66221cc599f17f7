// The news window's check box and close, its page shown as text with nothing else fetched; the
// about panel's one timer and its scrolling; the splash; and pictures of the bars and the
// preferences window for a look by eye.
#include "app/infobar/AppInfoView.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/mainwindow/LOROperationViewController.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "app/windows/KROAboutPanelController.h"
#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "app/windows/KROSplashWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "app/toolbar/LORToolButtonsView.h"
#include "app/infobar/NewsWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/TextFieldEx.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::shotPath;

namespace {

bool pageArrived(const NewsWindowController& window)
{
    // Waits at most about ten seconds, 2000 rounds of 5 ms. QTest::qWait() runs the event loop
    // meanwhile, which a plain sleep would not, and the fetched page needs that loop to reach the
    // window. False means the time ran out.
    for (int i = 0; i < 2000 && window.isFetchingPage(); ++i)
        QTest::qWait(5);
    return !window.isFetchingPage();
}

TEST(NewsWindow, CloseButtonStoresTheCheckBoxTheCloseBoxNothing)
{
    struct Case {
        bool viaButton;
        bool ticked;
        int result;
        // Without a value the case expects that nothing was written, which is different from a
        // stored false.
        std::optional<bool> stored;
    } cases[] = {
        {true, true, 1, true},
        {true, false, 1, false},
        {false, true, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the value stored by the case before would be mistaken for one
        // written by the close box.
        UserDefaults::standard().remove("NewsInfo");
        NewsWindowController window;
        window.displayNewsCheckBox(true);
        window.setFetcher([](const QString&) { return std::optional<QByteArray>("<p>News</p>"); });
        window.setOpenUrl("https://n.example/news");
        window.loadWindow();
        EXPECT_TRUE(window.checkBox()->isVisibleTo(&window));
        window.checkBox()->setChecked(c.ticked);
        // exec() blocks until the window closes, so the closing is queued beforehand. The timer of
        // 0 ms fires as soon as the loop inside exec() runs.
        QTimer::singleShot(0, &window, [&] {
            if (c.viaButton)
                window.clickCloseButton();
            else
                window.close();
        });
        // The close button ends the dialog with 1 and the close box with 0. In the third case the
        // box is ticked and still nothing is stored, because only the button saves it.
        EXPECT_EQ(window.exec(), c.result);
        const QVariant stored = UserDefaults::standard().dictionary("NewsInfo").value("NonDisplayNewsChk");
        if (c.stored) {
            EXPECT_EQ(stored.toBool(), *c.stored);
            // The entry must hold this one key and nothing else, and isNonDisplayNews() must read
            // back the same value.
            EXPECT_EQ(UserDefaults::standard().dictionary("NewsInfo").size(), 1);
            EXPECT_EQ(NewsWindowController::isNonDisplayNews(), *c.stored);
        } else {
            EXPECT_FALSE(stored.isValid());
        }
    }
    UserDefaults::standard().remove("NewsInfo");
}

TEST(NewsWindow, ShowsTheReplyAsTextAndFetchesNothingElse)
{
    QStringList fetched;
    NewsWindowController window;
    window.setOpenUrl("https://n.example/news");
    window.setOpenTitle("Spring offer");
    window.setFetcher([&](const QString& url) -> std::optional<QByteArray> {
        fetched << url;
        // The page carries an image, a link to a local file and a script. None of them may cause
        // another request or show up as text.
        return QByteArray("<h1>Offer</h1><p>Twenty per cent <img src=\"file:///etc/hostname\"> <a href=\"https://n.example/more\">more</a>"
                          " <a href=\"file:///etc/passwd\">local</a><script>alert(1)</script></p>");
    });
    QList<QUrl> opened;
    // Opened links are collected and not passed to a browser, so the test can compare exactly
    // which ones got through.
    window.setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    window.loadWindow();
    // The fetcher does not run on the test's thread, so the list it fills is read only after the
    // page has arrived.
    ASSERT_TRUE(pageArrived(window));
    EXPECT_EQ(fetched, QStringList{"https://n.example/news"});
    EXPECT_EQ(window.titleLabel()->text(), "Spring offer");
    EXPECT_TRUE(window.contentView()->toPlainText().contains("Twenty per cent"));
    EXPECT_FALSE(window.contentView()->toPlainText().contains("alert")) << "scripts are not text";
    EXPECT_FALSE(window.checkBox()->isVisibleTo(&window)) << "hidden unless asked for";
    // Links: https opens in the browser, anything else does not.
    Q_EMIT window.contentView()->anchorClicked(QUrl("https://n.example/more"));
    // The signal is emitted by hand, which needs no layout or mouse position. The local address
    // must leave the list with its single entry.
    Q_EMIT window.contentView()->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://n.example/more")});

    // An address that is not https is not fetched.
    NewsWindowController plain;
    plain.setOpenUrl("http://n.example/news");
    plain.setFetcher([&](const QString& url) -> std::optional<QByteArray> {
        fetched << url;
        return QByteArray();
    });
    plain.loadWindow();
    // The address is refused before a fetch starts, so there is nothing to wait for. The list is
    // shared with the first window, and its one entry is the fetch made there.
    EXPECT_FALSE(plain.isFetchingPage());
    EXPECT_EQ(fetched.size(), 1);
}

TEST(NewsWindow, ThePageComesAfterTheWindowAndAFailureSaysSo)
{
    // The service holds the page: the window is up, empty, and takes its title meanwhile.
    std::atomic<bool> released{false};
    NewsWindowController window;
    window.setOpenUrl("https://n.example/news");
    window.setOpenTitle("Spring offer");
    window.setFetcher([&](const QString&) -> std::optional<QByteArray> {
        // Holds the reply back until the test allows it. The flag is atomic because this loop
        // reads it on another thread while the test sets it.
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return QByteArray("<p>Twenty per cent</p>");
    });
    window.loadWindow();
    // Reaching this line shows that loadWindow() did not wait for the service: the fetcher is
    // still in its loop, the title is set and the content is empty.
    EXPECT_TRUE(window.isFetchingPage());
    EXPECT_EQ(window.titleLabel()->text(), "Spring offer");
    EXPECT_TRUE(window.contentView()->toPlainText().isEmpty());
    // No ASSERT may come between loadWindow() and this line. One that failed would leave the test
    // with the flag unset, and the fetch would go on looping.
    released = true;
    ASSERT_TRUE(pageArrived(window));
    EXPECT_EQ(window.contentView()->toPlainText(), "Twenty per cent");

    NewsWindowController failed;
    failed.setOpenUrl("https://n.example/news");
    failed.setFetcher([](const QString&) { return std::optional<QByteArray>(); });
    failed.loadWindow();
    ASSERT_TRUE(pageArrived(failed));
    EXPECT_EQ(failed.contentView()->toPlainText(), localizedString("STR_NEWS_LOAD_FAILED"));
    // Checked apart from the comparison above, which would also hold if the message itself were
    // empty.
    EXPECT_FALSE(failed.contentView()->toPlainText().isEmpty());
}

TEST(AboutPanel, OneTimerAndScrolling)
{
    KROAboutPanelController& about = KROAboutPanelController::sharedInstance();
    about.showPanel();
    // The pointer is kept to compare with the timer after the second showPanel(). A second timer
    // would double the scrolling speed.
    const QTimer* timer = about.scrollTimer();
    EXPECT_TRUE(about.isScrolling());
    about.showPanel();
    EXPECT_EQ(about.scrollTimer(), timer);
    EXPECT_EQ(about.findChildren<QTimer*>().size(), 1) << "showing twice keeps one timer";
    EXPECT_EQ(timer->interval(), 30);

    // Closing only hides it; the timer stops.
    about.panel()->close();
    // The panel object must survive its closing, since the test fills and shows it again further
    // down.
    EXPECT_FALSE(about.panel()->isVisible());
    EXPECT_FALSE(about.isScrolling());

    // A long text moves one point a step and starts again at the top past the end.
    about.textView()->setPlainText(QString("line\n").repeated(200));
    about.showPanel();
    // The layout has to be brought up to date first, because the scroll bar gets its range from
    // it. The ASSERT then makes sure that two steps stay well clear of the end.
    QApplication::processEvents();
    QScrollBar* bar = about.textView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    // The steps are made by hand and not by waiting for the timer, and two steps must give an
    // offset of exactly 2.
    about.scrollStep();
    about.scrollStep();
    EXPECT_EQ(about.scrollOffset(), 2);
    // Jumping to the end saves hundreds of steps. The next one finds no room left and starts again
    // at 0.
    bar->setValue(bar->maximum());
    about.scrollStep();
    EXPECT_EQ(about.scrollOffset(), 0);
    // A short text restarts at the top on every step.
    about.textView()->setPlainText("short");
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        // Here the text fits, so the first position is also the last and each step takes the same
        // way back to 0.
        about.scrollStep();
        EXPECT_EQ(about.scrollOffset(), 0);
    }
    about.hidePanel();
    // The shared instance holds the text set above; releasing it keeps that text out of later
    // tests.
    KROAboutPanelController::releaseSharedInstance();
}

TEST(Splash, BorderlessAboveTheOthersAndTakesNoMouse)
{
    KROSplashWindowController& splash = KROSplashWindowController::sharedInstance();
    const Qt::WindowFlags flags = splash.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // This flag lets mouse events pass through to whatever lies beneath the splash.
    EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
    EXPECT_FALSE(splash.splashImage().isNull());
    // The window takes its size from the picture, so another picture needs no change in the code.
    EXPECT_EQ(splash.size(), splash.splashImage().size());
    splash.show();
    splash.orderOut();
    EXPECT_FALSE(splash.isVisible());
    KROSplashWindowController::releaseSharedInstance();
}

// Pictures for a look by eye.
TEST(ShellBarShots, ToolBarInfoBarAndPreferences)
{
    LORToolButtonsView bar;
    bar.setColumns(2);
    bar.resize(bar.sizeHint());
    bar.enableButtonsInitialize();
    bar.changeToolMode(6);
    // grab() paints the widget into a picture without showing it. The test checks only that the
    // file was saved; how it looks is left to the eye.
    EXPECT_TRUE(bar.grab().save(shotPath("tool-bar.png")));

    LORToolButtonsView row;
    row.resize(row.sizeHint());
    row.enableButtonsInitialize();
    row.changeSelectMode();
    EXPECT_TRUE(row.grab().save(shotPath("tool-bar-row.png")));

    AppInfoView info;
    info.resize(900, 28);
    AppInfoView::PageAccess access;
    access.pageCount = [] { return qint64(12); };
    access.pageNumber = [] { return qint64(3); };
    access.pageName = [](qint64) { return QString("P6-P7"); };
    info.setPageAccess(access);
    info.setEnablePageButton();
    info.setFetcher([](const QString& url) -> std::optional<QByteArray> {
        // One fetcher serves both queries and tells them apart by the command in the address;
        // whatever is not SHIPDATE is answered as news.
        if (url.contains("SHIPDATE"))
            return QByteArray("<root result=\"0\"><string>Ships in 5 days</string><url>https://s.example/</url></root>");
        return QByteArray("<root result=\"0\"><news><text title=\"Spring offer: 20% off\" url=\"https://s.example/n\"/></news></root>");
    });
    info.updateShipDate(false);
    info.setNewsText();
    EXPECT_TRUE(info.grab().save(shotPath("info-bar.png")));

    QTemporaryDir secrets;
    // Secrets go to files in a temporary folder for the length of this test, which keeps it away
    // from the store of the user who runs it. The redirection must come before any configuration
    // data is set.
    KROSecretStore::setSharedFolder(secrets.path(), KROSecretStore::Backend::File);
    KROConfigurationData::sharedInstance().setConfigurationData(QVariant("A"), KROConfigurationData::kOffice, 3);
    for (const char* tab : {"rulerInfoToolbatItem", "userInfoToolbarItem"}) {
        LORConfigurationController window;
        // The tab is chosen before loadWindow(), so the window comes up on it and the picture
        // shows the wanted page.
        window.setDefaultTabWithIdentifier(tab);
        window.loadWindow();
        EXPECT_TRUE(window.grab().save(shotPath(QString("preferences-%1.png").arg(tab))));
    }
    // The redirection is undone while the folder still exists; the QTemporaryDir deletes it at the
    // end of the test.
    KROSecretStore::setSharedFolder(QString());
    UserDefaults::standard().remove(KROConfigurationData::categoryString(0));
}

TEST(ShellBarShots, BarsInTheMainWindow)
{
    LORMainWindowController window;
    // The views belong to shared controllers and are moved into the window, as the parent checks
    // below confirm.
    ToolButtonsViewController::sharedInstance().placeInMainWindow(&window, nullptr, false);
    AppInfoViewController::sharedInstance().placeInMainWindow(&window, nullptr);
    LORToolButtonsView* bar = ToolButtonsViewController::sharedInstance().view();
    ASSERT_EQ(bar->parentWidget(), window.toolButtonPlace());
    ASSERT_EQ(AppInfoViewController::sharedInstance().view()->parentWidget(), window.operationViewController()->infoBarPlace());
    // The window's enabling decisions reach the bar: no page, everything off.
    ToolButtonsViewController::sharedInstance().enableAllButtons();
    // All buttons were switched on just before, so finding them off can only be the work of this
    // call and not of their initial state.
    window.decideToolButtonsEnabled();
    for (int n = 0; n < LORToolButtonsView::kButtonCount; ++n)
        EXPECT_FALSE(bar->button(n)->isEnabled()) << n;
    // The order button is checked apart because it is not among the numbered ones.
    EXPECT_FALSE(bar->orderButton()->isEnabled());
    ToolButtonsViewController::sharedInstance().enableButtonsInitialize();
    window.resize(1100, 780);
    window.show();
    // Lets the pending layout and paint events run, so that the picture shows the bars in their
    // final places.
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(shotPath("main-window-bars.png")));
    window.hide();
}

} // namespace
