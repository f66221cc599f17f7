/*
 * Turns cell measures and a visible area into a grid, and maps between item indexes and positions
 * in it. layout() picks the mode and the column count; cellRect and indexAtPoint then need that
 * same mode, count and cell size, or drawing and hit testing disagree. In wide mode the items form
 * one row and the column count is ignored; otherwise they fill rows from the left, and a column
 * count of zero is treated as one column.
 */
#include "foundation/thumbnails/ThumbnailLayout.h"

#include <algorithm>
#include <cmath>

namespace lumora {

qint64 ThumbnailLayout::Measures::cellWidth() const
{
    // With the default measures a cell is 110 wide and 146 high; at rate 1.25 the width 137.5 is
    // cut to 137.
    return qint64((addWidth + thumbnailSize.width()) * rate);
}

qint64 ThumbnailLayout::Measures::cellHeight() const
{
    return qint64((addHeight + thumbnailSize.height() + (infoView ? nameLineHeight : 0)) * rate);
}

double ThumbnailLayout::Measures::wideHeightLimit() const
{
    // The name line is left out, so switching the info view does not move this limit: 2 * (28 +
    // 100) = 256 by default.
    return 2 * (addHeight + thumbnailSize.height()) * rate;
}

ThumbnailLayout::Result ThumbnailLayout::layout(const Measures& m, const QSizeF& visible,
                                                double currentFrameHeight, qint64 count)
{
    Result result;
    const qint64 w = m.cellWidth();
    const qint64 h = m.cellHeight();
    count = std::max<qint64>(count, 0);
    result.wide = visible.width() >= visible.height() && visible.height() < m.wideHeightLimit();
    const auto columnsFor = [&](double width) {
        // Zero columns when the area is narrower than a cell, or when the cell has no width to
        // divide by.
        return w > 0 ? std::max<qint64>(qint64(std::floor(width / double(w))), 0) : 0;
    };
    const auto contentHeight = [&](qint64 columns) {
        // Rows are rounded up, so 10 items in 4 columns take 3 rows.
        const qint64 across = std::max<qint64>(columns, 1);
        return double((count + across - 1) / across * h);
    };
    result.columns = columnsFor(visible.width());
    if (!result.wide) {
        double content = contentHeight(result.columns);
        // Example with default cells, 10 items and a 450 x 400 area: 4 columns need 438, more than
        // 400, so the width falls to 435, which holds 3 columns, and the height becomes 4 * 146 =
        // 584.
        if (content > visible.height() && currentFrameHeight <= visible.height()) {
            // A vertical scroller is about to take its width (the frame is not yet higher than
            // the visible area, a new grid's frame may be lower); the rows follow the new
            // columns so that none lies below the frame.
            result.columns = columnsFor(visible.width() - kScrollerWidth);
            content = contentHeight(result.columns);
        }
        // The frame fills at least the visible area and is at least one cell wide.
        result.frameSize = QSizeF(std::max(double(w), visible.width()), std::max(visible.height(), content));
    } else {
        result.frameSize = QSizeF(std::max(double(count * w), visible.width()), std::max(double(h), visible.height()));
    }
    return result;
}

QRectF ThumbnailLayout::cellRect(qint64 index, qint64 columns, bool wide, qint64 cellWidth, qint64 cellHeight)
{
    qint64 column = 0;
    qint64 row = index;
    if (wide) {
        column = index;
        row = 0;
    } else if (columns > 0) {
        // Index 7 in 3 columns is column 1, row 2.
        column = index % columns;
        row = index / columns;
    }
    return QRectF(double(column * cellWidth), double(row * cellHeight), double(cellWidth), double(cellHeight));
}

qint64 ThumbnailLayout::indexAtPoint(const QPointF& point, qint64 count, qint64 columns, bool wide,
                                     qint64 cellWidth, qint64 cellHeight)
{
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0 || point.x() < 0 || point.y() < 0)
        return -1;
    const qint64 column = qint64(std::floor(point.x() / double(cellWidth)));
    const qint64 row = qint64(std::floor(point.y() / double(cellHeight)));
    qint64 index;
    if (wide) {
        if (row != 0)
            return -1;
        index = column;
    } else {
        const qint64 cols = columns > 0 ? columns : 1;
        // Without this test a point right of the last column would be taken for a cell of the next
        // row.
        if (column >= cols)
            return -1;
        index = row * cols + column;
    }
    // The last row may be partly empty; its unused places hold no item.
    return index < count ? index : -1;
}

std::pair<qint64, qint64> ThumbnailLayout::stripRange(double lo, double hi, qint64 step, qint64 limit)
{
    const double s = double(step);
    // Rounding outwards takes in cells that are only partly covered, while an edge lying exactly
    // on a border adds none: 110 to 220 with step 110 gives [1, 2). The step must be above zero,
    // which forEachCellIn checks first.
    const qint64 first = std::max<qint64>(qint64(std::floor(lo / s)), 0);
    const qint64 last = std::min<qint64>(qint64(std::ceil(hi / s)), limit);
    return {first, std::max(first, last)};
}

QRectF ThumbnailLayout::thumbnailRect(const QRectF& cell, const QSizeF& pictureSize, const Measures& m)
{
    const double r = m.rate;
    const double n = m.infoView ? m.nameLineHeight : 0;
    // The space left for the picture once margins and name line are gone: 100 x 100 in a default
    // 110 x 146 cell.
    const double aw = cell.width() - r * m.addWidth;
    const double ah = cell.height() - r * (n + m.addHeight);
    QSizeF picture = pictureSize;
    if (picture.width() <= 0 || picture.height() <= 0)
        picture = QSizeF(600, 600);
    const double scale = std::min(aw / picture.width(), ah / picture.height());
    const double tw = scale * picture.width();
    const double th = scale * picture.height();
    // Cells smaller than their margins give an empty rectangle at the cell's corner, not a
    // negative size.
    if (!(tw > 0) || !(th > 0))
        return QRectF(cell.x(), cell.y(), 0, 0);
    const double x = cell.x() + r * m.addWidth / 2 + (aw - tw) / 2;
    const double bottom = cell.y() + cell.height() - r * m.addHeight / 2;
    // Landscape pictures are centred in the free height, others stand on its bottom edge. In a
    // default cell at the origin a 200 x 100 picture becomes 100 x 50 at y = 132 - 25 - 50 = 57.
    const double y = picture.width() > picture.height() ? bottom - (ah - th) / 2 - th : bottom - th;
    return QRectF(x, y, tw, th);
}

qint64 ThumbnailLayout::thumbIndexAtPoint(const QPointF& point, double frameWidth, qint64 count,
                                          qint64 cellWidth, qint64 cellHeight)
{
    if (cellWidth <= 0 || cellHeight <= 0)
        return 0;
    const qint64 across = qint64(std::floor(frameWidth / double(cellWidth)));
    // Rounding x puts a drop on the right half of a cell after that cell: x = 170 with width 110
    // gives 2.
    const qint64 index = qint64(std::lround(point.x() / double(cellWidth)))
                         + across * qint64(std::floor(point.y() / double(cellHeight)));
    // The result may equal count, which means inserting after the last item.
    return std::clamp<qint64>(index, 0, std::max<qint64>(count, 0));
}

} // namespace lumora
