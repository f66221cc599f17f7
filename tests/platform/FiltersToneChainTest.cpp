/*
 * Tests the tone filter chain from single pixels up to whole pictures. Point steps are first
 * checked against hand-worked values in linear light; then whole pictures go through the chain and
 * through a slow reference written here, and the largest channel difference must stay within a
 * small bound. Picture generators supply repeatable input, and a table-based profile built with
 * lcms2 adds a space that no curve and matrix describe. The row filter is held to exact equality
 * with the whole-picture result.
 */
#include "platform/filters/ToneChain.h"
#include "../foundation/IccTestProfiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lumora;
using filters::ToneChain;
using filters::ToneParameters;

namespace {
std::unique_ptr<gfx::Image> gradient(int w, int h)
{
    auto img = gfx::Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The modulo keeps v in 0..255, so 255 - v can't wrap below zero and each channel
            // stays in its own byte.
            const uint32_t v = uint32_t((x * 7 + y * 13) % 256);
            img->setPixel(x, y, 0xFF000000u | (v << 16) | ((255 - v) << 8) | uint32_t((v * 3) % 256));
        }
    return img;
}

// Shift 16 gives red, 8 green and 0 blue; the cast to eight bits drops whatever lies above the
// wanted channel.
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
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*set)(ToneParameters&);
        float in[3];
        float out[3];
    };
    const float half = 0.5f;
    // Inputs and results are linear. Exposure 1 doubles: 0.25 becomes 0.5. Gamma 2 squares: 0.2
    // becomes 0.04. Saturation 0 leaves the luminance, 0.2126 for pure red. Contrast 2 stretches
    // about 0.5: 0.25 becomes (0.25 - 0.5) * 2 + 0.5 = 0. A hue turn of a third of a circle
    // carries red onto green.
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
        // Each case starts from fresh defaults, so only the fields it sets can move the pixel.
        ToneParameters p;
        c.set(p);
        float px[4] = {c.in[0], c.in[1], c.in[2], 1};
        // The steps rewrite px in place; alpha is passed as 1 and is not compared.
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
    // One stop doubles the linear value, not the stored sRGB number, which is why 0x40 (64) ends
    // at 90 and not at 128.
    p.exposureEV = 1;
    auto out = ToneChain::apply(*img, p, 3);
    // sRGB 0x40 → linear 0.0513 → ×2 → 0.1026 → sRGB 90.
    EXPECT_EQ(channel(out->pixel(0, 0), 16), 90);

    ToneParameters s;
    s.sharpness = 1;
    auto sharp = ToneChain::apply(*img, s, 2);
    // The dark side of the edge gets darker, the light side lighter; flat areas far off stay.
    EXPECT_LT(channel(sharp->pixel(15, 4), 16), 0x40);
    // The step lies between columns 15 and 16, so these two pixels are the ones right beside it.
    EXPECT_GT(channel(sharp->pixel(16, 4), 16), 0xC0);
    EXPECT_NEAR(channel(sharp->pixel(0, 0), 16), 0x40, 1);
    // One thread and many threads agree.
    auto big = gradient(300, 97);
    // 97 rows don't divide evenly by 7, so the threads can't all get equal shares; a blur that
    // missed rows across a share's border would show up here.
    auto a = ToneChain::apply(*big, s, 1), b = ToneChain::apply(*big, s, 7);
    for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(a->pixel(x, y), b->pixel(x, y));
}

// --- the fused chain against the chain it replaced ---

namespace {

// The earlier implementation, kept as the reference: whole-picture passes through 8-bit sRGB,
// the exact formulas, clamped in sRGB before going back into the picture's space.
std::unique_ptr<gfx::Image> referenceChain(const gfx::Image& source, const ToneParameters& p)
{
    const gfx::ColorSpacePtr space = source.colorSpace();
    // A picture without a colour space is treated as sRGB and skips both conversions.
    const bool match = space && !space->isSRGB();
    std::unique_ptr<gfx::Image> work = match ? source.convertedTo(gfx::ColorSpace::sRGB()) : source.toARGB32();
    const int w = work->width(), h = work->height();
    std::vector<float> buffer(size_t(w) * h * 4), luma(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = work->pixel(x, y), A = v >> 24;
            float c[4] = {0, 0, 0, A / 255.0f};
            // A fully transparent pixel keeps zero colour, which also avoids dividing by a zero
            // alpha below.
            if (A) {
                const uint32_t comps[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
                for (int i = 0; i < 3; ++i) {
                    // Undoes the alpha premultiplication with rounding: 64 at alpha 128 gives (64
                    // * 255 + 64) / 128 = 128. The cap at 255 covers a component larger than its
                    // alpha.
                    const uint32_t un = A == 255 ? comps[i] : std::min<uint32_t>(255, (comps[i] * 255 + A / 2) / A);
                    c[i] = ToneChain::srgbToLinear(un / 255.0f);
                }
            }
            ToneChain::applyPointSteps(p, c);
            std::copy(c, c + 4, &buffer[(size_t(y) * w + x) * 4]);
            // Luminance is taken after the point steps, so the sharpening below works on the toned
            // picture and not on the source.
            luma[size_t(y) * w + x] = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
        }
    if (p.sharpness != 0) {
        // The floor on sigma keeps the Gaussian's divisor above zero. The kernel reaches three
        // sigmas to each side: 3.2 gives ceil(9.6) = 10, so 21 weights.
        const float sigma = std::max(0.1f, p.sharpenRadius);
        const int r = std::max(1, int(std::ceil(3 * sigma)));
        std::vector<float> k(size_t(2 * r + 1));
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += k[size_t(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
        // With weights adding up to 1, a flat area blurs to itself and gets no sharpening.
        for (float& v : k)
            v /= sum;
        // The blur is split into a pass along rows and a pass along columns, which gives the
        // two-dimensional Gaussian for far fewer reads. It needs its own buffer because luma must
        // stay unblurred for the difference taken later.
        std::vector<float> across(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Clamping the index repeats the edge pixel, so the weights still add up to 1 at
                // the borders.
                float s = 0;
                for (int i = -r; i <= r; ++i)
                    s += k[size_t(i + r)] * luma[size_t(y) * w + size_t(std::clamp(x + i, 0, w - 1))];
                across[size_t(y) * w + x] = s;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float b = 0;
                for (int i = -r; i <= r; ++i)
                    b += k[size_t(i + r)] * across[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
                // Adding the same luminance difference to red, green and blue leaves the gaps
                // between the channels as they were. A negative sharpness softens: at -0.5 the
                // luminance moves halfway towards the blur. Alpha is left alone.
                const float d = p.sharpness * (luma[size_t(y) * w + x] - b);
                for (int i = 0; i < 3; ++i)
                    buffer[(size_t(y) * w + x) * 4 + size_t(i)] += d;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* c = &buffer[(size_t(y) * w + x) * 4];
            // Alpha is clamped and rounded here too, because the matrix step can change it; the
            // colours are then premultiplied with the new value.
            const uint32_t A = uint32_t(std::lround(std::clamp(c[3], 0.0f, 1.0f) * 255));
            uint32_t v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = uint32_t(std::lround(ToneChain::linearToSrgb(std::clamp(c[i], 0.0f, 1.0f)) * 255.0f));
            // Premultiplies with integer rounding: 128 at alpha 128 gives (16384 + 127) / 255 =
            // 64, the value the unpremultiplying example started from.
            auto pm = [A](uint32_t s) { return (s * A + 127) / 255; };
            work->setPixel(x, y, (A << 24) | (pm(v[0]) << 16) | (pm(v[1]) << 8) | pm(v[2]));
        }
    // The explicit move is needed: the other branch yields a temporary, so naming work alone would
    // ask for a copy, which unique_ptr doesn't allow.
    return match ? work->convertedTo(space) : std::move(work);
}

std::unique_ptr<gfx::Image> noisyPicture(int w, int h, bool withAlpha)
{
    auto img = gfx::Image::create(w, h);
    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Only every seventh column gets a varying alpha, taken from other bits of the seed
            // than blue, so translucent pixels sit among opaque ones.
            const uint32_t a = withAlpha && x % 7 == 0 ? (seed >> 8) & 0xFF : 255;
            // Scaling by alpha keeps each component at or below it, as premultiplied storage
            // requires. Red ramps across, green ramps down and blue is noise.
            const uint32_t r = (x * 255 / w) * a / 255, g = (y * 255 / h) * a / 255, b = ((seed >> 24) & 0xFF) * a / 255;
            img->setPixel(x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    return img;
}

// Walks the size of the first picture, so the second must be at least as large. Alpha counts as a
// channel here.
int largestChannelDifference(const gfx::Image& a, const gfx::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int s = 0; s < 32; s += 8)
                largest = std::max(largest, std::abs(int((a.pixel(x, y) >> s) & 0xFF) - int((b.pixel(x, y) >> s) & 0xFF)));
    return largest;
}

} // namespace

TEST(ToneChain, FusedChainMatchesTheReferenceWithinOneLevel)
{
    struct Setting {
        const char* name;
        void (*set)(ToneParameters&);
    };
    // The settings cover single steps, steps that mix channels, and sharpening alone or together
    // with point steps, since a chain that fuses its steps can go wrong in the combinations.
    const Setting settings[] = {
        {"exposure", [](ToneParameters& p) { p.exposureEV = 0.5f; }},
        {"darker", [](ToneParameters& p) { p.exposureEV = -1.2f; }},
        {"gamma", [](ToneParameters& p) { p.gammaPower = 1.6f; }},
        {"gamma below one", [](ToneParameters& p) { p.gammaPower = 0.55f; }},
        {"saturation", [](ToneParameters& p) { p.saturation = 1.7f; }},
        {"desaturation", [](ToneParameters& p) { p.saturation = 0.2f; }},
        {"brightness and contrast", [](ToneParameters& p) { p.brightness = 0.08f; p.contrast = 1.3f; }},
        {"hue", [](ToneParameters& p) { p.hueAngle = 1.1f; }},
        {"channel mixer", [](ToneParameters& p) { p.rVector[1] = 0.3f; p.gVector[0] = 0.2f; p.bVector[2] = 0.7f; }},
        {"monochrome", [](ToneParameters& p) { p.rVector[1] = 1; p.rVector[0] = 0; p.monochromeIntensity = 0.6f; }},
        // Gamma after a step that mixes channels: computed per pixel, not folded into the curves.
        {"channel mixer with gamma", [](ToneParameters& p) { p.rVector[1] = 0.3f; p.gVector[0] = 0.2f; p.gammaPower = 1.4f; }},
        {"monochrome with exposure and gamma", [](ToneParameters& p) {
             p.monochromeIntensity = 0.4f; p.exposureEV = 0.4f; p.gammaPower = 0.8f;
         }},
        {"alpha through the matrix", [](ToneParameters& p) { p.aVector[3] = 0.6f; p.biasVector[3] = 0.1f; p.hueAngle = -0.7f; }},
        {"sharpen", [](ToneParameters& p) { p.sharpness = 1.5f; }},
        {"sharpen with exposure and gamma", [](ToneParameters& p) { p.sharpness = 0.8f; p.exposureEV = -0.3f; p.gammaPower = 1.3f; }},
        {"soften wide", [](ToneParameters& p) { p.sharpness = -0.5f; p.sharpenRadius = 3.2f; }},
        {"all", [](ToneParameters& p) {
             p.exposureEV = 0.5f; p.gammaPower = 1.2f; p.saturation = 1.3f; p.contrast = 1.1f; p.hueAngle = 0.3f;
             p.sharpness = 1;
         }},
    };
    // Widths: a few blocks with a ragged end, and several chunks of a row with one.
    const auto opaque = noisyPicture(203, 77, false), translucent = noisyPicture(203, 77, true),
               wide = noisyPicture(1061, 19, true);
    for (const Setting& s : settings) {
        // Fresh parameters for each setting keep one entry's changes out of the next.
        ToneParameters p;
        s.set(p);
        for (const gfx::Image* picture : {opaque.get(), translucent.get(), wide.get()}) {
            // The reference has no threads, so running the fused chain on three also tests how it
            // splits the rows.
            auto fused = ToneChain::apply(*picture, p, 3);
            auto reference = referenceChain(*picture, p);
            ASSERT_TRUE(fused) << s.name;
            EXPECT_LE(largestChannelDifference(*fused, *reference), 1) << s.name;
        }
    }
}

TEST(ToneChain, WideGamutGreenKeepsItsGreen)
{
    const gfx::ColorSpacePtr adobe = gfx::ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes());
    ASSERT_TRUE(adobe);
    auto green = gfx::Image::create(8, 8, gfx::Image::Format::ARGB32, adobe);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            green->setPixel(x, y, 0xFF00FF00u);
    // Brightness +1 on the effect panel: a hundredth of linear light added to every channel.
    ToneParameters p;
    p.brightness = 0.01f;
    auto out = ToneChain::apply(*green, p);
    ASSERT_TRUE(out);
    // The chain must hand the picture back in its own space; the channel values checked next would
    // mean something else in sRGB.
    EXPECT_TRUE(out->colorSpace()->sameProfileAs(*adobe));
    const uint32_t px = out->pixel(3, 3);
    // The green outside sRGB stays where it was; the hundredth of light lifts red and blue alike
    // to (0.01)^(1/2.2) (about 31), instead of the clipped sRGB green's (146, 255, 66).
    EXPECT_EQ(channel(px, 8), 255);
    EXPECT_NEAR(channel(px, 16), 31, 2);
    EXPECT_NEAR(channel(px, 0), 31, 2);
    // Inside the gamut the chain still agrees with the reference.
    auto inside = gfx::Image::create(64, 32, gfx::Image::Format::ARGB32, adobe);
    // Red runs from 100 to 163, green from 110 to 172 and blue from 160 down to 97: moderate
    // values with no strong colour among them.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            inside->setPixel(x, y, 0xFF000000u | uint32_t(100 + x) << 16 | uint32_t(110 + y * 2) << 8 | uint32_t(160 - x));
    ToneParameters q;
    q.exposureEV = 0.3f;
    q.saturation = 0.5f; // pulls everything inside sRGB before the reference clips
    auto fused = ToneChain::apply(*inside, q), reference = referenceChain(*inside, q);
    // One level more than for sRGB pictures, because the reference goes through 8-bit sRGB and
    // back, rounding on each conversion.
    EXPECT_LE(largestChannelDifference(*fused, *reference), 2);
}

namespace {

// An RGB profile made of lookup tables (device RGB to Lab and back through sRGB), which no curve
// and matrix describe.
QByteArray lutProfileBytes()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    // The lcms2 callback has no captures, so the transform comes in through cargo. Returning
    // nonzero tells the sampler to carry on.
    auto sampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
        return 1;
    };
    auto table = [&](cmsHTRANSFORM transform) {
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        // 33 grid points along each of three inputs make 33 * 33 * 33 = 35937 nodes, each filled
        // by running the transform once.
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
        cmsStageSampleCLut16bit(clut, sampler, transform, 0);
        // Curves either side (identities): the shape a lutAtoB or lutBtoA tag can store.
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        // Inserting a stage hands it to the pipeline, so freeing the pipeline later frees its
        // stages and they need no release of their own.
        cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        return pipeline;
    };
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    // The connection space has to be Lab, because that is what the tables produce and consume.
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // The two directions must not be swapped: AToB holds device to Lab and BToA holds Lab to
    // device.
    cmsPipeline* a2b = table(toLab);
    cmsPipeline* b2a = table(fromLab);
    cmsWriteTag(profile, cmsSigAToB0Tag, a2b);
    cmsWriteTag(profile, cmsSigBToA0Tag, b2a);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size needed; the second fills the array.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        // A failed save returns an empty array instead of half-written bytes.
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    // cmsWriteTag keeps its own copy in the profile, so these pipelines still belong to this
    // function.
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return bytes;
}

} // namespace

// The per-row filter drawn after resampling gives the pixels of the whole-picture chain, in every
// kind of picture space: sRGB, one with a curve per channel, a wider matrix space and a table space.
TEST(ToneChain, RowFilterMatchesTheWholePictureChain)
{
    struct Space {
        const char* name;
        gfx::ColorSpacePtr space;
    };
    const Space spaces[] = {
        {"sRGB", gfx::ColorSpace::sRGB()},
        {"gamma 2.2", gfx::ColorSpace::fromICCData(lumora::testing::gamma22ProfileBytes())},
        {"wide gamut", gfx::ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes())},
        {"lookup tables", gfx::ColorSpace::fromICCData(lutProfileBytes())},
    };
    struct Setting {
        const char* name;
        void (*set)(ToneParameters&);
    };
    const Setting settings[] = {
        {"per channel", [](ToneParameters& p) { p.exposureEV = 0.4f; p.gammaPower = 1.2f; p.contrast = 1.1f; }},
        {"colour", [](ToneParameters& p) { p.exposureEV = 0.5f; p.gammaPower = 1.2f; p.saturation = 1.3f; p.hueAngle = 0.3f; }},
        {"matrix and monochrome", [](ToneParameters& p) { p.gVector[0] = 0.3f; p.monochromeIntensity = 0.5f; p.brightness = 0.05f; }},
    };
    const auto base = noisyPicture(1061, 9, true);
    for (const Space& s : spaces) {
        ASSERT_TRUE(s.space) << s.name;
        // The same raw numbers are stored under each space without conversion, so the spaces
        // differ only in how the chain reads them.
        auto picture = gfx::Image::create(base->width(), base->height(), gfx::Image::Format::ARGB32, s.space);
        for (int y = 0; y < base->height(); ++y)
            for (int x = 0; x < base->width(); ++x)
                picture->setPixel(x, y, base->pixel(x, y));
        for (const Setting& setting : settings) {
            ToneParameters p;
            setting.set(p);
            auto whole = ToneChain::apply(*picture, p, 2);
            ASSERT_TRUE(whole) << s.name << ", " << setting.name;
            // The filter is made from the settings and the space alone and knows nothing of the
            // picture's size or the row's position.
            const auto filter = ToneChain::pointFilter(p, s.space);
            ASSERT_TRUE(filter) << s.name << ", " << setting.name;
            // Counting mismatches gives one message per combination instead of up to 1061 * 9 =
            // 9549 of them.
            int differing = 0;
            for (int y = 0; y < picture->height(); ++y) {
                std::vector<uint32_t> row(size_t(picture->width()));
                for (int x = 0; x < picture->width(); ++x)
                    row[size_t(x)] = picture->pixel(x, y);
                // The filter overwrites the row it is given, so it works on a copy and the picture
                // stays intact for the next setting.
                filter(row.data(), int(row.size()));
                for (int x = 0; x < picture->width(); ++x)
                    differing += row[size_t(x)] != whole->pixel(x, y);
            }
            EXPECT_EQ(differing, 0) << s.name << ", " << setting.name;
        }
    }
    // The table space's chain does what the settings say: near the reference on mid tones (its
    // tables clip at white where sRGB clips per channel, and the reference's 8-bit conversions
    // through them lift near black).
    ToneParameters mild;
    mild.exposureEV = -0.4f;
    mild.gammaPower = 1.1f;
    mild.saturation = 0.7f;
    mild.hueAngle = 0.2f;
    // Index 3 is the lookup table entry, so the order of the spaces table matters here.
    auto table = gfx::Image::create(base->width(), base->height(), gfx::Image::Format::ARGB32, spaces[3].space);
    // Red stays within 60..209, green within 70..110 and blue within 90..209, away from the black
    // and white ends.
    for (int y = 0; y < base->height(); ++y)
        for (int x = 0; x < base->width(); ++x)
            table->setPixel(x, y, 0xFF000000u | uint32_t(60 + x % 150) << 16 | uint32_t(70 + y * 5) << 8 | uint32_t(90 + x * 7 % 120));
    auto fused = ToneChain::apply(*table, mild, 2), reference = referenceChain(*table, mild);
    ASSERT_TRUE(fused);
    EXPECT_LE(largestChannelDifference(*fused, *reference), 3);
    // Sharpening reads neighbours: no row filter.
    ToneParameters sharp;
    sharp.sharpness = 1;
    // Any caller must therefore be ready for an empty filter and use the whole-picture chain
    // instead.
    EXPECT_FALSE(ToneChain::pointFilter(sharp, gfx::ColorSpace::sRGB()));
}

// In a wider space the whole chain, sharpening included, agrees with the reference for colours
// the reference can hold.
TEST(ToneChain, WideGamutChainWithSharpeningMatchesInsideSRGB)
{
    const gfx::ColorSpacePtr adobe = gfx::ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes());
    ASSERT_TRUE(adobe);
    auto inside = gfx::Image::create(600, 24, gfx::Image::Format::ARGB32, adobe);
    // Slow ramps, red 100..199, green 110..156 and blue 160 down to 101, keep the colours
    // moderate, so clipping in the reference doesn't hide the comparison.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 600; ++x)
            inside->setPixel(x, y, 0xFF000000u | uint32_t(100 + x / 6) << 16 | uint32_t(110 + y * 2) << 8 | uint32_t(160 - x / 10));
    ToneParameters p;
    p.exposureEV = 0.3f;
    p.gammaPower = 1.1f;
    // Halving the saturation draws the colours towards grey, leaving room for the exposure,
    // contrast and sharpening around it.
    p.saturation = 0.5f;
    p.contrast = 1.05f;
    p.hueAngle = 0.2f;
    p.sharpness = 1;
    auto fused = ToneChain::apply(*inside, p, 3), reference = referenceChain(*inside, p);
    ASSERT_TRUE(fused);
    EXPECT_LE(largestChannelDifference(*fused, *reference), 2);
}
