// Output render of an image box from a picture decoded at the size drawn, against the same box
// drawn from the full-size picture.
#include "effects/ImageEffect.h"
#include "effects/LORCIFilterManager.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/KROBoxObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageSource.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::TempDir;

namespace {

// The marker with fine detail over it: one-pixel lines, a two-pixel checker and small text
// (the lines stay apart at the drawn size; what no output size can hold is left out).
QImage detailedPicture(int w, int h)
{
    QImage image = lumora::testing::markerPicture({w, h});
    QPainter p(&image);
    p.setPen(QColor(255, 255, 255));
    for (int x = w / 2 + 10; x < w - 10; x += 12)
        p.drawLine(x, h / 2 + 10, x + 40, h - 10);
    for (int y = 10; y < h / 2 - 10; y += 2)
        for (int x = w / 2 + 10 + (y / 2 % 2) * 2; x < w - 10; x += 4)
            p.fillRect(x, y, 2, 2, QColor(250, 220, 0));
    QFont font;
    font.setPixelSize(18);
    p.setFont(font);
    for (int y = h / 2 + 30; y < h - 10; y += 24)
        p.drawText(20, y, QStringLiteral("Fine print, 0123456789 ABCDEFGH"));
    return image;
}

struct Difference {
    double mean = 0;
    double over8 = 0; // share of pixels with a channel more than 8 levels off
    int largest = 0;
};

Difference compare(const gfx::Image& a, const gfx::Image& b, const QRect& area)
{
    Difference d;
    double sum = 0;
    int over = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            int worst = 0;
            for (int s = 0; s < 32; s += 8) {
                const int diff = std::abs(int((a.pixel(x, y) >> s) & 0xFF) - int((b.pixel(x, y) >> s) & 0xFF));
                sum += diff;
                worst = std::max(worst, diff);
            }
            d.largest = std::max(d.largest, worst);
            over += worst > 8;
        }
    const double n = double(area.width()) * area.height();
    d.mean = sum / (4 * n);
    d.over8 = over / n;
    return d;
}

} // namespace

TEST(BoxOutputRender, DecodedAtSizeMatchesTheFullSizeRender)
{
    FakeAlbum album;
    FakeAppServices::shared().album = &album;
    TempDir dir;
    const QString path = dir.file(QStringLiteral("detail.jpg"));
    ASSERT_TRUE(detailedPicture(1600, 1200).save(path, "JPEG", 95));

    // 80 x 60 mm drawn 400 x 300 pixels: the decoder can reduce by 4.
    const double ratio = 0.005;
    KROBoxObject box;
    box.setRect({0, 0, 80000, 60000});
    box.setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {1600, 1200}, false, true);
    box.fitImageToBox();
    box.drawSelect(false, false, false, true, false);
    const gfx::Rect R(40, 40, 400, 300);

    auto atSize = gfx::Context::createBitmap(480, 380);
    atSize->concatYFlip();
    ASSERT_TRUE(box.drawObject(*atSize, R, {0, 0, 480, 380}, ratio, 1, 350, false));

    // The reference: the whole picture decoded and drawn through the same resampler (box steps
    // from 1600 to 400 pixels instead of the decoder's reduction by 4).
    auto full = imageio::ImageSource::createWithFile(path)->createImage();
    ASSERT_TRUE(full);
    ASSERT_EQ(full->width(), 1600);
    auto fromFull = gfx::Context::createBitmap(480, 380);
    fromFull->concatYFlip();
    fromFull->setInterpolationQuality(gfx::InterpolationQuality::High);
    fromFull->clipToRect(R.minX(), R.minY(), R.width(), R.height());
    fromFull->drawPictureInFlippedRect(R.minX(), R.minY(), R.width(), R.height(), *full);
    // And by cairo's best filter, for a look beside them.
    auto byCairo = gfx::Context::createBitmap(480, 380);
    byCairo->concatYFlip();
    byCairo->setInterpolationQuality(gfx::InterpolationQuality::High);
    byCairo->drawImageInFlippedRect(R.minX(), R.minY(), R.width(), R.height(), *full);
    byCairo->image().toQImage().save(lumora::testing::shotPath(QStringLiteral("box-output-full-size-cairo.png")));

    atSize->image().toQImage().save(lumora::testing::shotPath(QStringLiteral("box-output-decoded-at-size.png")));
    fromFull->image().toQImage().save(lumora::testing::shotPath(QStringLiteral("box-output-full-size.png")));

    // Upright where the box is, nothing drawn outside it.
    const lumora::testing::MarkerReading reading = lumora::testing::readMarker(atSize->image().toQImage());
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
    EXPECT_EQ(reading.area, QRect(40, 40, 400, 300));
    // The tolerance of reducing in the decoder instead of by box steps: a mean difference of at
    // most 2 levels of 255, no pixel more than 32 levels off, and at most 15 % of the pixels more
    // than 8 off: the one-pixel lines and text edges, where the DCT reduction keeps more contrast.
    const Difference d = compare(atSize->image(), fromFull->image(), QRect(40, 40, 400, 300));
    EXPECT_LE(d.mean, 2.0) << "largest " << d.largest << ", over 8: " << d.over8;
    EXPECT_LE(d.over8, 0.15) << "mean " << d.mean << ", largest " << d.largest;
    EXPECT_LE(d.largest, 32) << "mean " << d.mean << ", over 8: " << d.over8;
    FakeAppServices::shared().reset();
}

// Output runs a tone chain of single pixels on the picture's rows as they are resampled (at the
// drawn size) instead of on the whole decoded picture first. Against the old order (the decoded
// picture toned, then resampled), on a table of settings: the per-channel table path, the float
// path with mixing steps, and a sharpening chain (which keeps the old order: identical).
TEST(BoxOutputRender, ToneAtTheDrawnSizeMatchesToneAtThePictureSize)
{
    FakeAlbum album;
    FakeAppServices::shared().album = &album;
    TempDir dir;
    const QString path = dir.file(QStringLiteral("tone.jpg"));
    ASSERT_TRUE(detailedPicture(1600, 1200).save(path, "JPEG", 95));

    struct Case {
        const char* name;
        double bright, contrast, exposure, gamma, colour, tone, sharp;
        bool unify;
        double tolerance; // mean, levels of 255
    };
    const Case cases[] = {
        {"brightness and contrast", 10, 10, 0, 1, 0, 0, 0, false, 2.0},
        {"darker, less contrast", -30, -40, 0, 1, 0, 0, 0, false, 2.0},
        {"exposure and gamma", 0, 0, 15, 1.6, 0, 0, 0, false, 2.0},
        {"saturation and hue", 5, 0, 0, 1, 40, 60, 0, false, 2.0},
        {"toned monochrome", 0, 20, 0, 1, 50, 30, 0, true, 2.0},
        {"sharpened", 10, 10, 0, 1, 0, 0, 30, false, 0.0},
    };
    // 80 x 60 mm drawn 300 x 225 pixels: decoded at a quarter (400 x 300), then resampled.
    const double ratio = 300.0 / 80000;
    const gfx::Rect R(30, 30, 300, 225);
    for (const Case& c : cases) {
        KROBoxObject box;
        box.setRect({0, 0, 80000, 60000});
        box.setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {1600, 1200}, false, true);
        box.fitImageToBox();
        ImageEffect effect;
        effect.isEnableTone = 1;
        effect.toneColorBright = c.bright;
        effect.toneColorContrust = c.contrast;
        effect.toneColorExposure = c.exposure;
        effect.toneColorGamma = c.gamma;
        effect.toneColorColor = c.colour;
        effect.toneColorTone = c.tone;
        effect.toneColorSharpe = c.sharp;
        effect.toneColorUnify = c.unify;
        box.setImageEffect(effect);
        box.drawSelect(false, false, false, true, false);
        auto drawn = gfx::Context::createBitmap(360, 285);
        drawn->concatYFlip();
        ASSERT_TRUE(box.drawObject(*drawn, R, {0, 0, 360, 285}, ratio, 1, 350, false)) << c.name;

        // The old order: the picture as output decodes it, toned whole, then resampled.
        std::shared_ptr<const gfx::Image> decoded(KROUtilsImage::newOutputImage(path, 300, nullptr));
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->width(), 400) << c.name;
        std::unique_ptr<gfx::Image> toned = LORCIFilterInterface::newFilterCIImage(decoded, box.imageEffect());
        ASSERT_TRUE(toned) << c.name;
        auto reference = gfx::Context::createBitmap(360, 285);
        reference->concatYFlip();
        reference->setInterpolationQuality(gfx::InterpolationQuality::High);
        reference->clipToRect(R.minX(), R.minY(), R.width(), R.height());
        reference->drawPictureInFlippedRect(R.minX(), R.minY(), R.width(), R.height(), *toned);

        const QString name = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        drawn->image().toQImage().save(lumora::testing::shotPath(QStringLiteral("box-tone-drawn-size-%1.png").arg(name)));
        reference->image().toQImage().save(
            lumora::testing::shotPath(QStringLiteral("box-tone-picture-size-%1.png").arg(name)));

        const Difference d = compare(drawn->image(), reference->image(), QRect(30, 30, 300, 225));
        // The tolerance of a curve applied after resampling instead of before: a mean of at most
        // 2 levels of 255 and at most a quarter of the pixels more than 8 off, all of them on the
        // fine detail (one-pixel lines, the two-pixel checker, text edges), where mixed pixels
        // meet the curve; flat areas agree.
        EXPECT_LE(d.mean, c.tolerance) << c.name << ": largest " << d.largest << ", over 8: " << d.over8;
        EXPECT_LE(d.over8, 0.25) << c.name << ": mean " << d.mean << ", largest " << d.largest;
        if (c.tolerance == 0) {
            EXPECT_EQ(d.largest, 0) << c.name;
        }
        const Difference flat = compare(drawn->image(), reference->image(), QRect(45, 85, 120, 45));
        EXPECT_LE(flat.largest, 3) << c.name << ": the flat part of the top-left quarter";
        // Upright, where the box is (a hue turn or a monochrome toning leaves no red to read).
        if (!c.unify && c.tone == 0) {
            const lumora::testing::MarkerReading reading = lumora::testing::readMarker(drawn->image().toQImage());
            EXPECT_TRUE(reading.upright) << c.name << ": " << reading.describe().toStdString();
        }
    }
    FakeAppServices::shared().reset();
}
