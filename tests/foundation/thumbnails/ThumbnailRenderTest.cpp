/*
 * Paints thumbnail grids in real scroll areas, grabs the result and checks pixels, rectangles and
 * the number of items drawn. A test puts a CountingGrid into a QScrollArea, shows it, fills it and
 * lets events run before it measures, because the layout depends on the area's size and painting
 * on the event loop. Items get pictures of known colour and shape, so a pixel can be traced back
 * to its item. Pixel positions are used as points, which holds at a device pixel ratio of 1.
 */
#include "foundation/thumbnails/BaseThumbnailView.h"

#include "support/TestShots.h"

#include <QApplication>

#include <algorithm>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Counts the items the base class paints and notes the range of their indexes, then passes the
// call on so that the picture stays the same.
class CountingGrid : public BaseThumbnailView {
public:
    using BaseThumbnailView::BaseThumbnailView;
    int drawn = 0;
    // -1 means nothing drawn yet. A test that wants to measure one repaint has to reset both, and
    // the count, just before it.
    qint64 lowest = -1, highest = -1;

protected:
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override
    {
        ++drawn;
        // The index is found through the file path, so the paths in a grid must be unique, or two
        // cells would count as the same one.
        const qint64 i = viewArray().indexOf(findBaseThumbnailItem(item.filePath()));
        lowest = lowest < 0 ? i : std::min(lowest, i);
        highest = std::max(highest, i);
        BaseThumbnailView::drawThumbnailNeedsFlush(p, item);
    }
};

QImage picture(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(QPen(colour.darker(180), 6));
    // The line stops at the centre, so the other three corners keep the plain fill colour and can
    // be sampled.
    p.drawLine(0, 0, w / 2, h / 2); // marks the stored top-left corner
    return image;
}

// The index decides everything about an item: i % 4 picks landscape, portrait, square or strip,
// and the hue steps by 37 degrees, so neighbours differ clearly. Item 5 gets a name too long for
// its cell.
std::shared_ptr<BaseThumbnailItem> makeItem(int i)
{
    auto item = std::make_shared<BaseThumbnailItem>();
    const QString name = i == 5 ? QStringLiteral("a rather long file name that will not fit.jpg")
                                : QStringLiteral("IMG_%1.jpg").arg(1000 + i);
    // The index is part of the folder too, which keeps the path unique whatever the name is.
    item->setImageFilePath(QStringLiteral("/pictures/%1/%2").arg(i).arg(name));
    const QColor colour = QColor::fromHsv((i * 37) % 360, 160, 220);
    switch (i % 4) {
    case 0: item->setSmallThumbCGImage(picture(160, 120, colour)); break;
    case 1: item->setSmallThumbCGImage(picture(90, 160, colour)); break;
    case 2: item->setSmallThumbCGImage(picture(160, 160, colour)); break;
    // Of the indexes with i % 4 == 3, every second one stays without a picture: 3 % 8 is 3, so
    // item 3 has none, while 7 % 8 is 7, so item 7 gets the strip.
    default: if (i % 8 != 3) item->setSmallThumbCGImage(picture(160, 60, colour)); break; // 3, 11, ...: none yet
    }
    if (i == 4)
        item->setRotate(90);
    return item;
}

void fill(BaseThumbnailView& grid, int count)
{
    for (int i = 0; i < count; ++i)
        grid.thumbnailArray().append(makeItem(i));
    // The view array is built from the thumbnail array, so the items must be in place first, and
    // the layout update comes last because it places what the view array holds.
    grid.makeThumbnailViewArray();
    grid.updateThumbnailView(true, true, true);
}

// Handling one event can post others, such as a repaint after a resize, so a single round might
// leave work waiting.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Compares each channel on its own and ignores alpha. A tolerance of 0 asks for the exact colour,
// while the default of 12 leaves room for blending.
bool near(QRgb a, QColor b, int tolerance = 12)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

TEST(ThumbnailRender, GridOfThirtyItems)
{
    QScrollArea area;
    area.resize(600, 460);
    auto* grid = new CountingGrid;
    area.setWidget(grid);
    area.show();
    fill(*grid, 30);
    settle();
    // The positions below rest on five columns: cell 8 is in the second row and cell 12 in the
    // third. Another count would make each later check misleading, hence ASSERT.
    ASSERT_EQ(grid->columns(), 5); // 600 less frame and scroller
    grid->setSelIndexArrayPtr({1, 2, 3});
    // Copies the index list into the items' own selected flags.
    grid->setSelectState();
    QPointF marked = grid->viewArray()[8]->thumbnailDisps().backRect.center();
    grid->selectThumbnailInContextMenu(&marked);
    grid->setDropCursorThumbIndex(12);
    settle();

    const QImage shot = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(lumora::testing::shotPath(QStringLiteral("thumbnails/grid.png")));
    // Covers just the first two rows, 292 points, so cells 0 to 9 can be sampled here. Cell 12
    // needs its own grab.
    const QImage g = grid->grab(QRect(0, 0, grid->width(), 2 * 146)).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor window = grid->palette().color(QPalette::Window);

    const auto cell = [&](int i) { return grid->viewArray()[i]->thumbnailDisps().backRect.toRect(); };
    // Selected cell: grey fill inside a black frame, 2 points in from the cell.
    EXPECT_TRUE(near(g.pixel(cell(1).topLeft() + QPoint(4, 4)), QColor(170, 170, 170)));
    EXPECT_TRUE(near(g.pixel(cell(1).topLeft() + QPoint(1, 1)), Qt::black, 0));
    // Context-menu item: framed, not filled.
    EXPECT_TRUE(near(g.pixel(cell(8).topLeft() + QPoint(1, 1)), Qt::black, 0));
    EXPECT_TRUE(near(g.pixel(cell(8).topLeft() + QPoint(4, 4)), window));
    // Plain cell: window colour, no frame.
    EXPECT_TRUE(near(g.pixel(cell(0).topLeft() + QPoint(1, 1)), window));
    // The picture sits in its thumbnail rectangle, shifted up by the name line.
    const QRectF t0 = grid->viewArray()[0]->thumbnailDisps().thumbRect;
    // A 160 x 120 picture scaled into 100 x 100 gives 100 x 75. Its centre is at 44.5 + 37.5 = 82,
    // and 18 points higher, at 64, is the middle of the 128 points above the name line.
    EXPECT_EQ(t0, QRectF(5, 44.5, 100, 75));
    // The sample lies near the top right corner, away from the diagonal line. The 18 is the upward
    // shift, which thumbRect does not include.
    EXPECT_TRUE(near(g.pixel(QPoint(int(t0.right()) - 10, int(t0.top()) - 18 + 10)), QColor::fromHsv(0, 160, 220), 20));
    // No picture yet: a dark grey placeholder frame of the full area.
    const QRectF t3 = grid->viewArray()[3]->thumbnailDisps().thumbRect;
    EXPECT_EQ(t3.size(), QSizeF(100, 100));
    EXPECT_TRUE(near(g.pixel(QPoint(int(t3.left()), int(t3.center().y()) - 18)), QColor(85, 85, 85), 0));
    // No drop marker but at cell 12.
    EXPECT_TRUE(near(g.pixel(cell(5).topLeft() + QPoint(0, 60)), window));
    // In this grab the cell's own corner is (0, 0), so x = 0 is the left edge, where the marker is
    // drawn.
    const QImage third = grid->grab(cell(12)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(near(third.pixel(0, 60), QColor(92, 92, 92), 4));
}

TEST(ThumbnailRender, RubberBandAndDropMarker)
{
    QScrollArea area;
    area.resize(600, 460);
    auto* grid = new CountingGrid;
    area.setWidget(grid);
    area.show();
    fill(*grid, 12);
    settle();
    grid->setDropCursorThumbIndex(7);
    // Twelve items leave only cells 10 and 11 in the third row, ending at x = 220. The band from
    // (540, 430) to (300, 310) therefore stays in the free space to their right.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(540, 430), grid->mapToGlobal(QPointF(540, 430)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 310), grid->mapToGlobal(QPointF(300, 310)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    settle();
    const QImage g = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    g.save(lumora::testing::shotPath(QStringLiteral("thumbnails/band.png")));
    // The dashed band (a half-point black line, so grey on screen): about 10 of every 14 points inked.
    // Drawn over empty space (the band meets no cell, so nothing is selected).
    int inked = 0;
    for (int x = 301; x < 539; ++x) {
        // The thin line may land on either side of y = 430, so the darkest of three rows is taken
        // for each x.
        const int darkest = std::min({qGray(g.pixel(x, 429)), qGray(g.pixel(x, 430)), qGray(g.pixel(x, 431))});
        inked += darkest < 200 ? 1 : 0;
    }
    // The loop visits 238 columns, and 238 * 10 / 14 is 170. The limits of 158 and 182 allow for
    // where the dash pattern begins and ends.
    EXPECT_GT(inked, 238 * 10 / 14 - 12);
    EXPECT_LT(inked, 238 * 10 / 14 + 12);
    EXPECT_TRUE(grid->selIndexes().isEmpty());
    // Drop marker: a grey bar at the left edge of cell 7.
    const QRect c7 = grid->viewArray()[7]->thumbnailDisps().backRect.toRect();
    EXPECT_TRUE(near(g.pixel(c7.left(), c7.top() + 70), QColor(92, 92, 92), 4));
}

TEST(ThumbnailRender, OnlyVisibleCellsAreDrawn)
{
    QScrollArea area;
    area.resize(600, 460);
    auto* grid = new CountingGrid;
    area.setWidget(grid);
    area.show();
    // One picture serves all the items, so ten thousand of them need only a single painted image.
    const QImage shared = picture(160, 120, Qt::darkGreen);
    for (int i = 0; i < 10000; ++i) {
        auto item = std::make_shared<BaseThumbnailItem>();
        item->setImageFilePath(QStringLiteral("/pictures/%1.jpg").arg(i));
        item->setSmallThumbCGImage(shared);
        grid->thumbnailArray().append(item);
    }
    grid->makeThumbnailViewArray();
    grid->updateThumbnailView(true, true, true);
    settle();
    ASSERT_EQ(grid->height(), 2000 * 146);
    // Scrolls 40 points into row 1000, whose first item is 1000 * 5 = 5000. That row is cut off at
    // the top but still has to be drawn.
    area.verticalScrollBar()->setValue(146 * 1000 + 40);
    settle();
    // Drops what the first paint and the scrolling counted, so that only the grab below is
    // measured.
    grid->drawn = 0;
    grid->lowest = grid->highest = -1;
    area.grab();
    // 460 / 146 is 3 whole rows, and two more allow for the cut rows at top and bottom: 5 rows, so
    // at most 25 items, with indexes 5000 to 5024.
    const int visibleRows = 460 / 146 + 2;
    EXPECT_GT(grid->drawn, 0);
    EXPECT_LE(grid->drawn, visibleRows * 5);
    EXPECT_GE(grid->lowest, 5000);
    EXPECT_LT(grid->highest, 5000 + visibleRows * 5);
}

TEST(ThumbnailRender, WideRowAndDoubleRate)
{
    QScrollArea wideArea;
    wideArea.resize(800, 200);
    auto* wide = new CountingGrid;
    wideArea.setWidget(wide);
    wideArea.show();
    fill(*wide, 12);
    settle();
    EXPECT_TRUE(wide->isWide());
    EXPECT_EQ(wide->width(), 12 * 110);
    EXPECT_EQ(wide->height(), wideArea.viewport()->height()); // the row fills the low area
    EXPECT_FALSE(wideArea.verticalScrollBar()->isVisibleTo(&wideArea));
    wideArea.grab().save(lumora::testing::shotPath(QStringLiteral("thumbnails/wide.png")));

    QScrollArea area;
    area.resize(600, 460);
    auto* big = new CountingGrid;
    big->setThumbnailSizeRate(2);
    area.setWidget(big);
    area.show();
    fill(*big, 6);
    settle();
    EXPECT_TRUE(big->isWide()); // 460 is below 2 x 128 x 2
    EXPECT_EQ(big->columns(), 2);
    // Twice the values at rate 1, where the same picture gives (5, 44.5, 100, 75).
    EXPECT_EQ(big->viewArray()[0]->thumbnailDisps().thumbRect, QRectF(10, 89, 200, 150));
    const QImage g = big->grab(QRect(0, 0, 220, 292)).toImage().convertToFormat(QImage::Format_RGB32);
    area.grab().save(lumora::testing::shotPath(QStringLiteral("thumbnails/rate2.png")));
    // The name line is twice as high: its text reaches well below the top 11 points of the band.
    const int lineTop = 292 - (14 + 18) * 2;
    // Rows are scanned downwards, so the last dark pixel found wins. With no ink at all it stays
    // -1 and the check below fails, as it should.
    int lowestInk = -1;
    for (int y = lineTop; y < lineTop + 36; ++y)
        for (int x = 20; x < 200; ++x)
            if (qGray(g.pixel(x, y)) < 80)
                lowestInk = y;
    EXPECT_GT(lowestInk - lineTop, 14);
}
