/*
 * Checks which files the thumbnail grid lists for each kind, how it fits, labels and draws them,
 * and how it answers clicks and keys. Grid holds a view in a scroll area; its list method starts a
 * background listing, waits for it to finish and returns the names shown. Only after that wait can
 * the items in viewArray be relied on. The fixture fills a temporary folder with usable files and
 * ones to be refused, and most tests list that folder.
 */
#include "project/dialogs/KROOpenSaveThumbnailView.h"

#include "foundation/thumbnails/LORPageThumbnailItem.h"
#include "platform/UserDefaults.h"
#include "project/ProjectFileFixtures.h"
#include "project/dialogs/DialogTestSupport.h"
#include "support/TempDir.h"

#include <QPainter>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lumora;
using namespace lumora::testing;

namespace {

// The size given is that of the embedded picture, and so the source size from which the grid fits
// its thumbnail.
QByteArray projectWithThumbnail(int w, int h)
{
    ProjectFileParts parts;
    parts.thumbnail = markerJpeg(w, h);
    return projectFileBytes(parts);
}

QByteArray damagedProject()
{
    ProjectFileParts parts;
    parts.thumbnail = markerJpeg(80, 60);
    // The stored hash is 64 times the letter b and does not belong to the picture. The expected
    // lists below leave such a file out.
    parts.thumbnailHash = QByteArray(64, 'b');
    return projectFileBytes(parts);
}

// A grid in its scroll area, as the dialogs hold it.
struct Grid {
    QScrollArea area;
    // The scroll area takes ownership in setWidget, so the view is not deleted here and must not
    // be used once area is gone.
    KROOpenSaveThumbnailView* view = new KROOpenSaveThumbnailView;
    Grid(qint64 kind, qint64 displayType = -1)
    {
        area.resize(500, 400);
        area.setWidget(view);
        view->setType(kind);
        view->setDisplayType(displayType);
    }
    QStringList list(const QString& folder)
    {
        view->makeBackgroundImageArray(folder, true);
        waitIdle(*view);
        return shownNames(*view);
    }
};

class ThumbnailGridTest : public PlacesTest {
protected:
    // Runs anew for each test, with a fresh folder. Besides the files to be shown there are dot
    // names, a damaged project, two PNG files in other pixel formats, and a subfolder that only a
    // recursive listing enters.
    void SetUp() override
    {
        PlacesTest::SetUp();
        write(dir.file(QStringLiteral("book.kvd")), projectWithThumbnail(80, 60));
        write(dir.file(QStringLiteral("damaged.kvd")), damagedProject());
        write(dir.file(QStringLiteral(".hidden.kvd")), projectWithThumbnail(80, 60));
        write(dir.file(QStringLiteral("design.lortemplate")), projectWithThumbnail(60, 80));
        write(dir.file(QStringLiteral("page.kvp")), pageDataFileBytes(markerJpeg(50, 70)));
        write(dir.file(QStringLiteral("document.pdf")), "%PDF-1.4\n%%EOF\n");
        writePicture(dir.file(QStringLiteral("photo.jpg")));
        writePicture(dir.file(QStringLiteral("gray.png")), 40, 30, QImage::Format_Grayscale8);
        writePicture(dir.file(QStringLiteral("deep.png")), 40, 30, QImage::Format_RGBA64);
        writePicture(dir.file(QStringLiteral(".dot.jpg")));
        writePicture(dir.file(QStringLiteral("sub/inner.jpg")));
        write(dir.file(QStringLiteral("sub/inner.kvd")), projectWithThumbnail(80, 60));
    }
    TempDir dir;
};

TEST_F(ThumbnailGridTest, KindsShowTheirFilesOnly)
{
    struct Case {
        qint64 kind;
        qint64 displayType;
        QStringList shown;
    };
    // For kind 7 the display type narrows the list: 0 takes projects and templates, 1 projects
    // only. Kinds 10 and 0 leave out gray.png, which is 8-bit grayscale, and deep.png, which has
    // 16 bits per channel, so photo.jpg alone remains.
    const Case cases[] = {
        {7, 0, {"book.kvd", "design.lortemplate"}},
        {7, 1, {"book.kvd"}},
        {11, -1, {"design.lortemplate"}},
        {9, -1, {"page.kvp"}},
        {8, -1, {"document.pdf"}},
        {10, -1, {"photo.jpg"}},
        {0, -1, {"photo.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Grid grid(c.kind, c.displayType);
        EXPECT_EQ(grid.list(dir.path()), c.shown);
    }
}

TEST_F(ThumbnailGridTest, RecursiveListingJoinsSubfoldersInOneSortedGrid)
{
    Grid grid(10);
    grid.view->setIsRecursive(true);
    // The file from the subfolder comes first because the names of both folders are sorted
    // together: inner.jpg goes before photo.jpg.
    EXPECT_EQ(grid.list(dir.path()), (QStringList{QStringLiteral("inner.jpg"), QStringLiteral("photo.jpg")}));
    Grid projects(7, 3);
    projects.view->setIsRecursive(true);
    EXPECT_EQ(projects.list(dir.path()), (QStringList{QStringLiteral("book.kvd"), QStringLiteral("inner.kvd")}));
}

TEST_F(ThumbnailGridTest, PageItemsHoldTheFirstPageFittedAndTheirFile)
{
    Grid grid(7, 0);
    grid.list(dir.path());
    ASSERT_EQ(grid.view->viewArray().size(), 2);
    const auto* book = dynamic_cast<const LORPageThumbnailItem*>(grid.view->viewArray()[0].get());
    const auto* design = dynamic_cast<const LORPageThumbnailItem*>(grid.view->viewArray()[1].get());
    ASSERT_TRUE(book && design);
    EXPECT_EQ(book->filePath(), dir.file(QStringLiteral("book.kvd")));
    EXPECT_EQ(book->thumbnailImage().size(), QSize(100, 75)); // 80 x 60 fitted into 100 x 80
    // A 60 x 80 picture already fills the height of 80, so it keeps its size.
    EXPECT_EQ(design->thumbnailImage().size(), QSize(60, 80));
    EXPECT_GT(qRed(book->thumbnailImage().pixel(3, 3)), 200); // red corner stays top left
    // Cells are 108 x 106 side by side.
    EXPECT_EQ(book->thumbnailDisps().backRect, QRectF(0, 0, 108, 106));
    EXPECT_EQ(design->thumbnailDisps().backRect, QRectF(108, 0, 108, 106));
}

TEST(ThumbnailGridLayout, PicturesFitTheirCell)
{
    // The cell has its origin at (108, 106), not at zero, so a result that forgets the cell's
    // offset is caught.
    const QRectF cell(108, 106, 108, 106);
    struct Case {
        QSizeF source;
        QRectF rect;
    };
    // The room for the picture is 108 - 8 = 100 wide and 106 - 8 - 18 = 80 high, and its lower
    // edge lies 4 above the cell's, at 208. The 60 x 80 source gives x = 112 + (100 - 60) / 2 =
    // 132 and y = 208 - 80 = 128. The 100 x 50 source is centred in the height: y = 208 - 15 - 50
    // = 143.
    const Case cases[] = {
        {{60, 80}, {108 + 4 + 20, 106 + 106 - 4 - 80, 60, 80}},         // portrait: centred across
        {{100, 50}, {108 + 4, 106 + 106 - 4 - 15 - 50, 100, 50}},       // landscape: left margin, centred up-down
        {{50, 40}, {108 + 4, 106 + 106 - 4 - 80, 100, 80}},             // small: enlarged
        {{200, 200}, {108 + 4 + 10, 106 + 106 - 4 - 80, 80, 80}},       // square counts as upright
        {{0, 80}, {108, 106, 0, 0}},                                    // no picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(KROOpenSaveThumbnailView::thumbnailRectInCell(cell, c.source, 8, 8, 18), c.rect)
            << c.source.width() << "x" << c.source.height();
}

TEST_F(ThumbnailGridTest, InfoLineShowsTheExtensionOnlyWhenAsked)
{
    Grid grid(7, 1);
    grid.list(dir.path());
    ASSERT_EQ(grid.view->viewArray().size(), 1);
    const BaseThumbnailItem& item = *grid.view->viewArray().first();
    EXPECT_EQ(grid.view->infoString(item), QStringLiteral("book"));
    // The setting changes after the listing and the same item is asked again, so infoString must
    // read it at each call and not when the item is made.
    UserDefaults::standard().setObject(QStringLiteral("ThumbnailsInfo"),
                                       QVariantMap{{QStringLiteral("FileExtension"), true}});
    EXPECT_EQ(grid.view->infoString(item), QStringLiteral("book.kvd"));
}

// A grid whose listing is slow enough to be overtaken.
class SlowGrid : public KROOpenSaveThumbnailView {
public:
    // Atomic because the count goes up in the listing's background work while the test reads it
    // from its own thread.
    std::atomic<int> made{0};
    qint64 createThumbnailItem(const QString& path, qint64 index) override
    {
        // With 300 files, 5 ms each add up to 1.5 seconds if they are made one after another,
        // which leaves time to overtake the listing.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++made;
        return KROOpenSaveThumbnailView::createThumbnailItem(path, index);
    }
};

TEST_F(ThumbnailGridTest, ANewFolderCancelsTheListingInProgress)
{
    TempDir many;
    for (int i = 0; i < 300; ++i)
        writePicture(many.file(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'))), 8, 8);
    QScrollArea area;
    auto* grid = new SlowGrid;
    area.setWidget(grid);
    grid->setType(10);
    grid->makeBackgroundImageArray(many.path(), true);
    // Waits until at least four items are made, so the first listing is certainly under way when
    // the second one is asked for.
    spinUntil([&] { return grid->made.load() > 3; });
    grid->makeBackgroundImageArray(dir.path(), true);
    waitIdle(*grid);
    EXPECT_EQ(shownNames(*grid), QStringList{QStringLiteral("photo.jpg")});
    // The count covers both listings, including the one item for photo.jpg, so a first listing
    // that ran to its end would bring it to 301.
    EXPECT_LT(grid->made.load(), 300); // the first listing stopped early
}

TEST_F(ThumbnailGridTest, DrawsThumbnailsWithFramesAndNames)
{
    // The middle file gets an upright 50 x 80 picture and the others 90 x 60, so the drawn grid
    // mixes both shapes.
    for (int i = 0; i < 3; ++i)
        write(dir.file(QStringLiteral("more%1.kvd").arg(i)), projectWithThumbnail(i == 1 ? 50 : 90, i == 1 ? 80 : 60));
    Grid grid(7, 1);
    grid.area.show();
    grid.list(dir.path());
    QTest::qWait(50); // the first pass frames the places, the next one draws the pictures
    const QImage shot = grid.view->grab().toImage();
    saveShot(grid.area, QStringLiteral("grid-projects.png"));
    const BaseThumbnailItem& first = *grid.view->viewArray().first();
    // The stored rectangle leaves the 18 of the name line above the picture, but the picture is
    // drawn 18 higher with the name below it. The sample points have to move up by the same
    // amount.
    const QRectF thumb = first.thumbnailDisps().thumbRect.translated(0, -18);
    // The picture's red corner is inside the raised thumbnail rectangle, top left.
    const QColor corner = shot.pixelColor(thumb.topLeft().toPoint() + QPoint(4, 4));
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.blue(), 80);
    // The marker picture is blue in the corner opposite the red one. Together the two samples show
    // that it fills its rectangle and is not turned round.
    const QColor far = shot.pixelColor(thumb.bottomRight().toPoint() - QPoint(4, 4));
    EXPECT_GT(far.blue(), 150);
}

TEST_F(ThumbnailGridTest, UnselectableGridIgnoresClicksAndKeys)
{
    Grid grid(10);
    grid.view->setIsSelectable(false);
    grid.area.show();
    grid.list(dir.path());
    const QRectF cell = grid.view->viewArray().first()->thumbnailDisps().backRect;
    QTest::mouseClick(grid.view, Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_TRUE(grid.view->selectedThumbnail().isEmpty());
    int applied = 0;
    grid.view->setApplyHandler([&] { ++applied; });
    // The view needs the focus for the key press to count: without it, a Return that does nothing
    // would prove little about the flag.
    grid.view->setFocus();
    QTest::keyClick(grid.view, Qt::Key_Return);
    EXPECT_EQ(applied, 0);
    // Only the flag changes, while cell, handler and focus stay the same. The click now selects
    // and Return applies once, so the silence before came from the flag.
    grid.view->setIsSelectable(true);
    QTest::mouseClick(grid.view, Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_EQ(grid.view->selectedFiles(), QStringList{dir.file(QStringLiteral("photo.jpg"))});
    QTest::keyClick(grid.view, Qt::Key_Return);
    EXPECT_EQ(applied, 1);
}

} // namespace
