/*
 * Checks when two ICC profiles count as the same colour space, and that JPEG decoding skips colour
 * conversion between such spaces. The first test compares pairs of profiles built from bytes or
 * built in. The second encodes small pictures tagged with a profile and watches a running count of
 * transform applications while decoding them.
 */
#include "platform/BuildPaths.h"
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/Codecs.h"
#include "platform/imageio/ImageDestination.h"
#include "../foundation/IccTestProfiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QFile>

using namespace lumora;
using gfx::ColorSpace;
using gfx::ColorSpacePtr;

namespace {

QByteArray shippedSRGBBytes()
{
    // A file that can't be opened gives an empty array, which the first test catches with its own
    // assertion before building any case.
    QFile file(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/root/profile/sRGB.icc"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same grey profile saved again under another name, date and default intent: other bytes,
// no profile ID, the same conversion.
QByteArray renamedGreyBytes()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    // The curve can go at once, because lcms2 stores its own copy when the profile is created; the
    // same holds for the name after cmsWriteTag.
    cmsFreeToneCurve(gamma);
    cmsMLU* name = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(name, "en", "US", "Another name for the same grey");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, name);
    cmsMLUfree(name);
    cmsSetHeaderRenderingIntent(p, INTENT_SATURATION);
    return lumora::testing::savedProfileBytes(p);
}

std::unique_ptr<gfx::Image> photoLikeIn(const ColorSpacePtr& space)
{
    auto image = gfx::Image::create(64, 48, gfx::Image::Format::ARGB32, space);
    // Red peaks at 63 * 4 = 252 and green at 47 * 5 = 235, so neither spills into the next
    // channel; blue is wrapped with the modulo.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image->setPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x * y) % 256));
    return image;
}

} // namespace

TEST(ColorSpace, ProfilesWithEqualContentAndNoIdAreOneProfile)
{
    const QByteArray shipped = shippedSRGBBytes();
    ASSERT_FALSE(shipped.isEmpty());
    const QByteArray grey = lumora::testing::grayProfileBytes();
    const QByteArray greyAgain = renamedGreyBytes();
    // Without differing bytes the "grey renamed" case would prove nothing beyond a plain byte
    // comparison.
    ASSERT_NE(grey, greyAgain);

    struct Case {
        const char* what;
        ColorSpacePtr a, b;
        bool same;
    };
    const Case cases[] = {
        {"shipped sRGB, built-in sRGB", ColorSpace::fromICCData(shipped), ColorSpace::sRGB(), true},
        {"grey renamed", ColorSpace::fromICCData(grey), ColorSpace::fromICCData(greyAgain), true},
        {"sRGB, wide gamut", ColorSpace::sRGB(), ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes()), false},
        {"sRGB, gamma 2.2 on sRGB primaries", ColorSpace::sRGB(),
         ColorSpace::fromICCData(lumora::testing::gamma22ProfileBytes()), false},
        {"grey, another gamma", ColorSpace::fromICCData(grey), [] {
             cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
             auto s = ColorSpace::fromICCData(lumora::testing::savedProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma)));
             cmsFreeToneCurve(gamma);
             return s;
         }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.a && c.b);
        // Both directions are asked, since the comparison has to be symmetric.
        EXPECT_EQ(c.a->sameProfileAs(*c.b), c.same);
        EXPECT_EQ(c.b->sameProfileAs(*c.a), c.same);
    }
    EXPECT_TRUE(ColorSpace::fromICCData(shipped)->isSRGB());
}

TEST(ColorSpace, DecodingBetweenEqualProfilesRunsNoTransform)
{
    const ColorSpacePtr shipped = ColorSpace::fromICCData(shippedSRGBBytes());
    ASSERT_TRUE(shipped);
    imageio::ImageDestination::Options options;
    const QByteArray tagged = imageio::ImageDestination::encodeJPEG(*photoLikeIn(shipped), options);
    const QByteArray wide = imageio::ImageDestination::encodeJPEG(
        *photoLikeIn(ColorSpace::fromICCData(lumora::testing::wideGamutProfileBytes())), options);
    ASSERT_FALSE(tagged.isEmpty());
    ASSERT_FALSE(wide.isEmpty());
    const auto view = [](const QByteArray& b) {
        return imageio::detail::ByteView{reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
    };

    // A picture carrying the shipped profile, decoded for the built-in sRGB and the other way.
    for (const ColorSpacePtr& target : {ColorSpace::sRGB(), shipped}) {
        // The counter is cumulative, so only the difference across the two decodes means anything.
        const uint64_t before = gfx::ColorTransform::applyCount();
        ASSERT_TRUE(imageio::detail::jpegDecode(view(tagged), target));
        ASSERT_TRUE(imageio::detail::jpegDecode(view(tagged), target, 4));
        EXPECT_EQ(gfx::ColorTransform::applyCount(), before);
    }
    // A picture in another space is still matched.
    const uint64_t before = gfx::ColorTransform::applyCount();
    // This is the control: it shows that the counter does move when a conversion runs, so the
    // equal counts above are not empty.
    ASSERT_TRUE(imageio::detail::jpegDecode(view(wide), shipped));
    EXPECT_GT(gfx::ColorTransform::applyCount(), before);
}
