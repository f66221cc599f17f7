#include "platform/filters/ToneChain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using filters::ToneChain;
using filters::ToneParameters;

namespace {
std::unique_ptr<gfx::Image> gradient(int w, int h)
{
    auto img = gfx::Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = uint32_t((x * 7 + y * 13) % 256);
            img->setPixel(x, y, 0xFF000000u | (v << 16) | ((255 - v) << 8) | uint32_t((v * 3) % 256));
        }
    return img;
}

uint8_t channel(uint32_t p, int shift) { return uint8_t(p >> shift); }
} // namespace

TEST(ToneChain, NeutralChainLeavesPixelsUnchanged)
{
    auto img = gradient(64, 40);
    auto out = ToneChain::apply(*img, ToneParameters{});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(out->pixel(x, y), img->pixel(x, y));
    // The float path round-trips every 8-bit value exactly.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(std::lround(ToneChain::linearToSrgb(ToneChain::srgbToLinear(v / 255.0f)) * 255), v);
}

TEST(ToneChain, EachFilterMovesAKnownPixel)
{
    struct Case {
        const char* name;
        void (*set)(ToneParameters&);
        float in[3];
        float out[3];
    };
    const float half = 0.5f;
    const Case cases[] = {
        // Red vector (0.5, 0, 0, 0) on pure red gives linear 0.5.
        {"matrix", [](ToneParameters& p) { p.rVector[0] = 0.5f; }, {1, 0, 0}, {half, 0, 0}},
        {"exposure", [](ToneParameters& p) { p.exposureEV = 1; }, {0.25f, 0.1f, 0}, {0.5f, 0.2f, 0}},
        {"gamma", [](ToneParameters& p) { p.gammaPower = 2; }, {0.5f, 0.2f, 1}, {0.25f, 0.04f, 1}},
        {"saturation", [](ToneParameters& p) { p.saturation = 0; }, {1, 0, 0}, {0.2126f, 0.2126f, 0.2126f}},
        {"brightness", [](ToneParameters& p) { p.brightness = 0.1f; }, {0.2f, 0.3f, 0.4f}, {0.3f, 0.4f, 0.5f}},
        {"contrast", [](ToneParameters& p) { p.contrast = 2; }, {0.5f, 0.25f, 0.75f}, {0.5f, 0, 1}},
        {"hue", [](ToneParameters& p) { p.hueAngle = float(2 * M_PI / 3); }, {1, 0, 0}, {0, 1, 0}},
        // Monochrome with white toning colour: overlay of white on grey L gives 1 − 2(1 − L)·0 = 1 for L ≥ 0.5.
        {"monochrome",
         [](ToneParameters& p) {
             p.monochromeIntensity = 1;
             p.monochromeColor[0] = p.monochromeColor[1] = p.monochromeColor[2] = 1;
         },
         {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        ToneParameters p;
        c.set(p);
        float px[4] = {c.in[0], c.in[1], c.in[2], 1};
        ToneChain::applyPointSteps(p, px);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(px[i], c.out[i], 1e-5) << c.name << " channel " << i;
    }
    // Monochrome default colour on mid grey: the toning colour's own hue comes through.
    ToneParameters mono;
    mono.monochromeIntensity = 1;
    float grey[4] = {0.2f, 0.2f, 0.2f, 1};
    ToneChain::applyPointSteps(mono, grey);
    EXPECT_GT(grey[0], grey[1]);
    EXPECT_GT(grey[1], grey[2]);
}

TEST(ToneChain, WholeImageExposureAndSharpening)
{
    auto img = gfx::Image::create(32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            img->setPixel(x, y, x < 16 ? 0xFF404040u : 0xFFC0C0C0u);
    ToneParameters p;
    p.exposureEV = 1;
    auto out = ToneChain::apply(*img, p, 3);
    // sRGB 0x40 → linear 0.0513 → ×2 → 0.1026 → sRGB 90.
    EXPECT_EQ(channel(out->pixel(0, 0), 16), 90);

    ToneParameters s;
    s.sharpness = 1;
    auto sharp = ToneChain::apply(*img, s, 2);
    // The dark side of the edge gets darker, the light side lighter; flat areas far off stay.
    EXPECT_LT(channel(sharp->pixel(15, 4), 16), 0x40);
    EXPECT_GT(channel(sharp->pixel(16, 4), 16), 0xC0);
    EXPECT_NEAR(channel(sharp->pixel(0, 0), 16), 0x40, 1);
    // One thread and many threads agree.
    auto big = gradient(300, 97);
    auto a = ToneChain::apply(*big, s, 1), b = ToneChain::apply(*big, s, 7);
    for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(a->pixel(x, y), b->pixel(x, y));
}
