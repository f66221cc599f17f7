// Illustration: capabilities, proportional resizing, geometry, attributes, drawing of a missing
// picture, inside information and archives.
#include "effects/ImageEffect.h"
#include "objects/LORIllustObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAlbum;
using lumora::testing::FakeAppServices;
using lumora::testing::TempDir;

namespace {

// Puts a fake album into the shared services for each test. The pointer refers to a member of the
// fixture, so TearDown must reset it before the fixture is destroyed.
class Illust : public ::testing::Test {
protected:
    void SetUp() override { FakeAppServices::shared().album = &album; }
    void TearDown() override { FakeAppServices::shared().reset(); }

    // Writes a 40 by 20 picture in one colour, so drawing tests know the expected pixel. It uses
    // EXPECT because ASSERT macros cannot stand in a function that returns a value.
    QString picture(const QString& name)
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 255));
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The rectangle has the same 2:1 proportion as the picture. The path need not exist; the
    // missing-picture test relies on that.
    std::unique_ptr<LORIllustObject> illust(const QString& path)
    {
        auto o = std::make_unique<LORIllustObject>();
        o->setRect({10000, 20000, 40000, 20000});
        o->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, {40, 20}, false, true);
        return o;
    }

    TempDir dir;
    FakeAlbum album;
};

// Encodes the object to bytes, so two objects can be compared by everything they archive.
QByteArray archive(const LORIllustObject& o)
{
    KeyedArchiver a;
    o.encodeWithCoder(a);
    return a.encodedData();
}

} // namespace

TEST_F(Illust, CreationAndCapabilities)
{
    LORIllustObject o;
    EXPECT_EQ(o.objectType(), 0);
    EXPECT_TRUE(o.isRedrawDisplay());
    const ImageEffect& e = *o.imageEffect();
    EXPECT_TRUE(e.canSetDropShadow && e.canSetKeyLine && e.canSetTone && e.canSetOverlay && e.canSetInvisible);

    // A fixed object refuses all four changes of its frame but still lets its inner picture be
    // controlled; only a lock takes that away too.
    LORIllustObject fixed(true);
    EXPECT_FALSE(fixed.canMove() || fixed.canResize() || fixed.canRotate() || fixed.canReverse());
    EXPECT_TRUE(fixed.canControlInternalImage());
    fixed.setLocked(true);
    EXPECT_FALSE(fixed.canControlInternalImage());
}

TEST_F(Illust, CornerDragKeepsProportionsUnlessShift)
{
    // In a corner drag without Shift, horizontal picks the leading axis and the other follows at
    // 2:1: 4000 across makes 44000 by 22000, while 1000 down makes 42000 by 21000. Edge handles
    // change one side only.
    struct Case {
        long tracker;
        gfx::Point move;
        bool horizontal;
        unsigned long flags;
        gfx::Rect expected;
    };
    // Start rectangle (10000, 20000, 40000, 20000): proportion 2:1.
    const Case cases[] = {
        {8, {4000, 0}, true, 0, {10000, 20000, 44000, 22000}},
        {8, {0, 1000}, false, 0, {10000, 20000, 42000, 21000}},
        {1, {4000, 0}, true, 0, {14000, 22000, 36000, 18000}},
        {3, {4000, 0}, true, 0, {10000, 18000, 44000, 22000}},
        {6, {-4000, 0}, true, 0, {6000, 20000, 44000, 22000}},
        {8, {4000, 3000}, true, kShiftKeyMask, {10000, 20000, 44000, 23000}},
        {8, {4000, 3000}, true, kShiftKeyMask | kCommandKeyMask, {10000, 20000, 44000, 23000}},
        {5, {4000, 3000}, true, 0, {10000, 20000, 44000, 20000}},
        {7, {4000, 3000}, true, 0, {10000, 20000, 40000, 23000}},
        // Dragging a corner past the opposite one flips the rectangle over it.
        {8, {-50000, 0}, true, kShiftKeyMask, {0, 20000, 10000, 20000}},
    };
    // The corner opposite the handle stays in place. Handle 1 moved by 4000 leaves 36000 by 18000,
    // and with the far corner at (50000, 40000) the origin becomes (14000, 22000). In the flip
    // case the width 40000 - 50000 = -10000 turns into a rectangle from 0 to 10000.
    for (const Case& c : cases) {
        auto o = illust(picture("p.png"));
        o->startHandringTracekrWith(c.tracker);
        o->resizeObject(c.move, c.tracker, c.flags, c.horizontal, {0, 0});
        const gfx::Rect r = o->getRect();
        EXPECT_DOUBLE_EQ(r.minX(), c.expected.minX()) << c.tracker;
        EXPECT_DOUBLE_EQ(r.minY(), c.expected.minY()) << c.tracker;
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width()) << c.tracker;
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height()) << c.tracker;
        // The start rectangle keeps its old size during the drag while getRect already gives the
        // new one.
        EXPECT_EQ(o->startDraggRect().width(), 40000);
        o->endHandringTracker();
    }

    LORIllustObject fixed(true);
    fixed.setRect({0, 0, 100, 100});
    fixed.startHandringTracekrWith(8);
    // A fixed object ignores the drag although it was started like any other.
    fixed.resizeObject({50, 0}, 8, 0, true, {0, 0});
    EXPECT_EQ(fixed.getRect().width(), 100);
}

TEST_F(Illust, GeometryAndAttributes)
{
    auto o = illust(picture("p.png"));
    // With true the rectangle is relative to the object and starts at 0; with false it lies at the
    // object's place on the page.
    const gfx::Rect r = o->getImageRect(true);
    EXPECT_EQ(r.minX(), 0);
    EXPECT_EQ(r.minY(), 0);
    EXPECT_EQ(r.width(), 40000);
    EXPECT_EQ(r.height(), 20000);
    EXPECT_EQ(o->getImageRect(false).minX(), 10000);
    EXPECT_TRUE(o->isZoomPermit());

    const QVariantMap pts = o->imageRealPointWithRotate(true, true, true);
    // The far corner is origin plus size: 10000 + 40000 and 20000 + 20000.
    EXPECT_EQ(pts.value("RightBottom").toPointF(), QPointF(50000, 40000));

    // The angle 370 is brought to 10. The image offset and scale have no effect: the image
    // rectangle keeps its width of 40000.
    o->setAttributes({{"AppMenuAngle", 370.0f}, {"image_offset", QPointF(5, 5)}, {"image_scale", 3.0f}});
    EXPECT_FLOAT_EQ(float(o->rotateDegree()), 10.0f);
    const QVariantMap a = o->attributes();
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(o->getImageRect(false).width(), 40000);
    o->setFixed(true);
    o->setAttributes({{"AppMenuAngle", 45.0f}, {"AppMenuIsFixd", false}});
    EXPECT_FLOAT_EQ(float(o->rotateDegree()), 10.0f); // fixed at the time of the call
    EXPECT_FALSE(o->isFixed());

    // Enabling a key line keeps every other setting.
    ImageEffect e = *o->imageEffect();
    e.isEnableOverlay = 1;
    o->setImageEffect(e);
    ImageEffect k;
    // A value of -1 leaves that part as it is, so the overlay enabled above survives while the key
    // line is switched on.
    k.isEnableDropShadow = k.isEnableTone = k.isEnableOverlay = k.isEnableInvisible = -1;
    k.isEnableKeyLine = 1;
    k.keyLineWidth = 3;
    o->setImageEffectParts(k);
    EXPECT_EQ(o->imageEffect()->isEnableKeyLine, 1);
    EXPECT_EQ(o->imageEffect()->isEnableOverlay, 1);
    EXPECT_EQ(o->imagePath(), dir.file("p.png"));
}

TEST_F(Illust, MissingPictureScreenCrossOutputFails)
{
    auto o = illust(dir.file("gone.png"));
    const gfx::Rect R(20, 20, 80, 40);
    {
        auto ctx = gfx::Context::createBitmap(120, 80);
        ctx->concatYFlip();
        // On screen a missing picture counts as drawn: the call returns true and leaves a red
        // outline with diagonals.
        EXPECT_TRUE(o->drawObject(*ctx, R, {0, 0, 120, 80}, 0.002, 1, 350, false));
        // The outline and a diagonal in red.
        const uint32_t edge = ctx->image().pixel(60, 20);
        EXPECT_GT(int(edge >> 16 & 0xff), 100);
        EXPECT_LT(int(edge >> 8 & 0xff), 60);
        // R spans 20 to 100 across and 20 to 60 down, so (60, 40) is its centre, where the
        // diagonals cross. The point (60, 30) lies between the lines and must stay transparent.
        const uint32_t diagonal = ctx->image().pixel(60, 40);
        EXPECT_GT(int(diagonal >> 16 & 0xff), 100);
        EXPECT_EQ(ctx->image().pixel(60, 30) >> 24, 0u);
    }
    // Each pass sets one of two output flags. Both must report failure for a missing picture and
    // leave the bitmap untouched.
    for (bool exportDraw : {true, false}) {
        o->drawSelect(false, !exportDraw, false, exportDraw, false);
        auto ctx = gfx::Context::createBitmap(120, 80);
        ctx->concatYFlip();
        EXPECT_FALSE(o->drawObject(*ctx, R, {0, 0, 120, 80}, 0.002, 1, 350, false));
        // ASSERT ends the test at the first wrong pixel instead of printing up to 9600 failures.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(ctx->image().pixel(x, y), 0u);
    }
}

TEST_F(Illust, AutoEliminatedIsStillExported)
{
    auto o = illust(picture("p.png"));
    o->setIsAutoEliminate(true);
    o->drawSelect(false, false, false, true, false);
    auto ctx = gfx::Context::createBitmap(120, 80);
    ctx->concatYFlip();
    EXPECT_TRUE(o->drawObject(*ctx, {20, 20, 80, 40}, {0, 0, 120, 80}, 0.002, 1, 350, false));
    const uint32_t p = ctx->image().pixel(60, 40);
    // The middle pixel must be opaque and close to the fill colour of the test picture; the
    // tolerance of 3 leaves room for scaling and colour conversion.
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int(p & 0xff), 255, 3);
    EXPECT_NEAR(int(p >> 8 & 0xff), 128, 3);
}

TEST_F(Illust, ScreenCacheReusedUntilRatioChanges)
{
    auto o = illust(picture("p.png"));
    auto ctx = gfx::Context::createBitmap(120, 80);
    ctx->concatYFlip();
    ASSERT_TRUE(o->drawObject(*ctx, {20, 20, 80, 40}, {0, 0, 120, 80}, 0.002, 1, 350, false));
    const auto first = o->cachedDrawImage();
    ASSERT_TRUE(first);
    // The first draw clears the redraw flag, and a second draw at the same ratio must return the
    // same cached image.
    EXPECT_FALSE(o->isRedrawDisplay());
    ASSERT_TRUE(o->drawObject(*ctx, {20, 20, 80, 40}, {0, 0, 120, 80}, 0.002, 1, 350, false));
    EXPECT_EQ(o->cachedDrawImage(), first);
    // Half the ratio gives a new cached image, 40 pixels wide like the target rectangle.
    ASSERT_TRUE(o->drawObject(*ctx, {20, 20, 40, 20}, {0, 0, 120, 80}, 0.001, 1, 350, false));
    EXPECT_NE(o->cachedDrawImage(), first);
    EXPECT_EQ(o->cachedDrawImage()->width(), 40);
}

TEST_F(Illust, InsideInformationAndMouseUp)
{
    auto o = illust(picture("p.png"));
    // Remembers the state before the change. mouseUpEventsSupport then returns the changed values
    // and puts the remembered ones back, which is why the object reads 40000 and 0 degrees
    // afterwards.
    o->mouseDownEventsSupport();
    o->setRect({0, 0, 1000, 500});
    o->setRotateDegree(30);
    const QVariantMap after = o->mouseUpEventsSupport();
    EXPECT_EQ(after.value("rect").toRectF(), QRectF(0, 0, 1000, 500));
    EXPECT_FLOAT_EQ(after.value("degree").toFloat(), 30.0f);
    EXPECT_EQ(o->getRect().width(), 40000);
    EXPECT_EQ(o->rotateDegree(), 0);
    EXPECT_FALSE(after.contains("image_offset"));

    QVariantMap source{{"image_scale", 2.0}, {"stencil_path", "/s.png"}};
    ImageEffect e;
    e.isEnableTone = 1;
    QVariantMap effect;
    e.encodeWithCoder(effect);
    source.insert("imageEffect", effect);
    EXPECT_TRUE(LORIllustObject::isDecoration(source));
    const QVariantMap target{{"sloppy_path", "/b.png"}, {"sloppy_color", 1}};
    // The result takes its decoration from source: keys that only target has, such as sloppy_path,
    // are dropped.
    const QVariantMap merged = LORIllustObject::getDecoration(source, target);
    EXPECT_EQ(merged.value("image_scale").toDouble(), 2.0);
    EXPECT_EQ(merged.value("stencil_path").toString(), "/s.png");
    EXPECT_FALSE(merged.contains("sloppy_path"));
}

TEST_F(Illust, ArchiveRoundTripAndCopy)
{
    auto o = illust(picture("p.png"));
    o->setFixed(true);
    o->setTemplateImage(true);
    o->setRotateDegree(15);
    auto d = LORIllustObject::initWithCoder(KeyedUnarchiver(archive(*o)));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isFixed());
    EXPECT_TRUE(d->isTemplateImage());
    EXPECT_EQ(d->imagePath(), o->imagePath());
    EXPECT_EQ(d->imageOriginalPath(), o->imageOriginalPath());
    EXPECT_EQ(d->imageSizeReal().width, 40);
    EXPECT_EQ(d->getRect().width(), 40000);
    EXPECT_DOUBLE_EQ(d->rotateDegree(), 15);
    // A decoded object starts without drawn images, so it asks to be redrawn and has no preview.
    EXPECT_TRUE(d->isRedrawDisplay());
    EXPECT_FALSE(d->drawPreviewCIImage());
    // Encoding the decoded object must give the same bytes, which also catches a field that is
    // written but not read back.
    EXPECT_EQ(archive(*d), archive(*o));

    const QByteArray good = archive(*o);
    // An archive cut in half must yield no object, not a partly filled one.
    EXPECT_FALSE(LORIllustObject::initWithCoder(KeyedUnarchiver(good.left(good.size() / 2))));

    std::unique_ptr<KROObject> c = o->copy();
    // The copy arrives as a base pointer; the cast proves that it kept its concrete type.
    auto* copy = dynamic_cast<LORIllustObject*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isFixed());
    EXPECT_EQ(copy->imagePath(), o->imagePath());
}
