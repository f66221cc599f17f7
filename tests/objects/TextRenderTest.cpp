/*
 * Draws sample texts in Latin and Japanese, horizontal and vertical, and compares the pictures
 * with stored references. renderSample measures a text, makes a bitmap of that size and draws into
 * it; compareWithReference saves the picture, loads the reference of the same name and compares
 * the two within a tolerance. The pictures depend on the fonts installed under the family names
 * used here.
 */
#include "support/TestPaths.h"
#include "objects/KROTextLayout.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include "support/ImageCompare.h"
#include "support/TestShots.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace lumora;

namespace {

const double kBlack[4] = {0, 0, 0, 1};

// Black text on a white 800-dpi bitmap, the way print masks are made: the object's rectangle in
// pixels of the bitmap, the bitmap's user space flipped so y points down.
QImage renderSample(const QString& text, const KROTextStyle& style, double layoutSize)
{
    const gfx::Size size = KROTextLayout::measure(text, style, layoutSize);
    const int w = int(size.width), h = int(size.height);
    auto ctx = gfx::Context::createBitmap(w, h);
    ctx->setFillColor(1, 1, 1, 1);
    ctx->fillRect(0, 0, w, h);
    ctx->concatYFlip();
    // The measured size is passed both as the rectangle and as the size of the text, so the two
    // agree.
    KROTextLayout::drawText(*ctx, {0, 0, size.width, size.height}, size, layoutSize, -1, text, style, nullptr, {},
                            kBlack);
    return ctx->image().toQImage().convertToFormat(QImage::Format_Grayscale8);
}

void compareWithReference(const QImage& image, const QString& name)
{
    // Saved ahead of the checks, so the picture is there even when the reference is missing or
    // differs.
    image.save(lumora::testing::shotPath(name)); // kept for a look
    const QImage reference(QString(LUMORA_TEST_DATA_DIR) + "/objects/" + name);
    // ASSERT leaves just this helper; the test goes on with its next sample.
    ASSERT_FALSE(reference.isNull()) << name.toStdString();
    const lumora::testing::ImageComparison match = lumora::testing::compareImages(
        image, reference, qRgb(255, 255, 255), lumora::testing::kReferenceTolerance);
    EXPECT_TRUE(lumora::testing::matchesReference(match)) << name.toStdString() << ": " << match.describe().toStdString();
}

} // namespace

TEST(TextRender, LatinAndJapaneseSamplesMatchTheirReferences)
{
    KROTextStyle latin;
    latin.fontFamily = "DejaVu Sans";
    latin.underLine = true;
    latin.align = 1;
    compareWithReference(renderSample("Lumora Editor\nphoto book", latin, 90), "text-latin.png");

    KROTextStyle horizontal;
    horizontal.fontFamily = "IPAGothic";
    compareWithReference(renderSample(QString::fromUtf8("写真集の文字、\n横書き"), horizontal, 90),
                         "text-japanese-horizontal.png");

    KROTextStyle vertical = horizontal;
    vertical.vertical = true;
    vertical.underLine = true;
    // The sample holds a full stop, corner brackets and a long vowel mark, which are turned or
    // shifted in vertical writing.
    compareWithReference(renderSample(QString::fromUtf8("縦書きの写真集\nです。「ー」"), vertical, 90),
                         "text-japanese-vertical.png");
}
