// The preview window's page strip: its grid for the page count, the page buttons' rules, clicks
// on and between pages, and the strip in the real preview window in place of the icon list.
#include "model/page/KROPageObject.h"
#include "output/preview/PreviewPageStrip.h"
#include "output/preview/PreviewWindowController.h"
#include "tabmenu/preview/PreviewThumbnailItem.h"
#include "tabmenu/preview/PreviewThumbnailView.h"

#include <QMouseEvent>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Checks the page strip in two settings: alone, with pages built by stripPage, and inside the real
// preview window, which obtains it through a factory. Alone, the strip is first given its area and
// page count, which fix the grid, and then the pages, from which it makes one item each. Clicks
// are sent as plain mouse events, and their effect is read from the selection and from the click
// handler. The strip works on plain page pointers, so the tests keep the pages alive longer than
// the strip or window. In the window tests the factory has to be set before the window is created
// and is cleared at the end.
std::unique_ptr<KROPageObject> stripPage(qint64 number, double width = 1000, double height = 800)
{
    const QVariantMap info{
        {"WhiteBase", QVariantMap{{"Size", QString("{%1, %2}").arg(width).arg(height)}, {"DPI", "254"}, {"OriginCoord", "{0, 0}"}}},
        {"FillArea", QVariantList{}},
        {"DataFile_ID", "inner"},
        {"Document_Name", "Page"}};
    return std::make_unique<KROPageObject>(number, info, nullptr, false);
}

TEST(PreviewStrip, GridTilesTheAreaForThePageCount)
{
    struct Case {
        qint64 pages, columns, rows;
    };
    // The column count is the smallest number whose square exceeds the page count, and the rows
    // are what the pages then need. For 24 pages 5 x 5 = 25 is enough, but 25 pages need 6
    // columns, and 25 / 6 rounds up to 5 rows.
    const Case cases[] = {{1, 2, 1}, {3, 2, 2}, {4, 3, 2}, {24, 5, 5}, {25, 6, 5}, {8, 3, 3}, {9, 4, 3}};
    const QSizeF area(1200, 900);
    for (const Case& c : cases) {
        const PreviewThumbnailView::Grid grid = PreviewThumbnailView::gridFor(c.pages, area, true, 16);
        EXPECT_EQ(grid.columns, c.columns) << c.pages;
        EXPECT_EQ(grid.rows, c.rows) << c.pages;
        // Cells fill the area without a remainder. Four pages in 1200 x 900 give three columns of
        // 400 and two rows of 450, and each row's 450 includes the 16 passed in above.
        EXPECT_NEAR(double(grid.columns) * (grid.thumbnailSize.width() + grid.addWidth), area.width(), 1e-9);
        EXPECT_NEAR(double(grid.rows) * (grid.thumbnailSize.height() + grid.addHeight + 16), area.height(), 1e-9);
        // The gap is a twentieth of the cell's width: 400 / 20 = 20 for three columns, which
        // leaves 380 for the thumbnail.
        EXPECT_NEAR(grid.addWidth, area.width() / double(c.columns) / 20, 1e-9);
    }
    PreviewThumbnailView strip;
    const QSizeF before = strip.stripThumbnailSize();
    strip.setThumbnailSizePageCount(area, 0);
    EXPECT_EQ(strip.stripThumbnailSize(), before) << "no pages: the settings stay";
}

// Four pages in a strip of 900 x 600 give three columns and two rows, so cells measure 300 x 300
// and the last row has blank places. The fourth page is half as wide as the others, to test the
// common scale.
class Strip : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (qint64 i = 0; i < 4; ++i)
            pages.push_back(stripPage(i, i == 3 ? 500 : 1000, 800));
        std::vector<KROPageObject*> raw;
        for (auto& page : pages)
            raw.push_back(page.get());
        strip.resize(900, 600);
        // The grid is set up for the page count before the items are made, the same order the
        // other strip tests follow.
        strip.setThumbnailSizePageCount(QSizeF(900, 600), qint64(raw.size()));
        strip.createPreviewThumbnail(raw);
        strip.setPageClickHandler([this](qint64 index) { clicked.push_back(index); });
    }
    QPointF centreOf(qint64 index) const { return strip.viewArray()[index]->thumbnailDisps().backRect.center(); }

    std::vector<std::unique_ptr<KROPageObject>> pages;
    PreviewThumbnailView strip;
    std::vector<qint64> clicked;
};

TEST_F(Strip, PageButtonsMoveTheSelectionWithinTheBook)
{
    ASSERT_EQ(strip.viewArray().size(), 4);
    EXPECT_EQ(strip.columns(), 3);
    EXPECT_EQ(strip.rows(), 2);
    // The moves are the page buttons' codes: 1 is next, 2 previous, 3 first and 4 last. An
    // expected value of -1 means that no page is selected.
    struct Step {
        int move;
        qint64 expected;
    };
    // Nothing selected: next, first and last change nothing.
    for (const Step& s : {Step{1, -1}, Step{3, -1}, Step{4, -1}, Step{2, -1}}) {
        strip.selectPage(s.move);
        EXPECT_EQ(strip.selectedPage(), s.expected) << s.move;
    }
    strip.setSelectThumbnail(0);
    // Each step starts from the result of the one before. Previous on page 0 and next on page 3
    // stay where they are, so the selection stops at both ends and does not wrap round.
    for (const Step& s : {Step{2, 0}, Step{1, 1}, Step{1, 2}, Step{1, 3}, Step{1, 3}, Step{3, 0}, Step{4, 3}, Step{2, 2}}) {
        strip.selectPage(s.move);
        EXPECT_EQ(strip.selectedPage(), s.expected) << s.move;
    }
    strip.setSelectThumbnail(7);
    EXPECT_EQ(strip.selectedPage(), 2) << "beyond the book: nothing changes";
}

TEST_F(Strip, AClickSelectsAPageAndABlankClickClearsSilently)
{
    const QPointF onPage = centreOf(2);
    QMouseEvent press(QEvent::MouseButtonPress, onPage, strip.mapToGlobal(onPage), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, onPage, strip.mapToGlobal(onPage), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(&strip, &press);
    QCoreApplication::sendEvent(&strip, &release);
    EXPECT_EQ(strip.selectedPage(), 2);
    EXPECT_EQ(clicked, std::vector<qint64>{2});

    // Four pages in three columns: the last row ends after its first cell.
    const QPointF blank(strip.width() - 5, strip.height() - 5);
    // Makes sure the point really is blank. It falls in the third cell of the second row, which
    // would be index 5, and the book ends at index 3.
    ASSERT_EQ(strip.pageIndexAt(blank), -1);
    QMouseEvent blankRelease(QEvent::MouseButtonRelease, blank, strip.mapToGlobal(blank), Qt::LeftButton, {}, {});
    // The release alone is enough to clear the selection; no press is sent before it.
    QCoreApplication::sendEvent(&strip, &blankRelease);
    EXPECT_EQ(strip.selectedPage(), -1);
    EXPECT_EQ(clicked.size(), 1u) << "nobody is told";

    // The point lies on page 2, so a strip that reacted to the right button would select it again.
    QMouseEvent right(QEvent::MouseButtonRelease, onPage, strip.mapToGlobal(onPage), Qt::RightButton, {}, {});
    QCoreApplication::sendEvent(&strip, &right);
    EXPECT_EQ(strip.selectedPage(), -1);
}

TEST_F(Strip, PagesSitInTheBoxOfTheLargestPageAboveTheirName)
{
    for (qint64 i = 0; i < 4; ++i) {
        const auto& item = static_cast<const PreviewThumbnailItem&>(*strip.viewArray()[i]);
        const QRectF cell = item.thumbnailDisps().backRect;
        const QRectF image = strip.imageRect(cell, item);
        EXPECT_TRUE(cell.contains(image)) << i;
        EXPECT_FALSE(item.cgImage().isNull()) << i;
        // The gap counts for 0.8 of its width and sits on the right, so the image is centred a
        // little left of the cell's middle. With a cell of 300 and a gap of 15 the centre is at
        // (300 - 12) / 2 = 144, not 150.
        EXPECT_NEAR(image.center().x(), cell.x() + (cell.width() - 0.8 * strip.addWidth()) / 2, 1.0) << i;
    }
    const auto& wide = static_cast<const PreviewThumbnailItem&>(*strip.viewArray()[0]);
    const auto& narrow = static_cast<const PreviewThumbnailItem&>(*strip.viewArray()[3]);
    const QRectF w = strip.imageRect(wide.thumbnailDisps().backRect, wide);
    const QRectF n = strip.imageRect(narrow.thumbnailDisps().backRect, narrow);
    EXPECT_NEAR(n.height(), w.height(), 1.0);
    // Doubling the narrow width doubles its rounding error too, hence the wider tolerance than for
    // the height.
    EXPECT_NEAR(n.width() * 2, w.width(), 2.0) << "a half-width page is half as wide";
}

// An inner page of the sample book's kind: the strip of its white base cut off in binding carries
// a pink mark. The strip shows the page as the preview's other views do, by its finish area, so
// neither that margin nor its mark is there.
TEST(PreviewStrip, PagesShowTheirFinishAreaWithoutTheMarginCutOff)
{
    // The finish area leaves 36 units on every side: 2480 - 72 = 2408 and 3508 - 72 = 3436. The
    // mark fills the strip from y = 0 to 36 and so ends exactly where the finish area begins.
    const QVariantMap info{
        {"WhiteBase", QVariantMap{{"Size", "{2480, 3508}"}, {"DPI", "300"}, {"OriginCoord", "{0, 0}"}}},
        {"FinishArea", "{{36, 36}, {2408, 3436}}"},
        {"FillArea", QVariantList{"{{0, 0}, {2480, 3508}}"}},
        {"WBQuadrangle", QVariantList{QVariantMap{{"Rect", "{{0, 0}, {2480, 36}}"}, {"Type", "STANDERD"},
                                                  {"FColor", "FF0000"}, {"FOpacity", "20"}}}},
        {"DataFile_ID", "inner"},
        {"Document_Name", "Page"}};
    KROPageObject page(1, info, nullptr, false);
    PreviewThumbnailView strip;
    strip.resize(900, 600);
    strip.setThumbnailSizePageCount(QSizeF(900, 600), 1);
    strip.createPreviewThumbnail({&page});
    ASSERT_EQ(strip.viewArray().size(), 1);
    const QImage image = static_cast<const PreviewThumbnailItem&>(*strip.viewArray()[0]).cgImage();
    ASSERT_FALSE(image.isNull());
    // The tolerance has to stay this small. The finish area's ratio is about 0.7008 and the whole
    // white base's about 0.7070, so a limit of 0.01 would accept either.
    EXPECT_NEAR(double(image.width()) / image.height(), 2408.0 / 3436, 0.003) << "the finish area's proportions";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Red minus blue is near zero on white or grey and rises where the reddish mark is
            // drawn. The assertion ends the test at the first such pixel instead of reporting each
            // one.
            const QColor c = image.pixelColor(x, y);
            ASSERT_LT(c.red() - c.blue(), 20) << "no mark at (" << x << ", " << y << ")";
        }
}

TEST(PreviewWindowStrip, TheWindowShowsTheStripAndFollowsItsClicks)
{
    PreviewPageStrip::setFactory([] { return std::make_unique<PreviewThumbnailView>(); });
    std::vector<std::unique_ptr<KROPageObject>> pages;
    std::vector<KROPageObject*> raw;
    for (qint64 i = 0; i < 3; ++i) {
        pages.push_back(stripPage(i));
        raw.push_back(pages.back().get());
    }
    {
        // The inner block destroys the window before the factory is cleared and while the pages
        // still exist.
        PreviewWindowController window;
        window.resize(1000, 700);
        window.setPages(raw);
        auto* strip = dynamic_cast<PreviewThumbnailView*>(window.pageStrip());
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->viewArray().size(), 3);
        EXPECT_EQ(strip->selectedPage(), 0);
        window.pageListMode();
        EXPECT_EQ(window.mode(), PreviewModeState::PageList);
        const QPointF at = strip->viewArray()[2]->thumbnailDisps().backRect.center();
        // The strip acts on the release, so no press is needed for the window to follow.
        QMouseEvent release(QEvent::MouseButtonRelease, at, strip->mapToGlobal(at), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(strip, &release);
        EXPECT_EQ(window.currentIndex(), 2);
        // Page 2 is the last of the three, so next has to leave the window where it is.
        window.nextPage();
        EXPECT_EQ(window.currentIndex(), 2);
        window.firstPage();
        EXPECT_EQ(strip->selectedPage(), 0) << "the window's page buttons move the strip's selection";
    }
    // The factory is set for the whole class and would otherwise carry over into later tests.
    PreviewPageStrip::setFactory({});
}

// Found under Xvfb: the window went full screen after the strip was laid out, and the base grid's
// own relayout on the superview's resize put five pages to a row for a nine-page book.
TEST(PreviewWindowStrip, TheStripFollowsTheWindowSizeWithItsOwnColumns)
{
    PreviewPageStrip::setFactory([] { return std::make_unique<PreviewThumbnailView>(); });
    std::vector<std::unique_ptr<KROPageObject>> pages;
    std::vector<KROPageObject*> raw;
    for (qint64 i = 0; i < 9; ++i) {
        pages.push_back(stripPage(i));
        raw.push_back(pages.back().get());
    }
    {
        PreviewWindowController window;
        window.resize(640, 480);
        window.setPages(raw);
        window.show();
        // The strip is shown and laid out at the small size first, so that the resize below
        // reaches a strip that already has a grid.
        window.pageListMode();
        window.resize(1600, 1000);
        // Resizing a visible window can take several rounds of events, as one layout pass may
        // queue the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        auto* strip = dynamic_cast<PreviewThumbnailView*>(window.pageStrip());
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->columns(), 4) << "nine pages: four columns (4 x 4 > 9)";
        const QRectF first = strip->viewArray()[0]->thumbnailDisps().backRect;
        const QRectF fifth = strip->viewArray()[4]->thumbnailDisps().backRect;
        // The page-list area is 60 narrower than the window, so each cell should be 1540 / 4 = 385
        // wide.
        EXPECT_NEAR(first.width() * 4, 1600 - 60, 1.0) << "four cells fill the page-list area's width";
        // With five pages to a row this item would end the first row instead, far from x = 0.
        EXPECT_NEAR(fifth.x(), 0, 1e-6) << "the fifth page starts the second row";
        EXPECT_GT(fifth.y(), first.y());
    }
    PreviewPageStrip::setFactory({});
}

} // namespace
} // namespace lumora
