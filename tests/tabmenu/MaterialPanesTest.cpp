// The material panes against the sample print service: the category menu, the used-category
// filter, the apply and cancel payloads, the design-board pane's page rule and the tool-bar rule.
#include "materials/MaterialServiceFixture.h"
#include "tabmenu/TabMenuTestSupport.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "tabmenu/LORBoardView.h"
#include "tabmenu/LORDesignBoardView.h"
#include "tabmenu/LORIllustThumbnailView.h"
#include "tabmenu/LORIllustView.h"
#include "tabmenu/LORKatanukiView.h"
#include "tabmenu/LORTabMenuManager.h"

#include <QComboBox>
#include <QMenu>

namespace lumora {
namespace {

using testing::MaterialServiceFixture;
using testing::spinUntil;

// Gives one entry for each line of the pop-up, with "|" for a line that has no category, a
// separator. Separators keep their place, so an index in this list is also the position that
// selectCategory takes.
QStringList entryIDs(const LORMenuView& pane)
{
    QStringList ids;
    for (int i = 0; i < pane.categoryListPopUp()->count(); ++i) {
        const auto category = pane.categoryAt(i);
        ids << (category ? category->categoryID() : QStringLiteral("|"));
    }
    return ids;
}

// A pane under test gets its lists through the manager from the sample service, and the service's
// record of requests shows what was asked for. The manager belongs to the test, but
// LORTabMenuManager is shared by the whole process, so it is lent the manager for one test and
// must give it up afterwards. Fetching goes on after a call returns, so tests call settle before
// they look at a pane.
class MaterialPanesTest : public MaterialServiceFixture {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the service is there for as long as
        // the manager may use it.
        MaterialServiceFixture::SetUp();
        LORTabMenuManager::sharedInstance().setMaterialManager(&manager);
    }
    void TearDown() override
    {
        // The shared object lets go of the manager before this member is destroyed. Downloads
        // still under way are then waited out while the service is up.
        LORTabMenuManager::sharedInstance().setMaterialManager(nullptr);
        manager.waitStopDownloadThreadAll();
        MaterialServiceFixture::TearDown();
    }
    // Sets the pane up as the tab view does, builds its menus and waits for the first list.
    void open(LORMenuView& pane, qint64 type)
    {
        pane.setViewType(type);
        // Material kinds are numbered two below the view types: type 3 is kind 1, type 6 is kind
        // 4. The queue key and the category list must be those of the same kind.
        pane.thumbnailView()->setQueueKey(LORMaterialManager::getMaterialInfoKey(type - 2));
        manager.updateCategoryList(type - 2);
        pane.resize(500, 300);
        // Comes after updateCategoryList, because the menu is built from the lists that call
        // brings in.
        pane.makeCategory();
        settle(pane);
    }
    static void settle(LORMenuView& pane)
    {
        // The pane is at rest only when the list has been fetched, the thumbnails are made and no
        // update is running. The ASSERT leaves this helper only, not the test that called it.
        ASSERT_TRUE(spinUntil([&] {
            return !pane.isFetchingList() && !pane.thumbnailView()->isMakingThumbnail() && !pane.isUpdateNow();
        }));
    }
    // Counts the item lists asked for so far. Tests compare two readings, with settle in between
    // so that a late request is counted too.
    qsizetype itemRequests() const { return requestsOf(QStringLiteral("GETITEM")).size(); }

    LORMaterialManager manager;
};

TEST_F(MaterialPanesTest, CategoryMenuOrderAndTheOwnFilesFolder)
{
    LORIllustView pane;
    EXPECT_TRUE(QFileInfo(KROUtilsPaths::illustRootFolderPath()).isDir()) << "made when the pane loads";
    EXPECT_EQ(pane.folderPath(), KROUtilsPaths::illustRootFolderPath());
    open(pane, 3);
    // Sorted as text, "10" would come before "3"; this order shows that the ids are compared as
    // numbers.
    EXPECT_EQ(entryIDs(pane), (QStringList{"000", "|", "-1", "-2", "|", "3", "10"})) << "ids by their value";
    EXPECT_EQ(pane.categoryListPopUp()->currentIndex(), 0);
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 3) << "the whole list is shown first";
    ASSERT_EQ(pane.sortMenu()->actions().size(), 2);
    EXPECT_EQ(pane.orderAt(0), "1");

    // The own files: the pane's folder as plain pictures, and no downloads for it.
    testing::writeMarker(KROUtilsPaths::illustRootFolderPath() + "/sub/mine.jpg");
    // Positions count the separators: 0 is "000", 2 is "-1", 3 is "-2", the own files, and 5 is id
    // 3.
    pane.selectCategory(3);
    settle(pane);
    EXPECT_TRUE(pane.thumbnailView()->isUserData());
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 1) << "subfolders are listed too";

    // Choosing the chosen category again asks nothing.
    const qsizetype before = itemRequests();
    pane.selectCategory(5);
    settle(pane);
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 2) << "Spring";
    const qsizetype afterSpring = itemRequests();
    EXPECT_GT(afterSpring, before);
    // The same position a second time: the request count must stay where the first choice left it.
    pane.selectCategory(5);
    settle(pane);
    EXPECT_EQ(itemRequests(), afterSpring);
}

TEST_F(MaterialPanesTest, APaneSaysLoadingWhileItsListsAreAwaited)
{
    // The refresh after a book opens: until the kind's lists arrive the pane has nothing to show,
    // and says it is loading rather than that there are no items; a list that fails ends that.
    const QString loading = localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_LOADING"));
    const QString count = localizedString(QStringLiteral("STR_PAIN_COMMON_STATUS_BAR_FILE_COUNT"));
    struct Case {
        const char* name;
        bool arrives;
        QString finally;
    };
    for (const Case& c : {Case{"arrives", true, count.arg(3)}, Case{"fails", false, count.arg(0)}}) {
        SCOPED_TRACE(c.name);
        // A manager of its own for each case, so lists fetched by the fixture's manager or in the
        // case before cannot fill the pane.
        LORMaterialManager awaited;
        // A delay this long keeps a failed list from being asked for again while the test is
        // running.
        awaited.setCategoryListRetryDelay(600000);
        LORTabMenuManager::sharedInstance().setMaterialManager(&awaited);
        if (!c.arrives)
            service().write(QStringLiteral("service/materials/Illust/category.xml"), "<list value=\"9\"/>");
        // Replies are held before the refresh is requested; otherwise the list could arrive before
        // the first look at the status text.
        service().service().holdReplies(true, {QStringLiteral("GETCATEGORY")});
        LORIllustView pane;
        pane.setViewType(3);
        pane.thumbnailView()->setQueueKey(QStringLiteral("Illust"));
        pane.resize(500, 300);
        awaited.requestCategoryListRefresh();
        pane.makeCategory();
        // The pane itself comes to rest although the manager is still waiting for its lists. The
        // loading text must therefore come from the manager's state, not from work in the pane.
        settle(pane);
        EXPECT_EQ(pane.statusText(), loading);
        // A held reply proves that the request has reached the service. The text is thus checked
        // both before this is certain and after it.
        ASSERT_TRUE(spinUntil([&] { return service().service().heldRequests() > 0; }));
        EXPECT_EQ(pane.statusText(), loading) << "asked for";

        service().service().holdReplies(false);
        // First the manager's refresh has to end, then the pane has to take up the result.
        // Settling the pane alone could find it at rest with the loading text still showing.
        ASSERT_TRUE(spinUntil([&] { return !awaited.isRefreshingCategoryLists(); }));
        settle(pane);
        EXPECT_EQ(pane.statusText(), c.finally);
        EXPECT_EQ(pane.thumbnailView()->viewArray().size(), c.arrives ? 3 : 0);
        // The fixture's manager goes back before awaited is destroyed at the end of this pass, or
        // the shared object would be left pointing at a dead one. The pane was declared later and
        // is destroyed earlier than awaited.
        LORTabMenuManager::sharedInstance().setMaterialManager(&manager);
        awaited.waitStopDownloadThreadAll();
    }
}

TEST_F(MaterialPanesTest, CategoriesNoMaterialUsesAreLeftOut)
{
    // The file names 10 before 3 and adds 7, which no sample mask uses. The menu must put the
    // first two in order and drop the third.
    service().write(QStringLiteral("service/materials/Mask/category.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">"
                    "<category id=\"000\" parentid=\"\">All</category><category id=\"10\" parentid=\"000\">Classic</category>"
                    "<category id=\"3\" parentid=\"000\">Spring</category><category id=\"7\" parentid=\"000\">Unused</category>"
                    "<order id=\"1\">Newest first</order></list>\n");
    LORKatanukiView pane;
    open(pane, 4);
    EXPECT_EQ(entryIDs(pane), (QStringList{"000", "|", "-1", "-2", "|", "3", "10"}));

    // A single category: that category alone.
    service().write(QStringLiteral("service/materials/Mask/category.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">"
                    "<category id=\"000\" parentid=\"\">All</category></list>\n");
    // The pane is already open, so only the two steps that matter are repeated: fetch the changed
    // list, then build the menu from it.
    manager.updateCategoryList(4 - 2);
    pane.makeCategory();
    settle(pane);
    // With a single category the fixed entries "-1" and "-2" and the separators go as well.
    EXPECT_EQ(entryIDs(pane), (QStringList{"000"}));
}

TEST_F(MaterialPanesTest, ApplyAndCancelPayloads)
{
    // One list collects all five notifications in order of arrival, so each size check also shows
    // that none of the others was posted in between.
    QList<Notification> seen;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Declared after seen, so the handles are destroyed before the list their observers write to.
    std::vector<ObserverHandle> observers;
    for (const char* name : {"ApplyIllust", "ApplyKatanuki", "ApplyBoard", "CancelKatanuki", "CancelBoard"})
        observers.emplace_back(center, center.addObserver(QLatin1String(name), [&](const Notification& n) { seen << n; }));

    LORKatanukiView masks;
    open(masks, 4);
    ASSERT_EQ(masks.thumbnailView()->viewArray().size(), 2);
    masks.thumbnailView()->apply();
    EXPECT_TRUE(seen.isEmpty()) << "nothing selected: nothing posted";
    // The reverse of the grid's order: the first item posted must be cell 1, which tells the order
    // of selection from the order of the grid.
    masks.thumbnailView()->setSelIndexArrayPtr({1, 0});
    masks.thumbnailView()->apply();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].name, "ApplyKatanuki");
    const QVariantList items = seen[0].userInfo.value("thumbItemArray").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(seen[0].object.toList(), items) << "the object is the same array";
    EXPECT_EQ(items[0].toMap().value("materialName").toString(), "rounded.png") << "selection order";
    // The grid holds its items by their base type; the cast reaches the material data, whose path
    // must be the one posted.
    const auto first = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(masks.thumbnailView()->viewArray()[1]);
    EXPECT_EQ(items[0].toMap().value("dataPath").toString(), first->materialCacheData()->dataPath());
    masks.cancelKatanuki();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].name, "CancelKatanuki");
    EXPECT_EQ(seen[1].object.toStringList().size(), 2);

    LORIllustView illustrations;
    open(illustrations, 3);
    illustrations.thumbnailView()->setSelIndexArrayPtr({2});
    illustrations.thumbnailView()->apply();
    ASSERT_EQ(seen.size(), 3);
    // Illustrations are posted in another form than masks: the object is the grid, not the item
    // array, and userInfo carries the view type beside the items.
    EXPECT_EQ(seen[2].name, "ApplyIllust");
    EXPECT_EQ(seen[2].object.value<QObject*>(), illustrations.thumbnailView()) << "the grid is the object";
    EXPECT_EQ(seen[2].userInfo.value("type").toLongLong(), 3);
    EXPECT_EQ(seen[2].userInfo.value("thumbItemArray").toList().size(), 1);

    LORBoardView boards;
    open(boards, 5);
    // Nothing has been selected on this pane, yet the notification is expected: unlike apply,
    // cancelling does not depend on a selection.
    boards.cancelShape();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[3].name, "CancelBoard");
}

TEST_F(MaterialPanesTest, DesignBoardsReloadOnlyForAnotherPageDocument)
{
    LORDesignBoardView pane;
    open(pane, 6);
    EXPECT_EQ(entryIDs(pane), (QStringList{"000", "|", "-1", "|", "3", "10"})) << "no own files";
    // The category menu is there, but the grid stays empty until the pane has a page.
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 0) << "no page yet";

    pane.setPageObject(QStringLiteral("P1"));
    settle(pane);
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 2);
    const QStringList asked = requestsOf(QStringLiteral("GETITEM"));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().contains(QStringLiteral("NOWPAGE=P1"))) << asked.last().toStdString();

    // The position chosen stays chosen and remembered through the rebuild a page change makes.
    pane.selectCategory(4);
    // There is no "-2" entry in this menu, so position 4 is id 3, where the other panes have it at
    // 5.
    settle(pane);
    ASSERT_EQ(pane.thumbnailView()->viewArray().size(), 1);
    const qsizetype before = itemRequests();
    // The same page id once more must not lead to a request; only P2 below does.
    pane.setPageObject(QStringLiteral("P1"));
    settle(pane);
    EXPECT_EQ(itemRequests(), before) << "a page of the same document changes nothing";
    pane.setPageObject(QStringLiteral("P2"));
    settle(pane);
    EXPECT_GT(itemRequests(), before);
    EXPECT_TRUE(requestsOf(QStringLiteral("GETITEM")).last().contains(QStringLiteral("NOWPAGE=P2")));
    // The rebuild has to restore two things that can drift apart: the line shown in the pop-up and
    // the position the pane remembers. Choosing 4 again without a new request shows that they
    // agree.
    EXPECT_EQ(pane.categoryListPopUp()->currentIndex(), 4);
    EXPECT_EQ(pane.selectCategoryIndex(), 4);
    const qsizetype afterP2 = itemRequests();
    pane.selectCategory(4);
    settle(pane);
    EXPECT_EQ(itemRequests(), afterP2) << "the re-selected position is the remembered one";
}

TEST_F(MaterialPanesTest, DesignBoardsFollowThePageTheEditingViewAnnounces)
{
    LORDesignBoardView pane;
    // Opened without a page, so the two boards found at the end can come only from the
    // notification.
    open(pane, 6);
    // The page travels as a bare void pointer: the receiver must read it back as this very type,
    // and the object has to live for as long as it is used.
    KROPageObject page;
    page.setPageFileId(QStringLiteral("P3"));
    // As the editing view posts it when it shows a page.
    NotificationCenter::defaultCenter().post(QStringLiteral("SetPageObject"), QVariant(),
                                             {{QStringLiteral("page"), QVariant::fromValue(static_cast<void*>(&page))}});
    settle(pane);
    EXPECT_EQ(pane.getPageFileIdOfPage(), std::optional<QString>(QStringLiteral("P3")));
    EXPECT_EQ(pane.thumbnailView()->viewArray().size(), 2);
}

TEST(MaterialToolBar, OneLineUntilTheControlsDoNotFit)
{
    const QSizeF popup(120, 22), cancel(30, 22), sort(28, 22);
    // The width at which everything just fits: the right margin plus 120, 30 and 28, the last
    // three making 178.
    const double exact = LORMaterialView::kMarginR + 120 + 30 + 28;
    const auto one = LORMaterialView::toolBarLayout(exact, 300, popup, cancel, sort);
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_EQ(one.cancel.x(), 120);
    EXPECT_EQ(one.sort.x(), 150);
    EXPECT_EQ(one.popup.y(), 300 - 26 - 28);
    // One point less moves cancel and sort to a line of their own, 30 points higher: y is 216,
    // against 246 for the pop-up on one line. Sort still follows cancel, at x 30.
    const auto two = LORMaterialView::toolBarLayout(exact - 1, 300, popup, cancel, sort);
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_EQ(two.cancel, QPoint(0, 300 - 26 - 28 - 30));
    EXPECT_EQ(two.sort, QPoint(30, 300 - 26 - 28 - 30));
    // Without a cancel button the sort button takes its place.
    const auto noCancel = LORMaterialView::toolBarLayout(LORMaterialView::kMarginR + 148, 300, popup, QSizeF(), sort);
    EXPECT_EQ(noCancel.lineCount, 1);
    EXPECT_EQ(noCancel.sort.x(), 120);
    // A default QSizeF has a width of -1, not 0. Added in as it is, it would make 120 and 28 seem
    // to fit into 147; the absent button has to be left out of the sum, and sort then starts the
    // second line at 0.
    EXPECT_EQ(LORMaterialView::toolBarLayout(LORMaterialView::kMarginR + 147, 300, popup, QSizeF(), sort).sort.x(), 0);
    // Unrounded widths count: 0.5 over the width is two lines.
    EXPECT_EQ(LORMaterialView::toolBarLayout(exact, 300, QSizeF(120.5, 22), cancel, sort).lineCount, 2);
}

} // namespace
} // namespace lumora
