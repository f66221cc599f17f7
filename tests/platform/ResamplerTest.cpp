#include "platform/WorkerPool.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Resampler.h"
#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

using namespace lumora;
using gfx::Context;
using gfx::Image;
using gfx::Resampler;

namespace {

std::unique_ptr<Image> markerImage(int w, int h)
{
    return Image::fromQImage(lumora::testing::markerPicture({w, h}));
}

int largestDifference(const Image& a, const Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            for (int s = 0; s < 32; s += 8)
                largest = std::max(largest, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
        }
    return largest;
}

bool sameBytes(const Image& a, const Image& b)
{
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

TEST(WorkerPool, RunsEveryChunkOnceAndNestedCallsFinish)
{
    WorkerPool& pool = WorkerPool::shared();
    std::vector<std::atomic<int>> seen(1000);
    pool.parallelFor(1000, 7, [&](int b, int e) {
        for (int i = b; i < e; ++i)
            ++seen[size_t(i)];
    });
    for (const auto& s : seen)
        ASSERT_EQ(s.load(), 1);
    // Calls from inside chunks, deeper than there are threads, still finish.
    std::atomic<int> leaves{0};
    pool.parallelFor(pool.concurrency() * 2, 1, [&](int, int) {
        pool.parallelFor(8, 1, [&](int, int) { pool.parallelFor(4, 1, [&](int, int) { ++leaves; }); });
    });
    EXPECT_EQ(leaves.load(), pool.concurrency() * 2 * 8 * 4);
}

TEST(Resampler, ResizeKeepsTheMarkerUprightOnEveryPath)
{
    // Upscale, slight downscale, and a reduction through box steps.
    const QSize sizes[] = {{400, 300}, {150, 110}, {31, 23}};
    auto marker = markerImage(160, 120);
    for (const QSize& size : sizes) {
        auto out = Resampler::resize(*marker, size.width(), size.height());
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), size.width());
        ASSERT_EQ(out->height(), size.height());
        const lumora::testing::MarkerReading reading = lumora::testing::readMarker(out->toQImage());
        EXPECT_TRUE(reading.upright) << size.width() << "x" << size.height() << ": " << reading.describe().toStdString();
    }
}

TEST(Resampler, FlatColourStaysExactAndAlphaStaysPremultiplied)
{
    auto flat = Image::create(97, 61);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            flat->setPixel(x, y, x < 50 ? 0x80402010u : 0x80402010u);
    for (const QSize size : {QSize(300, 200), QSize(40, 25), QSize(5, 3)}) {
        auto out = Resampler::resize(*flat, size.width(), size.height());
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x)
                ASSERT_EQ(out->pixel(x, y), 0x80402010u) << x << "," << y;
    }
    // Ringing at a hard edge never gives colour above alpha.
    auto edge = Image::create(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            edge->setPixel(x, y, x < 20 ? 0xFFFFFFFFu : 0x00000000u);
    auto up = Resampler::resize(*edge, 130, 130);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 130; ++x) {
            const uint32_t p = up->pixel(x, y), a = p >> 24;
            ASSERT_LE((p >> 16) & 0xFF, a);
            ASSERT_LE(p & 0xFF, a);
        }
}

// The print-quality path against cairo's best filter, in both directions of the y axis and
// mirrored: the same placement, within the filter's tolerance on smooth content.
TEST(Resampler, PictureDrawMatchesCairoPlacement)
{
    auto picture = Image::create(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture->setPixel(x, y, 0xFF000000u | (uint32_t(x * 255 / 299) << 16) | (uint32_t(y * 255 / 199) << 8) | 0x40u);
    struct Case {
        const char* name;
        void (*space)(Context&);
    };
    const Case cases[] = {
        {"y down", [](Context& c) { c.concatYFlip(); }},
        {"y up", [](Context&) {}},
        {"mirrored", [](Context& c) {
             c.concatYFlip();
             c.translateCTM(200, 0);
             c.scaleCTM(-1, 1);
         }},
    };
    for (const Case& test : cases) {
        auto ours = Context::createBitmap(200, 150), cairo = Context::createBitmap(200, 150);
        for (Context* c : {ours.get(), cairo.get()}) {
            test.space(*c);
            c->setInterpolationQuality(gfx::InterpolationQuality::High);
            c->clipToRect(10, 10, 170, 120);
        }
        ours->drawPictureInFlippedRect(12.25, 8.5, 160.5, 107, *picture);
        cairo->drawImageInFlippedRect(12.25, 8.5, 160.5, 107, *picture);
        EXPECT_LE(largestDifference(ours->image(), cairo->image()), 3) << test.name;
    }
}

// What output composes in bands (rectangles, an even-odd key-line frame, pictures resampled
// from their own pixels, gradients, a transparency gradient, stencil and decoration cut-outs)
// drawn in bands equals the same drawn by one context, byte for byte.
TEST(Resampler, BandedRenderEqualsOneBand)
{
    auto picture = markerImage(640, 480);
    auto stencil = Image::create(90, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            stencil->setPixel(x, y, uint32_t((x * 5 + y * 3) % 256) << 24);
    auto scene = [&](Context& c) {
        c.concatYFlip();
        c.setFillColor(0.9, 0.9, 0.8);
        c.fillRect(0, 0, 300, 333);
        // Key-line frame: between two rectangles, even-odd.
        c.saveGState();
        c.beginPath();
        c.addRect(3.5, 5.5, 293, 320);
        c.addRect(7.5, 9.25, 280, 300);
        c.clip(true);
        c.setFillColor(0.1, 0.1, 0.1);
        c.fillRect(0, 0, 300, 333);
        c.restoreGState();
        c.saveGState();
        c.clipToRect(7.5, 9.25, 280, 300);
        c.setInterpolationQuality(gfx::InterpolationQuality::High);
        c.drawPictureInFlippedRect(3.3, 20.7, 290.1, 217.6, *picture);
        c.drawPictureInFlippedRect(150.5, 230.25, 97.3, 61.9, *picture);
        c.restoreGState();
        const double a[4] = {1, 1, 0, 0.4}, b[4] = {0, 0, 1, 0.1};
        c.drawLinearGradient(gfx::Gradient::twoColor(a, b), 0, 0, 300, 333, gfx::DrawsAfterEndLocation);
        c.saveGState();
        c.setBlendMode(gfx::BlendMode::DestinationIn);
        const double keep[4] = {1, 1, 1, 1}, fade[4] = {1, 1, 1, 0.3};
        c.clipToRect(0, 250, 300, 83);
        c.drawLinearGradient(gfx::Gradient::twoColor(keep, fade), 0, 250, 0, 333);
        c.restoreGState();
        c.saveGState();
        c.setBlendMode(gfx::BlendMode::DestinationIn);
        c.drawPictureInFlippedRect(10, 120, 120, 90, *stencil);
        c.setBlendMode(gfx::BlendMode::DestinationOut);
        c.drawPictureInFlippedRect(170, 20, 110, 80.5, *stencil);
        c.setBlendMode(gfx::BlendMode::Normal);
        c.setAlpha(0.8);
        c.drawPictureInFlippedRect(170, 120, 110, 80.5, *picture);
        c.restoreGState();
    };
    auto one = Image::create(300, 333);
    {
        Context c(*one);
        scene(c);
    }
    for (int bands : {2, 5, 0}) {
        auto banded = Image::create(300, 333);
        Context::drawInBands(*banded, scene, bands);
        EXPECT_TRUE(sameBytes(*one, *banded)) << bands << " bands, largest difference "
                                              << largestDifference(*one, *banded);
    }
    one->toQImage().save(lumora::testing::shotPath(QStringLiteral("banded-scene.png")));
}

// Every destination pixel is computed on its own, so a clip only a few pixels wide (the row
// kernels' short tails: fewer columns than one vector block) gives the bytes the whole drawing
// has there, at downscales (box steps and long filters), near 1:1 and upscales, mirrored or not.
TEST(Resampler, NarrowClipsGiveTheWholeDrawingsPixels)
{
    auto picture = markerImage(517, 389);
    const int tw = 260, th = 200;
    struct Case {
        double w, h;
        bool mirrorX, mirrorY;
    } cases[] = {{123.4, 97.1, false, false}, {250.3, 190, true, false}, {240, 180.5, false, true}, {600, 450, true, true},
                 {60, 190, false, false}};
    for (const Case& k : cases) {
        const Resampler::Rect placement{2.5, 1.75, k.w, k.h};
        auto whole = Image::create(tw, th);
        ASSERT_TRUE(Resampler::draw(*picture, {whole->data(), tw, th, whole->stride()}, placement, k.mirrorX, k.mirrorY,
                                    {{0, 0, double(tw), double(th)}}, 1.0));
        for (int width = 1; width <= 11; ++width)
            for (int x : {3, 37, 118}) {
                auto part = Image::create(tw, th);
                ASSERT_TRUE(Resampler::draw(*picture, {part->data(), tw, th, part->stride()}, placement, k.mirrorX,
                                            k.mirrorY, {{double(x), 3, double(width), 150}}, 1.0));
                bool same = true;
                for (int y = 3; y < 153 && same; ++y)
                    same = std::memcmp(part->row(y) + 4 * x, whole->row(y) + 4 * x, size_t(width) * 4) == 0;
                EXPECT_TRUE(same) << k.w << " x " << k.h << ", columns " << x << " + " << width;
            }
        if (k.w == 123.4) {
            // The red corner stays top left.
            const uint32_t corner = whole->pixel(10, 8);
            EXPECT_GT(int((corner >> 16) & 0xFF), 200);
            EXPECT_LT(int(corner & 0xFF), 60);
        }
    }
}

// The vector kernels and the portable ones are the same integer arithmetic: the same bytes for
// a grainy picture with a translucent part, at downscales (box steps and long filters), near
// 1:1 and upscales, mirrored, with widths that leave the vector loops a tail.
TEST(Resampler, VectorKernelsGiveThePortablePixels)
{
    auto picture = Image::create(517, 389);
    uint32_t seed = 11;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = y < 200 ? 255u : uint32_t(30 + x % 220);
            uint32_t p = a << 24;
            for (int s = 0; s < 24; s += 8)
                p |= ((((seed >> (s + 4)) & 0xFF) + uint32_t(x + y) % 256) / 2 * a / 255) << s;
            picture->setPixel(x, y, p);
        }
    const Resampler::RowFilter invert = [](uint32_t* px, int n) {
        for (int i = 0; i < n; ++i)
            px[i] = (px[i] & 0xFF000000u) | ((px[i] >> 24) * 0x010101u - (px[i] & 0x00FFFFFFu));
    };
    struct Case {
        double x, y, w, h;
        bool mirrorX, mirrorY;
    } cases[] = {{2.5, 1.75, 123.4, 97.1, false, false}, {0, 0, 251, 190, true, false},
                 {3.25, 0.5, 280.7, 210.2, false, true}, {1, 2, 611, 455, true, true}, {5, 4, 9, 7, false, false}};
    const int tw = 300, th = 220;
    for (const Case& k : cases)
        for (const Resampler::RowFilter* filter : {static_cast<const Resampler::RowFilter*>(nullptr), &invert}) {
            std::unique_ptr<Image> out[2];
            for (int vector = 0; vector < 2; ++vector) {
                Resampler::setVectorKernels(vector == 1);
                out[vector] = Image::create(tw, th);
                ASSERT_TRUE(Resampler::draw(*picture, {out[vector]->data(), tw, th, out[vector]->stride()},
                                            {k.x, k.y, k.w, k.h}, k.mirrorX, k.mirrorY, {{0, 0, double(tw), double(th)}},
                                            0.9, Resampler::Composite::Over, filter));
            }
            Resampler::setVectorKernels(true);
            EXPECT_TRUE(sameBytes(*out[0], *out[1])) << k.w << " x " << k.h << (filter ? ", filtered" : "")
                                                     << ", largest difference " << largestDifference(*out[0], *out[1]);
        }
}

// Painting over a target whose pixels are by turns empty and filled, the resampled row goes the
// same way with or without a (do-nothing) row filter: the unfiltered row is composited two
// pixels at a time where it can, the filtered one pixel by pixel. The picture's lower half is
// translucent, so both the replacing and the blending case meet empty and filled pixels.
TEST(Resampler, OverMatchesThePixelByPixelPathOnMixedTargets)
{
    auto picture = markerImage(300, 200);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t p = picture->pixel(x, y), a = uint32_t(40 + x % 200);
            uint32_t q = a << 24;
            for (int s = 0; s < 24; s += 8)
                q |= (((p >> s) & 0xFF) * a / 255) << s;
            picture->setPixel(x, y, q);
        }
    const Resampler::RowFilter keep = [](uint32_t*, int) {};
    const int tw = 160, th = 120;
    for (double alpha : {1.0, 0.7})
        for (const Resampler::Rect placement : {Resampler::Rect{0, 0, 160, 120}, Resampler::Rect{1.5, 2.25, 141.7, 101.3}}) {
            std::unique_ptr<Image> out[2];
            for (int i = 0; i < 2; ++i) {
                out[i] = Image::create(tw, th);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x)
                        if ((x + y / 3) % 3 != 0)
                            out[i]->setPixel(x, y, 0x80402010u);
                ASSERT_TRUE(Resampler::draw(*picture, {out[i]->data(), tw, th, out[i]->stride()}, placement, false, false,
                                            {{0, 0, double(tw), double(th)}}, alpha, Resampler::Composite::Over,
                                            i ? &keep : nullptr));
            }
            EXPECT_LE(largestDifference(*out[0], *out[1]), 1) << "alpha " << alpha << ", x " << placement.x;
            EXPECT_GT(int((out[0]->pixel(5, 5) >> 16) & 0xFF), 150) << "red corner top left";
        }
}

// A per-pixel filter handed to the picture draw gives what drawing the filtered picture gives:
// on the resampler's rows (straight or mirrored space), and through a filtered copy where the
// resampler cannot draw (a turned space). The filter here swaps red and blue, so a filter left
// out or run twice shows at once; the marker's red corner must come out blue and upright.
TEST(Resampler, RowFilterActsLikeAFilteredPicture)
{
    const std::unique_ptr<Image> picture = markerImage(240, 160);
    const std::function<void(uint32_t*, int)> swap = [](uint32_t* px, int n) {
        for (int i = 0; i < n; ++i)
            px[i] = (px[i] & 0xFF00FF00u) | ((px[i] >> 16) & 0xFFu) | ((px[i] & 0xFFu) << 16);
    };
    std::unique_ptr<Image> swapped = picture->copy();
    for (int y = 0; y < swapped->height(); ++y)
        swap(reinterpret_cast<uint32_t*>(swapped->row(y)), swapped->width());
    struct Case {
        const char* name;
        void (*space)(Context&);
        int tolerance; // 0: the same rows resampled; the turned case goes through cairo both ways
    };
    const Case cases[] = {
        {"y down, shrunk", [](Context& c) { c.concatYFlip(); }, 0},
        {"mirrored", [](Context& c) {
             c.concatYFlip();
             c.translateCTM(200, 0);
             c.scaleCTM(-1, 1);
         }, 0},
        {"turned a little", [](Context& c) {
             c.concatYFlip();
             c.translateCTM(100, 75);
             c.rotateCTM(0.05);
             c.translateCTM(-100, -75);
         }, 0},
    };
    for (const Case& test : cases) {
        auto filtered = Context::createBitmap(200, 150), reference = Context::createBitmap(200, 150);
        for (Context* c : {filtered.get(), reference.get()}) {
            test.space(*c);
            c->setInterpolationQuality(gfx::InterpolationQuality::High);
            c->clipToRect(10, 10, 170, 120);
        }
        filtered->drawPictureInFlippedRect(12.25, 8.5, 160.5, 107, *picture, &swap);
        reference->drawPictureInFlippedRect(12.25, 8.5, 160.5, 107, *swapped);
        EXPECT_LE(largestDifference(filtered->image(), reference->image()), test.tolerance) << test.name;
    }
    // Applied once, to every drawn pixel: the resampler treats channels alike, so the filtered
    // draw is the unfiltered draw with red and blue swapped, byte for byte (the red corner blue).
    auto straight = Context::createBitmap(240, 160), unswapped = Context::createBitmap(240, 160);
    for (Context* c : {straight.get(), unswapped.get()}) {
        c->concatYFlip();
        c->setInterpolationQuality(gfx::InterpolationQuality::High);
    }
    straight->drawPictureInFlippedRect(0, 0, 120, 80, *picture, &swap);
    unswapped->drawPictureInFlippedRect(0, 0, 120, 80, *picture);
    for (int y = 0; y < unswapped->height(); ++y)
        swap(reinterpret_cast<uint32_t*>(unswapped->image().row(y)), unswapped->width());
    EXPECT_TRUE(sameBytes(straight->image(), unswapped->image()));
    const lumora::testing::MarkerReading reading = lumora::testing::readMarker(picture->toQImage());
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
    // An empty filter is no filter.
    const std::function<void(uint32_t*, int)> none;
    auto plain = Context::createBitmap(240, 160), unfiltered = Context::createBitmap(240, 160);
    plain->concatYFlip();
    unfiltered->concatYFlip();
    plain->drawPictureInFlippedRect(0, 0, 120, 80, *picture, &none);
    unfiltered->drawPictureInFlippedRect(0, 0, 120, 80, *picture);
    EXPECT_TRUE(sameBytes(plain->image(), unfiltered->image()));
}

// Drawn around a hidden rectangle, a picture leaves the whole pixels inside it as they were and
// gives every other pixel the bytes of the whole drawing, the coverage of the clip's and the
// picture's fractional edges included.
TEST(Resampler, DrawingAroundAHiddenRectangleKeepsEveryOtherPixel)
{
    const std::unique_ptr<Image> picture = markerImage(150, 100);
    auto scene = [&](Image& target, int how) {
        Context c(target);
        c.concatYFlip();
        c.setFillColor(0.2, 0.4, 0.6, 0.5);
        c.fillRect(0, 0, 200, 160);
        c.clipToRect(10.5, 8.25, 170, 140.5);
        if (how == 1)
            c.drawPictureInFlippedRect(5.3, 12.7, 180.4, 120.2, *picture);
        else if (how == 2)
            c.drawPictureInFlippedRectAround(5.3, 12.7, 180.4, 120.2, *picture, 40.6, 30.2, 90.1, 70.7);
    };
    auto untouched = Image::create(200, 160), whole = Image::create(200, 160), around = Image::create(200, 160);
    scene(*untouched, 0);
    scene(*whole, 1);
    scene(*around, 2);
    // The whole pixels inside the hidden rectangle: columns 41 to 129, rows 31 to 99.
    int wrong = 0, hiddenChanged = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool hidden = x >= 41 && x < 130 && y >= 31 && y < 100;
            const uint32_t expected = hidden ? untouched->pixel(x, y) : whole->pixel(x, y);
            if (around->pixel(x, y) != expected)
                ++wrong;
            if (hidden && whole->pixel(x, y) != untouched->pixel(x, y))
                ++hiddenChanged;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(hiddenChanged, 5000); // the picture does cover the hidden pixels in the whole drawing
    // Upright: the marker's red corner at the picture's top left, probed below its letters (whose
    // shape follows the font) and left of the hidden rectangle.
    const uint32_t corner = around->pixel(17, 55);
    EXPECT_GT(int(corner >> 16 & 0xFF), 200);
    EXPECT_LT(int(corner & 0xFF), 60);
}

// A picture is hidden behind a cover only when every pixel it could touch inside the clip is a
// whole pixel of the cover.
TEST(Resampler, HiddenBehindOnlyInsideTheCoversWholePixels)
{
    struct Case {
        double picture[4], cover[4];
        bool hidden;
    } cases[] = {
        {{20, 20, 30, 30}, {19.5, 19.5, 31, 31}, true},
        {{20, 20, 30, 30}, {20.5, 20, 30, 30}, false},  // the cover's first column is partly covered
        {{20.2, 20, 30, 30}, {20, 20, 30.5, 30}, false}, // the picture touches column 50
        {{95, 95, 20, 20}, {0, 0, 1, 1}, true},          // wholly outside the clip
        {{0, 0, 100, 100}, {0, 0, 100, 100}, true},      // the clip bounds both
        {{5, 5, 30, 30}, {12, 12, 40, 40}, false},
    };
    auto image = Image::create(100, 100);
    Context c(*image);
    c.concatYFlip();
    c.clipToRect(10, 10, 80, 80);
    for (const Case& t : cases)
        EXPECT_EQ(c.isHiddenBehind(t.picture[0], t.picture[1], t.picture[2], t.picture[3], t.cover[0], t.cover[1],
                                   t.cover[2], t.cover[3]),
                  t.hidden)
            << t.picture[0] << " " << t.cover[0];
    c.rotateCTM(0.1);
    EXPECT_FALSE(c.isHiddenBehind(20, 20, 30, 30, 0, 0, 100, 100));
}

// A large opaque fill of whole pixels (on the pool) paints cairo's pixel for the colour, inside
// the clip only.
TEST(Resampler, LargeOpaqueFillPaintsCairosPixelInsideTheClip)
{
    auto small = Image::create(20, 20);
    {
        Context c(*small);
        c.setFillColor(0.3, 0.61, 0.9, 1);
        c.fillRect(0, 0, 20, 20);
    }
    const uint32_t expected = small->pixel(10, 10);
    auto large = Image::create(1300, 1100);
    {
        Context c(*large);
        c.concatYFlip();
        c.clipToRect(100, 50, 1100, 1000);
        c.setFillColor(0.3, 0.61, 0.9, 1);
        c.fillRect(0, 0, 1300, 1100);
    }
    int wrong = 0;
    for (int y = 0; y < 1100; ++y)
        for (int x = 0; x < 1300; ++x) {
            const bool inside = x >= 100 && x < 1200 && y >= 50 && y < 1050;
            if (large->pixel(x, y) != (inside ? expected : 0u))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// A large opaque fill whose edges fall inside pixels paints what cairo's own fill of the same
// rectangle paints, edge and corner pixels included.
TEST(Resampler, LargeOpaqueFillOffWholePixelsMatchesCairosFill)
{
    struct Case {
        double scale;
        bool antialias;
        double rect[4];
        double clip[4];
    };
    const Case cases[] = {
        {1, true, {10.3, 20.7, 1200.25, 1000.6}, {0, 0, 1300, 1100}},
        {2, true, {5.15, 10.35, 600.2, 500.3}, {0, 0, 650, 550}},
        {1, true, {-3.5, 40.25, 1400, 900.5}, {100, 50, 1100, 1000}}, // the clip cuts two sides
        {1, false, {10.3, 20.7, 1200.25, 1000.6}, {0, 0, 1300, 1100}},
        {2, true, {5.15, 10.35, 600.2, 500.3}, {20.25, 0, 600, 550}}, // a clip off whole pixels
    };
    for (const Case& t : cases) {
        auto fast = Image::create(1300, 1100);
        auto plain = Image::create(1300, 1100);
        for (Image* image : {fast.get(), plain.get()}) {
            Context c(*image);
            c.concatYFlip();
            c.scaleCTM(t.scale, t.scale);
            c.clipToRect(t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
            c.setShouldAntialias(t.antialias);
            c.setFillColor(0.3, 0.61, 0.9, 1);
            if (image == fast.get()) {
                c.fillRect(t.rect[0], t.rect[1], t.rect[2], t.rect[3]);
            } else {
                c.beginPath();
                c.addRect(t.rect[0], t.rect[1], t.rect[2], t.rect[3]);
                c.fillPath();
            }
        }
        int wrong = 0;
        for (int y = 0; y < 1100; ++y)
            for (int x = 0; x < 1300; ++x)
                wrong += fast->pixel(x, y) != plain->pixel(x, y);
        EXPECT_EQ(wrong, 0) << "scale " << t.scale << " antialias " << t.antialias << " x " << t.rect[0];
    }
}
