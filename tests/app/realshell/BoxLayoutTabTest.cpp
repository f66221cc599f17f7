// The box-layout tab of the real main window, driven as a user would: the layouts that fit the
// shown page are listed with their names under their previews; the sample service's layouts are
// offered by category, fetched with the grid's download command and dragged onto the page.
#include "app/realshell/RealShellFixture.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "editor/KRODocumentView.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtils.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "objects/KROObject.h"
#include "objects/KROObjectTypes.h"
#include "platform/gfx/Geometry.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"
#include "tabmenu/boxlayout/LORBoxView.h"
#include "support/BoxLayoutFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

namespace lumora::testing {
namespace {

// Runs the box-layout pane against the real window, from the listed layouts to the boxes on a
// page. A test usually opens the tab on a page with a box area, waits with listed() until the grid
// has settled, and selects a cell by index. The layout file is then fetched by the download
// command, a double click, a drop or the apply button. Drops go through performDrop() with the
// grid's own drag data, and the outcome is read back by counting boxes on the page. Selection
// comes before fetching or dragging, since both act on the selected cell.
class BoxLayoutsInTheWindow : public RealShell {
protected:
    // Looked up from window() at each call, so nothing here holds on to a pane or grid across
    // restart().
    LORBoxView* pane() const { return window()->tabMenuCtrl()->tabView()->boxView(); }
    LORBoxThumbnailView* grid() const { return pane()->boxThumbnailView(); }
    // Shows the first page that has a box area and opens the box-layout tab on it.
    KROPageObject* openTabOnPageWithBoxArea()
    {
        // Page 0 is passed over even if it has a box area; the test for a page without a fitting
        // area uses that page as its cover.
        for (const auto& candidate : album()->pageObjects())
            if (!candidate->getBoxAreaArray().isEmpty() && candidate->getPageNum() > 0) {
                // The page is shown first, so that the tab opens on the page whose layouts are
                // wanted.
                showPage(candidate->getPageNum());
                window()->tabMenuCtrl()->tabView()->selectTab(2);
                // A plain pointer that does not keep the page alive; no test uses it past
                // restart().
                return candidate.get();
            }
        // Callers assert on the result, so a book without such a page stops the test at once.
        return nullptr;
    }
    bool listed(qint64 count)
    {
        // Both conditions are needed: the right number of cells may already stand there while
        // thumbnails are still being made. The result is false when waitFor() gives up.
        return waitFor([&] { return !grid()->isMakingThumbnail() && grid()->viewArray().size() == count; });
    }
    qint64 boxesOn(const KROPageObject* page) const
    {
        // Counts the direct entries of the page's object array; it does not look inside an entry,
        // so a box held by another object would not be counted.
        qint64 boxes = 0;
        for (KROObject* object : page->getObjectArray())
            boxes += object->objectType() == kObjectTypeBox ? 1 : 0;
        return boxes;
    }
    // The view point at the middle of the page's first mount area.
    QPointF mountAreaCentre(const KROPageObject* page) const
    {
        // Takes the first mount area of the first box area. front() needs a non-empty list, so the
        // page must have both; openTabOnPageWithBoxArea() checks for the box area.
        const QVariantMap mount =
            page->getBoxAreaArray().front().toMap().value("BoxMountArea").toList().front().toMap();
        const gfx::Rect pixels = gfx::rectFromString(mount.value("BoxMountAreaBox").toString());
        // The stored rectangle is in pixels, so the page's resolution is needed to bring it to the
        // layer's unit. The middle is taken there and then turned into a view point, because
        // performDrop() expects view coordinates.
        const gfx::Rect micro = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, pixels, page->getDpi());
        const gfx::Point centre = page->getViewPointFromLayerPoint({micro.midX(), micro.midY()});
        return QPointF(centre.x, centre.y);
    }
    QString shot(const QString& name)
    {
        // The scratch folder is used when the variable is not set. Setting it collects the
        // pictures of a run in one place.
        const QString folder = qEnvironmentVariable("LUMORA_SCREENSHOTS", scratch(QString()));
        const QString path = QDir(folder).filePath(name);
        // grab() renders the widget itself, so other windows lying over it do not appear in the
        // picture. The result of save() does not affect the test.
        window()->grab().toImage().save(path);
        return path;
    }
};

// Writes two layouts by hand, one of them in the favourites folder, and then looks for the drawn
// names in a picture of the window instead of trusting the item data alone.
TEST_F(BoxLayoutsInTheWindow, NamesStandUnderThePreviewsInTheWindow)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown) << "the sample book has a page with a box area";
    // Both files carry the id of the page's own first box area, which makes them layouts for this
    // page.
    const QString boxId = shown->getBoxAreaArray().front().toMap().value("BoxArea").toString();
    const QString root = KROUtils::boxRootFolderPath();
    writeTwoBoxLayout(root + "/Wide pair.txt", boxId);
    writeTwoBoxLayout(root + "/Favorite/Kept.txt", boxId);
    // The user's own layouts: their entry of the category pop-up, once the service's categories
    // are there.
    ASSERT_TRUE(waitFor([&] { return pane()->categoryListPopUp()->count() > 3 && !pane()->isFetchingList(); }));
    // Index 3 follows the first category (0), a separator (1) and the favourites (2). That is why
    // the wait above asks for more than three entries.
    pane()->selectCategory(3);
    ASSERT_TRUE(listed(2));
    // Lets the event loop run for a moment, so that outstanding paints are done before the
    // pictures are taken.
    QTest::qWait(50);
    shot("box-names.png");

    const QScrollArea* scroll = pane()->scrollView();
    // The visible part of the scroll area, in window coordinates, because the picture below is of
    // the whole window while the cells are measured in the grid.
    const QRect viewport(scroll->viewport()->mapTo(window(), QPoint(0, 0)), scroll->viewport()->size());
    // The loops below index this image with window coordinates, which fits a device pixel ratio of
    // 1.
    const QImage picture = window()->grab().toImage();
    QStringList names;
    for (const auto& item : grid()->viewArray()) {
        names << grid()->infoString(*item);
        const QRectF cell = item->thumbnailDisps().backRect;
        // Both rectangles are in grid coordinates. With the preview's foot at 100 and the cell's
        // foot at 120, the band below starts at 101 and is 120 - 100 - 1 = 19 high.
        const QRectF preview = item->thumbnailDisps().thumbRect;
        ASSERT_FALSE(preview.isEmpty());
        // The band between the preview's foot and the cell's foot holds the name: dark text pixels
        // that the user sees inside the pane's visible part.
        const QRect band = QRectF(cell.x(), preview.bottom() + 1, cell.width(), cell.bottom() - preview.bottom() - 1)
                               .toAlignedRect()
                               .translated(grid()->mapTo(window(), QPoint(0, 0)));
        // Must hold before the pixels are read: a band scrolled out of view would show other
        // content in the picture, or lie outside it.
        ASSERT_TRUE(viewport.contains(band)) << "the name line is inside the visible grid";
        // qGray() runs from 0 for black to 255 for white, so values under 100 count as dark. More
        // than ten such pixels are asked for, so a few stray ones do not pass for a name.
        int dark = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 10) << grid()->infoString(*item).toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Wide pair", "Kept"})) << "file names without extension, favourites last";
}

// Follows one layout of the service the whole way: pop-up entry, grid cell, fetched file, boxes on
// the page. At the end it switches to the user's own layouts to show that both sources share the
// grid.
TEST_F(BoxLayoutsInTheWindow, TheServicesLayoutsAreOfferedByCategoryAndOneReachesThePage)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitFor([&] { return pane()->categoryListPopUp()->count() > 0 && !pane()->isFetchingList(); }));
    // The first category, the favourites and the user's own layouts, then the others.
    ASSERT_TRUE(pane()->categoryAt(0));
    EXPECT_EQ(pane()->categoryAt(0)->categoryID(), "000");
    EXPECT_FALSE(pane()->categoryAt(1)) << "a separator";
    ASSERT_TRUE(pane()->categoryAt(2) && pane()->categoryAt(3));
    EXPECT_EQ(pane()->categoryAt(2)->categoryID(), "-1");
    EXPECT_EQ(pane()->categoryAt(3)->categoryID(), "-2");
    // The scan starts behind the fixed entries and skips those without a category, such as
    // separators. The order is checked too: sorted as text, "10" would come before "3".
    QStringList others;
    for (int i = 5; i < pane()->categoryListPopUp()->count(); ++i)
        if (const auto category = pane()->categoryAt(i))
            others << category->categoryID();
    EXPECT_EQ(others, (QStringList{"3", "10"}));
    EXPECT_EQ(pane()->sortMenu()->actions().size(), 2);

    // All of the service's layouts, in its order, each named under its cell.
    ASSERT_TRUE(listed(2)) << grid()->viewArray().size() << " user " << grid()->isUserData() << " list "
                           << (grid()->materialList() ? grid()->materialList()->materialDataDic().size() : -1)
                           << " items " << grid()->thumbnailArray().size() << " key " << grid()->queueKey().toStdString()
                           << " popup " << pane()->categoryListPopUp()->currentIndex() << " "
                           << messages.join(" | ").toStdString();
    QStringList names;
    for (const auto& item : grid()->viewArray())
        names << grid()->infoString(*item);
    // Sorted by name, "three-tiles" would come first, so this also shows that the service's order
    // is kept.
    EXPECT_EQ(names, (QStringList{"two-rows", "three-tiles"}));
    // The grid hands out items of a general type; the cast gives access to the box-specific calls.
    // The shared pointer also keeps the item alive should the grid rebuild its array.
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isUsableBox()) << "a layout file is fetched only when it is wanted";
    grid()->setSelIndexArrayPtr({0});
    ASSERT_TRUE(waitFor([&] { return !first->smallThumbCGImage().isNull(); }));
    EXPECT_FALSE(grid()->draggImage().isNull()) << "a layout not fetched yet is dragged by its thumbnail";
    shot("box-service.png");

    // The grid's download command fetches it; its preview for this page follows.
    grid()->download();
    ASSERT_TRUE(waitFor([&] { return !first->layoutBox()->layoutBoxImage().isNull(); })) << messages.join(" | ").toStdString();
    EXPECT_TRUE(grid()->activePageThumbnailArray().contains(first));
    QTest::qWait(50);
    shot("box-service-fetched.png");

    // Dragged onto the page: the layout's two boxes are placed there.
    qint64 boxesBefore = 0;
    for (KROObject* object : shown->getObjectArray())
        boxesBefore += object->objectType() == kObjectTypeBox ? 1 : 0;
    // The final count of two means something only from here. With one box on the page, that box
    // takes a place and one is added; with three, the count could not come out as two.
    ASSERT_LE(boxesBefore, 2);
    ASSERT_FALSE(grid()->draggImage().isNull());
    // The test owns the drag data and performDrop() gets a reference, so it has to live until the
    // drop is over.
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    const QVariantMap mount =
        shown->getBoxAreaArray().front().toMap().value("BoxMountArea").toList().front().toMap();
    const gfx::Rect pixels = gfx::rectFromString(mount.value("BoxMountAreaBox").toString());
    const gfx::Rect micro = KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitPixel, pixels, shown->getDpi());
    const gfx::Point centre = shown->getViewPointFromLayerPoint({micro.midX(), micro.midY()});
    ASSERT_TRUE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), QPointF(centre.x, centre.y), 0))
        << messages.join(" | ").toStdString();
    QApplication::processEvents();
    qint64 boxesAfter = 0;
    for (KROObject* object : shown->getObjectArray())
        boxesAfter += object->objectType() == kObjectTypeBox ? 1 : 0;
    EXPECT_EQ(boxesAfter, 2) << "with relocation the page's boxes take the layout's places, new ones fill the rest";
    shot("box-service-dropped.png");

    // The user's own layouts are one entry of the same pop-up.
    writeTwoBoxLayout(KROUtils::boxRootFolderPath() + "/Mine.txt", shown->getBoxAreaArray().front().toMap().value("BoxArea").toString());
    pane()->selectCategory(3);
    // isUserData() tells the new list from the service's, which may still be standing in the grid
    // right after the category is chosen.
    ASSERT_TRUE(waitFor([&] { return grid()->isUserData() && !grid()->isMakingThumbnail() && grid()->viewArray().size() == 1; }));
    EXPECT_EQ(grid()->infoString(*grid()->viewArray().front()), "Mine");
}

// The service marks its first layout as new; once it has been placed on a page the mark goes,
// and stays gone at the next start, though the service still lists it as new.
TEST_F(BoxLayoutsInTheWindow, APlacedLayoutIsNewNoLonger)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(listed(2)) << messages.join(" | ").toStdString();
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    auto second = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().back());
    ASSERT_TRUE(first && second);
    // isNewly() is what the service says, showsNewMark() what the grid displays. The test needs
    // both, since placing a layout changes the second and not the first.
    ASSERT_TRUE(first->materialData() && first->materialData()->isNewly());
    EXPECT_TRUE(grid()->showsNewMark(*first));
    EXPECT_FALSE(grid()->showsNewMark(*second));

    grid()->setSelIndexArrayPtr({0});
    grid()->download();
    ASSERT_TRUE(waitFor([&] { return first->isUsableBox(); })) << messages.join(" | ").toStdString();
    EXPECT_TRUE(grid()->showsNewMark(*first)) << "fetched is not placed";
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    ASSERT_TRUE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), mountAreaCentre(shown), 0))
        << messages.join(" | ").toStdString();
    // Checked straight after the drop, without waiting: the mark has to be gone by the time
    // performDrop() returns.
    EXPECT_FALSE(grid()->showsNewMark(*first));
    EXPECT_FALSE(grid()->showsNewMark(*second));

    // A fatal failure inside a helper leaves just that helper, so the macro is needed to stop the
    // test as well. Page and items from before the restart are not used again; the first item is
    // fetched anew below.
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(openTabOnPageWithBoxArea());
    ASSERT_TRUE(listed(2)) << messages.join(" | ").toStdString();
    first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first && first->materialData() && first->materialData()->isNewly()) << "the service still says new";
    EXPECT_FALSE(grid()->showsNewMark(*first));
}

// Repaints the grid all the time (as a window system does while a download window stands over
// it) and counts the paints that reached it.
class RepaintsAll : public QObject {
public:
    // The grid is not owned and must outlive this object. In the tests this is a local variable,
    // so the repainting ends with the test body.
    explicit RepaintsAll(QWidget* grid) : grid_(grid)
    {
        grid->installEventFilter(this);
        // repaint() paints at once, whereas update() could merge several requests into one paint.
        // With this object as context, the connection ends when it is destroyed.
        connect(&timer_, &QTimer::timeout, this, [this] { grid_->repaint(); });
        timer_.start(2);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the grid does. Paints from other causes count as well,
        // so the number is not that of the timer's ticks.
        if (watched == grid_ && event->type() == QEvent::Paint)
            ++paints;
        // Passes the event on; returning true would swallow it and the grid would never draw.
        return false;
    }

private:
    QWidget* grid_;
    QTimer timer_;
};

// Keeps the grid painting while the file arrives, while the preview is made and during the drop,
// so a paint that meets a half-finished layout would show up here.
TEST_F(BoxLayoutsInTheWindow, ALayoutFetchedWhileItsGridRepaintsReachesTheInnerPage)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(listed(2)) << messages.join(" | ").toStdString();
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first && !first->isUsableBox());
    // repaint() does nothing on a hidden widget, so without this the wait for more paints further
    // down could fail for the wrong reason.
    ASSERT_TRUE(grid()->isVisible());
    grid()->setSelIndexArrayPtr({0});
    RepaintsAll repaints(grid());
    // The download command runs the download window; the grid paints under it and after.
    grid()->download();
    ASSERT_TRUE(waitFor([&] { return !first->layoutBox()->layoutBoxImage().isNull(); }))
        << messages.join(" | ").toStdString();
    const int paintsSoFar = repaints.paints;
    // Asks for at least six more paints once the preview is there: from 40, the count has to reach
    // 46.
    ASSERT_TRUE(waitFor([&] { return repaints.paints > paintsSoFar + 5; })) << "the grid goes on painting";

    ASSERT_LE(boxesOn(shown), 2);
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    ASSERT_TRUE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), mountAreaCentre(shown), 0))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(boxesOn(shown), 2) << "the page's boxes take the layout's places";
}

// No call to download() here: the double click alone has to start the fetch and lead to the
// preview.
TEST_F(BoxLayoutsInTheWindow, ADoubleClickFetchesALayoutThatIsNotHereYet)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(listed(2)) << messages.join(" | ").toStdString();
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first && !first->isUsableBox());
    RepaintsAll repaints(grid());
    const QPoint cell = first->thumbnailDisps().backRect.center().toPoint();
    // As a window system delivers it: the first click selects, the second press is the double click.
    QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, cell);
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(cell), grid()->mapToGlobal(QPointF(cell)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers the event before it returns and does not take ownership, so an event on
    // the stack is fine.
    QApplication::sendEvent(grid(), &press);
    QTest::mouseRelease(grid(), Qt::LeftButton, Qt::NoModifier, cell);
    ASSERT_TRUE(waitFor([&] { return !first->layoutBox()->layoutBoxImage().isNull(); }))
        << "fetched and previewed; " << messages.join(" | ").toStdString();
    EXPECT_TRUE(first->isUsableBox());
    EXPECT_TRUE(grid()->activePageThumbnailArray().contains(first));
    QTest::qWait(50);
    shot("box-doubleclick-fetched.png");

    // Selects the cell explicitly, so that the drag data does not depend on what the clicks left
    // selected.
    grid()->setSelIndexArrayPtr({0});
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    ASSERT_TRUE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), mountAreaCentre(shown), 0))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(boxesOn(shown), 2);
}

// The layout is deliberately left unfetched when the drag data is made, so the drop itself has to
// get the file.
TEST_F(BoxLayoutsInTheWindow, ALayoutDraggedBeforeItIsFetchedIsFetchedByTheDrop)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(listed(2));
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first && !first->isUsableBox());
    ASSERT_TRUE(waitFor([&] { return !first->smallThumbCGImage().isNull(); }));
    grid()->setSelIndexArrayPtr({0});
    ASSERT_FALSE(grid()->draggImage().isNull());
    RepaintsAll repaints(grid());
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    ASSERT_TRUE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), mountAreaCentre(shown), 0))
        << messages.join(" | ").toStdString();
    // Nothing waits between the drop and this count, so fetching and placing must both be finished
    // when performDrop() returns.
    EXPECT_EQ(boxesOn(shown), 2);
    QTest::qWait(50);
    shot("box-dragged-unfetched-dropped.png");
    // The grid shows the fetched layout's preview from then on.
    EXPECT_TRUE(waitFor([&] { return !first->layoutBox()->layoutBoxImage().isNull(); }));
}

TEST_F(BoxLayoutsInTheWindow, ALayoutDroppedWhereThePageHasNoAreaForItSaysSo)
{
    KROPageObject* inner = openTabOnPageWithBoxArea();
    ASSERT_TRUE(inner);
    ASSERT_TRUE(listed(2));
    grid()->setSelIndexArrayPtr({0});
    grid()->download();
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(waitFor([&] { return first->isUsableBox(); }));
    // The drag data is made while the inner page is still shown, and the page is changed
    // afterwards. The drop thus brings a usable layout to a page that has no place for it.
    const std::unique_ptr<QMimeData> drag = grid()->newDragPasteboardData();
    showPage(0);
    KROPageObject* cover = page();
    ASSERT_EQ(cover->getPageNum(), 0);
    const qint64 objectsBefore = qint64(cover->getObjectArray().size());
    // Cleared so that the comparison at the end sees the drop's message alone; it expects exactly
    // one.
    messages.clear();
    // There is no mount area to aim at, so the middle of the view serves as the drop point.
    const QPointF middle(view()->width() / 2.0, view()->height() / 2.0);
    EXPECT_FALSE(view()->performDrop(*drag, KRODocumentView::dragSourceKind(grid()), middle, 0));
    // Counts objects of all kinds, so a refused drop may not leave anything else behind either.
    EXPECT_EQ(qint64(cover->getObjectArray().size()), objectsBefore);
    // Compared through the string table, so the test does not depend on the language of the text.
    EXPECT_EQ(messages, QStringList{localizedString("STR_DOCUMENT_BOX_LAYOUT_NO_AREA_MSG")});
}

TEST_F(BoxLayoutsInTheWindow, ApplyFetchesTheSelectedLayoutThatIsNotHereYet)
{
    KROPageObject* shown = openTabOnPageWithBoxArea();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(listed(2));
    auto first = std::dynamic_pointer_cast<LORBoxThumbnailItem>(grid()->viewArray().front());
    ASSERT_TRUE(first && !first->isUsableBox());
    grid()->setSelIndexArrayPtr({0});
    QVariantList posted;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Registered before the click so that the notification is not missed. The handle is declared
    // after the list its callback writes to and is therefore destroyed before it.
    ObserverHandle applied(center, center.addObserver("ApplyBoxNotification",
                                                      [&](const Notification& n) { posted = n.object.toList(); }));
    RepaintsAll repaints(grid());
    pane()->applyButton()->click();
    // Read directly after click(), so the fetch and the notification both have to happen within
    // the click. The single entry matches the single selected cell.
    ASSERT_EQ(posted.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_FALSE(posted.front().toMap().value("boxInfo").toMap().isEmpty()) << "the fetched layout travels with it";
    EXPECT_TRUE(first->isUsableBox());
    EXPECT_TRUE(waitFor([&] { return !first->layoutBox()->layoutBoxImage().isNull(); }));
}

} // namespace
} // namespace lumora::testing
