// From a start without a file through every step of the product selection to a new book in the
// editing view, through the real delegate and main window; saved, closed and opened again as it
// was. Each step is left as a picture for a look by eye.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROProductSelectionConnection.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/UserDefaults.h"
#include "product/newSelectProductWindow.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTopController.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using W = newSelectProductWindow;
using lumora::testing::TempDir;

namespace {

// The wait runs the event loop for 30 ms so that pending layout and painting are done before the
// grab. The result of saving is not checked: a picture that cannot be written does not fail a
// test.
void shoot(QWidget* widget, const char* name)
{
    QTest::qWait(30);
    widget->grab().save(lumora::testing::shotPath(QString::fromLatin1(name)));
}

// Runs the real delegate, but questions, file panels, quitting and opening addresses are replaced,
// so no test waits for a user or ends the test program.
class ProductEndToEnd : public ::testing::Test {
protected:
    // The defaults are emptied first, so no choice from an earlier run reaches the steps. The
    // delegate becomes the application's services here, before a test builds the main window.
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        // Each question is answered with 0 at once. The texts are collected because the assertions
        // print them when no book comes out.
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            messages << message;
            return 0;
        });
        // A panel takes the next path from typed, in order; with none left it returns an empty
        // string.
        delegate.setPanelRunner([this](const D::PanelRequest&) { return typed.isEmpty() ? QString() : typed.takeFirst(); });
        delegate.shellHooks().quitApplication = [this] { ++quits; };
        delegate.documentHooks().openUrl = [](const QString&) {};
    }
    // The album is closed while the delegate is still the installed service. The shared fake then
    // takes its place, because the delegate is a member of the fixture and dies right after this;
    // the global pointer would otherwise outlive it.
    void TearDown() override
    {
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    D delegate;
    TempDir dir;
    // The paths the coming file panels return, first one first; a test fills it before the call
    // that opens a panel.
    QStringList typed;
    QStringList messages;
    // Counts the calls of the quit hook. Each test has a fixture of its own, so it starts at 0.
    int quits = 0;
};

// Walks top, type, size, finish and page count by clicking each step's button, then saves, closes
// and loads the book. The tab is asserted after each step, since the next click makes sense only
// on the step that should now be showing.
TEST_F(ProductEndToEnd, NewBookFromEveryStepIsSavedAndOpenedAgain)
{
    delegate.buildMainWindow();
    delegate.introduceInitialOperation(); // what a start without a file ends in
    ASSERT_TRUE(KROProductSelectionConnection::of(&delegate)->isOpen());
    W* window = KROProductSelectionConnection::of(&delegate)->window();
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(delegate.mainWindowCtrl()->isVisible());
    EXPECT_EQ(window->currentTab(), W::kTop);
    EXPECT_TRUE(delegate.isNewSelStepTopDialog());
    shoot(window, "product-0-start.png");

    window->topStep()->newCreateButton()->click();
    ASSERT_EQ(window->currentTab(), W::kBookType);
    EXPECT_FALSE(delegate.isNewSelStepTopDialog());
    shoot(window, "product-1-booktype.png");
    window->bookTypeStep()->buttons()[0]->click(); // hard cover
    ASSERT_EQ(window->currentTab(), W::kBookSize);
    shoot(window, "product-2-size.png");
    window->bookSizeStep()->sizeList(0)->buttons()[0]->click(); // A4
    ASSERT_EQ(window->currentTab(), W::kBookFinish);
    shoot(window, "product-3-finish.png");
    window->bookFinishStep()->buttons()[0]->click(); // gloss
    ASSERT_EQ(window->currentTab(), W::kBookPage);
    // The button is found by its tag and not by its place in the row. Tag 1 is the choice that
    // ends as "P12" in the book's attributes.
    NewSelectStepBookPageController* pages = window->bookPageStep();
    MouseOverButton* twelve = nullptr;
    for (MouseOverButton* b : pages->buttons())
        if (b->property("tag").toInt() == 1)
            twelve = b;
    ASSERT_TRUE(twelve);
    twelve->click();
    shoot(window, "product-4-pages.png");
    pages->createBookButton()->click();
    // Lets the work queued by the last click run before the album is looked at.
    QCoreApplication::processEvents();

    ASSERT_TRUE(delegate.albumObject()) << messages.join(" | ").toStdString();
    EXPECT_FALSE(KROProductSelectionConnection::of(&delegate)->isOpen());
    EXPECT_EQ(quits, 0);
    KROAlbumObject* album = delegate.albumObject();
    EXPECT_EQ(album->pageObjects().size(), 13u) << "the cover and twelve pages";
    // The choices made in the steps are read back from the defaults, where they are kept as short
    // keys.
    const QVariantMap attributes = UserDefaults::standard().dictionary("BookAttributes");
    EXPECT_EQ(attributes.value("PageKey"), "P12");
    EXPECT_EQ(attributes.value("FinishKey"), "GL");
    LORMainWindowController* main = delegate.mainWindowCtrl();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(main->pageObject());
    // The editor opens on the first page object, the cover, and it must be the album's own object
    // and not a copy.
    EXPECT_EQ(main->pageObject(), album->pageObjects().front().get());
    // Page 1 is the first one after the cover. Its size is noted now, since the page itself goes
    // with the album before the comparison.
    const gfx::Rect pageRect = album->pageObjects()[1]->getLayerRect();
    shoot(main, "product-5-editing.png");

    const QString path = dir.file("new.kvd");
    // Answers the file panel that saving opens.
    typed = {path};
    ASSERT_TRUE(delegate.saveAsAlbumObject(false)) << messages.join(" | ").toStdString();
    // The open book goes before loading, so the checks below see what was read from the file. The
    // album pointer from above must not be used from here on.
    ASSERT_TRUE(delegate.deleteAlbumObject());
    ASSERT_TRUE(delegate.loadAlbumObject(path)) << messages.join(" | ").toStdString();
    ASSERT_TRUE(delegate.albumObject());
    EXPECT_EQ(delegate.albumObject()->pageObjects().size(), 13u);
    const gfx::Rect again = delegate.albumObject()->pageObjects()[1]->getLayerRect();
    EXPECT_DOUBLE_EQ(again.width(), pageRect.width());
    EXPECT_DOUBLE_EQ(again.height(), pageRect.height());
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("PageKey"), "P12");
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("SizeKey"), "A4");
}

// Closing the product window with no book made has to end the application and must not bring up an
// empty editor.
TEST_F(ProductEndToEnd, ClosingTheWindowWithoutABookEndsTheApplication)
{
    delegate.buildMainWindow();
    delegate.introduceInitialOperation();
    ASSERT_TRUE(KROProductSelectionConnection::of(&delegate)->isOpen());
    bool terminated = false;
    // Takes the place of the fixture's hook, so quits does not count in this test.
    delegate.shellHooks().quitApplication = [&] { terminated = true; };
    KROProductSelectionConnection::of(&delegate)->window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(KROProductSelectionConnection::of(&delegate)->isOpen());
    // Either way of ending passes: the quit hook was called, or the delegate says it should end.
    EXPECT_TRUE(terminated || delegate.shouldEnd());
    EXPECT_FALSE(delegate.mainWindowCtrl()->isVisible());
}

// While the main window is hidden, the product window's bar has to offer the application commands,
// and they must be the very same actions as in the main window.
TEST_F(ProductEndToEnd, TheStartWindowOffersTheApplicationCommands)
{
    delegate.buildMainWindow();
    delegate.introduceInitialOperation();
    W* window = KROProductSelectionConnection::of(&delegate)->window();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_FALSE(delegate.mainWindowCtrl()->isVisible());
    QMenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    // A native menu bar is shown outside the window, so it passes without being visible in it.
    EXPECT_TRUE(bar->isVisibleTo(window) || bar->isNativeMenuBar());
    // The steps still show whole below the bar.
    EXPECT_GE(window->height(), W::kHeaderHeight + W::kStepHeight + (bar->isNativeMenuBar() ? 0 : bar->height()));

    // Each item as a user finds it: its menu opened from this window's bar, then chosen.
    const auto item = [&](int menuTag, int itemTag) -> QAction* {
        for (QAction* top : bar->actions()) {
            if (!top->menu() || top->data().toInt() != menuTag)
                continue;
            // Sent by hand because no menu really pops up here; whatever fills or updates a menu
            // on opening gets its chance before the entries are searched.
            Q_EMIT top->menu()->aboutToShow();
            // The isValid check matters for item 0: an entry without data also converts to 0 and
            // could be taken for "About".
            for (QAction* entry : top->menu()->actions())
                if (entry->data().isValid() && entry->data().toInt() == itemTag)
                    return entry;
        }
        return nullptr;
    };
    // Menu tag, item tag and the name a failure prints.
    const struct {
        int menu, item;
        const char* what;
    } commands[] = {{0, 0, "About"}, {0, 1, "Preferences"}, {0, 6, "Quit"}, {1, 12, "Check for Updates"}};
    for (const auto& c : commands) {
        QAction* entry = item(c.menu, c.item);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_TRUE(entry->isEnabled()) << c.what;
        // With one shared action, its enabled state and what it triggers cannot differ between the
        // two windows.
        EXPECT_EQ(entry, delegate.menuItem(c.menu, c.item)) << c.what << ": the main window's own item";
    }
    int quitsBefore = quits;
    item(0, 6)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, quitsBefore + 1);
}

// The quit key has to work in the product window as well, with the main window still hidden.
TEST_F(ProductEndToEnd, TheStartWindowTakesTheApplicationKeys)
{
    delegate.buildMainWindow();
    delegate.introduceInitialOperation();
    W* window = KROProductSelectionConnection::of(&delegate)->window();
    ASSERT_TRUE(window && window->isVisible());
    // Qt runs a window's shortcuts only while that window is active, so the key is sent after the
    // activation has been confirmed.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

// Checks the order of three events: the product window goes, the editor appears, then the news
// opens.
TEST_F(ProductEndToEnd, TheNewsComesOverTheEditorOnceTheProductWindowHasGone)
{
    delegate.buildMainWindow();
    // Set before the start, so the news is already waiting while the user goes through the steps.
    delegate.setNewsInfo(QStringLiteral("https://news.example/banner"), QStringLiteral("News"));
    struct Seen {
        bool productWindowShown, mainWindowShown;
    };
    std::vector<Seen> news;
    // Notes which windows are visible at the moment the news is asked for; looking later would not
    // show whether it came too early.
    delegate.documentHooks().runNewsWindow = [&](const QString&, const QString&) {
        KROProductSelectionConnection* connection = KROProductSelectionConnection::of(&delegate);
        news.push_back({connection->isOpen() && connection->window()->isVisible(), delegate.mainWindowCtrl()->isVisible()});
    };
    delegate.introduceInitialOperation();
    W* window = KROProductSelectionConnection::of(&delegate)->window();
    ASSERT_TRUE(window);
    window->topStep()->newCreateButton()->click();
    window->bookTypeStep()->buttons()[0]->click();
    window->bookSizeStep()->sizeList(0)->buttons()[0]->click();
    window->bookFinishStep()->buttons()[0]->click();
    NewSelectStepBookPageController* pages = window->bookPageStep();
    // Any page count will do here, so the first button is taken once the list is known not to be
    // empty.
    ASSERT_FALSE(pages->buttons().empty());
    pages->buttons().front()->click();
    pages->createBookButton()->click();
    QCoreApplication::processEvents();

    ASSERT_TRUE(delegate.albumObject()) << messages.join(" | ").toStdString();
    // The news follows the book's first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !news.empty(); }));
    // One more round of events, so that a second news window would be counted by the check for
    // exactly one.
    QCoreApplication::processEvents();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_FALSE(news[0].productWindowShown);
    EXPECT_TRUE(news[0].mainWindowShown);
}

} // namespace
