// The tab menu in the real main window: its tabs come back after a quit and a start, and the
// album-pages tab follows the sample book (pages, shown page, copy and paste buttons, reorder).
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/AlertCloser.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORPageView.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using lumora::testing::TempDir;

namespace {

// Holds no delegate itself, because the first test needs two in a row to play a quit and a new
// start. Each one is set up through prepare().
class TabMenuShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
    }
    void TearDown() override
    {
        // Takes the global services pointer off the test's delegate and puts the shared fake back
        // for the tests that follow.
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }
    // Must run before buildMainWindow, so that the window finds this delegate as its services.
    // Questions are answered with 0 and the final quit does nothing, so the whole quit path can
    // run inside the test process.
    static void prepare(D& delegate)
    {
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
        delegate.shellHooks().quitApplication = [] {};
    }

    TempDir dir;
    lumora::testing::AlertCloser alertCloser;
};

TEST_F(TabMenuShell, TabsComeBackAsTheQuitLeftThem)
{
    QDir(dir.path()).mkpath("pictures");
    const QString folder = dir.path() + "/pictures";
    {
        // The inner scope destroys the first delegate with its window before the second is made,
        // so only the stored preferences can carry the state over.
        D delegate;
        prepare(delegate);
        delegate.buildMainWindow();
        LORTabMenuViewController* tabMenu = delegate.mainWindowCtrl()->tabMenuCtrl();
        ASSERT_TRUE(tabMenu);
        EXPECT_EQ(tabMenu->parentWidget(), delegate.mainWindowCtrl()->tabMenuPlace());
        // These are the values of a first start with empty preferences: seven tabs, the first one
        // chosen, and the Pictures folder in the user's home.
        ASSERT_EQ(tabMenu->tabArray().size(), 7);
        EXPECT_EQ(tabMenu->tabView()->currentTabIndex(), 0);
        EXPECT_EQ(tabMenu->tabView()->currentFolderPath(), QDir::homePath() + "/Pictures");

        ASSERT_TRUE(tabMenu->tabView()->folderView()->reOpenFolder(folder));
        // A thumbnail size of 80 corresponds to a rate of 1.3, which is followed from here through
        // the store into the second window.
        NotificationCenter::defaultCenter().post("ChangeThumbnailSize", QVariantMap{{"value", 80.0f}, {"type", 0}});
        tabMenu->tabView()->selectTab(1);
        EXPECT_EQ(tabMenu->tabView()->currentIndex(), 1) << "the album-pages pane is shown";
        // The notification names type 0, yet the new rate must stand in the entry of each tab.
        for (const QVariant& entry : tabMenu->tabArray())
            EXPECT_NEAR(entry.toMap().value("tabThumbSizeRate").toDouble(), 1.3, 1e-6);
        // Quits in the application's own order: terminate() first, then the question whether it
        // may end. The stored state is read only after both.
        delegate.terminate();
        ASSERT_TRUE(delegate.shouldEnd());
    }
    // With nothing stored this gives an empty map, so the checks below fail with plain values
    // instead of reading an empty optional.
    const QVariantMap stored = D::readWindowsInfo().value_or(QVariantMap());
    EXPECT_EQ(stored.value("tabSelectIndex").toLongLong(), 1);
    EXPECT_EQ(stored.value("tabPath").toString(), folder);
    EXPECT_NEAR(stored.value("tabThumbSizeRate").toDouble(), 1.3, 1e-6);

    D again;
    prepare(again);
    again.buildMainWindow();
    LORTabMenuView* tabs = again.mainWindowCtrl()->tabMenuCtrl()->tabView();
    // Both the chosen tab and the pane actually shown are checked, since the two are separate
    // values.
    EXPECT_EQ(tabs->currentTabIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->currentFolderPath(), folder);
    EXPECT_NEAR(tabs->thumbnailRatio(), 1.3, 1e-6);
    // The rate has to reach the page grid itself, not only the tab view that keeps it.
    EXPECT_NEAR(tabs->pageView()->thumbnailView()->thumbnailSizeRate(), 1.3, 1e-6);
}

// Opens the sample book in a full main window for each test. The album, pane and grid pointers are
// borrowed from the delegate and its window and are good only until TearDown closes the book.
class SampleBookPages : public TabMenuShell {
protected:
    void SetUp() override
    {
        TabMenuShell::SetUp();
        // The base SetUp has cleared the preferences by now, so the window is built with the
        // default tabs.
        prepare(delegate);
        delegate.buildMainWindow();
        ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + "/samples/sample-book.kvd"));
        album = delegate.albumObject();
        ASSERT_TRUE(album);
        pane = delegate.mainWindowCtrl()->tabMenuCtrl()->tabView()->pageView();
        grid = pane->pageThumbnailView();
    }
    void TearDown() override
    {
        // The book is closed while the delegate still serves as the application's services; the
        // base teardown then replaces it.
        delegate.closeAlbumObj();
        TabMenuShell::TearDown();
    }

    D delegate;
    KROAlbumObject* album = nullptr;
    LORPageView* pane = nullptr;
    LORPageThumbnailView* grid = nullptr;
};

TEST_F(SampleBookPages, TheGridShowsEveryPageAndFollowsTheShownPage)
{
    ASSERT_EQ(grid->viewArray().size(), qint64(album->pageObjects().size()));
    // Index 3 is used just below, so the book needs at least four pages.
    ASSERT_GE(grid->viewArray().size(), 4);
    KROPageObject* third = album->pageObjects()[3].get();
    // The page travels in the user info under "page", not as the notification's object. The grid
    // must answer by selecting index 3, counted from 0.
    NotificationCenter::defaultCenter().post("SetPageObject", QVariant(), {{"page", QVariant::fromValue(third)}});
    EXPECT_EQ(grid->selIndexes(), QList<qint64>{3});
    EXPECT_TRUE(pane->copyButton()->isEnabled());
    // Copying takes exactly one page: two selected pages disable the button, and going back to one
    // enables it again.
    grid->setSelIndexArrayPtr({1, 2});
    EXPECT_FALSE(pane->copyButton()->isEnabled()) << "two pages";
    grid->setSelIndexArrayPtr({2});
    EXPECT_TRUE(pane->copyButton()->isEnabled());

    // Paste follows whether the book holds a copied page, both ways.
    EXPECT_FALSE(pane->pasteButton()->isEnabled());
    // A non-empty file id marks a copied page. The setter is followed by the notification, which
    // is what makes the pane look at the id again.
    album->setPagecopyFileID(album->pageObjects()[2]->getPageFileId());
    NotificationCenter::defaultCenter().post("ChangeCopyAndPasteButton");
    EXPECT_TRUE(pane->pasteButton()->isEnabled());
    // Paste depends on the held copy alone, so even an empty selection leaves it enabled.
    grid->setSelIndexArrayPtr({});
    EXPECT_TRUE(pane->pasteButton()->isEnabled()) << "stays while the copy is held";
    album->setPagecopyFileID(QString());
    NotificationCenter::defaultCenter().post("ChangeCopyAndPasteButton");
    EXPECT_FALSE(pane->pasteButton()->isEnabled());
}

TEST_F(SampleBookPages, ReorderMovesPagesOfOneDocumentAndRefusesTheRest)
{
    const qint64 count = qint64(album->pageObjects().size());
    // Remembers the pages by pointer in their first order, so that a move can be checked by
    // identity and not by content.
    std::vector<KROPageObject*> before;
    for (const auto& page : album->pageObjects())
        before.push_back(page.get());
    // These two checks secure what the test builds on: page 0 has a different file id from page 1,
    // while pages 1 and 2 share one and may change places.
    ASSERT_NE(before[0]->getPageFileId(), before[1]->getPageFileId()) << "the cover has a document of its own";
    ASSERT_EQ(before[1]->getPageFileId(), before[2]->getPageFileId());

    // A refused move returns false and must leave the order as it was.
    EXPECT_FALSE(grid->concludeReorder({0}, 3)) << "the cover among the inner pages";
    EXPECT_EQ(album->pageObjects()[0].get(), before[0]);

    // The target is an insertion place counted in the old order. Moving page 1 to place 3 puts it
    // before the old page 3, so A B C D becomes A C B D and the moved page ends at index 2.
    ASSERT_TRUE(grid->concludeReorder({1}, 3));
    EXPECT_EQ(album->pageObjects()[1].get(), before[2]);
    EXPECT_EQ(album->pageObjects()[2].get(), before[1]);
    // The page's own number has to follow the new order, not just its place in the list.
    EXPECT_EQ(album->pageObjects()[1]->getPageNum(), 1);
    ASSERT_EQ(grid->viewArray().size(), count);
    // The thumbnails must be numbered without gaps again, because the selection and the drag data
    // work with these indexes.
    for (qint64 i = 0; i < count; ++i)
        EXPECT_EQ(grid->viewArray()[i]->thumbIndex(), i);

    // The page strip's drag payload written by the grid names the moved pages' new places.
    grid->setSelIndexArrayPtr({2});
    // Writes the drag data and reads it back through the same grid. The moved page is now at index
    // 2, so that index must come out, as one item and not as a list of file paths.
    const auto data = grid->newDragPasteboardData();
    const auto decoded = grid->readObjectForType(BaseThumbnailView::kPageThumbnailDragging, data.get());
    ASSERT_TRUE(decoded && !decoded->isPaths && decoded->items.size() == 1);
    EXPECT_EQ(decoded->items[0]->thumbIndex(), 2);
}

} // namespace
