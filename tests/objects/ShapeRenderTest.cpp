/*
 * Draws one fixed scene into a 360 by 170 bitmap and compares it with a stored reference picture.
 * Two shapes carry a key line and a drop shadow, one of them turned by 15 degrees; a line with its
 * tracker follows, and all go through the objects' own drawing calls. The rendering is saved
 * before the reference is loaded, so there is a picture to look at even when the test fails.
 */
#include "support/TestPaths.h"
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include "support/ImageCompare.h"
#include "support/TestShots.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace lumora;

namespace {

// Page units are view units here (ratio 1); effect lengths are dots at 254 dpi, so that one
// dot is 100 micrometres and 0.01 of a display ratio makes it one view unit.
constexpr double kRatio = 0.01, kDPI = 254;

// Both shapes share these settings. Lengths are in dots, so a key line of 4 is 400 micrometres,
// which the ratio of 0.01 turns into 4 view units.
void decorate(ImageEffect& e)
{
    e.isEnableKeyLine = 1;
    e.keyLineWidth = 4;
    e.setKeyLineColor(20, 40, 160);
    e.isEnableDropShadow = 1;
    e.dropShadowSize = 100;
    e.dropShadowRange = 8;
    e.dropShadowAlpha = 70;
    e.dropShadowSpread = 8;
    e.dropShadowAngles = -45;
}

QImage renderScene()
{
    auto ctx = gfx::Context::createBitmap(360, 170);
    ctx->setFillColor(1, 1, 1, 1);
    ctx->fillRect(0, 0, 360, 170);
    // From here y grows downwards, so the coordinates below count from the top of the picture. The
    // white fill covers the whole bitmap and needs no flip.
    ctx->concatYFlip();
    const gfx::Rect all(0, 0, 360, 170);

    KROShapeObject rect;
    rect.createShape(3, {20, 20});
    rect.draggShapePoint({120, 90}, 0);
    ImageEffect e;
    decorate(e);
    rect.setImageEffect(e);
    rect.setRotateDegree(15);
    rect.drawObject(*ctx, rect.getRect(), all, kRatio, 1, kDPI, false);

    KROShapeObject ellipse;
    ellipse.createShape(4, {150, 20});
    ellipse.draggShapePoint({250, 100}, 0);
    ellipse.setAttributes({{"AppMenuColorRGB", ColorRGB(250, 200, 40).archiveValues()}});
    ellipse.setImageEffect(e);
    ellipse.drawObject(*ctx, ellipse.getRect(), all, kRatio, 1, kDPI, false);

    // A line, selected and not the active object: its frame is dashed.
    KROLineObject line;
    line.createLineShape({280, 30});
    line.draggShapePoint({340, 150}, 0);
    line.setAttributes({{"AppMenuLineWidth", 3}, {"AppMenuColorRGB", ColorRGB(200, 30, 30).archiveValues()}});
    line.drawObject(*ctx, line.getRect(), all, kRatio, 1, kDPI, false);
    line.drawTracker(*ctx, line.getRect(), false, false, false);
    return ctx->image().toQImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(ShapeRender, ShadowedKeyLinedShapesAndADashedLine)
{
    const QImage image = renderScene();
    image.save(lumora::testing::shotPath(QStringLiteral("shapes-effects.png"))); // kept for a look
    const QImage reference(QString(LUMORA_TEST_DATA_DIR) + "/objects/shapes-effects.png");
    // A missing or unreadable file gives a null QImage, so the test stops here instead of
    // comparing against nothing.
    ASSERT_FALSE(reference.isNull());
    const lumora::testing::ImageComparison match = lumora::testing::compareImages(
        image, reference, qRgb(255, 255, 255), lumora::testing::kReferenceTolerance);
    EXPECT_TRUE(lumora::testing::matchesReference(match)) << match.describe().toStdString();
}
