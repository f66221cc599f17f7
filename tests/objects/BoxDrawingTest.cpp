// Image box drawing: export render with every effect, screen caches, reduction steps, placeholders.
#include "support/TestPaths.h"
#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsImage.h"
#include "objects/KROBoxObject.h"
#include "objects/PictureObjectDrawing.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/ImageCompare.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::TempDir;

namespace {

constexpr double kRatio = 0.002; // device pixels per micrometre
constexpr double kDPI = 350;

struct Px {
    int a, r, g, b;
};

Px at(const gfx::Image& image, int x, int y)
{
    const uint32_t p = image.pixel(x, y);
    const int a = int(p >> 24);
    auto un = [a](int c) { return a == 0 ? 0 : std::min(255, c * 255 / a); };
    return {a, un(int(p >> 16 & 0xff)), un(int(p >> 8 & 0xff)), un(int(p & 0xff))};
}

class BoxDrawing : public ::testing::Test {
protected:
    void SetUp() override { FakeAppServices::shared().album = &album; }
    void TearDown() override { FakeAppServices::shared().reset(); }

    // Quadrants: top left red, top right green, bottom left blue, bottom right white.
    QString picture(const QString& name, int w = 40, int h = 30)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2, top = y < h / 2;
                image.setPixel(x, y,
                               top ? (left ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                   : (left ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
            }
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Left half white (kept), right half black (cut).
    QString stencil(const QString& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, x < 20 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    std::unique_ptr<KROBoxObject> box(const QString& path)
    {
        auto b = std::make_unique<KROBoxObject>();
        b->setRect({0, 0, 40000, 30000}); // 80 x 60 view pixels
        b->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {40, 30}, false, true);
        return b;
    }

    // A 200 x 200 view with the box at (40, 40).
    static std::unique_ptr<gfx::Context> view()
    {
        auto ctx = gfx::Context::createBitmap(200, 200);
        ctx->concatYFlip();
        return ctx;
    }
    static bool draw(KROBoxObject& b, gfx::Context& ctx, double ratio = kRatio, double scale = 1)
    {
        const gfx::Rect r = b.getRect();
        const gfx::Rect R(40, 40, r.width() * ratio, r.height() * ratio);
        return b.drawObject(ctx, R, {0, 0, 200, 200}, ratio, scale, kDPI, false);
    }

    TempDir dir;
    FakeAlbum album;
};

ImageEffect shadow(ImageEffect e)
{
    e.isEnableDropShadow = 1;
    e.dropShadowSize = 100;
    e.dropShadowRange = 28; // 0.08 inch: about 10 view pixels
    e.dropShadowAngles = -45;
    e.dropShadowAlpha = 100;
    e.dropShadowSpread = 7;
    return e;
}

} // namespace

TEST_F(BoxDrawing, ExportWithCropTurnKeyLineToneOverlayTransparencyAndShadow)
{
    auto b = box(picture("p.png"));
    b->setOffsetRotateDegree(90);
    b->fitImageToBox();
    ImageEffect e = shadow(*b->imageEffect());
    e.isEnableKeyLine = 1;
    e.keyLineWidth = 28; // 4 dots per ... 28 dots at 350 dpi: 5 view pixels
    e.setKeyLineColor(0, 0, 0);
    e.isEnableTone = 1;
    e.toneColorBright = 20;
    e.isEnableOverlay = 1;
    e.setOverlayColor(255, 255, 0);
    e.overlayApplyRate = 20;
    e.isEnableInvisible = 1;
    e.invisibleApplyRate = 20;
    b->setImageEffect(e);
    b->drawSelect(false, false, false, true, false);

    auto ctx = view();
    EXPECT_TRUE(draw(*b, *ctx));
    const QImage image = ctx->image().toQImage().convertToFormat(QImage::Format_ARGB32);
    image.save(lumora::testing::shotPath(QStringLiteral("box-export-effects.png"))); // kept for a look

    // The quarter turn puts the bottom-left blue at the top left, red top right, green bottom
    // right, white (tinted yellow by the overlay) bottom left.
    const gfx::Image& out = ctx->image();
    const Px tl = at(out, 60, 55), tr = at(out, 100, 55), bl = at(out, 60, 85), br = at(out, 100, 85);
    EXPECT_GT(tl.b, tl.r + 20);
    EXPECT_GT(tr.r, tr.b + 50);
    EXPECT_GT(br.g, br.r + 40);
    EXPECT_NEAR(bl.r, bl.g, 3);
    EXPECT_GT(bl.r, bl.b + 15);
    // 20 % opacity over the box's own shadow (the shadow is made from the translucent bitmap).
    for (const Px& p : {tl, tr, bl, br})
        EXPECT_NEAR(p.a, 92, 4);
    // The key line ring outside the box, black.
    for (const Px& p : {at(out, 38, 70), at(out, 80, 38), at(out, 121, 70), at(out, 80, 101)}) {
        EXPECT_NEAR(p.a, 92, 4);
        EXPECT_LT(p.r + p.g + p.b, 10);
    }
    // The shadow beyond the bottom-right corner; nothing elsewhere.
    EXPECT_NEAR(at(out, 126, 104).a, 51, 4);
    EXPECT_EQ(at(out, 130, 80).a, 0);
    EXPECT_EQ(at(out, 5, 5).a, 0);
    EXPECT_EQ(at(out, 150, 150).a, 0);

    const QImage reference(QString(LUMORA_TEST_DATA_DIR) + "/objects/box-export-effects.png");
    ASSERT_FALSE(reference.isNull());
    const lumora::testing::ImageComparison match =
        lumora::testing::compareImages(image, reference, qRgba(0, 0, 0, 0), lumora::testing::kReferenceTolerance);
    EXPECT_TRUE(lumora::testing::matchesReference(match)) << match.describe().toStdString();

    // The tone effect changed the picture: without it the same render differs in the red quadrant.
    e.isEnableTone = 0;
    b->setImageEffect(e);
    auto plain = view();
    EXPECT_TRUE(draw(*b, *plain));
    const Px untoned = at(plain->image(), 100, 55);
    EXPECT_NE(untoned.r + untoned.g + untoned.b, tr.r + tr.g + tr.b);
}

TEST_F(BoxDrawing, ExportWithStencilAndShadow)
{
    auto b = box(picture("p.png"));
    b->setStencil(stencil("s.png"));
    ASSERT_TRUE(b->isAppliedStencil());
    b->setImageEffect(shadow(*b->imageEffect()));
    b->drawSelect(false, false, false, true, false);
    auto ctx = view();
    EXPECT_TRUE(draw(*b, *ctx));
    ctx->image().toQImage().save(lumora::testing::shotPath(QStringLiteral("box-export-stencil.png"))); // kept for a look
    const gfx::Image& out = ctx->image();
    // The stencil keeps the left half, upright: red above blue; the right half is cut, and the
    // shadow follows the kept half only.
    const Px top = at(out, 60, 50), bottom = at(out, 60, 90);
    EXPECT_EQ(top.a, 255);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_EQ(bottom.a, 255);
    EXPECT_GT(bottom.b, 240);
    EXPECT_EQ(at(out, 100, 70).a, 0);
    EXPECT_GT(at(out, 82, 70).a, 100); // shadow just right of the kept half
    EXPECT_EQ(at(out, 110, 102).a, 0);
}

// An output box whose opaque picture covers it draws its shadow only where the body leaves it
// to be seen, and a shadow the body hides whole not at all (the box then goes straight onto the
// page): the pixels are those of the box drawn through its bitmap with the whole shadow.
TEST_F(BoxDrawing, ShadowUnderAnOpaqueBodyGivesThePixelsOfTheWholeShadow)
{
    const QString path = picture("p.png");
    struct Case {
        double size;
        bool seen;
        int tolerance; // the box drawn straight differs only by rounding at its edges
    } cases[] = {{100, true, 0}, {30, false, 1}};
    for (const Case& c : cases) {
        auto b = box(path);
        b->fitImageToBox();
        ImageEffect e = shadow(*b->imageEffect());
        e.dropShadowSize = c.size;
        b->setImageEffect(e);
        b->drawSelect(false, false, false, true, false);
        auto ctx = view();
        ASSERT_TRUE(draw(*b, *ctx));
        ctx->image().toQImage().save(
            lumora::testing::shotPath(QStringLiteral("box-export-shadow-%1.png").arg(c.size))); // kept for a look

        // The same box through its bitmap, the whole shadow drawn under the body.
        const gfx::Rect r = b->getRect();
        const gfx::Rect R(40, 40, r.width() * kRatio, r.height() * kRatio);
        const PictureObjectDrawing::Layout layout = PictureObjectDrawing::layout(*b, R, kRatio, 1, kDPI, true, true);
        const gfx::Rect ir = b->getImageRect(true);
        const gfx::Rect P(ir.minX() * kRatio, ir.minY() * kRatio, ir.width() * kRatio, ir.height() * kRatio);
        const std::unique_ptr<gfx::Image> decoded = KROUtilsImage::newOutputImage(path, 0, b->bookColorSpace());
        ASSERT_TRUE(decoded);
        PictureObjectDrawing::Sources sources;
        sources.picture = decoded.get();
        std::unique_ptr<gfx::Context> bitmap = PictureObjectDrawing::composeBitmap(*b, layout, P, 0, sources);
        ASSERT_TRUE(bitmap);
        auto reference = view();
        ASSERT_TRUE(PictureObjectDrawing::drawComposed(*reference, *b, *bitmap, R, kRatio, 1, kDPI, true, true,
                                                       nullptr, nullptr));

        const QImage shot = ctx->image().toQImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = reference->image().toQImage().convertToFormat(QImage::Format_ARGB32);
        int largest = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb p = shot.pixel(x, y), q = expected.pixel(x, y);
                largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                    std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(largest, c.tolerance) << c.size;
        // Upright (red top left, white bottom right), the shadow beyond the bottom-right corner
        // only when it reaches past the body.
        const Px tl = at(ctx->image(), 45, 45), br = at(ctx->image(), 115, 95);
        EXPECT_GT(tl.r, 240);
        EXPECT_LT(tl.b + tl.g, 20);
        EXPECT_GT(br.b + br.g + br.r, 720);
        if (c.seen)
            EXPECT_GT(at(ctx->image(), 121, 101).a, 20);
        else
            EXPECT_EQ(at(ctx->image(), 121, 101).a, 0);
        EXPECT_EQ(at(ctx->image(), 30, 30).a, 0);
    }
}

TEST(BoxDrawingSteps, ReductionRatioAndShadowStep)
{
    // Screen bitmaps are capped at the preview pixel size, halved while dragging and halved again
    // with a visible shadow; full-size drawing is never reduced.
    struct Ratio {
        bool fullSize, dragging, shadow;
        double expected;
    };
    const Ratio ratios[] = {{true, true, true, 1.0},
                            {false, false, false, 0.5},
                            {false, true, false, 0.25},
                            {false, true, true, 0.125},
                            {false, false, true, 0.5}};
    for (const Ratio& r : ratios)
        EXPECT_DOUBLE_EQ(PictureObjectDrawing::reductionRatio(1000, r.fullSize, r.dragging, r.shadow, 2000, 1000),
                         r.expected);
    EXPECT_DOUBLE_EQ(PictureObjectDrawing::reductionRatio(1000, false, false, false, 300, 200), 1.0);

    struct Step {
        long n;
        double scale;
        bool fullSize;
        long expected;
    };
    const Step steps[] = {{200, 1, false, 4}, {200, 4, false, 5}, {200, 1, true, 1}, {39, 1, false, 1},
                          {80, 1, false, 3},  {0, 1, false, 1}};
    for (const Step& s : steps)
        EXPECT_EQ(PictureObjectDrawing::dropShadowReducedStep(s.n, s.scale, s.fullSize), s.expected) << s.n;
    // 7 dots at 350 dpi are 508 micrometres.
    EXPECT_EQ(PictureObjectDrawing::dropShadowPixels(7, 350, 0.1), 51);
}

TEST_F(BoxDrawing, ScreenCachesReusedUntilRatioChanges)
{
    auto b = box(picture("p.png"));
    b->setImageEffect(shadow(*b->imageEffect()));
    auto ctx = view();
    ASSERT_TRUE(draw(*b, *ctx));
    const auto body = b->cachedDrawImage();
    const auto shade = b->cachedDropShadowImage();
    ASSERT_TRUE(body && shade);
    EXPECT_FALSE(b->isRedrawDisplay());
    ASSERT_TRUE(draw(*b, *ctx));
    EXPECT_EQ(b->cachedDrawImage(), body);
    EXPECT_EQ(b->cachedDropShadowImage(), shade);
    ASSERT_TRUE(draw(*b, *ctx, kRatio / 2));
    EXPECT_NE(b->cachedDrawImage(), body);
    EXPECT_EQ(b->cachedDrawImage()->width(), 40);
    // Output drawing neither uses nor keeps the caches.
    const auto kept = b->cachedDrawImage();
    b->drawSelect(false, false, false, true, false);
    ASSERT_TRUE(draw(*b, *ctx, kRatio / 2));
    EXPECT_EQ(b->cachedDrawImage(), kept);
}

TEST_F(BoxDrawing, EmptyMissingAutoEliminatedAndZeroWidth)
{
    // Empty box: the placeholder at 80 % with a dark grey outline on screen, nothing in output.
    {
        KROBoxObject empty;
        empty.setRect({0, 0, 40000, 30000});
        auto ctx = view();
        EXPECT_TRUE(draw(empty, *ctx));
        const Px inside = at(ctx->image(), 60, 70);
        EXPECT_NEAR(inside.a, 204, 3);
        const Px edge = at(ctx->image(), 80, 39);
        EXPECT_GT(edge.a, 100);
        EXPECT_NEAR(edge.r, 85, 8);
        EXPECT_NEAR(edge.r, edge.g, 3);
        empty.drawSelect(false, false, false, true, false);
        auto out = view();
        EXPECT_TRUE(draw(empty, *out));
        EXPECT_EQ(at(out->image(), 60, 70).a, 0);
    }
    // Missing picture: a red outline and cross on screen, answered NO; output draws nothing.
    {
        auto b = box(dir.file("gone.png"));
        auto ctx = view();
        EXPECT_FALSE(draw(*b, *ctx));
        const Px edge = at(ctx->image(), 80, 39);
        EXPECT_GT(edge.r, 200);
        EXPECT_LT(edge.g, 100);
        const Px diagonal = at(ctx->image(), 80, 70); // centre of the box
        EXPECT_GT(diagonal.r, diagonal.g + 50);
        b->drawSelect(false, false, false, true, false);
        auto out = view();
        EXPECT_FALSE(draw(*b, *out));
        EXPECT_EQ(at(out->image(), 80, 40).a, 0);
        EXPECT_EQ(at(out->image(), 80, 70).a, 0);
    }
    // Marked for automatic removal: on screen and in thumbnails, not in output.
    {
        auto b = box(picture("p.png"));
        b->setIsAutoEliminate(true);
        auto ctx = view();
        EXPECT_TRUE(draw(*b, *ctx));
        EXPECT_EQ(at(ctx->image(), 50, 50).a, 255);
        b->drawSelect(false, false, false, true, false);
        auto out = view();
        EXPECT_TRUE(draw(*b, *out));
        EXPECT_EQ(at(out->image(), 50, 50).a, 0);
        b->drawSelect(true, false, false, false, false);
        auto thumb = view();
        EXPECT_TRUE(draw(*b, *thumb));
        EXPECT_EQ(at(thumb->image(), 50, 50).a, 255);
        EXPECT_TRUE(album.thumbs.contains(b->imagePath()));
    }
    // Zero width: nothing, answered YES.
    {
        auto b = box(picture("p.png"));
        b->setRect({0, 0, 0, 30000});
        auto ctx = view();
        EXPECT_TRUE(draw(*b, *ctx));
        EXPECT_FALSE(b->cachedDrawImage());
    }
}

TEST_F(BoxDrawing, OutputAndPreviewLeaveTheObjectsSizesAlone)
{
    // The file is 40 x 30; the box believes 400 x 300 (a picture replaced on disk). Output and
    // preview drawing run on worker threads and must not write what they learn back.
    const QString path = picture("p.png");
    for (bool exportDraw : {true, false}) {
        KROBoxObject b;
        b.setRect({0, 0, 40000, 30000});
        b.setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {400, 300}, false, true);
        b.setImageZoomingInBox(1.5);
        const double zoom = b.imageZoomingInBox();
        b.drawSelect(false, !exportDraw, false, exportDraw, false);
        auto ctx = view();
        EXPECT_TRUE(draw(b, *ctx));
        EXPECT_EQ(b.imageSizeReal().width, 400) << exportDraw;
        EXPECT_EQ(b.imageSizeReal().height, 300);
        EXPECT_EQ(b.imageZoomingInBox(), zoom);
        EXPECT_EQ(at(ctx->image(), 60, 60).a, 255);
    }
}

TEST_F(BoxDrawing, TrimmingViewDimsThePictureAroundTheBox)
{
    auto b = box(picture("p.png"));
    b->setImageZoomingInBox(2); // the picture reaches 40 pixels beyond the box on each side
    auto ctx = view();
    const gfx::Rect R(60, 60, 80, 60);
    EXPECT_TRUE(b->drawObjectInTrimmingArea(*ctx, R, {0, 0, 200, 200}, kRatio, 1, kDPI, 0.5));
    EXPECT_NEAR(at(ctx->image(), 40, 50).a, 128, 2);  // picture outside the box, dimmed
    EXPECT_GT(at(ctx->image(), 40, 50).r, 240);       // its top-left red quarter
    EXPECT_EQ(at(ctx->image(), 100, 90).a, 0);        // the box itself left clear
    EXPECT_EQ(at(ctx->image(), 5, 5).a, 0);           // beyond the picture
}
