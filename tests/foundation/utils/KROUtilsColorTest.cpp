/*
 * Exercises the colour arithmetic and conversions: RGB to HLS and back, the exchange between
 * 16-bit records, ColorRGB objects and gfx::Color, and moves from one ICC space to another. A
 * record carries no space of its own, so the converting calls take the target space first and the
 * source space last. Pure arithmetic is held to exact or near-exact values, while results that
 * pass through profile tables or 8-bit steps get a tolerance fitted to that loss. The tests share
 * no changing state and can run in any order.
 */
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/IccTestProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lumora;

namespace {

// Builds a new space object at each call. A test that later compares colorSpace() with its space
// therefore keeps one result in a local variable. The callers assert that the pointer is set
// before they use it.
gfx::ColorSpacePtr wideGamutSpace()
{
    return gfx::ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes());
}

} // namespace

TEST(KROUtilsColor, RGBtoHLSTable)
{
    // Hue is in whole degrees, l and s run from 0 to 1. For {1, 0, 0.5} the raw hue is 60 * (0 -
    // 0.5) / 1 = -30, which wraps to 330. Saturation divides the spread by max + min below half
    // lightness, 0.2 / (0.4 + 0.2), and by 2 - max - min from there on, 0.2 / (2 - 1.4); both rows
    // give one third. Greys have no hue and expect 0.
    struct Case {
        double r, g, b;
        int h;
        double l, s;
    } cases[] = {
        {1, 0, 0, 0, 0.5, 1},     {0, 1, 0, 120, 0.5, 1},    {0, 0, 1, 240, 0.5, 1},
        {1, 0, 1, 300, 0.5, 1},   {0.5, 0.5, 0.5, 0, 0.5, 0}, {0, 0, 0, 0, 0, 0},
        {1, 0, 0.5, 330, 0.5, 1}, // red is the maximum, negative raw hue wraps
        {0.2, 0.4, 0.2, 120, 0.3, 0.2 / 0.6}, // l < 0.5 saturation
        {0.8, 0.6, 0.6, 0, 0.7, 0.2 / 0.6},   // l >= 0.5 saturation
    };
    for (const Case& c : cases) {
        // The outputs start at -1, which no row expects, so one left unwritten shows up even where
        // the right answer is 0.
        int h = -1;
        double l = -1, s = -1;
        KROUtils::RGBtoHLS(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.h) << c.r << ' ' << c.g << ' ' << c.b;
        EXPECT_DOUBLE_EQ(l, c.l) << c.r << ' ' << c.g << ' ' << c.b;
        EXPECT_NEAR(s, c.s, 1e-12) << c.r << ' ' << c.g << ' ' << c.b;
    }
}

TEST(KROUtilsColor, HLStoRGBTable)
{
    // Hues outside 0..359 wrap around: 360 is red again and -120 equals 240, blue. At hue 30 green
    // is halfway up its 60 degree ramp, 30 / 60 = 0.5. With saturation 0 the hue has no effect, so
    // {200, 0.8, 0} is plain grey 0.8.
    struct Case {
        int h;
        double l, s;
        double r, g, b;
    } cases[] = {
        {0, 0.5, 1, 1, 0, 0},     {120, 0.5, 1, 0, 1, 0},     {240, 0.5, 1, 0, 0, 1},
        {300, 0.5, 1, 1, 0, 1},   {360, 0.5, 1, 1, 0, 0},     {-120, 0.5, 1, 0, 0, 1},
        {30, 0.5, 1, 1, 0.5, 0},  {0, 0.25, 0, 0.25, 0.25, 0.25}, {200, 0.8, 0, 0.8, 0.8, 0.8},
    };
    for (const Case& c : cases) {
        double r = -1, g = -1, b = -1;
        KROUtils::HLStoRGB(c.h, c.l, c.s, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-12) << c.h << ' ' << c.l << ' ' << c.s;
        EXPECT_NEAR(g, c.g, 1e-12) << c.h << ' ' << c.l << ' ' << c.s;
        EXPECT_NEAR(b, c.b, 1e-12) << c.h << ' ' << c.l << ' ' << c.s;
    }
}

TEST(KROUtilsColor, RecordsFromColoursRoundHalfUpThroughSinglePrecision)
{
    // A component is scaled by 255 and rounded, 0.2 becoming 51. The 126.5 / 255 row lies on a
    // half step, where a tiny shortfall in the double quotient must not turn 127 into 126. The
    // range limit has to come before the cast to quint16: -0.2 scales to -51, which would wrap to
    // 65485, and 1.5 would pass 255 unnoticed because the field has room for it. NaN needs care
    // too, as converting it to an integer is undefined in C++.
    struct Case {
        double component;
        quint16 expected;
    } cases[] = {
        {0.5, 128},     // 127.5 rounds up
        {1.0, 255},     {0.0, 0},
        {0.2, 51},      {126.5 / 255.0, 127},
        {1.5, 255},     {-0.2, 0}, // outside 0..1: kept to the record's range, never wrapped
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        // Only red varies. Green and blue stay at 0.5 and must give 128 in every row, so limiting
        // one channel may not touch the others.
        const gfx::Color color = KROUtils::colorInSRGBColorSpaceWithRed(c.component, 0.5, 0.5, 1.0);
        EXPECT_EQ(KROUtils::rgbColorFromColor(color), (RGBColor{c.expected, 128, 128})) << c.component;
        const auto colorRGB = KROUtils::colorRGBFromColor(color);
        EXPECT_TRUE(colorRGB->isEqualToColorRGB(ColorRGB(c.expected, 128, 128))) << c.component;
    }
}

TEST(KROUtilsColor, ColourRecordAndColorRGBExchange)
{
    EXPECT_EQ(KROUtils::rgbColorFromColorRGB(ColorRGB(1, 128, 255)), (RGBColor{1, 128, 255}));
    // Between ColorRGB and the record nothing is limited to 255, unlike the path from gfx::Color:
    // 300 stays 300. Only the 16-bit width cuts a value, so 70000 becomes 4464.
    EXPECT_EQ(KROUtils::rgbColorFromColorRGB(ColorRGB(300, 70000, 0)), (RGBColor{300, 70000 & 0xFFFF, 0}));
    EXPECT_TRUE(KROUtils::colorRGBFromRGBColor({9, 8, 7})->isEqualToColorRGB(ColorRGB(9, 8, 7)));

    const gfx::ColorSpacePtr wide = wideGamutSpace();
    ASSERT_TRUE(wide);
    // Raw means that the numbers are divided by 255 and labelled with the given space: 51 / 255 =
    // 0.2. Alpha is filled in as 1.
    const auto raw = KROUtils::colorWithColorSpaceRawColor(wide, ColorRGB(255, 0, 51));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->colorSpace(), wide); // taken as they are, no conversion
    EXPECT_DOUBLE_EQ(raw->component(0), 1.0);
    EXPECT_DOUBLE_EQ(raw->component(1), 0.0);
    EXPECT_DOUBLE_EQ(raw->component(2), 0.2);
    EXPECT_DOUBLE_EQ(raw->alpha(), 1.0);
    EXPECT_EQ(KROUtils::colorWithColorSpaceRawRGB(wide, {255, 0, 51}), raw);

    // A missing space gives an empty result whether it is the target or, in the last call, the
    // source. No default space is put in its place.
    EXPECT_FALSE(KROUtils::colorWithColorSpaceRawColor(nullptr, ColorRGB(1, 2, 3)));
    EXPECT_FALSE(KROUtils::colorWithColorSpaceColor(nullptr, *raw));
    EXPECT_FALSE(KROUtils::rgbColorWithColorSpace(nullptr, {1, 2, 3}, wide));
    EXPECT_FALSE(KROUtils::colorRgbWithColorSpace(wide, ColorRGB(1, 2, 3), nullptr));
}

TEST(KROUtilsColor, SameSpaceConversionGivesTheRecordBack)
{
    const QByteArray bytes = lumora::testing::wideGamutProfileBytes();
    // Two space objects made from one profile count as the same space.
    const gfx::ColorSpacePtr spaces[][2] = {
        {KROUtils::newSRGBColorSpace(), KROUtils::newSRGBColorSpace()},
        {gfx::ColorSpace::fromICCData(bytes), gfx::ColorSpace::fromICCData(bytes)},
    };
    for (const auto& pair : spaces) {
        ASSERT_TRUE(pair[0] && pair[1]);
        // Equality is exact here, without the one-step tolerance of the round trip tests, because
        // equal spaces must not cost even a single rounding. The samples include both ends of the
        // range and values one step away from them.
        for (const RGBColor rgb : {RGBColor{0, 0, 0}, RGBColor{255, 255, 255}, RGBColor{128, 64, 1},
                                   RGBColor{17, 200, 254}}) {
            EXPECT_EQ(KROUtils::rgbColorWithColorSpace(pair[1], rgb, pair[0]), rgb);
            const auto colorRGB = KROUtils::colorRgbWithColorSpace(pair[1], ColorRGB(rgb.red, rgb.green, rgb.blue),
                                                                   pair[0]);
            ASSERT_TRUE(colorRGB);
            EXPECT_TRUE(colorRGB->isEqualToColorRGB(ColorRGB(rgb.red, rgb.green, rgb.blue)));
        }
    }
}

// A grey or CMYK book has no red, green and blue of its own: a picked colour is the sRGB colour
// of its values, held in the book's space.
TEST(KROUtilsColor, GreyAndCmykSpacesHoldThePickedSRGBColour)
{
    struct Case {
        const char* name;
        QByteArray icc;
        ColorRGB picked;
        // One entry per component of the book's space, so four for CMYK and one for grey.
        std::vector<double> inBook; // within 0.1: the profile's tables are coarse
    } cases[] = {
        {"cmyk red", lumora::testing::cmykProfileBytes(), ColorRGB(255, 0, 0), {0, 1, 1, 0}},
        {"cmyk mid grey", lumora::testing::cmykProfileBytes(), ColorRGB(128, 128, 128), {0, 0, 0, 0.5}},
        {"grey white", lumora::testing::grayProfileBytes(), ColorRGB(255, 255, 255), {1}},
        {"grey black", lumora::testing::grayProfileBytes(), ColorRGB(0, 0, 0), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::ColorSpacePtr book = gfx::ColorSpace::fromICCData(c.icc);
        ASSERT_TRUE(book);
        const auto color = KROUtils::colorWithColorSpaceRawColor(book, c.picked);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->colorSpace(), book);
        // Has to stop the test on a mismatch, since the loop below indexes inBook by the colour's
        // own component count.
        ASSERT_EQ(size_t(color->componentCount()), c.inBook.size());
        for (int i = 0; i < color->componentCount(); ++i)
            EXPECT_NEAR(color->component(i), c.inBook[size_t(i)], 0.1) << i;
        EXPECT_EQ(KROUtils::colorWithColorSpaceRawRGB(book, KROUtils::rgbColorFromColorRGB(c.picked)), color);
        // Within the book's own space a record stays as it is.
        const RGBColor record = KROUtils::rgbColorFromColorRGB(c.picked);
        // The source is a second object made from the same profile. Going through the coarse
        // tables and back could shift the record, so equal profiles must be recognised and the
        // values passed straight through.
        EXPECT_EQ(KROUtils::rgbColorWithColorSpace(book, record, gfx::ColorSpace::fromICCData(c.icc)), record);
    }
}

TEST(KROUtilsColor, SRGBToOtherProfileAndBackWithinOne)
{
    const gfx::ColorSpacePtr srgb = KROUtils::newSRGBColorSpace();
    const gfx::ColorSpacePtr book = gfx::ColorSpace::fromICCData(lumora::testing::gamma22ProfileBytes());
    ASSERT_TRUE(book);

    // The conversion really changes values: the curves part most in the shadows.
    const auto dark = KROUtils::rgbColorWithColorSpace(book, {20, 20, 20}, srgb);
    ASSERT_TRUE(dark);
    // sRGB 20 / 255 = 0.078 is about 0.0070 in linear light. A 2.2 power curve encodes that as
    // about 0.105, and 0.105 * 255 rounds to 27.
    EXPECT_EQ(*dark, (RGBColor{27, 27, 27}));

    // Steps of 51 give six levels per channel, both ends included, so 216 colours are tried. The
    // checks inside are ASSERTs, which end the test at the first bad colour instead of reporting
    // hundreds.
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51) {
                const RGBColor rgb{quint16(r), quint16(g), quint16(b)};
                const auto there = KROUtils::rgbColorWithColorSpace(book, rgb, srgb);
                ASSERT_TRUE(there);
                const auto back = KROUtils::rgbColorWithColorSpace(srgb, *there, book);
                ASSERT_TRUE(back);
                // The record is rounded once on the way there and once on the way back, hence the
                // allowance of one step. The quint16 fields are promoted to int before the
                // subtraction, so a negative difference does not wrap.
                ASSERT_LE(std::abs(back->red - r), 1) << r << ',' << g << ',' << b;
                ASSERT_LE(std::abs(back->green - g), 1) << r << ',' << g << ',' << b;
                ASSERT_LE(std::abs(back->blue - b), 1) << r << ',' << g << ',' << b;
            }
}

TEST(KROUtilsColor, WideGamutRoundTripIsExactBeforeRounding)
{
    // Through 8-bit records a wider gamut loses up to a few steps in the shadows, so the colours
    // themselves are compared here.
    const gfx::ColorSpacePtr srgb = KROUtils::newSRGBColorSpace();
    const gfx::ColorSpacePtr wide = wideGamutSpace();
    ASSERT_TRUE(wide);

    const auto red = KROUtils::rgbColorWithColorSpace(wide, {255, 0, 0}, srgb);
    ASSERT_TRUE(red);
    EXPECT_LT(red->red, 235); // sRGB red lies well inside the wider gamut
    EXPECT_GT(red->red, 200);

    for (double r : {0.0, 0.2, 0.5, 1.0})
        for (double g : {0.0, 0.3, 0.7, 1.0})
            for (double b : {0.0, 0.1, 0.9, 1.0}) {
                // Alpha is 0.5 rather than 1 so that a conversion which fell back to opaque would
                // be noticed.
                const gfx::Color color = KROUtils::colorInSRGBColorSpaceWithRed(r, g, b, 0.5);
                const auto there = KROUtils::colorWithColorSpaceColor(wide, color);
                ASSERT_TRUE(there);
                EXPECT_EQ(there->colorSpace(), wide);
                EXPECT_DOUBLE_EQ(there->alpha(), 0.5);
                // The unrounded components go straight back in, with no 8-bit record between. That
                // is why the limit can be 1e-3, about a quarter of a 1/255 step.
                const auto back = KROUtils::colorWithColorSpaceColor(srgb, *there);
                ASSERT_TRUE(back);
                // Well inside one 8-bit step (1/255).
                EXPECT_NEAR(back->component(0), r, 1e-3);
                EXPECT_NEAR(back->component(1), g, 1e-3);
                EXPECT_NEAR(back->component(2), b, 1e-3);
            }
}

TEST(KROUtilsColor, ColourInAnotherSpaceGivesDeviceRGBComponents)
{
    const gfx::ColorSpacePtr wide = wideGamutSpace();
    ASSERT_TRUE(wide);
    const gfx::Color color = gfx::Color::rgb(wide, 0.6, 0.3, 0.1, 0.25);
    // Computed here independently, as the reference for the components expected from the call
    // under test.
    const auto device = color.convertedTo(KROUtils::newSRGBColorSpace());
    ASSERT_TRUE(device);

    // Components of the device RGB colour, reused in the given space as they are.
    const auto made = CGColorCreateFromNSColor(wide, color);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->colorSpace(), wide);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(made->component(i), device->component(i));
    EXPECT_DOUBLE_EQ(made->alpha(), 0.25);
    // Shows that the loop above proves something: if device red were still 0.6, unconverted
    // components would pass it as well.
    EXPECT_GT(device->component(0), 0.6); // wide-gamut red is more saturated in sRGB
    EXPECT_FALSE(CGColorCreateFromNSColor(nullptr, color));
}
