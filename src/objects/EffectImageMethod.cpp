/*
 * Builds alpha-only mask bitmaps that make an object fade, and puts effect bitmaps into flipped
 * rectangles. The entry that takes an effect record turns its percentages into fractions and hands
 * them to the entry with plain values. That one sizes a bitmap from the image rectangle, has the
 * mask painted into it and copies out the alpha alone. The painting step needs only a context, so
 * it also works on one that a caller already has.
 */
#include "objects/EffectImageMethod.h"

#include "effects/ImageEffect.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <cmath>

namespace lumora {

std::unique_ptr<gfx::Image> EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceObjectAngleImageEffect(
    const gfx::Rect& imageRect, const gfx::Rect& maskRect, const gfx::ColorSpacePtr& colorSpace, double,
    const ImageEffect& e)
{
    // An apply rate of 30 in the record becomes 0.3 here; the three rates are all scaled this way,
    // while the angle stays in degrees.
    return initTransparencyMaskImageMaskRectColorSpaceTransparentRatioGradationGradAngleGradRatioFadein(
        imageRect, maskRect, colorSpace, e.invisibleApplyRate / 100.0, e.invisibleIsGradation,
        KROBaseObject::normalizedDegree(e.invisibleAngles), e.invisibleGradationRate / 100.0,
        e.invisibleFadeinRate / 100.0);
}

std::unique_ptr<gfx::Image>
EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceTransparentRatioGradationGradAngleGradRatioFadein(
    const gfx::Rect& imageRect, const gfx::Rect& maskRect, const gfx::ColorSpacePtr& colorSpace,
    double transparentRatio, bool gradation, double gradAngle, double gradRatio, double fadein)
{
    const float fw = std::round(float(imageRect.width()));
    const float fh = std::round(float(imageRect.height()));
    // Written as a negated condition so that a NaN size is refused too; the upper bound keeps the
    // casts to int in range. A width of 0.4 rounds to 0 and gives no mask.
    if (!(fw >= 1 && fh >= 1 && fw < 1e6f && fh < 1e6f))
        return nullptr;
    const int width = int(fw), height = int(fh);
    std::unique_ptr<gfx::Context> ctx = gfx::Context::createBitmap(width, height);
    if (!ctx)
        return nullptr;
    ctx->concatYFlip();
    ctx->saveGState();
    // The bitmap starts at the image's origin, so the mask is moved with it: image at (10, 20) and
    // mask at (15, 20) give a mask at (5, 0).
    const gfx::Rect r(maskRect.minX() - imageRect.minX(), maskRect.minY() - imageRect.minY(), maskRect.width(),
                      maskRect.height());
    drawTransparencyMask(*ctx, r, colorSpace, transparentRatio, gradation, gradAngle, gradRatio, fadein);
    ctx->restoreGState();
    std::unique_ptr<gfx::Image> drawn = ctx->makeImage();
    std::unique_ptr<gfx::Image> result = gfx::Image::create(width, height);
    if (!drawn || !result)
        return nullptr;
    // Only the alpha counts: colour 0 with the drawn alpha.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result->setPixel(x, y, drawn->pixel(x, y) & 0xFF000000u);
    return result;
}

void EffectImageMethod::drawTransparencyMask(gfx::Context& ctx, const gfx::Rect& rect, const gfx::ColorSpacePtr&,
                                             double transparentRatio, bool gradation, double gradAngle,
                                             double gradRatio, double fadein)
{
    if (!gradation) {
        ctx.setFillColor(0, 0, 0, transparentRatio);
        ctx.fillRect(rect.minX(), rect.minY(), rect.width(), rect.height());
        return;
    }
    // The ramp runs from start to apply1, and the opaque part from apply2 to end. The clip keeps
    // both inside the mask rectangle.
    const double angle = KROBaseObject::normalizedDegree(gradAngle);
    gfx::Point start, apply1, apply2, end;
    KROBaseObject::getGradientPoint(rect, angle, gradRatio, &start, &apply1, &apply2, &end);
    const double first[4] = {1, 1, 1, transparentRatio};
    const double second[4] = {1, 1, 1, fadein};
    const double opaque[4] = {1, 1, 1, 1};
    ctx.saveGState();
    ctx.clipToRect(rect.minX(), rect.minY(), rect.width(), rect.height());
    ctx.drawLinearGradient(gfx::Gradient::twoColor(first, second), start.x, start.y, apply1.x, apply1.y);
    // Two equal stops paint an even, opaque area, which is needed only when the ramp takes up less
    // than the full length.
    if (gradRatio < 1)
        ctx.drawLinearGradient(gfx::Gradient::twoColor(opaque, opaque), apply2.x, apply2.y, end.x, end.y);
    ctx.restoreGState();
}

void EffectImageMethod::drawImageInFlippedRect(gfx::Context& ctx, const gfx::Rect& rect, const gfx::Image& image)
{
    ctx.drawImageInFlippedRect(rect.minX(), rect.minY(), rect.width(), rect.height(), image);
}

} // namespace lumora
