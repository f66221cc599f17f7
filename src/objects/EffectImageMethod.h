#pragma once

#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <memory>

namespace lumora {

namespace gfx {
class Context;
class Image;
} // namespace gfx
class ImageEffect;

// Transparency masks of the effect drawing, and the one way effect bitmaps (first row on top)
// are put into y-down view spaces.
struct EffectImageMethod {
    // An ARGB32 image of the image rectangle's size whose alpha is the transparency of the record
    // (the object angle does not enter). Nothing when the bitmap cannot be made.
    static std::unique_ptr<gfx::Image> initTransparencyMaskImageMaskRectColorSpaceObjectAngleImageEffect(
        const gfx::Rect& imageRect, const gfx::Rect& maskRect, const gfx::ColorSpacePtr& colorSpace,
        double objectAngle, const ImageEffect& imageEffect);
    // The same from plain values: alpha only (colour 0), width and height rounded through single
    // precision; the mask is drawn into the mask rectangle moved by minus the image's origin.
    static std::unique_ptr<gfx::Image> initTransparencyMaskImageMaskRectColorSpaceTransparentRatioGradationGradAngleGradRatioFadein(
        const gfx::Rect& imageRect, const gfx::Rect& maskRect, const gfx::ColorSpacePtr& colorSpace,
        double transparentRatio, bool gradation, double gradAngle, double gradRatio, double fadein);
    // Paints the mask's alpha into the context: flat, or graded from the transparent ratio to the
    // fade-in ratio and on to opaque.
    static void drawTransparencyMask(gfx::Context& context, const gfx::Rect& rect, const gfx::ColorSpacePtr& colorSpace,
                                     double transparentRatio, bool gradation, double gradAngle, double gradRatio,
                                     double fadein);

    // Draws `image` (first row = top) into `rect` of a context whose user space has y down.
    static void drawImageInFlippedRect(gfx::Context& context, const gfx::Rect& rect, const gfx::Image& image);
};

} // namespace lumora
