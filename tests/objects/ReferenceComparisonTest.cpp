// The reference comparison of the render tests must fail for a faulty render: a colour cast over
// the object or the object shifted by one pixel. It looks only at the object's bounding box and
// limits each pixel, so the empty space around the object cannot average a fault away.
#include "support/TestPaths.h"
#include "support/ImageCompare.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace lumora::testing;

namespace {

// +20 red on every pixel of the object (not on the background), clamped.
QImage redCast(const QImage& image, QRgb background)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const bool empty = qAlpha(background) == 0 ? qAlpha(p) == 0 : p == background;
            if (!empty)
                row[x] = qRgba(std::min(255, qRed(p) + 20), qGreen(p), qBlue(p), qAlpha(p));
        }
    }
    return out;
}

// The picture moved one pixel right and down.
QImage shifted(const QImage& image, QRgb background)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    out.fill(background);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(1, 1), image.convertToFormat(QImage::Format_ARGB32));
    return out;
}

// Anti-aliasing noise: a difference of 2 on a few edge pixels.
QImage noisy(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < 20; ++i) {
        const int x = (i * 37) % out.width(), y = (i * 53) % out.height();
        const QRgb p = out.pixel(x, y);
        out.setPixel(x, y, qRgba(std::max(0, qRed(p) - 2), qGreen(p), qBlue(p), qAlpha(p)));
    }
    return out;
}

} // namespace

TEST(ReferenceComparison, ColourCastAndOnePixelShiftFail)
{
    struct Case {
        const char* reference;
        QRgb background;
    } cases[] = {
        {"box-export-effects.png", qRgba(0, 0, 0, 0)},
        {"shapes-effects.png", qRgb(255, 255, 255)},
        {"text-latin.png", qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const QImage reference(QString(LUMORA_TEST_DATA_DIR) + "/objects/" + c.reference);
        ASSERT_FALSE(reference.isNull()) << c.reference;
        const auto compare = [&](const QImage& actual) {
            return compareImages(actual, reference, c.background, kReferenceTolerance);
        };
        const ImageComparison same = compare(reference);
        EXPECT_TRUE(matchesReference(same)) << c.reference << ": " << same.describe().toStdString();
        EXPECT_FALSE(same.area.isEmpty()) << c.reference;
        EXPECT_LT(same.area.width() * same.area.height(), reference.width() * reference.height())
            << c.reference << ": the empty margin is left out";
        const ImageComparison noise = compare(noisy(reference));
        EXPECT_TRUE(matchesReference(noise)) << c.reference << ": " << noise.describe().toStdString();
        const ImageComparison cast = compare(redCast(reference, c.background));
        EXPECT_FALSE(matchesReference(cast)) << c.reference << ": " << cast.describe().toStdString();
        const ImageComparison shift = compare(shifted(reference, c.background));
        EXPECT_FALSE(matchesReference(shift)) << c.reference << ": " << shift.describe().toStdString();
        EXPECT_FALSE(compare(reference.scaled(reference.width() + 1, reference.height())).sameSize);
    }
}
