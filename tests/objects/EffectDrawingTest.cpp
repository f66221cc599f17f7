#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/EffectImageMethod.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace lumora;

namespace {

class EffectObject : public KROBaseObject {
public:
    ImageEffect& effect() { return *_imageEffect; }
};

uint8_t alphaAt(const gfx::Image& image, int x, int y) { return uint8_t(image.pixel(x, y) >> 24); }

} // namespace

TEST(EffectDrawing, KeyLineWidthsAndDrawRect)
{
    struct Case {
        int64_t enabled;
        double dots, dpi, ratio;
        long expected;
    } cases[] = {
        {1, 6, 300, 0.01, 5},     // trunc(6 / 300 * 25.4 * 1000 * 0.01) = trunc(5.08)
        {1, 6, 300, 0.001, 1},    // 0.508 truncates to 0, which becomes 1
        {1, 300, 300, 0.01, 254}, // one inch
        {1, 0, 300, 0.01, 1},
        {0, 6, 300, 0.01, 0},     // off
        {-1, 6, 300, 0.01, 5},    // any state but 0 counts as on
    };
    const gfx::Rect r(10, 20, 100, 50);
    for (const Case& c : cases) {
        EffectObject o;
        o.effect().isEnableKeyLine = c.enabled;
        o.effect().keyLineWidth = c.dots;
        EXPECT_EQ(o.drawKeyLineWidth(r, c.ratio, 1, c.dpi), c.expected) << c.dots << " " << c.ratio;
        const double k = double(c.expected);
        const gfx::Rect grown = o.objectDrawRect(r, c.ratio, 1, c.dpi);
        EXPECT_EQ(grown, gfx::Rect(10 - k, 20 - k, 100 + 2 * k, 50 + 2 * k));
    }
}

TEST(EffectDrawing, DropShadowRectangles)
{
    // Range 30 dots at 300 dpi and ratio 0.01 is 25.4 view units; spread 12 dots is 10.16 -> 10.
    struct Case {
        double size, range, spread, angle;
        bool keyLine;
        gfx::Rect expected;
    } cases[] = {
        {100, 0, 0, 0, false, {100, 100, 200, 100}},                 // exactly the object
        {100, 30, 0, 0, false, {125.4, 100, 200, 100}},              // to the right
        {100, 30, 0, 90, false, {100, 74.6, 200, 100}},              // upwards in a y-down view
        {100, 30, 0, 180, false, {74.6, 100, 200, 100}},
        {50, 0, 0, 0, false, {150, 125, 100, 50}},                   // half size about the centre
        {100, 0, 12, 0, false, {90, 90, 220, 120}},                  // grown by the spread on each side
        {100, 0, 0, 0, true, {95, 95, 210, 110}},                    // the key line (5) is included
    };
    const gfx::Rect R(100, 100, 200, 100);
    for (const Case& c : cases) {
        EffectObject o;
        o.createTransformStruct(R);
        ImageEffect& e = o.effect();
        e.isEnableDropShadow = 1;
        e.dropShadowSize = c.size;
        e.dropShadowRange = c.range;
        e.dropShadowSpread = c.spread;
        e.dropShadowAngles = c.angle;
        e.isEnableKeyLine = c.keyLine ? 1 : 0;
        e.keyLineWidth = 6;
        const gfx::Rect s = o.dropShadowRect(R, 0.01, 1, 300);
        EXPECT_NEAR(s.minX(), c.expected.minX(), 1e-3) << c.angle << " " << c.size;
        EXPECT_NEAR(s.minY(), c.expected.minY(), 1e-3) << c.angle << " " << c.size;
        EXPECT_NEAR(s.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(s.height(), c.expected.height(), 1e-9);
    }

    // -45 degrees goes right and down in a y-down view.
    EffectObject o;
    o.createTransformStruct(R);
    o.effect().isEnableDropShadow = 1;
    o.effect().dropShadowSize = 100;
    o.effect().dropShadowRange = 30;
    o.effect().dropShadowAngles = -45;
    const gfx::Rect s = o.dropShadowRect(R, 0.01, 1, 300);
    EXPECT_GT(s.minX(), 100);
    EXPECT_GT(s.minY(), 100);
    EXPECT_NEAR(s.minX() - 100, s.minY() - 100, 1e-4);

    o.effect().isEnableDropShadow = 0;
    EXPECT_EQ(o.dropShadowRect(R, 0.01, 1, 300), gfx::Rect());
}

namespace {

// A W × H RGBA source with an opaque square in the middle.
std::vector<uint8_t> squareSource(int w, int h, int inset, uint8_t alpha = 255)
{
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    for (int y = inset; y < h - inset; ++y)
        for (int x = inset; x < w - inset; ++x)
            px[(size_t(y) * w + x) * 4 + 3] = alpha;
    return px;
}

} // namespace

TEST(EffectDrawing, ShadowBitmapSizesBordersAndAlpha)
{
    struct Case {
        int w, h;
        int64_t diffusion, ratio;
        int expectedW, expectedH;
    } cases[] = {
        {20, 10, 5, 2, 14, 9},   // B = 2: the reduced source plus 2 on every side
        {20, 10, 3, 2, 20, 10},  // B = 1 rounds down to 0: no border, no blur
        {20, 10, 0, 1, 20, 10},  // no spread at all
        {21, 11, 9, 1, 37, 27},  // B = 9 -> 8
        {20, 10, 8, 0, 36, 26},  // a ratio of 0 counts as 1
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> src = squareSource(c.w, c.h, 0, 200);
        auto img = KROBaseObject::newDropshadowImage(src.data(), c.w, c.h, 0.5, c.diffusion, c.ratio, 0.05, true);
        ASSERT_TRUE(img) << c.diffusion;
        EXPECT_EQ(img->width(), c.expectedW) << c.diffusion << "/" << c.ratio;
        EXPECT_EQ(img->height(), c.expectedH) << c.diffusion << "/" << c.ratio;
        // Colour is black throughout.
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                ASSERT_EQ(img->pixel(x, y) & 0x00FFFFFFu, 0u);
    }
    // Without blur every alpha is source × t + 0.5, truncated: 200 × 0.5 = 100, 201 × 0.5 -> 101.
    std::vector<uint8_t> src = squareSource(4, 4, 0, 201);
    auto plain = KROBaseObject::newDropshadowImage(src.data(), 4, 4, 0.5, 1, 1, 0.5, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(alphaAt(*plain, 0, 0), 101);
    // A factor that is not a number (spread 0 divided by 0) still gives the plain shadow.
    auto nan = KROBaseObject::newDropshadowImage(src.data(), 4, 4, 1.0, 0, 1, std::nan(""), false);
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->width(), 4);
    EXPECT_EQ(alphaAt(*nan, 2, 2), 201);
    EXPECT_FALSE(KROBaseObject::newDropshadowImage(nullptr, 4, 4, 1, 0, 1, 0, false));
}

TEST(EffectDrawing, ShadowPassesMatchRepeatedFeathering)
{
    // f = 0.5 gives the step 10; B = 24 (diffusion 48 at ratio 2): 4 passes for output and 2 for
    // the screen, each followed by one pass with the remainder 8. The large size runs on all cores.
    struct Size {
        int w, h;
    } sizes[] = {{80, 60}, {1200, 1000}};
    for (const Size& size : sizes) {
        const int W = size.w, H = size.h;
        const int64_t N = 2, D = 48, B = 24;
        std::vector<uint8_t> src = squareSource(W, H, 10);
        // An uneven edge, so that the passes have something to tell apart.
        for (int y = 0; y < H; y += 3)
            src[(size_t(y) * W + W / 3) * 4 + 3] = uint8_t(y * 7);
        const int64_t outW = W / N + 2 * B, outH = H / N + 2 * B;
        const auto expected = [&](int passes) {
            std::vector<uint8_t> buf(size_t(outW * outH * 4), 0);
            for (int64_t i = 0; i < H / N; ++i)
                for (int64_t j = 0; j < W / N; ++j)
                    buf[size_t(((i + B) * outW + j + B) * 4)] = src[size_t((i * N * W + j * N) * 4 + 3)];
            std::unique_ptr<uint8_t[]> cur(new uint8_t[buf.size()]);
            std::memcpy(cur.get(), buf.data(), buf.size());
            for (int k = 0; k < passes + 1; ++k)
                cur = KROUtilsImage::filterFeatheringAlpha(cur.get(), outW, outH, k < passes ? 10 : 8);
            return cur;
        };
        struct Case {
            bool output;
            int passes;
        } cases[] = {{true, 4}, {false, 2}};
        for (const Case& c : cases) {
            auto img = KROBaseObject::newDropshadowImage(src.data(), W, H, 1.0, D, N, 0.5, c.output);
            ASSERT_TRUE(img);
            ASSERT_EQ(img->width(), outW);
            ASSERT_EQ(img->height(), outH);
            auto want = expected(c.passes);
            int mismatches = 0;
            for (int64_t y = 0; y < outH; ++y)
                for (int64_t x = 0; x < outW; ++x)
                    mismatches += alphaAt(*img, int(x), int(y)) != want[size_t((y * outW + x) * 4)];
            EXPECT_EQ(mismatches, 0) << W << " output " << c.output;
            // Blurred: the border is no longer clear next to the body, the far corner stays clear.
            EXPECT_GT(alphaAt(*img, int(B + 2), int(outH / 2)), 0);
            EXPECT_EQ(alphaAt(*img, 0, 0), 0);
        }
    }
}

TEST(EffectDrawing, ShadowFromContextResamplesByNearestNeighbour)
{
    auto ctx = gfx::Context::createBitmap(40, 20);
    ASSERT_TRUE(ctx);
    // Opaque columns 0..9 only.
    ctx->setFillColor(0, 0, 0, 1);
    ctx->fillRect(0, 0, 10, 20);
    auto same = KROBaseObject::newDropshadowImageFromContext(*ctx, 40, 20, 1.0, 0, 1, 0, true);
    ASSERT_TRUE(same);
    EXPECT_EQ(alphaAt(*same, 9, 5), 255);
    EXPECT_EQ(alphaAt(*same, 10, 5), 0);
    // Half size: column j takes column floor(2 j), so columns 0..4 are opaque.
    auto half = KROBaseObject::newDropshadowImageFromContext(*ctx, 20, 10, 1.0, 0, 1, 0, true);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 20);
    EXPECT_EQ(alphaAt(*half, 4, 5), 255);
    EXPECT_EQ(alphaAt(*half, 5, 5), 0);
    auto fromImage = KROBaseObject::newDropshadowImageFromImage(ctx->image(), 0.5, 0, 1, 0, true);
    ASSERT_TRUE(fromImage);
    EXPECT_EQ(alphaAt(*fromImage, 0, 0), 128);
}

TEST(EffectDrawing, GradientPoints)
{
    struct Case {
        gfx::Rect r;
        double angle, k;
        gfx::Point start, apply1, apply2, end;
    } cases[] = {
        {{0, 0, 100, 50}, 0, 0.5, {100, 0}, {50, 0}, {51, 0}, {0, 0}},
        {{0, 0, 100, 50}, 90, 0.5, {0, 0}, {0, 25}, {0, 24}, {0, 50}},
        {{0, 0, 100, 50}, 180, 0.5, {0, 50}, {50, 50}, {49, 50}, {100, 50}},
        {{0, 0, 100, 50}, 270, 1, {100, 50}, {100, 0}, {100, 1}, {100, 0}},
        {{10, 10, 100, 100}, 45, 1, {110, 10}, {10, 110}, {10.7071, 109.2929}, {10, 110}},
        {{0, 0, 100, 100}, 135, 0.5, {0, 0}, {50, 50}, {49.2929, 49.2929}, {100, 100}},
    };
    for (const Case& c : cases) {
        gfx::Point s, a1, a2, e;
        KROBaseObject::getGradientPoint(c.r, c.angle, c.k, &s, &a1, &a2, &e);
        const auto near = [&](gfx::Point got, gfx::Point want, const char* what) {
            EXPECT_NEAR(got.x, want.x, 1e-3) << what << " at " << c.angle;
            EXPECT_NEAR(got.y, want.y, 1e-3) << what << " at " << c.angle;
        };
        near(s, c.start, "start");
        near(a1, c.apply1, "applyPoint1");
        near(a2, c.apply2, "applyPoint2");
        near(e, c.end, "end");
    }
    // Outside [0, 360) the points are left as they are.
    gfx::Point s{7, 7}, a1{7, 7}, a2{7, 7}, e{7, 7};
    for (double bad : {360.0, -1.0, std::nan("")}) {
        KROBaseObject::getGradientPoint({0, 0, 100, 50}, bad, 0.5, &s, &a1, &a2, &e);
        EXPECT_EQ(s, (gfx::Point{7, 7}));
        EXPECT_EQ(e, (gfx::Point{7, 7}));
    }
}

TEST(EffectDrawing, OverlayFollowsRotationAndFillsTheRect)
{
    auto ctx = gfx::Context::createBitmap(100, 50);
    ASSERT_TRUE(ctx);
    ctx->concatYFlip();
    EffectObject o;
    ImageEffect& e = o.effect();
    e.setOverlayColor(255, 0, 0);
    e.overlayApplyRate = 50;
    o.drawOverlay(*ctx, {0, 0, 100, 50}, ctx->colorSpace());
    const uint32_t p = ctx->image().pixel(50, 25);
    EXPECT_NEAR(int(p >> 24), 128, 1);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 1); // premultiplied red

    // Graded at 0 degrees plus a rotation of 180: from the left edge (start) towards the right.
    auto graded = gfx::Context::createBitmap(100, 50);
    graded->concatYFlip();
    e.overlayIsGradation = true;
    e.overlayAngles = 0;
    e.overlayApplyRate = 100;
    e.overlayFadeinRate = 0;
    e.overlayGradationRate = 100;
    o.setRotateDegree(180);
    o.drawOverlay(*graded, {0, 0, 100, 50}, graded->colorSpace());
    EXPECT_GT(alphaAt(graded->image(), 2, 25), 240);
    EXPECT_LT(alphaAt(graded->image(), 97, 25), 15);
}

TEST(EffectDrawing, TransparencyMasks)
{
    // Flat: the whole mask has the ratio as alpha.
    auto flat = EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceTransparentRatioGradationGradAngleGradRatioFadein(
        {0, 0, 40.4, 20.6}, {0, 0, 40.4, 20.6}, gfx::ColorSpace::sRGB(), 0.25, false, 0, 0, 0);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->width(), 40);
    EXPECT_EQ(flat->height(), 21);
    EXPECT_NEAR(alphaAt(*flat, 20, 10), 64, 1);
    EXPECT_EQ(flat->pixel(20, 10) & 0x00FFFFFFu, 0u);

    // Graded at 0 degrees, half way: from the ratio at the right edge to the fade-in at the middle,
    // then opaque from one unit past the middle to the left edge.
    ImageEffect e;
    e.isEnableInvisible = 1;
    e.invisibleApplyRate = 0;
    e.invisibleIsGradation = true;
    e.invisibleAngles = 360; // normalised to 0
    e.invisibleGradationRate = 50;
    e.invisibleFadeinRate = 100;
    auto graded = EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceObjectAngleImageEffect(
        {0, 0, 100, 10}, {0, 0, 100, 10}, gfx::ColorSpace::sRGB(), 33, e);
    ASSERT_TRUE(graded);
    EXPECT_LT(alphaAt(*graded, 99, 5), 10);
    EXPECT_GT(alphaAt(*graded, 40, 5), 245);
    EXPECT_GT(alphaAt(*graded, 5, 5), 245);
    EXPECT_LT(alphaAt(*graded, 80, 5), alphaAt(*graded, 60, 5));

    EXPECT_FALSE(EffectImageMethod::initTransparencyMaskImageMaskRectColorSpaceTransparentRatioGradationGradAngleGradRatioFadein(
        {0, 0, 0.2, 10}, {0, 0, 0.2, 10}, nullptr, 1, false, 0, 0, 0));
}
