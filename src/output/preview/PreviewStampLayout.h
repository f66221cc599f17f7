#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>

#include <vector>

namespace lumora {

// Where the preview stamps of a page go: the first copy's rectangle in each page view and the
// copies a repeat makes.
class PreviewStampLayout {
public:
    // The finish area fitted into the bounds with its proportions kept, centred.
    static gfx::Rect fitRect(const gfx::Rect& finishArea, const gfx::Rect& bounds);
    // One-page view: (x, y) in page pixels, the picture's pixel size, scale = drawRect width ÷
    // finish-area width. A repeat along x rounds x and width, along y rounds y and height.
    static gfx::Rect imageViewRect(double x, double y, double pixelWidth, double pixelHeight,
                                   const gfx::Rect& finishArea, const gfx::Rect& drawRect, const QString& repeat);
    // Real-size view: scale = display dpi ÷ page dpi, all four values rounded.
    static gfx::Rect realSizeRect(double x, double y, double pixelWidth, double pixelHeight,
                                  const gfx::Rect& finishArea, double scale);
    // The copies to draw: "X" side by side to the right while a copy starts left of the limit's
    // right edge, "Y" downwards while it starts above the limit's bottom edge, otherwise one.
    // A repeating stamp without a positive step along its repeat is not drawn at all.
    static std::vector<gfx::Rect> copies(const gfx::Rect& first, const QString& repeat, const gfx::Rect& limit);
};

} // namespace lumora
