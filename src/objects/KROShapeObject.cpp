/*
 * Draws, reshapes and stores a filled rectangle or ellipse that can carry a key line, a drop
 * shadow and a transparency fade. Creating, dragging and resizing all set two corner points, from
 * which makeShapeRect derives the rectangle and asks for a redraw. drawObject renders the shape
 * into a bitmap, derives the shadow from it and, in the page view, keeps both pictures so that
 * later draws can go through drawObjectUsingCache. Both paths place the body with the transform
 * from createTransformStruct, so that transform must be current before either one paints. The fill
 * colour is held twice, as the colour that paints and as an RGB record that answers the attribute
 * calls, and copies, archives and colour space changes carry both along.
 */
#include "objects/KROShapeObject.h"
#include "objects/DrawingState.h"

#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/EffectImageMethod.h"
#include "objects/ObjectColorArchive.h"
#include "objects/PictureScreenDrawing.h"
#include "objects/ScreenPictureCache.h"
#include "platform/Assert.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;
const QString kAngleKey = QStringLiteral("AppMenuAngle");
const QString kColorKey = QStringLiteral("AppMenuColorRGB");

// Strict comparisons mean that rectangles sharing only an edge do not meet: x ranges 0..10 and
// 10..20 fail at 10 < 10. An empty rectangle meets nothing, so it never causes drawing.
bool intersects(const gfx::Rect& a, const gfx::Rect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Any type other than the ellipse is filled as a rectangle, so an unexpected code still paints
// something.
void fillShape(gfx::Context& ctx, long type, const gfx::Rect& r)
{
    if (type == kObjectTypeEllipse)
        ctx.fillEllipseInRect(r.minX(), r.minY(), r.width(), r.height());
    else
        ctx.fillRect(r.minX(), r.minY(), r.width(), r.height());
}

// Shadow and body painted one after the other composite as a layer holding both would, unless
// the two are faded or blended together: only then is a layer (a bitmap the size of the view's
// clip) needed.
bool needsShapeLayer(const gfx::Context& ctx, bool withShadow)
{
    return (withShadow && ctx.alpha() < 1) || ctx.blendMode() != gfx::BlendMode::Normal;
}

// The page view draws the fills themselves, sharp at every zoom and screen density; a
// transparency ramp needs the bitmap.
bool drawsBodyAsPath(bool documentView, const ImageEffect& e)
{
    return documentView && e.isEnableInvisible == 0;
}

// The key line and the body filled straight into the view: `O` with the key line, `R` the shape's
// own rectangle, both under the object's transform about `t`.
void drawBodyAsPath(gfx::Context& ctx, const gfx::AffineTransform& transform, gfx::Point t, const ImageEffect& e,
                    const gfx::ColorSpacePtr& bookSpace, const gfx::Color& color, long type, const gfx::Rect& O,
                    const gfx::Rect& R)
{
    // The transform rotates about the origin and then moves to `t`, so both rectangles are given
    // relative to `t`. The key line is a full shape painted first; the smaller body covers its
    // middle and leaves only the rim.
    ctx.saveGState();
    ctx.concatCTM(transform);
    if (e.isEnableKeyLine != 0) {
        if (std::optional<gfx::Color> key = KROUtilsColor::drawingColorRawRGB(bookSpace, e.keylineColor))
            ctx.setFillColor(*key);
        fillShape(ctx, type, {O.minX() - t.x, O.minY() - t.y, O.width(), O.height()});
    }
    ctx.setFillColor(color);
    fillShape(ctx, type, {R.minX() - t.x, R.minY() - t.y, R.width(), R.height()});
    ctx.restoreGState();
}

} // namespace

// A new shape is opaque red in both colour forms: components run from 0 to 1 in the painted colour
// and from 0 to 255 in the RGB record. The two must describe the same colour, since one is drawn
// and the other is reported.
KROShapeObject::KROShapeObject() : KROBaseObject()
{
    _shapeColor = KROUtilsColor::colorInSRGBColorSpaceWithRed(1, 0, 0, 1);
    _shapeColorRGB = ColorRGB::colorRGBWithRed(255, 0, 0);
}

// Sets no colours or shape type; initWithCoder uses it and fills those fields from the archive.
KROShapeObject::KROShapeObject(NoInit n) : KROBaseObject(n) {}

// The shared cache knows a shape by its address, which a later object may be given, so the entry
// has to go when the shape does.
KROShapeObject::~KROShapeObject() { ScreenPictureCache::shared().forget(this); }

// Drops both pictures without touching the redraw flag. The next page view draw notices that a
// picture it needs is missing and renders again.
void KROShapeObject::removeCacheData()
{
    _cachedDrawImage.reset();
    _cachedDropShadowImage.reset();
}

// The two points may lie in any order: a start of (50, 80) and an end of (20, 100) give origin
// (20, 80) and size 30 x 20. Code that changes either point must call this, or the rectangle and
// the cached pictures stay behind.
void KROShapeObject::makeShapeRect()
{
    _Rect = {std::fmin(_startPoint.x, _endPoint.x), std::fmin(_startPoint.y, _endPoint.y),
             std::fabs(_endPoint.x - _startPoint.x), std::fabs(_endPoint.y - _startPoint.y)};
    markRedraw();
}

// Start and end coincide at first, so the rectangle has no size and drawObject paints nothing
// until the first drag.
void KROShapeObject::createShape(long type, gfx::Point startPoint)
{
    LUMORA_ASSERT(type == kObjectTypeRectangle || type == kObjectTypeEllipse);
    _shapeType = type;
    setSelected(true);
    _startPoint = startPoint;
    _endPoint = startPoint;
    makeShapeRect();
}

// Shift makes a square from the longer of the two distances, keeping the direction on each axis.
// From (100, 100) to (130, 90) the side is 30 and the end point becomes (130, 70). A pointer level
// with the start counts as left of or above it.
void KROShapeObject::draggShapePoint(gfx::Point p, unsigned long modifierFlags)
{
    if (modifierFlags & kShiftKeyMask) {
        const double s = std::max(std::fabs(p.x - _startPoint.x), std::fabs(p.y - _startPoint.y));
        _endPoint = {_startPoint.x + (p.x > _startPoint.x ? s : -s), _startPoint.y + (p.y > _startPoint.y ? s : -s)};
    } else {
        _endPoint = p;
    }
    makeShapeRect();
}

// Drawing through this matrix needs coordinates relative to the centre of the view rectangle. For
// x 100..300 and y 50..150 the centre is (200, 100), so the corner (100, 50) is passed as (-100,
// -50); a turn of 90 degrees makes that (50, -100), and the move puts it at (250, 0).
void KROShapeObject::createTransformStruct(const gfx::Rect& viewRect)
{
    _pntTranslate = {viewRect.midX(), viewRect.midY()};
    _tATS = gfx::AffineTransform::scaling(1, 1)
                .concat(gfx::AffineTransform::rotation(_RotationDegree * kPi / 180.0))
                .concat(gfx::AffineTransform::translation(_pntTranslate.x, _pntTranslate.y));
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool KROShapeObject::drawObjectUsingCache(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect&, double d,
                                          double s, double dpi, bool isDrawObj, bool isDrawDropShadow)
{
    // The rectangles are worked out afresh from the current view rectangle, so a shape that has
    // only moved reuses its pictures at the new place.
    const gfx::Rect O = objectDrawRect(R, d, s, dpi);
    const gfx::Rect S = dropShadowRect(R, d, s, dpi);
    // The choice is kept because the closing call must match the opening one: a layer is ended, a
    // saved state is restored.
    const bool layer = needsShapeLayer(ctx, isDrawDropShadow);
    if (layer)
        ctx.beginTransparencyLayer();
    else
        ctx.saveGState();
    ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
    // The shadow is painted first so that the body lies over it.
    if (isDrawDropShadow && _cachedDropShadowImage)
        drawShadow(ctx, _cachedDropShadowImage, S);
    if (isDrawObj && drawsBodyAsPath(isDrawDocumentView(), *_imageEffect)) {
        drawBodyAsPath(ctx, _tATS, _pntTranslate, *_imageEffect, _bookColorSpace, _shapeColor, _shapeType, O, R);
    } else if (isDrawObj && _cachedDrawImage) {
        const gfx::Rect at(O.minX() - _pntTranslate.x, O.minY() - _pntTranslate.y, O.width(), O.height());
        ctx.saveGState();
        ctx.concatCTM(_tATS);
        if (isDrawDropShadow)
            drawDropShadowMask(ctx, *_cachedDrawImage, at);
        EffectImageMethod::drawImageInFlippedRect(ctx, at, *_cachedDrawImage);
        ctx.restoreGState();
    }
    if (layer)
        ctx.endTransparencyLayer();
    else
        ctx.restoreGState();
    return true;
}

// Scaling the reduced shadow up with the best filter costs more than all the rest of a shape, on
// every frame: the page view keeps it drawn on its own pixels.
void KROShapeObject::drawShadow(gfx::Context& ctx, const std::shared_ptr<gfx::Image>& shadow, const gfx::Rect& S)
{
    // A false answer means the screen cache did not draw the shadow, so it is drawn directly, with
    // the same rectangle and rotation.
    if (!PictureScreenDrawing::drawTurnedThroughCache(ctx, this, shadow, S, _RotationDegree))
        PictureObjectDrawing::drawTurned(ctx, *shadow, S, _RotationDegree);
}

bool KROShapeObject::drawObject(gfx::Context& ctx, const gfx::Rect& R, const gfx::Rect& dirtyRect, double d,
                                double s, double dpi, bool isInGroup)
{
    const double w = R.width(), h = R.height();
    // A shape without width or height has nothing to paint, which counts as success and also keeps
    // the divisions by w and h below away from zero.
    if (w == 0 || h == 0)
        return true;
    const bool documentView = isDrawDocumentView();
    // The pictures fit one pair of ratios, so a change of either makes them stale. Only the page
    // view compares and stores the ratios; a thumbnail or export drawn in between does not disturb
    // them.
    if (documentView && (d != _oldDisplayRatio || s != _oldScaleRatio)) {
        markRedraw();
        _oldDisplayRatio = d;
        _oldScaleRatio = s;
    }
    // During a resize outside a group the previous transform stays in force, so the shape keeps
    // turning about the earlier centre while its rectangle changes.
    if (isInGroup || !isResizing())
        createTransformStruct(R);

    const ImageEffect& e = *_imageEffect;
    const gfx::Rect O = objectDrawRect(R, d, s, dpi);
    const gfx::Rect S = dropShadowRect(R, d, s, dpi);
    // The test uses the upright box around the turned rectangle, since a rotated shape can reach
    // into the dirty area where its unrotated rectangle does not. Body and shadow are tested apart
    // because either can be visible alone.
    const bool bodyVisible = intersects(KROUtilsGeometry::circumscribedRect(O, _RotationDegree), dirtyRect);
    const bool shadowVisible = e.isEnableDropShadow != 0 &&
                               intersects(KROUtilsGeometry::circumscribedRect(S, _RotationDegree), dirtyRect);
    if (!bodyVisible && !shadowVisible)
        return true;

    if (documentView && !_isRedrawDisplay) {
        // An earlier draw may have made only the part that was visible then. If the other part now
        // comes into view without a picture, the code falls through to a full render.
        if ((bodyVisible && !_cachedDrawImage) || (shadowVisible && !_cachedDropShadowImage)) {
            _isRedrawDisplay = true;
        } else {
            drawObjectUsingCache(ctx, R, dirtyRect, d, s, dpi, bodyVisible, shadowVisible);
            return true;
        }
    }

    // Export and print drawing render at full view size: a bitmap capped at the screen size
    // would be scaled up and blur on paper.
    double f = 1;
    float baseW = float(w), baseH = float(h);
    // The bitmap is shrunk, never enlarged, so that both sides fit the limit. With a limit of 1000
    // and a shape of 2000 x 500, f is 0.5 and the base is 1000 x 250. While dragging the limit is
    // halved, and halved again with a visible shadow, trading sharpness for speed.
    if (!_isExportDraw) {
        long L = _readImageSizeVal;
        if (_isDraggingObj) {
            L /= 2;
            if (shadowVisible)
                L /= 2;
        }
        const double limit = double(L);
        f = std::min(limit < w ? limit / w : 1.0, limit < h ? limit / h : 1.0);
        baseW = std::ceil(float(f * w));
        baseH = std::ceil(float(f * h));
    }
    // The key line shrinks by the same factor and is added on both sides: with k = 10 and f = 0.5,
    // K is 5, and a 1000 x 250 base needs a 1010 x 260 bitmap.
    const long k = drawKeyLineWidth(R, d, s, dpi);
    const long K = std::lround(float(double(k) * f));
    const double Wd = 2.0 * double(K) + double(std::ceil(baseW));
    const double Hd = 2.0 * double(K) + double(std::ceil(baseH));
    if (Wd <= 0 || Hd <= 0)
        return true;
    // Written as a negated test so that a NaN size fails too. It has to come before the conversion
    // to int, which is undefined for values that int cannot hold.
    if (!(Wd < 1e6 && Hd < 1e6))
        return false;
    const int W = int(Wd), H = int(Hd);

    std::unique_ptr<gfx::Context> bitmap = gfx::Context::createBitmap(W, H, _bookColorSpace);
    if (!bitmap)
        return false;
    bitmap->concatYFlip();
    bitmap->saveGState();
    const gfx::Rect B(0, 0, W, H);
    const double kk = double(K);
    const gfx::Rect I(kk, kk, W - 2 * kk, H - 2 * kk);
    if (e.isEnableKeyLine != 0) {
        if (std::optional<gfx::Color> key = KROUtilsColor::drawingColorRawRGB(_bookColorSpace, e.keylineColor))
            bitmap->setFillColor(*key);
        fillShape(*bitmap, _shapeType, B);
    }
    bitmap->setFillColor(_shapeColor);
    fillShape(*bitmap, _shapeType, I);

    // DestinationIn keeps what is already painted in proportion to the alpha of the mask, so the
    // fade acts on key line and body together and must follow both fills.
    if (e.isEnableInvisible != 0) {
        double gx = 1, gy = 1;
        if (e.invisibleIsGradation) {
            gfx::Point start, apply1, apply2, end;
            getGradientPoint(B, normalizedDegree(e.invisibleAngles + _RotationDegree), e.invisibleGradationRate / 100.0,
                             &start, &apply1, &apply2, &end);
            // A short ramp gets a mask with more pixels, at most twice as many per axis. With W =
            // 400, H = 300, a ramp of 128 across and 0 down, gx is min(2, 4) = 2 and gy is 1,
            // giving an 800 x 300 mask that is scaled into B. A ramp of 512 or more on both axes,
            // or a fade without gradation, is drawn directly.
            const double ddx = std::fabs(start.x - apply1.x), ddy = std::fabs(start.y - apply1.y);
            gx = ddx == 0 ? 1 : std::min(2.0, 512.0 / ddx);
            gy = ddy == 0 ? 1 : std::min(2.0, 512.0 / ddy);
        }
        if (gx > 1 || gy > 1) {
            const gfx::Rect maskRect(0, 0, gx * W, gy * H);
            std::unique_ptr<gfx::Image> mask =
                EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceObjectAngleImageEffect(
                    maskRect, maskRect, _bookColorSpace, _RotationDegree, e);
            if (mask) {
                bitmap->saveGState();
                bitmap->setBlendMode(gfx::BlendMode::DestinationIn);
                bitmap->setInterpolationQuality(gfx::InterpolationQuality::High);
                EffectImageMethod::drawImageInFlippedRect(*bitmap, B, *mask);
                bitmap->restoreGState();
            }
        } else {
            bitmap->saveGState();
            bitmap->setBlendMode(gfx::BlendMode::DestinationIn);
            drawTransparencyMask(*bitmap, B, _bookColorSpace);
            bitmap->restoreGState();
        }
    }
    bitmap->restoreGState();

    const bool layer = needsShapeLayer(ctx, shadowVisible);
    if (layer)
        ctx.beginTransparencyLayer();
    else
        ctx.saveGState();
    bool ok = true;
    std::unique_ptr<gfx::Image> image = bitmap->makeImage();
    if (!image)
        ok = false;
    if (ok && shadowVisible) {
        // The spread is counted in pixels at the paper resolution and goes through inches and
        // micrometres to view units. A spread of 30 at 300 dpi is 0.1 inch or 2540 micrometres;
        // with d = 0.01 that is 25.4, so N is 25.
        const float inches = float(e.dropShadowSpread / dpi);
        const float micrometres = float(double(inches) * 25.4) * 1000.0f;
        const float spread = float(double(micrometres) * d);
        // The clamp keeps lround within the range of long, and a spread that is not finite, such
        // as one from a zero dpi, becomes 0.
        const long N = std::isfinite(spread) ? std::lround(std::clamp(spread, -1e9f, 1e9f)) : 0;
        // A wide blur is made on a smaller picture: N = 25 gives ratio 1 and N = 100 gives 3,
        // while N = 200 would give 6 and is held to 4, or to 5 when s is above 3. Export keeps
        // full size.
        const long ratio = _isExportDraw ? 1 : std::min<long>(N / 40 + 1, s > 3 ? 5 : 4);
        // A shadow without spread has no blur: keep the factor finite instead of 0 / 0.
        const double diffuse = e.dropShadowSpread != 0 ? double(N) / e.dropShadowSpread : 0;
        std::shared_ptr<gfx::Image> shadow = newDropshadowImageFromContext(
            *bitmap, int64_t(O.width()), int64_t(O.height()), e.dropShadowAlpha / 100.0, N, ratio, diffuse,
            _isExportDraw);
        if (shadow) {
            ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
            if (documentView) {
                // The shadow is drawn before it is moved into the cache, because the move leaves
                // the local pointer empty.
                drawShadow(ctx, shadow, S);
                _cachedDropShadowImage = std::move(shadow);
            } else {
                PictureObjectDrawing::drawTurned(ctx, *shadow, S, _RotationDegree);
            }
        } else {
            // A failed shadow also stops the body from being painted, and the caller gets false.
            ok = false;
        }
    }
    if (ok && bodyVisible && drawsBodyAsPath(documentView, e)) {
        drawBodyAsPath(ctx, _tATS, _pntTranslate, e, _bookColorSpace, _shapeColor, _shapeType, O, R);
        // The page view paints the body as a path but still keeps the picture: the check near the
        // top treats a missing body picture as a reason to render everything again.
        _cachedDrawImage = std::move(image);
    } else if (ok && bodyVisible) {
        const gfx::Rect at(O.minX() - _pntTranslate.x, O.minY() - _pntTranslate.y, O.width(), O.height());
        ctx.saveGState();
        ctx.concatCTM(_tATS);
        ctx.setInterpolationQuality(gfx::InterpolationQuality::High);
        if (shadowVisible)
            drawDropShadowMask(ctx, *image, at);
        EffectImageMethod::drawImageInFlippedRect(ctx, at, *image);
        ctx.restoreGState();
        if (documentView)
            _cachedDrawImage = std::move(image);
    }
    if (layer)
        ctx.endTransparencyLayer();
    else
        ctx.restoreGState();
    // The flag is cleared even if only the body or only the shadow was drawn; the test for missing
    // pictures catches the other part when it becomes visible.
    if (documentView)
        _isRedrawDisplay = false;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Resizing

void KROShapeObject::resizeObject(gfx::Point mv, long tracker, unsigned long flags, bool horz, gfx::Point center)
{
    if (!canResize())
        return;
    tracker = reverceTrackerPoint(tracker);
    const gfx::Rect& S = _RectResizeStart;
    const double x = S.minX(), y = S.minY(), w = S.width(), h = S.height();
    double left = x, top = y, right = x + w, bottom = y + h;
    const double dx = mv.x, dy = mv.y;
    const double tl = x + dx, tt = y + dy, tr = x + w + dx, tb = y + h + dy;
    const bool shift = (flags & kShiftKeyMask) != 0;
    const bool command = (flags & kCommandKeyMask) != 0;
    // Shift wins when both keys are down. The modes affect the corner handles only; the edge
    // handles 2, 4, 5 and 7 move a single side in every mode.
    const int mode = shift ? 1 : (command ? 2 : 0); // 1 proportional, 2 square
    bool useH = horz;
    if (mode == 1 && (tracker == 1 || tracker == 3 || tracker == 6 || tracker == 8)) {
        // A side of length 0 has no proportion: the other side drives, and with both 0 nothing moves.
        if (w == 0 && h == 0)
            return;
        if (useH && w == 0)
            useH = false;
        else if (!useH && h == 0)
            useH = true;
    }

    switch (tracker) {
    case 1:
        // The bottom right corner stays put. In proportion, a 200 x 100 shape with dx = 20 moves
        // left by 20 and top by 100 * 20 / 200 = 10, leaving 180 x 90.
        if (mode == 0) {
            left = tl;
            top = tt;
        } else if (mode == 2) {
            const double side = horz ? right - tl : bottom - tt;
            left = right - side;
            top = bottom - side;
        } else if (useH) {
            left = tl;
            top += h * dx / w;
        } else {
            top = tt;
            left += w * dy / h;
        }
        break;
    case 2: top = tt; break;
    case 3:
        // The bottom left corner stays put. Growing to the right means growing upwards, where y
        // falls, hence the minus: 200 x 100 with dx = 20 lowers top by 10 and gives 220 x 110.
        if (mode == 0) {
            right = tr;
            top = tt;
        } else if (mode == 2) {
            const double side = horz ? tr - left : bottom - tt;
            right = left + side;
            top = bottom - side;
        } else if (useH) {
            right = tr;
            top -= h * dx / w;
        } else {
            top = tt;
            right -= w * dy / h;
        }
        break;
    case 4: left = tl; break;
    case 5: right = tr; break;
    case 6:
        // The top right corner stays put. Left and bottom move in opposite directions when the
        // shape grows, so dx = -20 on 200 x 100 adds 10 to bottom.
        if (mode == 0) {
            left = tl;
            bottom = tb;
        } else if (mode == 2) {
            const double side = horz ? right - tl : tb - top;
            left = right - side;
            bottom = top + side;
        } else if (useH) {
            left = tl;
            bottom -= h * dx / w;
        } else {
            bottom = tb;
            left -= w * dy / h;
        }
        break;
    case 7: bottom = tb; break;
    case 8:
        // The top left corner stays put and both moving edges grow with positive moves, so the
        // proportional terms are added.
        if (mode == 0) {
            right = tr;
            bottom = tb;
        } else if (mode == 2) {
            const double side = horz ? tr - left : tb - top;
            right = left + side;
            bottom = top + side;
        } else if (useH) {
            right = tr;
            bottom += h * dx / w;
        } else {
            bottom = tb;
            right += w * dy / h;
        }
        break;
    // The body and the rotate handles leave the points untouched and ask for no redraw.
    default: return;
    }
    // A handle dragged past the opposite side swaps the edges: left = 100 and right = 80 become a
    // start of 80 and a width of 20. `center` is added to the start and reaches the end through
    // it, so it moves the shape without changing its size.
    _startPoint = {std::fmin(left, right) + center.x, std::fmin(top, bottom) + center.y};
    _endPoint = {_startPoint.x + std::fabs(right - left), _startPoint.y + std::fabs(bottom - top)};
    makeShapeRect();
}

// ---------------------------------------------------------------------------------------------
// Attributes, colour space

void KROShapeObject::takeColorRGB(const QVariant& value)
{
    // A redraw is asked for only when the helper reports that it took the value.
    if (objectcolor::takeColorAttribute(value, _bookColorSpace, _shapeColor, _shapeColorRGB))
        markRedraw();
}

// A map without the colour key hands an invalid value to the colour step; the other attributes are
// left to the base class.
void KROShapeObject::setAttributes(const QVariantMap& attributes)
{
    takeColorRGB(attributes.value(kColorKey));
    KROBaseObject::setAttributes(attributes);
}

QVariantMap KROShapeObject::attributes() const
{
    // The map is built here and not merged with that of the base class. The colour key is left out
    // when there is no RGB record.
    QVariantMap map{{kAngleKey, QVariant(float(_RotationDegree))}};
    if (_shapeColorRGB)
        map.insert(kColorKey, objectcolor::colorRGBAttribute(_shapeColorRGB.get()));
    return map;
}

void KROShapeObject::setAttribute(const QVariant& value, const QString& key)
{
    // The base class sees every key first, including the colour key.
    KROBaseObject::setAttribute(value, key);
    if (key == kColorKey)
        takeColorRGB(value);
}

QVariant KROShapeObject::attribute(const QString& key) const
{
    if (key == kColorKey)
        return objectcolor::colorRGBAttribute(_shapeColorRGB.get());
    if (key == kAngleKey)
        return QVariant(float(_RotationDegree));
    return {};
}

void KROShapeObject::changeColorSpace(const gfx::ColorSpacePtr& colorSpace)
{
    // The conversion reads _bookColorSpace and not the argument, so it relies on the base call
    // having run first.
    KROBaseObject::changeColorSpace(colorSpace);
    objectcolor::convertIntoSpace(_bookColorSpace, _shapeColor, _shapeColorRGB);
}

// ---------------------------------------------------------------------------------------------
// Copies and archives

std::unique_ptr<KROBaseObject> KROShapeObject::newObjectForCopy() const { return std::make_unique<KROShapeObject>(); }

// The cast needs a target of this class, which newObjectForCopy supplies. The copy gets an RGB
// record of its own, so changing one shape's colour does not reach the other, and it starts
// without pictures and renders its own.
void KROShapeObject::copyFieldsTo(KROBaseObject& target) const
{
    KROBaseObject::copyFieldsTo(target);
    auto& c = static_cast<KROShapeObject&>(target);
    c._shapeType = _shapeType;
    c._startPoint = _startPoint;
    c._endPoint = _endPoint;
    c._shapeColor = _shapeColor;
    c._shapeColorRGB = _shapeColorRGB ? _shapeColorRGB->copy() : nullptr;
    c.removeCacheData();
}

// The key strings must stay the same as those in initWithCoder, or saved shapes lose the field.
void KROShapeObject::encodeWithCoder(KeyedArchiver& coder) const
{
    KROBaseObject::encodeWithCoder(coder);
    coder.encodeInt64(_shapeType, QStringLiteral("_shapeType"));
    coder.encodeString(gfx::stringFromPoint(_startPoint), QStringLiteral("_startPoint"));
    coder.encodeString(gfx::stringFromPoint(_endPoint), QStringLiteral("_endPoint"));
    objectcolor::encodeColor(coder, _shapeColor, QStringLiteral("_shapeColor"));
    objectcolor::encodeColorRGB(coder, _shapeColorRGB.get(), QStringLiteral("_shapeColorRGB"));
}

// Starts from the constructor without defaults, so each field of the shape has to be set here. The
// base fields are decoded first, and opaque red, the colour of a new shape, is handed over as the
// fallback for the fill.
std::unique_ptr<KROShapeObject> KROShapeObject::initWithCoder(const KeyedUnarchiver& coder)
{
    std::unique_ptr<KROShapeObject> o(new KROShapeObject(NoInit{}));
    o->decodeBaseFields(coder);
    const qint32 type = coder.decodeInt32(QStringLiteral("_shapeType"));
    // Only the two shapes exist; anything else from outside draws as a rectangle.
    o->_shapeType = type == kObjectTypeEllipse ? kObjectTypeEllipse : kObjectTypeRectangle;
    o->_startPoint = gfx::pointFromString(coder.decodeString(QStringLiteral("_startPoint")));
    o->_endPoint = gfx::pointFromString(coder.decodeString(QStringLiteral("_endPoint")));
    o->_shapeColor = objectcolor::decodeColor(coder, QStringLiteral("_shapeColor"),
                                              KROUtilsColor::colorInSRGBColorSpaceWithRed(1, 0, 0, 1));
    o->_shapeColorRGB = objectcolor::decodeColorRGB(coder, QStringLiteral("_shapeColorRGB"));
    objectcolor::drawInPixels(o->_shapeColor, o->_shapeColorRGB.get());
    return o;
}

// Equal digests are taken to mean equal pixels, so a new field that changes how the shape looks
// must be added here, or the page view may keep showing the old drawing.
void KROShapeObject::addDrawingState(DrawingState& state) const
{
    KROBaseObject::addDrawingState(state);
    state.integer(_shapeType);
    state.point(_startPoint);
    state.point(_endPoint);
    state.color(_shapeColor);
    state.color(_shapeColorRGB.get());
}

} // namespace lumora
