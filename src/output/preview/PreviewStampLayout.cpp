/*
 * Pure geometry for page previews, with no state of its own. Page coordinates are shifted by the
 * finish area's corner and then scaled to the view; copies turns the resulting first rectangle
 * into the list that is drawn.
 */
#include "output/preview/PreviewStampLayout.h"

#include <cmath>

namespace lumora {

gfx::Rect PreviewStampLayout::fitRect(const gfx::Rect& finishArea, const gfx::Rect& bounds)
{
    if (finishArea.isEmpty() || bounds.isEmpty())
        return gfx::Rect(bounds.minX(), bounds.minY(), 0, 0);
    // The relatively taller shape is limited by height. A 200 by 300 area in 400 by 300 bounds
    // compares 1.5 with 0.75, so w is 200 and the left margin 100.
    if (finishArea.height() / finishArea.width() > bounds.height() / bounds.width()) {
        const double w = bounds.height() * finishArea.width() / finishArea.height();
        return gfx::Rect(bounds.minX() + (bounds.width() - w) / 2, bounds.minY(), w, bounds.height());
    }
    const double h = bounds.width() * finishArea.height() / finishArea.width();
    return gfx::Rect(bounds.minX(), bounds.minY() + (bounds.height() - h) / 2, bounds.width(), h);
}

gfx::Rect PreviewStampLayout::imageViewRect(double x, double y, double pixelWidth, double pixelHeight,
                                            const gfx::Rect& finishArea, const gfx::Rect& drawRect,
                                            const QString& repeat)
{
    const double r = finishArea.width() > 0 ? drawRect.width() / finishArea.width() : 0;
    gfx::Rect rect((x - finishArea.minX()) * r + drawRect.minX(), (y - finishArea.minY()) * r + drawRect.minY(),
                   pixelWidth * r, pixelHeight * r);
    // The repeat axis is rounded because copies steps by this width or height: 10.4 becomes 10,
    // and the copies meet on whole pixels.
    if (repeat == QLatin1String("X")) {
        rect.origin.x = std::round(rect.origin.x);
        rect.size.width = std::round(rect.size.width);
    } else if (repeat == QLatin1String("Y")) {
        rect.origin.y = std::round(rect.origin.y);
        rect.size.height = std::round(rect.size.height);
    }
    return rect;
}

gfx::Rect PreviewStampLayout::realSizeRect(double x, double y, double pixelWidth, double pixelHeight,
                                           const gfx::Rect& finishArea, double scale)
{
    return gfx::Rect(std::round(x * scale - finishArea.minX() * scale), std::round(y * scale - finishArea.minY() * scale),
                     std::round(pixelWidth * scale), std::round(pixelHeight * scale));
}

std::vector<gfx::Rect> PreviewStampLayout::copies(const gfx::Rect& first, const QString& repeat, const gfx::Rect& limit)
{
    std::vector<gfx::Rect> result;
    // A step far smaller than the page would make copies without end in practice.
    constexpr size_t kMaxCopies = 10000;
    if (repeat == QLatin1String("X")) {
        // Written as a negation so that a NaN width is refused as well as zero and negative ones.
        if (!(first.width() > 0))
            return result;
        // From 0 with width 30 and a right edge of 100, copies start at 0, 30, 60 and 90. The last
        // one sticks out to 120, which drawStamps clips.
        for (gfx::Rect copy = first; copy.minX() < limit.maxX() && result.size() < kMaxCopies; copy.origin.x += first.width())
            result.push_back(copy);
    } else if (repeat == QLatin1String("Y")) {
        if (!(first.height() > 0))
            return result;
        for (gfx::Rect copy = first; copy.minY() < limit.maxY() && result.size() < kMaxCopies; copy.origin.y += first.height())
            result.push_back(copy);
    } else {
        result.push_back(first);
    }
    return result;
}

} // namespace lumora
