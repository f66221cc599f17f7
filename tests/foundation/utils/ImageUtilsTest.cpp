/*
 * Exercises the image helpers of KROUtils on small generated pictures: reading size and
 * orientation, previews, resizing, feathering, bitmap conversion and gradient drawing. A blue
 * picture with one red corner serves as the common fixture, so probing a few pixels tells how a
 * result was turned or flipped. JPEG files made from it go to a temporary folder, with an optional
 * EXIF orientation. Probes of JPEG and drawn output allow some deviation, while uncompressed data
 * is compared exactly.
 */
#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {
// Pixels are 0xAARRGGBB, and both colours are opaque.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// The red block covers 10 × 5 of 40 × 20 pixels at the top left. Having unequal sides and a single
// marked corner, the picture looks different after any turn or flip.
std::unique_ptr<gfx::Image> cornerFixture()
{
    auto img = gfx::Image::create(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            img->setPixel(x, y, (x < 10 && y < 5) ? kRed : kBlue);
    return img;
}
// JPEG is lossy, so red is recognised by thresholds: much red and little blue, instead of the
// exact colour.
bool isReddish(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && (p & 0xFF) < 80; }

QString writeJpeg(const lumora::testing::TempDir& dir, const QString& name, const QString& orientation)
{
    imageio::ImageDestination::Options o;
    // An empty orientation leaves the EXIF data out entirely, which differs from writing a value
    // of 1.
    if (!orientation.isEmpty())
        o.exif = {{"Exif.Image.Orientation", orientation}};
    const QString path = dir.file(name);
    imageio::ImageDestination::writeJPEG(*cornerFixture(), path, o);
    return path;
}
} // namespace

TEST(KROUtilsImage, SizeOrientationModelAndDepth)
{
    lumora::testing::TempDir dir;
    const QString jpeg = writeJpeg(dir, "six.jpg", "6");
    int64_t orientation = -1;
    // The size is that of the stored pixels: orientation 6 means a quarter turn, yet width and
    // height are not swapped here.
    EXPECT_EQ(KROUtils::getImageSize(jpeg, &orientation), QSizeF(40, 20));
    EXPECT_EQ(orientation, 6);
    EXPECT_EQ(KROUtils::getImageSize(dir.file("missing.jpg"), &orientation), QSizeF());
    EXPECT_EQ(KROUtils::copyGetImageColorModel(jpeg), "RGB");
    EXPECT_EQ(KROUtils::getImageDepth(jpeg), 8);
    EXPECT_TRUE(KROUtils::isRgbColorModel(jpeg));
    // A file that is not an image reports depth -1, and a missing one gives a null colour model.
    EXPECT_EQ(KROUtils::getImageDepth(dir.write("text.txt", "hello")), -1);
    EXPECT_TRUE(KROUtils::copyGetImageColorModel(dir.file("none")).isNull());
}

TEST(KROUtilsImage, PreviewOrientation)
{
    lumora::testing::TempDir dir;
    const QString jpeg = writeJpeg(dir, "six.jpg", "6");
    QSizeF real;
    int64_t orientation = 0;
    // Previews are upright, top row first. Full decode of orientation 6: h × w, the stored
    // top-left corner at the top right.
    auto full = KROUtils::newPreviewImage(jpeg, false, true, std::nullopt, nullptr, &real, &orientation);
    ASSERT_TRUE(full);
    // The preview has its sides swapped, while the reported real size stays at the stored 40 × 20.
    EXPECT_EQ(full->width(), 20);
    EXPECT_EQ(full->height(), 40);
    EXPECT_EQ(real, QSizeF(40, 20));
    EXPECT_EQ(orientation, 6);
    // Orientation 6 moves stored (x, y) to (19 - y, x). Pixel (18, 2) thus comes from (2, 1),
    // inside the red block; (1, 1) comes from (1, 18) and (18, 37) from (37, 1), both blue.
    EXPECT_TRUE(isReddish(full->pixel(18, 2)));
    EXPECT_FALSE(isReddish(full->pixel(1, 1)));
    EXPECT_FALSE(isReddish(full->pixel(18, 37)));
    // A thumbnail with the orientation flag comes back upright through the transform.
    auto thumb = KROUtils::newPreviewImage(jpeg, true, true, 20.0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(thumb);
    // The limit of 20 applies to the longer side: 40 × 20 becomes 20 × 10 and, after the turn, 10
    // × 20.
    EXPECT_EQ(thumb->width(), 10);
    EXPECT_EQ(thumb->height(), 20);
    EXPECT_TRUE(isReddish(thumb->pixel(8, 1)));
    EXPECT_FALSE(isReddish(thumb->pixel(8, 18)));
    // Orientations 0 and 9 are reported as they are and treated as 1.
    for (const char* value : {"0", "9"}) {
        const QString path = writeJpeg(dir, QString("o%1.jpg").arg(value), value);
        int64_t o = -1;
        auto img = KROUtils::newPreviewImage(path, false, true, std::nullopt, nullptr, nullptr, &o);
        ASSERT_TRUE(img);
        // The stored number is handed out unchanged although it is not a valid orientation. The
        // red corner must stay at the top left, and the probe at row 17 rules out a vertical flip.
        EXPECT_EQ(o, QString(value).toInt());
        EXPECT_EQ(img->width(), 40);
        EXPECT_TRUE(isReddish(img->pixel(2, 2)));
        EXPECT_FALSE(isReddish(img->pixel(2, 17)));
    }
    EXPECT_FALSE(KROUtils::newPreviewImage("", false, true, std::nullopt, nullptr, nullptr, nullptr));
}

TEST(KROUtilsImage, ResizeFitsAndFlip)
{
    auto img = gfx::Image::create(400, 300);
    // 400 × 300 into 100 × 100 is scaled by 0.25, so the height is 75 and the aspect ratio is
    // kept.
    auto out = KROUtils::newResizeCGImage(*img, 100, 100);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 100);
    EXPECT_EQ(out->height(), 75);
    auto flipped = KROUtils::newYReverseCGImage(*cornerFixture());
    // Row 18 of the flipped picture is row 19 - 18 = 1 of the fixture, inside the red block.
    EXPECT_TRUE(isReddish(flipped->pixel(2, 18)));
    EXPECT_FALSE(isReddish(flipped->pixel(2, 2)));
}

TEST(KROUtilsImage, Feathering)
{
    std::vector<uint8_t> opaque(4 * 4 * 4, 255);
    // With radius 0 the result is a plain copy of the 4 × 4 × 4 = 64 bytes.
    auto copy = KROUtils::filterFeatheringAlpha(opaque.data(), 4, 4, 0);
    EXPECT_EQ(std::vector<uint8_t>(copy.get(), copy.get() + 64), opaque);
    auto out = KROUtils::filterFeatheringAlpha(opaque.data(), 4, 4, 2);
    // The values are quarters of 255 rounded down: 63, 127 and 191. The table is not symmetric, so
    // each pixel has to match its own entry.
    const int expected[16] = {63, 127, 127, 127, 127, 255, 255, 255, 127, 255, 255, 191, 63, 127, 127, 127};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[size_t(i) * 4], expected[i]) << "pixel " << i;
        EXPECT_EQ(out[size_t(i) * 4 + 1], 0);
        EXPECT_EQ(out[size_t(i) * 4 + 3], 0);
    }
    std::vector<uint8_t> row(4 * 5, 255);
    // A single row is too thin for radius 2, and the first byte of its five pixels drops to 0.
    auto line = KROUtils::filterFeatheringAlpha(row.data(), 5, 1, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line[size_t(i) * 4], 0);
    EXPECT_FALSE(KROUtils::filterFeatheringAlpha(nullptr, 4, 4, 2));
}

TEST(KROUtilsImage, BitmapRoundTripAndMask)
{
    auto img = cornerFixture();
    int64_t w = 0, h = 0;
    // The buffer comes back with its width and height, which are needed again for the way back to
    // an image.
    auto argb = KROUtils::getBitmapFromCGImage(*img, nullptr, KROUtilsImage::BitmapInfo::PremultipliedFirst, 4, &w, &h);
    ASSERT_TRUE(argb);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 255); // red first pixel, alpha first
    EXPECT_EQ(argb[3], 0);
    // The buffer's ownership moves into the call, so argb must not be read afterwards.
    auto back = KROUtils::newCGImageFromBitmap(std::move(argb), nullptr, KROUtilsImage::BitmapInfo::PremultipliedFirst,
                                               4, w, h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(0, 0), kRed);
    EXPECT_EQ(back->pixel(39, 19), kBlue);
    // A mask takes one byte per pixel, four for 2 × 2, and its buffer is handed over as well.
    std::unique_ptr<uint8_t[]> maskBytes(new uint8_t[4]{0, 255, 0, 255});
    auto mask = KROUtils::newCGMaskImageFromBitmap(std::move(maskBytes), 2, 2);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format(), gfx::Image::Format::Mask8);
}

TEST(KROUtilsImage, GradientsAndHatching)
{
    auto ctx = gfx::Context::createBitmap(100, 50);
    KROUtils::linearGradientFill(*ctx, 0, 0, 100, 0, {1, 0, 0, 1}, {0, 0, 1, 1});
    const uint32_t left = ctx->image().pixel(0, 25), mid = ctx->image().pixel(50, 25);
    EXPECT_GT((left >> 16) & 0xFF, 240u);
    // Halfway between red and blue the red part is about 255 / 2; the margin of 4 allows for
    // sampling at pixel centres.
    EXPECT_NEAR(double((mid >> 16) & 0xFF), 127, 4);

    auto soft = gfx::Context::createBitmap(100, 100);
    // The border is 20 wide, so the inner part spans 20 to 80. Row 81 lies just outside it and row
    // 99 at the outer edge.
    KROUtils::rectangleGradientFill(*soft, 0, 0, 100, 100, 20, {0, 0, 0, 1}, {0, 0, 0, 0});
    EXPECT_EQ(soft->image().pixel(50, 50) >> 24, 0u);   // the inner part is left to the caller
    EXPECT_GT(soft->image().pixel(50, 81) >> 24, 200u); // the inner edge holds the start colour
    EXPECT_LT(soft->image().pixel(50, 99) >> 24, 20u);  // fading out towards the outer edge
    EXPECT_LT(soft->image().pixel(1, 1) >> 24, 20u);

    auto hatch = gfx::Context::createBitmap(100, 50);
    KROUtils::drawDiagonalStroke(*hatch, 0, 0, 100, 50, 10, 1, {0, 0, 0, 1}, true);
    // Lines every 10 units: a scan across the middle row meets about ten of them.
    int runs = 0;
    bool in = false;
    for (int x = 0; x < 100; ++x) {
        // The threshold on alpha ignores faint antialiased edges, so one line is not counted
        // twice.
        const bool ink = (hatch->image().pixel(x, 25) >> 24) > 100;
        // Counts a line only where ink begins after a gap, whatever its width in pixels.
        runs += ink && !in;
        in = ink;
    }
    // A width of 100 at a spacing of 10 gives ten lines; nine are enough, because one may be cut
    // off at an edge.
    EXPECT_GE(runs, 9);
    auto none = gfx::Context::createBitmap(10, 10);
    // A 4 × 4 area is smaller than the spacing of 10, and its centre must stay unpainted.
    KROUtils::drawDiagonalStroke(*none, 0, 0, 4, 4, 10, 1, {0, 0, 0, 1}, true);
    EXPECT_EQ(none->image().pixel(2, 2), 0u);
}
