#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>

namespace lumora {

// The arithmetic of a thumbnail grid: cell measures, the frame size for a number of items, cell
// rectangles, hit testing and the range of cells that meet a rectangle. Pure, so that layout and
// painting never walk the item list to find cells.
struct ThumbnailLayout {
    // Width a vertical scroller takes from the visible area.
    static constexpr double kScrollerWidth = 15;

    struct Measures {
        double addWidth = 10;
        double addHeight = 28;
        double nameLineHeight = 18;
        QSizeF thumbnailSize{100, 100};
        double rate = 1.0;
        bool infoView = true;

        // Whole view units (the products are cut, not rounded).
        qint64 cellWidth() const;
        qint64 cellHeight() const;
        // Below this visible height a wide-enough area shows one row.
        double wideHeightLimit() const;
    };

    struct Result {
        qint64 columns = 0;
        QSizeF frameSize;
        bool wide = false;
    };

    // `visible`: the visible size of the enclosing view; `currentFrameHeight`: the grid's height
    // before this pass (to see a vertical scroller about to appear).
    static Result layout(const Measures& m, const QSizeF& visible, double currentFrameHeight, qint64 count);

    // The cell of display index i.
    static QRectF cellRect(qint64 index, qint64 columns, bool wide, qint64 cellWidth, qint64 cellHeight);

    // The index of the cell that contains the point, -1 for none.
    static qint64 indexAtPoint(const QPointF& point, qint64 count, qint64 columns, bool wide,
                               qint64 cellWidth, qint64 cellHeight);

    // Calls visit(i) in display order for every cell that meets `rect` (touching edges do not count).
    template <typename Visit>
    static void forEachCellIn(const QRectF& rect, qint64 count, qint64 columns, bool wide, qint64 cellWidth,
                              qint64 cellHeight, Visit&& visit);

    // Where the small thumbnail goes in a cell, before the name line is taken off (picture size
    // 600 x 600 stands in when there is no picture).
    static QRectF thumbnailRect(const QRectF& cell, const QSizeF& pictureSize, const Measures& m);

    // The insertion index for a drop at the point.
    static qint64 thumbIndexAtPoint(const QPointF& point, double frameWidth, qint64 count, qint64 cellWidth,
                                    qint64 cellHeight);

private:
    // Half-open index range [first, last) of the strips of size `step` that meet (lo, hi).
    static std::pair<qint64, qint64> stripRange(double lo, double hi, qint64 step, qint64 limit);
};

template <typename Visit>
void ThumbnailLayout::forEachCellIn(const QRectF& rect, qint64 count, qint64 columns, bool wide,
                                    qint64 cellWidth, qint64 cellHeight, Visit&& visit)
{
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    const auto [r0, r1] = stripRange(rect.top(), rect.bottom(), cellHeight, wide ? 1 : count);
    const qint64 cols = wide ? count : (columns > 0 ? columns : 1);
    const auto [c0, c1] = stripRange(rect.left(), rect.right(), cellWidth, cols);
    if (wide) {
        if (r0 < r1)
            for (qint64 c = c0; c < c1; ++c)
                visit(c);
        return;
    }
    for (qint64 r = r0; r < r1; ++r)
        for (qint64 c = c0; c < c1; ++c) {
            const qint64 i = r * cols + c;
            if (i >= count)
                return;
            visit(i);
        }
}

} // namespace lumora
