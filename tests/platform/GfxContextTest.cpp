#include "foundation/IccTestProfiles.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Path.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lumora::gfx;

namespace {
uint32_t alphaAt(Context& c, int x, int y) { return c.image().pixel(x, y) >> 24; }
} // namespace

TEST(GfxContext, YUpBaseSpaceAndPageFlip)
{
    auto c = Context::createBitmap(20, 10);
    c->setFillColor(1, 0, 0);
    c->fillRect(0, 0, 5, 5); // bottom left in the platform's space
    EXPECT_EQ(c->image().pixel(1, 8), 0xFFFF0000u);
    EXPECT_EQ(c->image().pixel(1, 1), 0u);
    c->concatYFlip(); // page coordinates: y down from the top
    c->setFillColor(0, 0, 1);
    c->fillRect(15, 0, 5, 5);
    EXPECT_EQ(c->image().pixel(18, 1), 0xFF0000FFu);
    AffineTransform t = AffineTransform::yFlip(10);
    double x = 3, y = 2;
    t.apply(x, y);
    t.apply(x, y);
    EXPECT_DOUBLE_EQ(y, 2); // its own inverse
}

TEST(GfxContext, StateStackClipsAndBlendModes)
{
    auto c = Context::createBitmap(20, 20);
    c->saveGState();
    c->clipToRect(0, 0, 10, 20);
    c->setFillColor(0, 1, 0);
    c->fillRect(0, 0, 20, 20);
    c->restoreGState();
    EXPECT_EQ(c->image().pixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(c->image().pixel(15, 5), 0u);
    // Even-odd clip: a frame.
    c->saveGState();
    c->beginPath();
    c->addRect(0, 0, 20, 20);
    c->addRect(5, 5, 10, 10);
    c->clip(true);
    c->setFillColor(0, 0, 0);
    c->fillRect(0, 0, 20, 20);
    c->restoreGState();
    EXPECT_EQ(c->image().pixel(10, 10), 0u);
    EXPECT_EQ(c->image().pixel(1, 1), 0xFF000000u);
    // Destination-out only acts inside the painted shape.
    c->setBlendMode(BlendMode::DestinationOut);
    c->fillRect(0, 0, 3, 20);
    EXPECT_EQ(alphaAt(*c, 1, 10), 0u);
    EXPECT_EQ(alphaAt(*c, 4, 10), 255u);
    c->setBlendMode(BlendMode::Copy);
    c->setFillColor(1, 0, 0, 0.5);
    c->fillRect(18, 0, 2, 2);
    EXPECT_EQ(alphaAt(*c, 19, 19), 128u);
    EXPECT_EQ(alphaAt(*c, 10, 0), 255u); // untouched outside the rectangle
}

TEST(GfxContext, MaskClipLayersAndGradients)
{
    // Image mask: 0 paints, 255 keeps out. Left half open.
    auto mask = Image::create(2, 1, Image::Format::Mask8);
    mask->setPixel(0, 0, 0);
    mask->setPixel(1, 0, 255);
    auto c = Context::createBitmap(20, 10);
    c->saveGState();
    c->clipToMask(0, 0, 20, 10, *mask);
    c->setFillColor(0, 0, 1);
    c->fillRect(0, 0, 20, 10);
    c->restoreGState();
    EXPECT_EQ(alphaAt(*c, 2, 5), 255u);
    EXPECT_EQ(alphaAt(*c, 18, 5), 0u);

    // A layer composites with the alpha current at its start.
    auto l = Context::createBitmap(10, 10);
    l->setAlpha(0.5);
    l->beginTransparencyLayer();
    l->setFillColor(1, 0, 0);
    l->fillRect(0, 0, 10, 10);
    l->fillRect(0, 0, 10, 10); // overlap inside the layer does not add up
    l->endTransparencyLayer();
    EXPECT_NEAR(double(alphaAt(*l, 5, 5)), 128, 1);

    auto g = Context::createBitmap(100, 10);
    const double black[4] = {0, 0, 0, 1}, clear[4] = {0, 0, 0, 0};
    g->drawLinearGradient(Gradient::twoColor(black, clear), 20, 0, 80, 0, 0);
    EXPECT_EQ(alphaAt(*g, 5, 5), 0u); // not extended before the start
    EXPECT_GT(alphaAt(*g, 21, 5), 240u);
    g->drawRadialGradient(Gradient::twoColor(black, black), 90, 5, 0, 90, 5, 3, DrawsAfterEndLocation);
    EXPECT_EQ(alphaAt(*g, 99, 0), 255u);

    // Dashed stroke leaves gaps.
    auto d = Context::createBitmap(40, 5);
    d->setLineWidth(2);
    d->setLineDash(0, {5, 5});
    d->setLineCap(LineCap::Butt);
    d->setLineJoin(LineJoin::Round);
    d->moveTo(0, 2.5);
    d->lineTo(40, 2.5);
    d->strokePath();
    EXPECT_GT(alphaAt(*d, 2, 2), 200u);
    EXPECT_EQ(alphaAt(*d, 7, 2), 0u);
}

TEST(GfxImage, DrawImageKeepsRowsAndWrapsForQt)
{
    auto src = Image::create(2, 2);
    src->setPixel(0, 0, 0xFFFF0000u); // top left red
    auto c = Context::createBitmap(2, 2);
    c->setInterpolationQuality(InterpolationQuality::None);
    c->drawImage(0, 0, 2, 2, *src);
    EXPECT_EQ(c->image().pixel(0, 0), 0xFFFF0000u);
    const QImage q = c->image().toQImage();
    EXPECT_EQ(q.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(q.constBits(), c->image().data());
    EXPECT_EQ(q.pixel(0, 0), 0xFFFF0000u);
    Path p;
    p.addEllipseInRect(0, 0, 10, 10);
    EXPECT_TRUE(p.containsPoint(5, 5));
    EXPECT_FALSE(p.containsPoint(0.5, 0.5));
    EXPECT_FALSE(Image::create(0, 5));
}

TEST(GfxImage, PicturesDrawUprightInBothSpaces)
{
    // A 4 x 4 picture red in its top-left quarter: top row first in memory, like every picture.
    auto src = Image::create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src->setPixel(x, y, x < 2 && y < 2 ? 0xFFFF0000u : 0xFF0000FFu);
    struct Case {
        const char* space;
        bool pageSpace;
    } cases[] = {{"y-up base space, drawImage", false}, {"y-down page space, drawImageInFlippedRect", true}};
    for (const Case& c : cases) {
        auto ctx = Context::createBitmap(8, 8);
        ctx->setInterpolationQuality(InterpolationQuality::None);
        if (c.pageSpace) {
            ctx->concatYFlip();
            ctx->drawImageInFlippedRect(2, 2, 4, 4, *src);
        } else {
            ctx->drawImage(2, 2, 4, 4, *src);
        }
        // Either way the picture lands upright in the bitmap, as a widget would show it.
        EXPECT_EQ(ctx->image().pixel(2, 2), 0xFFFF0000u) << c.space;
        EXPECT_EQ(ctx->image().pixel(5, 5), 0xFF0000FFu) << c.space;
        EXPECT_EQ(ctx->image().pixel(2, 5), 0xFF0000FFu) << c.space;
        EXPECT_EQ(ctx->image().pixel(5, 2), 0xFF0000FFu) << c.space;
    }
}

// Transforms are made once per pair of profiles and shared, also between threads: spaces read
// from the same bytes at different times must convert exactly alike, whoever converts first.
TEST(GfxColorTransform, SharedTransformsConvertAlikeOnEveryThread)
{
    const QByteArray wide = lumora::testing::wideGamutProfileBytes();
    std::vector<uint8_t> row(3 * 4096);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t((i * 37 + i / 3) & 0xff);
    std::vector<uint8_t> expected(row.size());
    {
        const ColorTransform first(ColorSpace::fromICCData(wide), ColorSpace::sRGB());
        ASSERT_TRUE(first.isValid());
        first.apply(row.data(), expected.data(), int(row.size() / 3));
    }
    std::vector<std::vector<uint8_t>> results(8, std::vector<uint8_t>(row.size()));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&, out = result.data()] {
            const ColorTransform again(ColorSpace::fromICCData(wide), ColorSpace::sRGB());
            for (int round = 0; round < 20; ++round)
                again.apply(row.data(), out, int(row.size() / 3));
        });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
    // A colour through the shared double transform lands where the row transform puts its pixel.
    const auto red = Color::rgb(ColorSpace::fromICCData(wide), 1, 0, 0, 1).convertedTo(ColorSpace::sRGB());
    ASSERT_TRUE(red);
    const ColorTransform rows(ColorSpace::fromICCData(wide), ColorSpace::sRGB());
    const uint8_t in[3] = {255, 0, 0};
    uint8_t out[3] = {};
    rows.apply(in, out, 1);
    EXPECT_NEAR(red->component(0) * 255, out[0], 1.5);
    EXPECT_NEAR(red->component(1) * 255, out[1], 1.5);
}

// Bitmaps of a grey or CMYK book hold RGB pixels: a colour of any space is matched into the
// RGB space the pixels are in, never handed over by its first three components.
TEST(GfxContext, ColoursAreMatchedIntoTheSpaceOfThePixels)
{
    const ColorSpacePtr srgb = ColorSpace::sRGB();
    const ColorSpacePtr wide = ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes());
    const ColorSpacePtr cmyk = ColorSpace::fromICCData(lumora::testing::cmykProfileBytes());
    const ColorSpacePtr grey = ColorSpace::fromICCData(lumora::testing::grayProfileBytes());
    ASSERT_TRUE(wide && cmyk && grey);
    const Color red = Color::rgb(srgb, 1, 0, 0);
    const Color wideRed = *red.convertedTo(wide);
    struct Case {
        const char* name;
        ColorSpacePtr bitmap;
        Color colour;
        ColorSpacePtr pixels;
        Color expected; // in `pixels`
    } cases[] = {
        {"sRGB red in a CMYK book's bitmap", cmyk, red, srgb, red},
        {"CMYK red in a CMYK book's bitmap", cmyk, *red.convertedTo(cmyk), srgb, *red.convertedTo(cmyk)->convertedTo(srgb)},
        {"grey in a grey book's bitmap", grey, Color(grey, {0.5}), srgb, *Color(grey, {0.5}).convertedTo(srgb)},
        {"sRGB red in a wide-gamut bitmap", wide, red, wide, wideRed},
        {"wide-gamut red on an sRGB screen", srgb, Color::rgb(wide, 1, 0, 0), srgb, *Color::rgb(wide, 1, 0, 0).convertedTo(srgb)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = Context::createBitmap(4, 4, c.bitmap);
        EXPECT_EQ(ctx->pixelColorSpace()->model(), ColorSpace::Model::RGB);
        EXPECT_TRUE(ctx->pixelColorSpace()->sameProfileAs(*c.pixels));
        ctx->setFillColor(c.colour);
        ctx->fillRect(0, 0, 4, 4);
        const uint32_t p = ctx->image().pixel(2, 2);
        EXPECT_NEAR(int((p >> 16) & 0xFF), c.expected.component(0) * 255, 1.5);
        EXPECT_NEAR(int((p >> 8) & 0xFF), c.expected.component(1) * 255, 1.5);
        EXPECT_NEAR(int(p & 0xFF), c.expected.component(2) * 255, 1.5);
    }
    // The CMYK red is still red, not the cyan of its first three components.
    auto ctx = Context::createBitmap(4, 4, cmyk);
    ctx->setFillColor(*red.convertedTo(cmyk));
    ctx->fillRect(0, 0, 4, 4);
    EXPECT_GT(int((ctx->image().pixel(2, 2) >> 16) & 0xFF), 200);
    EXPECT_LT(int((ctx->image().pixel(2, 2) >> 8) & 0xFF), 60);
}
