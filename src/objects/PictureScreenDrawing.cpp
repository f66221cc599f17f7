/*
 * Draws a picture once into a bitmap lying exactly on the view's device pixels, then copies it
 * from the shared cache on later redraws. Both cached paths run alike: check the view's matrix,
 * build a byte key, look it up, and on a miss work out whole-pixel bounds, render, copy to the
 * view and store. Device coordinates tie the steps together: the bounds fix the bitmap's size,
 * their corner becomes an offset from the object's rectangle, and the copy adds that offset back.
 * Refusals come before anything reaches the view, so the caller can still draw the ordinary way.
 */
#include "objects/PictureScreenDrawing.h"

#include "effects/ImageEffect.h"
#include "objects/DrawingState.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kScreenDegreeToRadian = 3.14159265358979323846 / 180.0;
// Room around the drawn rectangles for the anti-aliased edges of the resampled images.
constexpr double kScreenDrawingMargin = 2;

// Appends values as raw bytes without separators, so two keys compare equal only if the same
// fields were written in the same order. The bytes hold addresses and the machine's own number
// format, so a key means something only within the running process. Doubles count bit by bit: a
// tiny rounding difference gives a miss, not a wrong hit.
class ScreenKeyWriter {
public:
    explicit ScreenKeyWriter(QByteArray& out) : _out(out) {}
    void number(double v) { _out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void integer(int64_t v) { _out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void address(const void* p)
    {
        const uintptr_t v = reinterpret_cast<uintptr_t>(p);
        _out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void rect(const gfx::Rect& r)
    {
        number(r.minX());
        number(r.minY());
        number(r.width());
        number(r.height());
    }
    // Leaves 16 bits of room for green and for blue: red 1, green 2, blue 3 gives 0x100020003.
    void color(const RGBColor& c) { integer(int64_t(c.red) << 32 | int64_t(c.green) << 16 | c.blue); }

private:
    QByteArray& _out;
};

// The tolerance absorbs rounding from matrix products: 10.0000005 counts as whole, 10.001 does
// not.
bool screenNearlyWhole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// What part of a unit a coordinate lies past the whole pixel: the drawing's phase.
double screenPixelPhase(double v) { return v - std::floor(v); }

// Grows the box by all four transformed corners, since under a turn any of them can be the
// outermost. The caller seeds the box inside out (1e300 to -1e300). A corner that comes out as NaN
// loses each comparison and leaves the box as it was.
void extendScreenBounds(double& x0, double& y0, double& x1, double& y1, const gfx::AffineTransform& t, const gfx::Rect& r)
{
    const double xs[2] = {r.minX(), r.maxX()}, ys[2] = {r.minY(), r.maxY()};
    for (double x : xs)
        for (double y : ys) {
            double px = x, py = y;
            t.apply(px, py);
            x0 = std::min(x0, px), y0 = std::min(y0, py);
            x1 = std::max(x1, px), y1 = std::max(y1, py);
        }
}

} // namespace

QByteArray PictureScreenDrawing::key(const KROBaseObject& object, const PictureObjectDrawing::Layout& layout,
                                     const gfx::Rect& P, double quarterTurn, const PictureObjectDrawing::Sources& src,
                                     const gfx::Rect& R, double d, double s, double dpi)
{
    QByteArray out;
    out.reserve(512);
    ScreenKeyWriter w(out);
    w.integer(object.objectType());
    w.number(R.width());
    w.number(R.height());
    // Only the fraction enters the key: a rectangle moved from 10.25 to 13.25 keeps the phase 0.25
    // and its drawing, while a move to 10.75 resamples differently and must miss.
    w.number(screenPixelPhase(R.minX()));
    w.number(screenPixelPhase(R.minY()));
    w.number(d);
    w.number(s);
    w.number(dpi);
    w.number(layout.reduction);
    w.integer(layout.keyLineMargin);
    w.integer(layout.width);
    w.integer(layout.height);
    w.rect(P);
    w.number(quarterTurn);
    // The transform relative to the rectangle: a move shifts both alike.
    const gfx::AffineTransform& t = object.tATS();
    const gfx::Point c = object.pntTranslate();
    for (double v : {t.a, t.b, t.c, t.d, t.tx - R.minX(), t.ty - R.minY(), c.x - R.minX(), c.y - R.minY()})
        w.number(v);
    w.number(object.rotateDegree());
    // Two flags in one number: horizontal alone gives 2, vertical alone 1, both 3.
    w.integer(int64_t(object.isHReverse()) << 1 | int64_t(object.isVReverse()));
    w.integer(int64_t(object.isDraggingObj()));
    // An address identifies an object only while that object lives, so whoever stores under this
    // key must keep the objects named here alive with the entry.
    w.address(object.bookColorSpace().get());
    w.address(src.picture);
    w.address(src.sloppy);
    w.address(src.sloppyMask);
    w.address(src.stencil);
    w.address(src.pictureFilter);
    if (const ImageEffect* e = object.imageEffect()) {
        writeEffectValues(w, *e);
        w.integer(int64_t(e->toneColorUnify) << 2 | int64_t(e->overlayIsGradation) << 1 |
                  int64_t(e->invisibleIsGradation));
        w.color(e->keylineColor);
        w.color(e->overlayColor);
    } else {
        // Marks an object without effects, where the other branch writes the effect's values and
        // colours.
        w.integer(-1);
    }
    return out;
}

std::optional<double> PictureScreenDrawing::viewScale(const gfx::Context& view)
{
    const gfx::AffineTransform m = view.getCTM();
    // A y-down view has d equal to -a; b and c of zero rule out turning and shearing. The scale
    // must match exactly, the translation only nearly. For example a = 2, d = -2, tx = 0, ty =
    // 1600 gives 2, whereas ty = 1600.5 gives nothing, as the bitmap's pixels would straddle the
    // screen's.
    if (m.a > 0 && m.a == -m.d && m.b == 0 && m.c == 0 && screenNearlyWhole(m.tx) && screenNearlyWhole(m.ty))
        return m.a;
    return std::nullopt;
}

bool PictureScreenDrawing::viewTakesDrawings(const gfx::Context& view) { return viewScale(view).has_value(); }

double PictureScreenDrawing::deviceScale(const gfx::Context& view) { return viewScale(view).value_or(1.0); }

bool PictureScreenDrawing::servesView(const gfx::Context& view)
{
    return ScreenPictureCache::shared().byteLimit() > 0 && viewTakesDrawings(view);
}

std::optional<gfx::Rect> PictureScreenDrawing::drawingBounds(const KROBaseObject& object, const gfx::Rect& R, double d,
                                                             double s, double dpi)
{
    const ImageEffect* e = object.imageEffect();
    const gfx::Rect O = object.objectDrawRect(R, d, s, dpi);
    const gfx::Point t = object.pntTranslate();
    // The body is drawn under the object's transform, the shadow turned about its own centre.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // tATS is applied to a rectangle measured from pntTranslate, so that point is subtracted
    // first.
    extendScreenBounds(x0, y0, x1, y1, object.tATS(), {O.minX() - t.x, O.minY() - t.y, O.width(), O.height()});
    if (e && e->isEnableDropShadow != 0) {
        const gfx::Rect S = object.dropShadowRect(R, d, s, dpi);
        // The rectangle is centred on the origin, turned there and only then moved to the shadow's
        // middle; the other order would swing it around the view's origin.
        const gfx::AffineTransform turn = gfx::AffineTransform::rotation(object.rotateDegree() * kScreenDegreeToRadian)
                                              .concat(gfx::AffineTransform::translation(S.midX(), S.midY()));
        extendScreenBounds(x0, y0, x1, y1, turn, {-S.width() / 2, -S.height() / 2, S.width(), S.height()});
    }
    // The comparisons are written negated so that NaN fails them too. A box still at its seeds is
    // finite, so x1 > x0 is the test that catches it.
    if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return std::nullopt;
    // Widens by the margin and then rounds outwards: x from 10.3 to 50.6 becomes 8.3 to 52.6 and
    // then 8 to 53, a width of 45.
    const double left = std::floor(x0 - kScreenDrawingMargin), top = std::floor(y0 - kScreenDrawingMargin);
    const double right = std::ceil(x1 + kScreenDrawingMargin), bottom = std::ceil(y1 + kScreenDrawingMargin);
    if (right - left > 1e5 || bottom - top > 1e5)
        return std::nullopt;
    return gfx::Rect(left, top, right - left, bottom - top);
}

// Renders body and shadow into a fresh image in the view's colour space, so that the later copy
// needs no resampling. The bounds must already be whole device pixels, because their size is cast
// to int. It gives nothing if the image, its context or the composition fails.
std::optional<ScreenPictureCache::Drawing> PictureScreenDrawing::makeDrawing(const KROBaseObject& object,
                                                                             gfx::Context& bitmap,
                                                                             const gfx::ColorSpacePtr& viewSpace,
                                                                             const gfx::Rect& bounds,
                                                                             const gfx::Rect& R, double d, double s,
                                                                             double dpi,
                                                                             std::shared_ptr<gfx::Image>* keepBody,
                                                                             std::shared_ptr<gfx::Image>* keepShadow,
                                                                             double deviceScale)
{
    const ImageEffect* e = object.imageEffect();
    std::shared_ptr<gfx::Image> pixels(
        gfx::Image::create(int(bounds.width()), int(bounds.height()), gfx::Image::Format::ARGB32, viewSpace));
    if (!pixels)
        return std::nullopt;
    {
        gfx::Context drawing(*pixels);
        if (!drawing.isValid())
            return std::nullopt;
        // A point passes through these steps in reverse: scaled to device pixels, shifted by the
        // corner of the bounds, then flipped. With a scale of 2 and bounds starting at 38, view x
        // 20 becomes 40 and lands in column 2.
        drawing.concatYFlip();
        drawing.translateCTM(-bounds.minX(), -bounds.minY());
        if (deviceScale != 1)
            drawing.scaleCTM(deviceScale, deviceScale);
        if (!PictureObjectDrawing::drawComposed(drawing, object, bitmap, R, d, s, dpi, true,
                                                e && e->isEnableDropShadow != 0, keepBody, keepShadow))
            return std::nullopt;
    }
    // The offset is in view units from R, not an absolute place, which lets a moved object reuse
    // the pixels. With bounds at 38, scale 2 and R at 20.5 it is 19 - 20.5 = -1.5.
    return ScreenPictureCache::Drawing{
        pixels, {bounds.minX() / deviceScale - R.minX(), bounds.minY() / deviceScale - R.minY()}};
}

void PictureScreenDrawing::draw(gfx::Context& view, const ScreenPictureCache::Drawing& drawing, const gfx::Rect& R,
                                double deviceScale)
{
    if (!drawing.pixels)
        return;
    const gfx::Image& pixels = *drawing.pixels;
    // Saved and restored so that switching interpolation off does not leak into what the view
    // draws next.
    view.saveGState();
    // Pixel onto pixel: nothing to interpolate.
    view.setInterpolationQuality(gfx::InterpolationQuality::None);
    // Dividing by the scale makes one bitmap pixel cover one device pixel: 90 pixels at scale 2
    // span 45 view units.
    view.drawImageInFlippedRect(R.minX() + drawing.offset.x, R.minY() + drawing.offset.y,
                                pixels.width() / deviceScale, pixels.height() / deviceScale, pixels);
    view.restoreGState();
}

bool PictureScreenDrawing::drawTurnedThroughCache(gfx::Context& view, const void* owner,
                                                  const std::shared_ptr<const gfx::Image>& image, const gfx::Rect& R,
                                                  double degree)
{
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    const std::optional<double> scale = viewScale(view);
    if (!image || !scale || cache.byteLimit() == 0)
        return false;
    const double k = *scale;
    // The leading text sets these keys apart from those of key(), as both kinds go into the same
    // cache.
    QByteArray entryKey("turned image");
    {
        ScreenKeyWriter w(entryKey);
        w.address(image.get());
        w.address(view.colorSpace().get());
        // The phase is taken after scaling, since device pixels are what must line up: 10.25 at
        // scale 2 is 20.5, a phase of 0.5.
        for (double v : {R.width(), R.height(), screenPixelPhase(R.minX() * k), screenPixelPhase(R.minY() * k), k, degree})
            w.number(v);
    }
    if (std::optional<ScreenPictureCache::Drawing> hit = cache.find(owner, entryKey)) {
        draw(view, *hit, R, k);
        return true;
    }
    // The turned rectangle's bounds on whole device pixels, with room for its edges.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    const gfx::AffineTransform turn = gfx::AffineTransform::rotation(degree * kScreenDegreeToRadian)
                                          .concat(gfx::AffineTransform::translation(R.midX(), R.midY()));
    extendScreenBounds(x0, y0, x1, y1, turn, {-R.width() / 2, -R.height() / 2, R.width(), R.height()});
    // The margin is added in view units before scaling, so at scale 2 it is four device pixels
    // wide.
    const double left = std::floor((x0 - kScreenDrawingMargin) * k), top = std::floor((y0 - kScreenDrawingMargin) * k);
    const double w = std::ceil((x1 + kScreenDrawingMargin) * k) - left, h = std::ceil((y1 + kScreenDrawingMargin) * k) - top;
    // Estimates four bytes a pixel and gives up before allocating; the view is still untouched, so
    // false leaves the drawing to the caller.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || w * h * 4 > double(cache.byteLimit()))
        return false;
    std::shared_ptr<gfx::Image> pixels(gfx::Image::create(int(w), int(h), gfx::Image::Format::ARGB32, view.colorSpace()));
    if (!pixels)
        return false;
    {
        gfx::Context drawing(*pixels);
        if (!drawing.isValid())
            return false;
        drawing.concatYFlip();
        drawing.translateCTM(-left, -top);
        drawing.scaleCTM(k, k);
        // The resampling happens here with the view's own quality, because draw copies without
        // interpolating.
        drawing.setInterpolationQuality(view.interpolationQuality());
        PictureObjectDrawing::drawTurned(drawing, *image, R, degree);
    }
    const ScreenPictureCache::Drawing made{pixels, {left / k - R.minX(), top / k - R.minY()}};
    draw(view, made, R, k);
    // The image and the colour space are in the key by address, so the entry holds both.
    cache.store(owner, entryKey, made, {image, view.colorSpace()});
    return true;
}

// Has three outcomes the caller must tell apart: nothing means draw without the cache, false means
// an image could not be made, true means the view has been drawn. The order matters: the cheap
// refusals come first, the composition only after a miss and the size check.
std::optional<bool> PictureScreenDrawing::drawThroughCache(gfx::Context& view, const KROBaseObject& object,
                                                           const void* owner, const PictureObjectDrawing::Layout& layout,
                                                           const gfx::Rect& pictureRect, double quarterTurn,
                                                           const PictureObjectDrawing::Sources& sources,
                                                           const gfx::Rect& R, double d, double s, double dpi,
                                                           std::shared_ptr<gfx::Image>* keepBody,
                                                           std::shared_ptr<gfx::Image>* keepShadow)
{
    const std::optional<double> scale = viewScale(view);
    if (!scale || ScreenPictureCache::shared().byteLimit() == 0)
        return std::nullopt;
    const double k = *scale;
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    // Every source the key names by address must be held with the entry.
    for (const void* image : {static_cast<const void*>(sources.picture), static_cast<const void*>(sources.sloppy),
                              static_cast<const void*>(sources.sloppyMask), static_cast<const void*>(sources.stencil)})
        if (image && std::none_of(sources.holders.begin(), sources.holders.end(),
                                  [image](const std::shared_ptr<const void>& h) { return h.get() == image; }))
            return std::nullopt;
    // The holder check above does not cover the filter, which the key also names by address, so a
    // picture with one is left uncached.
    if (sources.pictureFilter)
        return std::nullopt;
    QByteArray entryKey = key(object, layout, pictureRect, quarterTurn, sources, R, d, s, dpi);
    {
        // The screen's density and where the rectangle lies past a whole device pixel.
        ScreenKeyWriter w(entryKey);
        w.address(view.colorSpace().get());
        w.number(k);
        w.number(screenPixelPhase(R.minX() * k));
        w.number(screenPixelPhase(R.minY() * k));
    }
    // On a hit nothing is composed, so keepBody and keepShadow stay as the caller passed them.
    if (std::optional<ScreenPictureCache::Drawing> hit = cache.find(owner, entryKey)) {
        draw(view, *hit, R, k);
        return true;
    }
    // A drawing the store would not keep is not made: the caller draws straight into the view.
    const std::optional<gfx::Rect> unitBounds = drawingBounds(object, R, d, s, dpi);
    if (!unitBounds)
        return std::nullopt;
    // On whole device pixels.
    const double left = std::floor(unitBounds->minX() * k), top = std::floor(unitBounds->minY() * k);
    // Rounds outwards again, since whole units need not be whole device pixels: 8 to 53 at scale
    // 1.5 is 12 to 79.5, which becomes 12 to 80, a width of 68.
    const std::optional<gfx::Rect> bounds = gfx::Rect(left, top, std::ceil(unitBounds->maxX() * k) - left,
                                                      std::ceil(unitBounds->maxY() * k) - top);
    // With a limit of 256 MiB (268,435,456 bytes), 8000 by 9000 pixels need 288,000,000 and are
    // refused.
    if (bounds->width() * bounds->height() * 4 > double(cache.byteLimit()))
        return std::nullopt;
    // From here on a failure returns false instead of nothing.
    std::unique_ptr<gfx::Context> bitmap =
        PictureObjectDrawing::composeBitmap(object, layout, pictureRect, quarterTurn, sources);
    if (!bitmap)
        return false;
    std::optional<ScreenPictureCache::Drawing> made =
        makeDrawing(object, *bitmap, view.colorSpace(), *bounds, R, d, s, dpi, keepBody, keepShadow, k);
    if (!made)
        return false;
    // Drawn before storing, because the store takes the drawing over by move.
    draw(view, *made, R, k);
    // Adds the two colour spaces to the sources' holders, as the key names them by address too.
    std::vector<std::shared_ptr<const void>> keep = sources.holders;
    keep.push_back(object.bookColorSpace());
    keep.push_back(view.colorSpace());
    cache.store(owner, entryKey, std::move(*made), std::move(keep));
    return true;
}

} // namespace lumora
