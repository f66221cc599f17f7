// Output render of an image box from a picture decoded at the size drawn, against the same box
// drawn from the full-size picture.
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
