/*
 * Turns a picture object into pixels. A layout fixes the bitmap's size, composeBitmap paints key
 * line, picture, overlay, transparency and decoration into it in that order, and drawComposed
 * places the result in the view over its drop shadow. When only the bare picture is wanted for
 * output, drawDirect runs the same painting routine on the view itself. The object's and the
 * shadow's rectangles are computed afresh in the steps that need them, so R, d, s and dpi must be
 * the same from one step to the next. Nothing is kept here between calls: drawCached works from
 * images that drawComposed handed out.
 */
#include "objects/PictureObjectDrawing.h"
#include "objects/PictureScreenDrawing.h"

#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/EffectImageMethod.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Image.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The comparisons are strict, so rectangles that only share an edge do not intersect: 0 to 10 and
// 10 to 20 are apart.
bool intersects(const gfx::Rect& a, const gfx::Rect& b)
{
    // A rectangle of zero width inside the other would pass the comparisons below, so empty ones
    // are turned away first.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// A negative `by` shrinks the rectangle: -1 takes 2 off its width and its height.
gfx::Rect grown(const gfx::Rect& r, double by)
{
    return {r.minX() - by, r.minY() - by, r.width() + 2 * by, r.height() + 2 * by};
}

void addRect(gfx::Context& ctx, const gfx::Rect& r) { ctx.addRect(r.minX(), r.minY(), r.width(), r.height()); }

} // namespace

// Takes the tighter of the two sides and never enlarges. A preview size of 1200, dragged with a
// shadow, falls to 300; a 600 by 400 view then gives min(1, 0.5, 0.75) = 0.5.
double PictureObjectDrawing::reductionRatio(long previewPixelSize, bool fullSize, bool dragging, bool shadowVisible,
                                            double width, double height)
{
    if (fullSize)
        return 1;
    long m = previewPixelSize;
    if (dragging) {
        m /= 2;
        if (shadowVisible)
            m /= 2;
    }
    // Written as negated comparisons so that NaN sides are caught along with zero and negative
    // ones, before they become divisors.
    if (!(width > 0) || !(height > 0))
        return 1;
    return std::min({1.0, double(m) / width, double(m) / height});
}

// The step grows by one for every 40 shadow pixels up to a cap: 100 pixels give 100 / 40 + 1 = 3,
// while 200 would give 6 and are held to 4, or to 5 when the scale ratio is above 3.
long PictureObjectDrawing::dropShadowReducedStep(long shadowPixels, double scaleRatio, bool fullSize)
{
    if (fullSize)
        return 1;
    return std::min<long>(shadowPixels / 40 + 1, scaleRatio > 3 ? 5 : 4);
}

// `displayRatio` counts view pixels per micrometre of paper. A spread of 10 at 254 dpi is 1000
// micrometres, and a ratio of 0.02 makes that 20 pixels. Each stage is narrowed to float, so
// merging the steps could change how a borderline value rounds.
long PictureObjectDrawing::dropShadowPixels(double spread, double paperDPI, double displayRatio)
{
    const float inches = float(spread / paperDPI);
    const float micrometres = float(double(inches) * 25.4) * 1000.0f;
    const float pixels = float(double(micrometres) * displayRatio);
    // A zero resolution makes the value infinite or NaN, which answers 0. The clamp keeps the rest
    // within what a 32-bit long can hold.
    return std::isfinite(pixels) ? std::lround(std::clamp(pixels, -1e9f, 1e9f)) : 0;
}

// A device scale of 1 leaves the reduction at 1 or below.
PictureObjectDrawing::Layout PictureObjectDrawing::layout(const KROBaseObject& object, const gfx::Rect& rect,
                                                          double d, double s, double dpi, bool fullSize,
                                                          bool shadowVisible)
{
    return PictureScreenDrawing::layout(object, rect, d, s, dpi, fullSize, shadowVisible, 1);
}

PictureObjectDrawing::Layout PictureScreenDrawing::layout(const KROBaseObject& object, const gfx::Rect& rect, double d,
                                                          double s, double dpi, bool fullSize, bool shadowVisible,
                                                          double deviceScale)
{
    PictureObjectDrawing::Layout l;
    // The preview size limits device pixels: the view's sides at the screen's density.
    const double most = !fullSize && deviceScale > 1 ? deviceScale : 1.0;
    // The sides are scaled up for the limit test and the ratio is scaled up again afterwards, so
    // the reduction may exceed 1. A 600 by 400 view at device scale 2 is tested as 1200 by 800;
    // with a preview size of 1200 the ratio is 1 and the reduction 2.
    l.reduction = most * PictureObjectDrawing::reductionRatio(object.readImageSizeVal(), fullSize,
                                                              object.isDraggingObj(), shadowVisible,
                                                              rect.width() * most, rect.height() * most);
    // Rounded to whole bitmap pixels, so the area inside the margin starts on a pixel boundary.
    l.keyLineMargin = std::lround(double(object.drawKeyLineWidth(rect, d, s, dpi)) * l.reduction);
    // The margin is added on both sides after rounding up: a width of 100.2 at reduction 0.5 with
    // a margin of 3 gives 51 + 6 = 57.
    const double w = std::ceil(rect.width() * l.reduction) + 2.0 * double(l.keyLineMargin);
    const double h = std::ceil(rect.height() * l.reduction) + 2.0 * double(l.keyLineMargin);
    // Sides beyond a million pixels cannot be allocated anyway; they fail in composeBitmap.
    l.width = w > 0 ? int(std::min(w, 1e7)) : 0;
    // The cap comes before the conversion because a double outside int's range has no defined
    // result. NaN fails the comparison and becomes 0.
    l.height = h > 0 ? int(std::min(h, 1e7)) : 0;
    return l;
}

namespace {
// The bitmap's content drawn into `c`, whose user space is the bitmap's (y down, one unit a pixel).
void composePicture(gfx::Context& c, const KROBaseObject& object, const PictureObjectDrawing::Layout& l,
                    const gfx::Rect& P, double quarterTurn, const PictureObjectDrawing::Sources& src)
{
    const gfx::ColorSpacePtr& space = object.bookColorSpace();
    // B is the whole bitmap and A the part inside the key line margin. Picture and overlay are
    // clipped to A; the key line may use all of B.
    const gfx::Rect B(0, 0, l.width, l.height);
    c.clipToRect(B.minX(), B.minY(), B.width(), B.height());
    const double k = double(l.keyLineMargin);
    const gfx::Rect A(k, k, l.width - 2 * k, l.height - 2 * k);
    // The picture transform: to the picture's centre, turned by the quarter turn.
    const gfx::AffineTransform T = gfx::AffineTransform::rotation(quarterTurn * kPi / 180.0)
                                       .concat(gfx::AffineTransform::translation(P.midX(), P.midY()));
    // Centred on the origin so that T turns the picture about its own centre before moving it into
    // place.
    const gfx::Rect Pc(-P.width() / 2, -P.height() / 2, P.width(), P.height());
    const ImageEffect* effect = object.imageEffect();

    if (effect && effect->isEnableKeyLine != 0) {
        if (std::optional<gfx::Color> key = KROUtilsColor::drawingColorRawRGB(space, effect->keylineColor)) {
            // The key line's outer edge lies one margin outside the picture and turns with it.
            const gfx::Rect outer = grown(Pc, k);
            c.saveGState();
            c.setFillColor(*key);
            c.concatCTM(T);
            c.beginPath();
            addRect(c, outer);
            // The ring reaches one pixel under the picture, which is painted later, so no gap
            // opens along a softened edge.
            addRect(c, grown(Pc, -1));
            c.clip(true);
            c.fillRect(outer.minX(), outer.minY(), outer.width(), outer.height());
            c.restoreGState();

            // The second pass follows the box instead of the picture: where the picture runs past
            // A and is cropped, its own outline falls outside, and this fills the margin there.
            // The clip is set before T is applied, so the frame between B and A stays straight
            // while the filled rectangle turns.
            c.saveGState();
            c.setFillColor(*key);
            c.beginPath();
            addRect(c, B);
            addRect(c, A);
            c.clip(true);
            c.concatCTM(T);
            c.fillRect(outer.minX(), outer.minY(), outer.width(), outer.height());
            c.restoreGState();
        }
    }

    if (src.picture) {
        c.saveGState();
        // Set before T, so the crop stays parallel to the box, and a picture larger than A cannot
        // run over the key line.
        c.clipToRect(A.minX(), A.minY(), A.width(), A.height());
        c.concatCTM(T);
        c.setInterpolationQuality(gfx::InterpolationQuality::High);
        // Pictures are upright (top row first); the bitmap's space points down. Resampled once,
        // straight from the picture's pixels.
        c.drawPictureInFlippedRect(Pc.minX(), Pc.minY(), Pc.width(), Pc.height(), *src.picture, src.pictureFilter);
        c.restoreGState();
    }

    if (effect && effect->isEnableOverlay != 0) {
        c.saveGState();
        c.clipToRect(A.minX(), A.minY(), A.width(), A.height());
        c.concatCTM(T);
        c.beginPath();
        addRect(c, grown(Pc, 1));
        c.clip();
        // The clip was set under T and stays on the turned picture. Undoing T afterwards lets the
        // overlay be laid out over the upright bitmap, so its pattern does not turn with the
        // picture.
        c.concatCTM(T.inverted());
        object.drawOverlay(c, B, space);
        c.restoreGState();
    }

    if (effect && effect->isEnableInvisible != 0) {
        const ImageEffect& e = *effect;
        // Scale factors for the mask's size against the bitmap's. They stay 1 without gradation,
        // which leads to the direct drawing below.
        double gx = 1, gy = 1;
        if (e.invisibleIsGradation) {
            gfx::Point start, apply1, apply2, end;
            KROBaseObject::getGradientPoint(B, KROBaseObject::normalizedDegree(e.invisibleAngles + object.rotateDegree()),
                                            e.invisibleGradationRate / 100.0, &start, &apply1, &apply2, &end);
            const double ddx = std::fabs(start.x - apply1.x), ddy = std::fabs(start.y - apply1.y);
            // Short gradations get a finer mask, at most twice the size: a distance of 400 gives
            // 1.28 and one of 100 gives 2. Long ones fall below 1, so 1024 gives 0.5. A distance
            // of zero keeps 1 and avoids the division.
            gx = ddx == 0 ? 1 : std::min(2.0, 512.0 / ddx);
            gy = ddy == 0 ? 1 : std::min(2.0, 512.0 / ddy);
        }
        c.saveGState();
        // This mode keeps what is already painted in proportion to the mask's alpha, so key line,
        // picture and overlay must be down before it.
        c.setBlendMode(gfx::BlendMode::DestinationIn);
        // One factor above 1 is enough to take this way, and the other is used as it is: 2 and 0.5
        // make a mask twice as wide and half as high, stretched back over B.
        if (gx > 1 || gy > 1) {
            const gfx::Rect maskRect(0, 0, gx * l.width, gy * l.height);
            if (std::unique_ptr<gfx::Image> mask =
                    EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceObjectAngleImageEffect(
                        maskRect, maskRect, space, object.rotateDegree(), e)) {
                c.setInterpolationQuality(gfx::InterpolationQuality::High);
                EffectImageMethod::drawImageInFlippedRect(c, B, *mask);
            }
        } else {
            object.drawTransparencyMask(c, B, space);
        }
        c.restoreGState();
    }

    // Both images are needed; with just one of them the stencil, if present, is used instead.
    const bool sloppy = src.sloppy && src.sloppyMask;
    c.saveGState();
    c.setInterpolationQuality(gfx::InterpolationQuality::High);
    // Decorations go through the resampler too: the same pixels whatever the bands.
    if (sloppy) {
        // The mask first cuts a hole in what is painted, then the decoration goes over it. As this
        // follows the transparency step, the decoration itself is not faded.
        c.setBlendMode(gfx::BlendMode::DestinationOut);
        c.drawPictureInFlippedRect(0, 0, B.width(), B.height(), *src.sloppyMask);
    } else if (src.stencil) {
        c.setBlendMode(gfx::BlendMode::DestinationIn);
        c.drawPictureInFlippedRect(0, 0, B.width(), B.height(), *src.stencil);
    }
    if (sloppy) {
        // The erasing mode is still set at this point and would make the decoration remove pixels
        // instead of adding them.
        c.setBlendMode(gfx::BlendMode::Normal);
        c.setAlpha(1.0);
        c.drawPictureInFlippedRect(0, 0, B.width(), B.height(), *src.sloppy);
    }
    c.restoreGState();
}
} // namespace

std::unique_ptr<gfx::Context> PictureObjectDrawing::composeBitmap(const KROBaseObject& object, const Layout& l,
                                                                  const gfx::Rect& P, double quarterTurn,
                                                                  const Sources& src)
{
    // This also refuses the capped 10 million sides that layout can answer.
    if (l.width <= 0 || l.height <= 0 || l.width > 1000000 || l.height > 1000000)
        return nullptr;
    std::unique_ptr<gfx::Context> bitmap = gfx::Context::createBitmap(l.width, l.height, object.bookColorSpace());
    if (!bitmap || !bitmap->isValid())
        return nullptr;
    const ImageEffect* effect = object.imageEffect();
    // The transparency effect builds masks of the whole bitmap: one band makes them once.
    const bool banded = (object.isExportDraw() || object.isPreviewDraw()) && !(effect && effect->isEnableInvisible != 0);
    // In bands this runs on the worker pool, so composePicture and the object methods it calls
    // must not change shared state.
    auto draw = [&](gfx::Context& c) {
        c.concatYFlip();
        composePicture(c, object, l, P, quarterTurn, src);
    };
    if (banded)
        gfx::Context::drawInBands(bitmap->image(), draw);
    else
        draw(*bitmap);
    return bitmap;
}

bool PictureObjectDrawing::drawsDirectly(const KROBaseObject& object, const Sources& src, bool shadowVisible)
{
    const ImageEffect* e = object.imageEffect();
    // The transparency and decoration steps erase from whatever lies beneath. On a bitmap that is
    // the object alone, but on the view it would be the page, so they rule out direct drawing.
    return object.isExportDraw() && !shadowVisible && src.picture && !src.sloppy && !src.sloppyMask && !src.stencil &&
           !(e && (e->isEnableKeyLine != 0 || e->isEnableOverlay != 0 || e->isEnableInvisible != 0));
}

void PictureObjectDrawing::drawDirect(gfx::Context& view, const KROBaseObject& object, const Layout& l,
                                      const gfx::Rect& P, double quarterTurn, const Sources& src, const gfx::Rect& R,
                                      double d, double s, double dpi)
{
    // The sides are divisors in the scale below.
    if (l.width <= 0 || l.height <= 0)
        return;
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Point t = object.pntTranslate();
    // The bitmap's space placed where the bitmap would have been drawn.
    view.saveGState();
    // Read from the last call back: bitmap pixels are scaled to the object's size, moved to its
    // place and then put through the object's transform. With a 600 pixel layout and an object 300
    // wide, the scale is 0.5.
    view.concatCTM(object.tATS());
    view.translateCTM(O.minX() - t.x, O.minY() - t.y);
    view.scaleCTM(O.width() / l.width, O.height() / l.height);
    view.clipToRect(0, 0, l.width, l.height);
    composePicture(view, object, l, P, quarterTurn, src);
    view.restoreGState();
}

namespace {
// Whether every pixel of the picture is opaque; stops at the first that is not.
bool pictureIsOpaque(const gfx::Image& picture)
{
    // An unknown answer counts as not opaque, which only costs drawing the shadow in full.
    if (picture.format() != gfx::Image::Format::ARGB32 || !picture.data())
        return false;
    if (picture.knownOpaque())
        return true;
    // Cairo may still hold drawing for the surface; flushing it makes the memory read below
    // current.
    cairo_surface_flush(picture.surface());
    std::atomic<bool> translucent{false};
    const int w = picture.width();
    // The flag is the only thing the workers share, so relaxed loads are enough: seeing it late
    // merely means scanning some more rows.
    WorkerPool::shared().parallelFor(picture.height(), 64, [&](int y0, int y1) {
        for (int y = y0; y < y1 && !translucent.load(std::memory_order_relaxed); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(picture.row(y));
            // Alpha is the top byte, and it stays 0xFF through the row only if every pixel has
            // 0xFF there; a single 0x80 leaves a cleared bit behind.
            uint32_t all = 0xFF000000u;
            for (int x = 0; x < w; ++x)
                all &= row[x];
            if ((all >> 24) != 0xFF)
                translucent = true;
        }
    });
    return !translucent;
}
} // namespace

std::optional<gfx::Rect> PictureObjectDrawing::opaqueBitmapPart(const gfx::Context& view, const KROBaseObject& object,
                                                              const Layout& l, const gfx::Rect& P, double quarterTurn,
                                                              const Sources& src, bool shadowVisible)
{
    // The cheap tests come first, because the opacity test at the end may have to read every pixel
    // of the picture.
    const ImageEffect* e = object.imageEffect();
    if (!object.isExportDraw() || !shadowVisible || !e || !src.picture || src.sloppy || src.sloppyMask ||
        src.stencil || e->isEnableKeyLine != 0 || e->isEnableOverlay != 0 || e->isEnableInvisible != 0)
        return std::nullopt;
    // A faded or blended body would let the shadow beneath show through.
    if (view.alpha() < 1 || view.blendMode() != gfx::BlendMode::Normal || l.width <= 0 || l.height <= 0)
        return std::nullopt;
    // Upright or upside down, the picture's rectangle stays where it is.
    if (std::fmod(quarterTurn, 180.0) != 0)
        return std::nullopt;
    // The whole pixels the picture covers; the box's last column and row may be partly covered.
    const double x0 = std::ceil(std::max(P.minX(), 0.0)), y0 = std::ceil(std::max(P.minY(), 0.0));
    // Starts round up and ends round down, so partly covered pixels are left out: a picture from
    // 2.4 to 100.7 in a bitmap 100 wide gives 3 to 100, 97 columns.
    const double x1 = std::floor(std::min(P.maxX(), double(l.width)));
    const double y1 = std::floor(std::min(P.maxY(), double(l.height)));
    if (!(x1 > x0) || !(y1 > y0))
        return std::nullopt;
    // The tone filters change colour, never alpha: an opaque picture draws opaque.
    if (!pictureIsOpaque(*src.picture))
        return std::nullopt;
    return gfx::Rect(x0, y0, x1 - x0, y1 - y0);
}

void PictureObjectDrawing::drawTurned(gfx::Context& ctx, const gfx::Image& image, const gfx::Rect& rect,
                                      double degree)
{
    ctx.saveGState();
    // The origin moves to the centre before the turn; the other way round the image would swing
    // about the old origin.
    ctx.translateCTM(rect.midX(), rect.midY());
    ctx.rotateCTM(degree * kPi / 180.0);
    EffectImageMethod::drawImageInFlippedRect(
        ctx, {-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()}, image);
    ctx.restoreGState();
}

std::optional<gfx::Rect> PictureObjectDrawing::bodyCover(const KROBaseObject& object, int bitmapWidth,
                                                       int bitmapHeight, const gfx::Rect& opaquePart,
                                                       const gfx::Rect& R, double d, double s, double dpi)
{
    const gfx::AffineTransform& turn = object.tATS();
    // Rotation or shear would make the covered area a slanted shape that no upright rectangle
    // describes.
    if (object.rotateDegree() != 0 || turn.b != 0 || turn.c != 0 || bitmapWidth <= 0 || bitmapHeight <= 0)
        return std::nullopt;
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Point t = object.pntTranslate();
    // View units per bitmap pixel. An object 300 wide from a 600 pixel bitmap gives 0.5; fully
    // opaque and placed at 50, it covers 53 to 347 once the margin is off both ends.
    const double sx = O.width() / bitmapWidth, sy = O.height() / bitmapHeight;
    constexpr double kFilterMargin = 3;
    double x0 = O.minX() - t.x + opaquePart.minX() * sx + kFilterMargin;
    double y0 = O.minY() - t.y + opaquePart.minY() * sy + kFilterMargin;
    double x1 = O.minX() - t.x + opaquePart.maxX() * sx - kFilterMargin;
    double y1 = O.minY() - t.y + opaquePart.maxY() * sy - kFilterMargin;
    // Parts no larger than the two margins together leave nothing to rely on.
    if (!(x1 > x0) || !(y1 > y0))
        return std::nullopt;
    // A mirroring transform swaps the corners, so the rectangle is rebuilt from the smaller
    // coordinates and absolute lengths.
    turn.apply(x0, y0);
    turn.apply(x1, y1);
    return gfx::Rect(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
}

bool PictureObjectDrawing::hidesShadow(const gfx::Context& view, const KROBaseObject& object, const gfx::Rect& cover,
                                       const gfx::Rect& R, double d, double s, double dpi)
{
    // The shadow's rectangle is used unturned, which holds because bodyCover gives no cover for a
    // rotated object.
    const gfx::Rect S = object.dropShadowRect(R, d, s, dpi);
    return view.isHiddenBehind(S.minX(), S.minY(), S.width(), S.height(), cover.minX(), cover.minY(), cover.width(),
                               cover.height());
}

bool PictureObjectDrawing::drawComposed(gfx::Context& view, const KROBaseObject& object, gfx::Context& bitmap,
                                        const gfx::Rect& R, double d, double s, double dpi, bool bodyVisible,
                                        bool shadowVisible, std::shared_ptr<gfx::Image>* keepBody,
                                        std::shared_ptr<gfx::Image>* keepShadow, const gfx::Rect* opaquePart)
{
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Rect S = object.dropShadowRect(R, d, s, dpi);
    const bool fullSize = object.isExportDraw() || object.isPreviewDraw();
    const gfx::Point t = object.pntTranslate();
    bool ok = true;
    // Shadow and body painted over the view one after the other composite like a layer holding
    // both, unless the two are faded or blended together: only then a layer (a bitmap the size
    // of the view) is needed.
    const bool layer = (shadowVisible && view.alpha() < 1) || view.blendMode() != gfx::BlendMode::Normal;
    if (layer)
        view.beginTransparencyLayer();
    // The bitmap's pixels are drawn as they are; a copy only where a cache keeps them.
    std::shared_ptr<gfx::Image> image;
    if (keepBody)
        image = std::shared_ptr<gfx::Image>(bitmap.makeImage());
    // Without a cache the body is the bitmap's own image, borrowed for the length of this call.
    const gfx::Image* body = keepBody ? image.get() : &bitmap.image();
    if (!body)
        ok = false;
    std::optional<gfx::Rect> cover;
    // The cover counts only if the body is really going to be painted, and straight onto the view;
    // otherwise the shadow must be whole.
    if (opaquePart && bodyVisible && !layer)
        cover = bodyCover(object, bitmap.width(), bitmap.height(), *opaquePart, R, d, s, dpi);
    // A shadow the body hides whole is never seen: it is not made.
    if (cover && shadowVisible && hidesShadow(view, object, *cover, R, d, s, dpi)) {
        // The shadow branch leaves the view at this quality, so setting it here makes the state
        // after the call the same either way.
        view.setInterpolationQuality(gfx::InterpolationQuality::High);
        // This also skips the shadow mask before the body, and leaves `keepShadow` untouched.
        shadowVisible = false;
    }
    if (ok && shadowVisible) {
        // A visible shadow requires an effect record; visibleParts reports one only when the
        // record exists.
        const ImageEffect& e = *object.imageEffect();
        const long n = dropShadowPixels(e.dropShadowSpread, dpi, d);
        const long step = dropShadowReducedStep(n, s, fullSize);
        // Without spread there is no blur: keep the factor finite instead of 0 / 0.
        const double diffuse = e.dropShadowSpread != 0 ? double(n) / e.dropShadowSpread : 0;
        // The alpha percentage becomes a fraction. `diffuse` is pixels per unit of spread: 20
        // pixels at a spread of 10 give 2.
        std::shared_ptr<gfx::Image> shadow(KROBaseObject::newDropshadowImageFromContext(
            bitmap, int64_t(O.width()), int64_t(O.height()), e.dropShadowAlpha / 100.0, n, step, diffuse,
            object.isExportDraw()));
        // If the shadow cannot be made, the body is left out as well and the method answers false.
        if (shadow) {
            view.setInterpolationQuality(gfx::InterpolationQuality::High);
            // Output shrinks an unturned shadow through the resampler, on all cores.
            if (cover)
                view.drawPictureInFlippedRectAround(S.minX(), S.minY(), S.width(), S.height(), *shadow, cover->minX(),
                                                    cover->minY(), cover->width(), cover->height());
            else if (object.isExportDraw() && object.rotateDegree() == 0)
                view.drawPictureInFlippedRect(S.minX(), S.minY(), S.width(), S.height(), *shadow);
            else
                drawTurned(view, *shadow, S, object.rotateDegree());
            if (keepShadow)
                *keepShadow = shadow;
        } else {
            ok = false;
        }
    }
    if (ok && bodyVisible) {
        // The object's translation is taken off here because the transform applied next works on
        // the untranslated position.
        const gfx::Rect at(O.minX() - t.x, O.minY() - t.y, O.width(), O.height());
        view.saveGState();
        view.concatCTM(object.tATS());
        view.setInterpolationQuality(gfx::InterpolationQuality::High);
        if (shadowVisible)
            KROBaseObject::drawDropShadowMask(view, *body, at);
        EffectImageMethod::drawImageInFlippedRect(view, at, *body);
        view.restoreGState();
        // Handed out only once the body has been drawn; in other cases the caller's pointer keeps
        // its value.
        if (keepBody)
            *keepBody = image;
    }
    // Reached after a failure too, so each layer begun is also ended.
    if (layer)
        view.endTransparencyLayer();
    return ok;
}

void PictureObjectDrawing::drawCached(gfx::Context& view, const KROBaseObject& object, const gfx::Rect& R, double d,
                                      double s, double dpi, const gfx::Image* body, const gfx::Image* shadow,
                                      bool isDrawObj, bool isDrawDropShadow)
{
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Rect S = object.dropShadowRect(R, d, s, dpi);
    const gfx::Point t = object.pntTranslate();
    // As in drawComposed: a layer (a bitmap the size of the view's clip) only where shadow and
    // body are faded or blended together.
    const bool layer = (isDrawDropShadow && shadow && view.alpha() < 1) || view.blendMode() != gfx::BlendMode::Normal;
    // One of the two is opened, and the end of the method must close the same one.
    if (layer)
        view.beginTransparencyLayer();
    else
        view.saveGState();
    view.setInterpolationQuality(gfx::InterpolationQuality::Medium);
    // A missing shadow or body is simply left out; no failure is reported.
    if (isDrawDropShadow && shadow)
        drawTurned(view, *shadow, S, object.rotateDegree());
    if (isDrawObj && body) {
        const gfx::Rect at(O.minX() - t.x, O.minY() - t.y, O.width(), O.height());
        view.saveGState();
        view.concatCTM(object.tATS());
        if (isDrawDropShadow)
            KROBaseObject::drawDropShadowMask(view, *body, at);
        EffectImageMethod::drawImageInFlippedRect(view, at, *body);
        view.restoreGState();
    }
    if (layer)
        view.endTransparencyLayer();
    else
        view.restoreGState();
}

void PictureObjectDrawing::visibleParts(const KROBaseObject& object, const gfx::Rect& R, const gfx::Rect& dirty,
                                        double d, double s, double dpi, bool* body, bool* shadow)
{
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Rect S = object.dropShadowRect(R, d, s, dpi);
    // A turned rectangle can reach outside its upright one: 100 by 20 turned by 90 degrees covers
    // 20 by 100. Testing the upright one could skip a part that needs repainting.
    const double degree = object.rotateDegree();
    *body = intersects(KROUtilsGeometry::circumscribedRect(O, degree), dirty);
    const ImageEffect* e = object.imageEffect();
    *shadow = e && e->isEnableDropShadow != 0 && intersects(KROUtilsGeometry::circumscribedRect(S, degree), dirty);
}

void PictureObjectDrawing::strokeObjectRect(gfx::Context& view, const KROBaseObject& object, const gfx::Rect& R,
                                            double r, double g, double b, bool diagonals)
{
    const gfx::Point t = object.pntTranslate();
    // Offset as the body is in drawComposed, but from R itself and not from objectDrawRect.
    const gfx::Rect at(R.minX() - t.x, R.minY() - t.y, R.width(), R.height());
    view.saveGState();
    view.concatCTM(object.tATS());
    view.setStrokeColor(r, g, b, 1);
    view.setLineWidth(1.0);
    view.strokeRect(at.minX(), at.minY(), at.width(), at.height());
    if (diagonals) {
        // Both diagonals go into one path and are stroked together.
        view.beginPath();
        view.moveTo(at.minX(), at.minY());
        view.lineTo(at.maxX(), at.maxY());
        view.moveTo(at.maxX(), at.minY());
        view.lineTo(at.minX(), at.maxY());
        view.strokePath();
    }
    view.restoreGState();
}

} // namespace lumora
