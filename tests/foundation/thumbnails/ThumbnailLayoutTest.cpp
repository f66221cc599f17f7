/*
 * Checks the geometry of a thumbnail grid as plain arithmetic, with no widget or image involved.
 * Measures turns a rate into whole cell sizes, layout() chooses columns, frame size and wide mode,
 * and the placement functions map between item indexes, points and rectangles. The placement tests
 * pass the rate 1 cell of 110 x 146 by hand, so a change to the default measures has to be carried
 * into their numbers too.
 */
#include "foundation/thumbnails/ThumbnailLayout.h"

#include <QList>

#include <gtest/gtest.h>

using namespace lumora;

namespace {
ThumbnailLayout::Measures withRate(double rate)
{
    ThumbnailLayout::Measures m;
    m.rate = rate;
    return m;
}
} // namespace

TEST(ThumbnailLayout, CellMeasures)
{
    ThumbnailLayout::Measures m;
    EXPECT_EQ(m.cellWidth(), 110);
    EXPECT_EQ(m.cellHeight(), 146);
    EXPECT_EQ(withRate(2).cellWidth(), 220);
    EXPECT_EQ(withRate(2).cellHeight(), 292);
    EXPECT_EQ(withRate(0.55).cellWidth(), 60); // 60.5 cut
    EXPECT_EQ(withRate(0.55).cellHeight(), 80); // 80.3 cut
    // Without the name line a cell loses 18 of its height, 146 - 18 = 128; the width stays.
    m.infoView = false;
    EXPECT_EQ(m.cellHeight(), 128);
}

TEST(ThumbnailLayout, ColumnsFrameAndWideMode)
{
    // At rate 1 a width of 560 holds 560 / 110 = 5 columns. Twenty items need 4 rows, 4 x 146 =
    // 584, and fit in 600; twenty-five need 5 rows, 730, so the columns drop to 4. With a visible
    // height of 1022 those 5 rows fit and 5 columns stay. Below one cell width the column count is
    // 0, yet the frame still stacks 7 items in one column, 7 x 146 = 1022.
    const struct {
        const char* name;
        double rate;
        QSizeF visible;
        double frameHeight;
        qint64 count;
        qint64 columns;
        QSizeF frame;
        // Wide mode puts the items in one row: 10 x 110 = 1100, but not narrower than the visible
        // area (3 items keep 800) nor lower than a cell (100 becomes 146). At rate 1 a height of
        // 200 is wide and 256 is not; at rate 2 even 500 is.
        bool wide;
    } cases[] = {
        {"11 items fit the height", 1, {560, 600}, 600, 11, 5, {560, 600}, false},
        {"20 items still fit", 1, {560, 600}, 600, 20, 5, {560, 600}, false},
        // The scroller is about to appear: 4 columns, and the rows follow them (7 x 146).
        {"25 items need a scroller", 1, {560, 600}, 600, 25, 4, {560, 1022}, false},
        {"a new grid's frame is lower", 1, {560, 600}, 30, 25, 4, {560, 1022}, false},
        {"frame already grown", 1, {560, 1022}, 1022, 25, 5, {560, 1022}, false},
        {"scroller shown, narrower area", 1, {545, 600}, 1022, 25, 4, {545, 1022}, false},
        {"narrower than one cell", 1, {100, 600}, 600, 7, 0, {110, 1022}, false},
        {"empty grid", 1, {560, 600}, 600, 0, 5, {560, 600}, false},
        {"low and wide", 1, {800, 200}, 200, 10, 7, {1100, 200}, true},
        {"wide, few items", 1, {800, 200}, 200, 3, 7, {800, 200}, true},
        {"wide, lower than a cell", 1, {800, 100}, 100, 3, 7, {800, 146}, true},
        {"square is not wide when high enough", 1, {300, 300}, 300, 5, 2, {300, 438}, false},
        {"high as the limit is not wide", 1, {800, 256}, 256, 4, 7, {800, 256}, false},
        {"rate 2 doubles cells", 2, {560, 600}, 600, 11, 2, {560, 1752}, false},
        {"rate 2 widens the wide limit", 2, {800, 500}, 500, 5, 3, {1100, 500}, true},
    };
    for (const auto& c : cases) {
        const auto r = ThumbnailLayout::layout(withRate(c.rate), c.visible, c.frameHeight, c.count);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.columns, c.columns);
        EXPECT_EQ(r.frameSize, c.frame);
        EXPECT_EQ(r.wide, c.wide);
    }
}

TEST(ThumbnailLayout, CellPlacementAndHits)
{
    // Index 7 in 5 columns is row 7 / 5 = 1, column 7 % 5 = 2, hence x = 220, y = 146. Wide mode
    // ignores the column count, and a count of 0 is taken as one column.
    EXPECT_EQ(ThumbnailLayout::cellRect(7, 5, false, 110, 146), QRectF(220, 146, 110, 146));
    EXPECT_EQ(ThumbnailLayout::cellRect(7, 5, true, 110, 146), QRectF(770, 0, 110, 146));
    EXPECT_EQ(ThumbnailLayout::cellRect(3, 0, false, 110, 146), QRectF(0, 438, 110, 146));

    // The hits are tested with 15 items. x = 555 lies right of the fifth column, which ends at
    // 550, and must not wrap to the next row. (500, 450) is row 3, column 4, index 19, past the
    // last item, so it gives -1.
    const struct {
        QPointF point;
        qint64 columns;
        bool wide;
        qint64 index;
    } hits[] = {
        {{0, 0}, 5, false, 0},       {{109.9, 145.9}, 5, false, 0}, {{110, 0}, 5, false, 1},
        {{225, 150}, 5, false, 7},   {{555, 10}, 5, false, -1},     {{500, 300}, 5, false, 14},
        {{500, 450}, 5, false, -1},  {{-1, 10}, 5, false, -1},      {{10, 600}, 0, false, 4},
        {{800, 10}, 5, true, 7},     {{800, 150}, 5, true, -1},     {{1700, 10}, 5, true, -1},
    };
    for (const auto& h : hits)
        EXPECT_EQ(ThumbnailLayout::indexAtPoint(h.point, 15, h.columns, h.wide, 110, 146), h.index)
            << h.point.x() << "," << h.point.y();

    // Insertion index: the right half of the last cell of a row gives the next row's first cell.
    EXPECT_EQ(ThumbnailLayout::thumbIndexAtPoint({4 * 110 + 80, 10}, 560, 14, 110, 146), 5);
    // 470 / 110 = 4.27 is in the left half of cell 4, so the insertion stays before it.
    EXPECT_EQ(ThumbnailLayout::thumbIndexAtPoint({4 * 110 + 30, 10}, 560, 14, 110, 146), 4);
    EXPECT_EQ(ThumbnailLayout::thumbIndexAtPoint({30, 160}, 560, 14, 110, 146), 5);
    // The right half of row 2, column 4 would give 15; the result stops at the item count, 14,
    // which means after the last item.
    EXPECT_EQ(ThumbnailLayout::thumbIndexAtPoint({500, 300}, 560, 14, 110, 146), 14);
    EXPECT_EQ(ThumbnailLayout::thumbIndexAtPoint({500, 3000}, 560, 14, 110, 146), 14);
}

TEST(ThumbnailLayout, CellsMeetingARectangle)
{
    // Collects the indexes in call order, so the comparisons below also fix the order of the
    // visits.
    const auto cells = [](const QRectF& r, qint64 count, qint64 columns, bool wide) {
        QList<qint64> out;
        ThumbnailLayout::forEachCellIn(r, count, columns, wide, 110, 146, [&](qint64 i) { out.append(i); });
        return out;
    };
    EXPECT_EQ(cells({0, 0, 110, 146}, 30, 5, false), QList<qint64>({0})); // edges touching do not count
    EXPECT_EQ(cells({115, 150, 10, 10}, 30, 5, false), QList<qint64>({6}));
    // The rectangle spans x 100..120 and y 140..150, crossing the column edge at 110 and the row
    // edge at 146, so four cells meet it.
    EXPECT_EQ(cells({100, 140, 20, 10}, 30, 5, false), QList<qint64>({0, 1, 5, 6}));
    EXPECT_EQ(cells({0, 0, 560, 600}, 30, 5, false).size(), 25);
    EXPECT_EQ(cells({0, 0, 560, 600}, 12, 5, false).size(), 12);
    // x 120..490 meets columns 1 to 4 and y 100..362 meets rows 0 to 2; index 14 is left out
    // because there are 14 items.
    EXPECT_EQ(cells({120, 100, 370, 262}, 14, 5, false), QList<qint64>({1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13}));
    EXPECT_EQ(cells({0, 0, 0, 100}, 30, 5, false), QList<qint64>());
    EXPECT_EQ(cells({10, 10, 500, 100}, 3, 0, false), QList<qint64>({0}));
    EXPECT_EQ(cells({300, 0, 300, 500}, 10, 5, true), QList<qint64>({2, 3, 4, 5}));
    EXPECT_EQ(cells({300, 150, 300, 50}, 10, 5, true), QList<qint64>());
    // Ten thousand items: a screenful is visited, not the list.
    EXPECT_EQ(cells({0, 146.0 * 1000, 560, 600}, 10000, 5, false).size(), 25);
}

TEST(ThumbnailLayout, ThumbnailRectangles)
{
    const QRectF cell(0, 0, 110, 146);
    const ThumbnailLayout::Measures m;
    // The picture is fitted into a square of side 100 x rate, set in by 5 x rate. At rate 1 its
    // top is at 32, so 4000 x 3000 becomes 100 x 75 at y = 32 + 25 / 2 = 44.5. In the cell without
    // the name line the square starts at 14, giving 26.5.
    const struct {
        const char* name;
        QRectF cell;
        QSizeF picture;
        double rate;
        bool infoView;
        QRectF expected;
    } cases[] = {
        {"landscape is centred", cell, {4000, 3000}, 1, true, {5, 44.5, 100, 75}},
        {"portrait stands on the bottom", cell, {3000, 4000}, 1, true, {17.5, 32, 75, 100}},
        {"no picture is a square", cell, {0, 0}, 1, true, {5, 32, 100, 100}},
        {"small pictures are scaled up", cell, {20, 10}, 1, true, {5, 57, 100, 50}},
        {"cell placement is an offset", {220, 146, 110, 146}, {4000, 3000}, 1, true, {225, 190.5, 100, 75}},
        {"without the name line", {0, 0, 110, 128}, {4000, 3000}, 1, false, {5, 26.5, 100, 75}},
        {"rate 2", {0, 0, 220, 292}, {4000, 3000}, 2, true, {10, 89, 200, 150}},
    };
    for (const auto& c : cases) {
        ThumbnailLayout::Measures mm = m;
        mm.rate = c.rate;
        mm.infoView = c.infoView;
        EXPECT_EQ(ThumbnailLayout::thumbnailRect(c.cell, c.picture, mm), c.expected) << c.name;
    }
    // A cell too small for any picture gives an empty rectangle.
    EXPECT_TRUE(ThumbnailLayout::thumbnailRect({0, 0, 8, 40}, {10, 10}, m).isEmpty());
}
