// The effect drawing of the base object: key line, drop shadow, overlay and transparency.
#include "objects/KROBaseObject.h"

#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/EffectImageMethod.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace lumora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Dots at the paper resolution to view units, each step in single precision; 0 when the inputs
// give no finite length (a paper resolution of 0, for instance).
double dotsToView(double dots, double paperDPI, double displayRatio)
{
    // Thirty dots at 300 dpi are 0.1 inch, 2.54 mm, then 2540 micrometres, and a displayRatio of
    // 0.01 makes that 25.4 view units. So displayRatio counts view units per micrometre. The float
    // steps fix the rounding, and doing them in double could move a result across a whole number
    // that the callers then truncate or round to.
    const float inches = float(dots / paperDPI);
    const float millimetres = float(double(inches) * 25.4);
    const float micrometres = millimetres * 1000.0f;
    const double v = double(micrometres) * displayRatio;
    return std::isfinite(v) ? v : 0;
}

// Whole numbers, halves away from zero, within the range of long.
long roundToLong(double v)
{
    // NaN has to be caught before the clamp, because std::clamp hands it through and lround has no
    // defined result for it.
    if (!std::isfinite(v))
        return 0;
    // Half the range of long is used because LONG_MAX itself may round up when converted to
    // double, and lround would then be given a value that no longer fits.
    v = std::clamp(v, double(LONG_MIN / 2), double(LONG_MAX / 2));
    return std::lround(v);
}

uint8_t scaledAlpha(uint8_t alpha, double t)
{
    // Adding 0.5 before the truncating cast rounds to the nearest value: 255 at t = 0.5 gives
    // 128.0 and so 128, 200 gives 100.5 and so 100. The negated test below also sends a NaN t to
    // 0, and a t above 1 saturates at 255.
    const double v = alpha * t + 0.5;
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : uint8_t(v);
}

// Runs body(begin, end) over [0, count) on the shared worker pool when the work is large enough:
// a thread started per pass cost a stack mapping each, dozens per page, and with pages drawn on
// all cores it added threads to cores already busy.
template <class Body>
void parallelRanges(int64_t count, int64_t work, Body body)
{
    WorkerPool& pool = WorkerPool::shared();
    // Work is counted in pixels: below 262144 the body runs once on the calling thread. An empty
    // range gives parts = 0 and takes the same path. Ranges may run at the same time, so a body
    // must write only to rows or columns of its own range.
    const int64_t parts = work < (1 << 18) ? 1 : std::min<int64_t>(pool.concurrency(), count);
    if (parts <= 1 || count > INT_MAX) {
        body(int64_t(0), count);
        return;
    }
    // Rounded up, so that no remainder is left for an extra part: 1001 rows in 8 parts give steps
    // of 126, the last one shorter.
    const int64_t step = (count + parts - 1) / parts;
    pool.parallelFor(int(count), int(step), [&](int begin, int end) { body(int64_t(begin), int64_t(end)); });
}

// One feathering pass on an alpha plane, with exactly the sums, counts and integer divisions of
// KROUtilsImage::filterFeatheringAlpha, but separable with running sums and spread over all cores.
bool featherPlane(uint8_t* plane, uint8_t* scratch, int64_t W, int64_t H, int64_t n)
{
    // A width below 1 leaves the plane as it is, and it also keeps the division by n in the
    // vertical pass away from zero.
    if (n < 1)
        return true;
    // The window runs from -e to n - e, which is n neighbours plus the centre. For n = 4 that is
    // -2 to 2, for n = 3 it is -2 to 1, so odd widths lean towards the lower side. The horizontal
    // pass goes from plane to scratch and the vertical one back, so the result ends in plane and
    // the call can be repeated.
    const int64_t e = (n + 1) / 2;
    // Horizontal: offsets before the row start count as transparent; past the row end they are
    // left out, except on the last row, where they lie past the buffer and count as transparent.
    parallelRanges(H, W * H, [&](int64_t y0, int64_t y1) {
        // prefix[x] holds the sum of the first x bytes of the row, so any window costs one
        // subtraction whatever its width. It is allocated inside the body, which gives each range
        // its own copy.
        std::vector<int64_t> prefix(size_t(W + 1));
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* in = plane + y * W;
            uint8_t* out = scratch + y * W;
            prefix[0] = 0;
            for (int64_t x = 0; x < W; ++x)
                prefix[size_t(x + 1)] = prefix[size_t(x)] + in[x];
            const bool lastRow = y == H - 1;
            for (int64_t x = 0; x < W; ++x) {
                const int64_t lo = x - e, hi = x + n - e; // inclusive window
                const int64_t a = std::max<int64_t>(lo, 0), b = std::min<int64_t>(hi, W - 1);
                int64_t sum = prefix[size_t(b + 1)] - prefix[size_t(a)] - in[x];
                // With W = 10 and n = 4, x = 0 has two neighbours inside and two before the row,
                // so the sum is divided by 4 and the left edge fades. At x = 9 only the two
                // neighbours inside count and the divisor is 2, except on the last row, where it
                // is 4 again.
                int64_t cnt = (b - a + 1) - 1;                 // inside the row, centre excluded
                cnt += lo < 0 ? -lo : 0;                       // before the row
                if (lastRow && hi > W - 1)
                    cnt += hi - (W - 1);                       // past the buffer
                out[x] = cnt ? uint8_t(sum / cnt) : in[x];
            }
        }
    });
    // Vertical: every offset counts; rows outside the buffer are transparent.
    parallelRanges(W, W * H, [&](int64_t x0, int64_t x1) {
        const int64_t cols = x1 - x0;
        // One running sum per column of this range. Walking whole rows while keeping these sums
        // reads memory in order, instead of jumping a full row for each pixel of a column.
        std::vector<int64_t> sums(size_t(cols), 0);
        // Adds a row to the sums or takes it away. Rows outside the buffer change nothing, which
        // is the same as adding zeros, so the callers need no edge cases.
        const auto add = [&](int64_t row, int sign) {
            if (row < 0 || row >= H)
                return;
            const uint8_t* r = scratch + row * W + x0;
            for (int64_t i = 0; i < cols; ++i)
                sums[size_t(i)] += sign * int64_t(r[i]);
        };
        // Fills the window of row 0. The loop further down relies on the sums always describing
        // the window of the row it is about to write.
        for (int64_t row = -e; row <= n - e; ++row)
            add(row, 1);
        for (int64_t y = 0; y < H; ++y) {
            const uint8_t* centre = scratch + y * W + x0;
            uint8_t* out = plane + y * W + x0;
            // The divisor stays n even at the top and bottom, so the missing rows darken nothing
            // but lower the alpha there: at y = 0 with n = 4 only rows 1 and 2 contribute, yet the
            // sum is divided by 4.
            for (int64_t i = 0; i < cols; ++i)
                out[i] = uint8_t((sums[size_t(i)] - centre[i]) / n);
            // Slides the window down one row. For n = 4 the step from y = 0 to y = 1 drops row -2
            // and takes in row 3, turning -2..2 into -1..3.
            add(y - e, -1);
            add(y + 1 + n - e, 1);
        }
    });
    return true;
}

} // namespace

long KROBaseObject::drawKeyLineWidth(const gfx::Rect&, double displayRatio, double, double paperDPI) const
{
    if (!_imageEffect || _imageEffect->isEnableKeyLine == 0)
        return 0;
    // The width is cut down, not rounded: 25.4 becomes 25. Anything that ends at 0, such as 0.3 or
    // the 0 that dotsToView gives for an unusable resolution, is raised to 1, so an enabled key
    // line never vanishes. The upper limit is applied before the cast, which is undefined for
    // values that long cannot hold.
    const double v = dotsToView(_imageEffect->keyLineWidth, paperDPI, displayRatio);
    const long width = v >= double(LONG_MAX / 2) ? LONG_MAX / 2 : long(std::trunc(v));
    return width <= 0 ? 1 : width;
}

gfx::Rect KROBaseObject::objectDrawRect(const gfx::Rect& rect, double displayRatio, double scaleRatio,
                                        double paperDPI) const
{
    if (!_imageEffect || _imageEffect->isEnableKeyLine == 0)
        return rect;
    // A key line of 3 turns a 100 by 50 rectangle at (10, 10) into 106 by 56 at (7, 7); the centre
    // does not move.
    const double k = double(drawKeyLineWidth(rect, displayRatio, scaleRatio, paperDPI));
    return {rect.minX() - k, rect.minY() - k, rect.width() + 2 * k, rect.height() + 2 * k};
}

gfx::Rect KROBaseObject::dropShadowBox(const gfx::Rect& rect, gfx::Point centre, double displayRatio,
                                       double scaleRatio, double paperDPI) const
{
    if (!_imageEffect || _imageEffect->isEnableDropShadow == 0)
        return {};
    const ImageEffect& e = *_imageEffect;
    // The shadow is cast by the body together with its key line, so L is 0 when the key line is
    // off. Spread is rounded to whole view units, while the offset O keeps its fraction.
    const double L = double(drawKeyLineWidth(rect, displayRatio, scaleRatio, paperDPI));
    const double S = double(roundToLong(dotsToView(e.dropShadowSpread, paperDPI, displayRatio)));
    const double O = dotsToView(e.dropShadowRange, paperDPI, displayRatio);
    const double scale = e.dropShadowSize / 100.0;
    // Size scales the body and key line but not the spread. A width of 100 with L = 2, S = 5 and a
    // size of 50 percent gives 10 + 0.5 * 104 = 62.
    const double w = 2 * S + scale * (rect.width() + 2 * L);
    const double h = 2 * S + scale * (rect.height() + 2 * L);
    // The angle is negated, so 0 shifts the centre towards larger x and 90 towards smaller y.
    const float a = float(-e.dropShadowAngles * kPi / 180.0);
    const double cx = centre.x + O * double(std::cos(a));
    const double cy = centre.y + O * double(std::sin(a));
    return {cx - w / 2, cy - h / 2, w, h};
}

gfx::Rect KROBaseObject::dropShadowRect(const gfx::Rect& rect, double displayRatio, double scaleRatio,
                                        double paperDPI) const
{
    // The centre is taken relative to _pntTranslate and sent through _tATS, so the answer depends
    // on the transform the object holds at the time of the call. If the rectangle's centre equals
    // _pntTranslate, the point is the origin and only the translation of _tATS remains.
    double px = rect.midX() - _pntTranslate.x, py = rect.midY() - _pntTranslate.y;
    _tATS.apply(px, py);
    return dropShadowBox(rect, {px, py}, displayRatio, scaleRatio, paperDPI);
}

gfx::Rect KROBaseObject::dropShadowReach(const gfx::Rect& rect, double displayRatio, double scaleRatio,
                                         double paperDPI) const
{
    // Takes the rectangle's own centre and reads neither _tATS nor _pntTranslate, so it can be
    // asked before the object has been drawn.
    return dropShadowBox(rect, {rect.midX(), rect.midY()}, displayRatio, scaleRatio, paperDPI);
}

void KROBaseObject::drawOverlay(gfx::Context& ctx, const gfx::Rect& rect, const gfx::ColorSpacePtr&) const
{
    if (!_imageEffect)
        return;
    const ImageEffect& e = *_imageEffect;
    const double r = e.overlayColor.red / 255.0, g = e.overlayColor.green / 255.0, b = e.overlayColor.blue / 255.0;
    const double alpha = e.overlayApplyRate / 100.0;
    if (!e.overlayIsGradation) {
        ctx.setFillColor(r, g, b, alpha);
        ctx.fillRect(rect.minX(), rect.minY(), rect.width(), rect.height());
        return;
    }
    // The object's rotation is added to the record's angle here, which drawTransparencyMask does
    // not do. The sum is normalised because getGradientPoint writes no points for an angle outside
    // 0 to 360.
    const double angle = normalizedDegree(e.overlayAngles + _RotationDegree);
    gfx::Point start, apply1, apply2, end;
    getGradientPoint(rect, angle, e.overlayGradationRate / 100.0, &start, &apply1, &apply2, &end);
    // The colour runs from the apply rate at the start corner to the fade-in rate at the first
    // apply point; only the alpha changes along the way.
    KROUtilsImage::linearGradientFill(ctx, start.x, start.y, apply1.x, apply1.y, {r, g, b, alpha},
                                      {r, g, b, e.overlayFadeinRate / 100.0});
}

void KROBaseObject::drawTransparencyMask(gfx::Context& ctx, const gfx::Rect& rect,
                                         const gfx::ColorSpacePtr& colorSpace) const
{
    if (!_imageEffect)
        return;
    const ImageEffect& e = *_imageEffect;
    // The record keeps percentages and the drawing call takes fractions, hence the divisions by
    // 100.
    EffectImageMethod::drawTransparencyMask(ctx, rect, colorSpace, e.invisibleApplyRate / 100.0,
                                            e.invisibleIsGradation, normalizedDegree(e.invisibleAngles),
                                            e.invisibleGradationRate / 100.0, e.invisibleFadeinRate / 100.0);
}

void KROBaseObject::drawDropShadowMask(gfx::Context&, const gfx::Image&, const gfx::Rect&) {}

void KROBaseObject::getGradientPoint(const gfx::Rect& rect, double angle, double apply, gfx::Point* start,
                                     gfx::Point* applyPoint1, gfx::Point* applyPoint2, gfx::Point* end)
{
    // Written as a negation so that NaN is refused too. The output points are then untouched, so a
    // caller must give them usable values beforehand or pass an angle in range.
    if (!(angle >= 0 && angle < 360))
        return;
    const double x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    const double t = angle * kPi / 180.0;
    // Direction of the gradation: 0 runs towards smaller x, 90 towards larger y. The branches
    // below pick the start corner from which this direction leads into the rectangle.
    const double dx = -std::cos(t), dy = std::sin(t);

    gfx::Point s, c1, c2; // the start and the two corners off its diagonal
    if (angle < 90) {
        s = {x + w, y};
        c1 = {x, y};
        c2 = {x + w, y + h};
    } else if (angle < 180) {
        s = {x, y};
        c1 = {x + w, y};
        c2 = {x, y + h};
    } else if (angle < 270) {
        s = {x, y + h};
        c1 = {x, y};
        c2 = {x + w, y + h};
    } else {
        s = {x + w, y + h};
        c1 = {x + w, y};
        c2 = {x, y + h};
    }
    double G;
    // At these two angles the run is simply the height. For a 100 by 50 rectangle at the origin,
    // angle 90 and apply 0.5, the start is (0, 0), the end (0, 50), and the apply points are (0,
    // 25) and (0, 24).
    if (angle == 90 || angle == 270)
        G = h;
    else
        G = KROUtilsGeometry::calcDistance(-std::tan((90.0 - angle) * kPi / 180.0), c1, c2);

    if (start)
        *start = s;
    if (end)
        *end = {s.x + G * dx, s.y + G * dy};
    if (applyPoint1)
        *applyPoint1 = {s.x + apply * G * dx, s.y + apply * G * dy};
    // Lies one unit before applyPoint1 on the same line, whatever the length of the run.
    if (applyPoint2)
        *applyPoint2 = {s.x + (apply * G - 1) * dx, s.y + (apply * G - 1) * dy};
}

// ---------------------------------------------------------------------------------------------
// Drop-shadow bitmaps

namespace {
// The drop shadow of alpha bytes read in place: alpha(x, y) = alpha[y * rowStride + x * step].
std::unique_ptr<gfx::Image> dropshadowFromAlpha(const uint8_t* alpha, size_t step, size_t rowStride, int64_t W,
                                                int64_t H, double t, int64_t D, int64_t N, double f, bool output);
} // namespace

std::unique_ptr<gfx::Image> KROBaseObject::newDropshadowImageFromContext(gfx::Context& context, int64_t width,
                                                                         int64_t height, double transparency,
                                                                         int64_t diffusion, int64_t reducedRatio,
                                                                         double diffuseRatio, bool output)
{
    // Only the alpha of what was drawn reaches the shadow: it is read from the context's own
    // pixels, without a copy of them.
    gfx::Image& drawn = context.image();
    if (drawn.format() != gfx::Image::Format::ARGB32 || !drawn.data() || width <= 0 || height <= 0 ||
        width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    // Cairo may still hold drawing that has not reached the pixel memory, so the surface is
    // flushed before its bytes are read directly.
    cairo_surface_flush(drawn.surface());
    const int64_t cw = drawn.width(), ch = drawn.height();
    if (uint64_t(width) * uint64_t(height) > uint64_t(SIZE_MAX / 8))
        return nullptr;
    // Equal sizes are read in place. The offset of 3 is the alpha byte of a little-endian 32-bit
    // pixel, and the stride is passed on because cairo rows can be longer than width * 4.
    if (width == cw && height == ch)
        return dropshadowFromAlpha(drawn.data() + 3, 4, size_t(drawn.stride()), width, height, transparency,
                                   diffusion, reducedRatio, diffuseRatio, output);
    // Another size: the nearest pixel of the drawn bitmap, as one plane of alpha bytes.
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
    if (!plane)
        return nullptr;
    // The source column of each output column is worked out once and reused for every row. From 50
    // to 100 columns, j = 3 gives 1.5 and so column 1; the clamp guards against float rounding
    // past the last column.
    std::vector<int64_t> columns(static_cast<size_t>(width));
    for (int64_t j = 0; j < width; ++j)
        columns[size_t(j)] =
            std::clamp<int64_t>(int64_t(std::floor(float(double(cw) / double(width) * double(j)))), 0, cw - 1);
    for (int64_t i = 0; i < height; ++i) {
        const int64_t si =
            std::clamp<int64_t>(int64_t(std::floor(float(double(ch) / double(height) * double(i)))), 0, ch - 1);
        const uint8_t* in = drawn.row(int(si)) + 3;
        uint8_t* out = plane.get() + size_t(i) * size_t(width);
        for (int64_t j = 0; j < width; ++j)
            out[j] = in[size_t(columns[size_t(j)]) * 4];
    }
    return dropshadowFromAlpha(plane.get(), 1, size_t(width), width, height, transparency, diffusion, reducedRatio,
                               diffuseRatio, output);
}

std::unique_ptr<gfx::Image> KROBaseObject::newDropshadowImageFromImage(const gfx::Image& image, double transparency,
                                                                       int64_t diffusion, int64_t reducedRatio,
                                                                       double diffuseRatio, bool output)
{
    if (!image.data() || image.width() <= 0 || image.height() <= 0)
        return nullptr;
    // argb owns the converted copy and stays empty when the image is already ARGB32. It has to
    // live as long as src, which may refer to it.
    std::unique_ptr<gfx::Image> argb = image.format() == gfx::Image::Format::ARGB32 ? nullptr : image.toARGB32();
    const gfx::Image& src = argb ? *argb : image;
    if (!src.data())
        return nullptr;
    const int64_t w = src.width(), h = src.height();
    std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4]);
    if (!rgba)
        return nullptr;
    uint8_t* out = rgba.get();
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // The packed pixel has alpha in its top byte; it is unpacked into the red, green,
            // blue, alpha order that newDropshadowImage expects.
            const uint32_t p = src.pixel(int(x), int(y));
            *out++ = uint8_t(p >> 16);
            *out++ = uint8_t(p >> 8);
            *out++ = uint8_t(p);
            *out++ = uint8_t(p >> 24);
        }
    return newDropshadowImage(rgba.get(), w, h, transparency, diffusion, reducedRatio, diffuseRatio, output);
}

std::unique_ptr<gfx::Image> KROBaseObject::newDropshadowImage(const uint8_t* rgba, int64_t W, int64_t H,
                                                              double t, int64_t D, int64_t N, double f, bool output)
{
    if (!rgba || W <= 0 || H <= 0)
        return nullptr;
    return dropshadowFromAlpha(rgba + 3, 4, size_t(W) * 4, W, H, t, D, N, f, output);
}

namespace {
std::unique_ptr<gfx::Image> dropshadowFromAlpha(const uint8_t* alpha, size_t step, size_t rowStride, int64_t W,
                                                int64_t H, double t, int64_t D, int64_t N, double f, bool output)
{
    if (N < 1)
        N = 1;
    // The border is in reduced pixels: a diffusion of 15 at a ratio of 2 gives 7, then 6 after
    // evening. A ratio below 1 was raised to 1 above, so the division is defined.
    int64_t B = D / N;
    B -= ((B % 2) + 2) % 2; // down to an even number

    // The shadow is worked on as a plane of alpha bytes; the image is made from red, green, blue,
    // alpha at the end.
    int64_t outW = W, outH = H;
    // Without blur the result keeps the full W by H, even when N is above 1. With it, 400 by 200
    // at N = 2 and D = 20 gives B = 10 and an image of 220 by 120, so callers must take the size
    // from the image. The limits are tested by subtraction to keep the sums from overflowing.
    const bool blur = B > 0 && W / N <= INT32_MAX - 2 * B && H / N <= INT32_MAX - 2 * B &&
                      W / N + 2 * B > 0 && H / N + 2 * B > 0;
    if (blur) {
        outW = W / N + 2 * B;
        outH = H / N + 2 * B;
    }
    if (outW > INT32_MAX || outH > INT32_MAX || uint64_t(outW) * uint64_t(outH) > uint64_t(SIZE_MAX / 8))
        return nullptr;
    const size_t total = size_t(outW) * size_t(outH);
    // Every byte of both planes is written before it is read (the blur's border is cleared
    // below): no zero-filled allocation.
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[total]);
    std::unique_ptr<uint8_t[]> scratch(blur ? new (std::nothrow) uint8_t[total] : nullptr);
    if (!plane || (blur && !scratch))
        return nullptr;

    // Alpha times t, through a table of the 256 possible results.
    uint8_t scaled[256];
    // The table depends on t alone and is only read afterwards, so all ranges can share it.
    for (int a = 0; a < 256; ++a)
        scaled[a] = scaledAlpha(uint8_t(a), t);
    if (!blur) {
        parallelRanges(H, int64_t(total), [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                const uint8_t* in = alpha + size_t(y) * rowStride;
                uint8_t* out = plane.get() + size_t(y) * size_t(W);
                for (int64_t x = 0; x < W; ++x)
                    out[x] = scaled[in[size_t(x) * step]];
            }
        });
    } else {
        const int64_t rw = W / N, rh = H / N;
        parallelRanges(outH, int64_t(total), [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                uint8_t* row = plane.get() + size_t(y) * size_t(outW);
                // Row of the reduced source that lands here; the first and last B rows fall
                // outside it and form the transparent border the blur spreads into.
                const int64_t i = y - B;
                if (i < 0 || i >= rh) {
                    std::memset(row, 0, size_t(outW));
                    continue;
                }
                // Reduction takes every N-th row and pixel without averaging. As i stays below H /
                // N, i * N stays below H, and the same holds for the columns.
                const uint8_t* in = alpha + size_t(i * N) * rowStride;
                std::memset(row, 0, size_t(B));
                uint8_t* out = row + size_t(B);
                for (int64_t j = 0; j < rw; ++j)
                    out[j] = scaled[in[size_t(j * N) * step]];
                std::memset(out + rw, 0, size_t(outW - B - rw));
            }
        });
        // From here on this name hides the byte distance passed as a parameter. It is the window
        // width of one pass, 20 times the diffuse ratio, and P keeps it at 1 or more so that the
        // divisions below are defined.
        const float step = std::round(std::isfinite(f) ? float(f * 20.0) : 0.0f);
        const int64_t P = std::max<int64_t>(1, int64_t(std::clamp(step, 0.0f, 1e9f)));
        // With B = 10, N = 2 and f = 0.15, P is 3, giving 3 * 2 = 6 passes, and Q = 20 % 3 = 2
        // adds one narrower pass. That makes 7 passes for output and 4 otherwise, since only the
        // full passes are halved.
        int64_t passes = (B / P) * N;
        if (!output)
            passes /= 2;
        const int64_t Q = (B * N) % P;
        for (int64_t k = 0; k < passes + (Q != 0 ? 1 : 0); ++k)
            if (!featherPlane(plane.get(), scratch.get(), outW, outH, k < passes ? P : Q))
                return nullptr;
    }

    // Colour 0 throughout, so premultiplied and straight alpha are the same bytes: the pixels are
    // written straight into the image.
    std::unique_ptr<gfx::Image> image =
        gfx::Image::createUninitialized(int(outW), int(outH), gfx::Image::Format::ARGB32, gfx::ColorSpace::sRGB());
    if (!image)
        return nullptr;
    // The image was created without clearing, so this loop has to write each pixel of every row.
    parallelRanges(outH, int64_t(total), [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image->row(int(y)));
            const uint8_t* a = plane.get() + size_t(y) * size_t(outW);
            for (int64_t x = 0; x < outW; ++x)
                row[x] = uint32_t(a[x]) << 24;
        }
    });
    // The pixels were written behind cairo's back; marking the surface dirty makes it drop
    // anything it had cached about them.
    cairo_surface_mark_dirty(image->surface());
    return image;
}

} // namespace

} // namespace lumora
