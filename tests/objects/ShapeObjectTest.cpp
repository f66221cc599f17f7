/*
 * Checks how a shape object is created, dragged, resized, drawn, cached, archived and copied,
 * mostly by drawing into offscreen bitmaps and reading single pixels back. A drawing test sets
 * effects through a test subclass, may pick a drawing mode with drawSelect, then calls drawObject
 * with the target rectangle, the dirty rectangle, ratio, scale and resolution. Body and shadow are
 * cached as two bitmaps, whose sizes and addresses tell whether they were rebuilt. Expected
 * positions rest on the shared ratio and resolution, so changing either moves the key line and
 * shadow away from the pixels tested.
 */
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROShapeObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace lumora;

namespace {

// Opens protected state of the shape to the tests. effect() hands out the object's own effect and
// no setter runs on a write, so the tests use it while no drawing is cached.
class TestShape : public KROShapeObject {
public:
    void setReadImageSize(long v) { _readImageSizeVal = v; }
    ImageEffect& effect() { return *_imageEffect; }
};

struct Canvas {
    // Declared before the context so that it is destroyed after it: the context draws into this
    // image.
    std::unique_ptr<gfx::Image> image;
    std::unique_ptr<gfx::Context> ctx;
    Canvas(int w, int h) : image(gfx::Image::create(w, h))
    {
        ctx = std::make_unique<gfx::Context>(*image);
        ctx->concatYFlip(); // view coordinates, y down
    }
    uint32_t at(int x, int y) const { return image->pixel(x, y); }
};

// 6 dots at 300 dpi and display ratio 0.01: a key line 5 view units wide.
void keyLine(TestShape& s)
{
    s.effect().isEnableKeyLine = 1;
    // 6 / 300 inch is 508 micrometres, times 0.01 gives 5.08, which is drawn as 5 whole pixels.
    s.effect().keyLineWidth = 6;
    s.effect().setKeyLineColor(0, 0, 255);
}

void shadow(TestShape& s, double spread = 0)
{
    ImageEffect& e = s.effect();
    e.isEnableDropShadow = 1;
    e.dropShadowSize = 100;
    e.dropShadowRange = 30; // 25.4 view units
    e.dropShadowAlpha = 100;
    e.dropShadowSpread = spread;
    // With y down, -45 degrees points right and down: 25.4 x cos 45 is about 18 on each axis.
    e.dropShadowAngles = -45;
}

constexpr double kRatio = 0.01, kScale = 1, kDPI = 300;
const gfx::Rect kAll(-10000, -10000, 30000, 30000);

// Exact match on a fully opaque pixel, so a blended edge pixel fails. The positions tested with it
// therefore lie clear of the edges.
bool isColor(uint32_t p, uint32_t rgb) { return (p >> 24) == 0xFF && (p & 0xFFFFFF) == rgb; }

} // namespace

TEST(ShapeObject, CreationAndShiftDrag)
{
    KROShapeObject s;
    EXPECT_EQ(s.objectType(), 3);
    ASSERT_TRUE(s.shapeColorRGB());
    EXPECT_EQ(s.shapeColorRGB()->selectColorRed(), 255);
    EXPECT_TRUE(s.imageEffect()->canSetDropShadow && s.imageEffect()->canSetKeyLine &&
                s.imageEffect()->canSetInvisible);

    // In the two uneven Shift cases the horizontal distance is the larger one and sets the side,
    // while the pointer's y gives only the direction: 90 lies above the start at 100, so the end
    // is at 100 - 30 = 70.
    struct Case {
        gfx::Point pointer;
        unsigned long flags;
        gfx::Point end;
    } cases[] = {
        {{40, 130}, kShiftKeyMask, {40, 160}},  // side 60, to the left and downwards
        {{130, 90}, kShiftKeyMask, {130, 70}},  // side 30, right and up
        {{160, 160}, kShiftKeyMask, {160, 160}},
        {{40, 130}, 0, {40, 130}},
    };
    for (const Case& c : cases) {
        s.createShape(4, {100, 100});
        EXPECT_TRUE(s.isSelected());
        EXPECT_EQ(s.objectType(), 4);
        s.draggShapePoint(c.pointer, c.flags);
        EXPECT_EQ(s.endPoint(), c.end) << c.pointer.x << "," << c.pointer.y;
        // The rectangle is normalised, whichever way the drag went: from (100, 100) to (40, 160)
        // it is (40, 100, 60, 60).
        EXPECT_EQ(s.getRect(), gfx::Rect(std::min(100.0, c.end.x), std::min(100.0, c.end.y),
                                         std::abs(c.end.x - 100), std::abs(c.end.y - 100)));
    }
}

TEST(ShapeObjectDeathTest, CreateShapeRejectsOtherTypes)
{
    KROShapeObject s;
    // The second argument is a pattern for the error output, so the call must end the process with
    // a message containing "type".
    EXPECT_DEATH(s.createShape(5, {0, 0}), "type");
}

TEST(ShapeObject, KeyLineBandInPixels)
{
    for (long type : {3L, 4L}) {
        Canvas c(200, 120);
        TestShape s;
        s.createShape(type, {0, 0});
        keyLine(s);
        // The body spans x 50 to 150 and y 35 to 85, the band 5 more on each side, hence 110 x 60
        // pixels in the cache. Along y 60 the columns 43, 47 and 52 lie outside, in the band and
        // in the body.
        const gfx::Rect R(50, 35, 100, 50);
        ASSERT_TRUE(s.drawObject(*c.ctx, R, kAll, kRatio, kScale, kDPI, false));
        ASSERT_TRUE(s.cachedDrawImage());
        EXPECT_EQ(s.cachedDrawImage()->width(), 110);
        EXPECT_EQ(s.cachedDrawImage()->height(), 60);
        // Left and top bands 5 units wide outside the body (centre lines of the sides).
        EXPECT_TRUE(isColor(c.at(47, 60), 0x0000FF)) << type;
        EXPECT_TRUE(isColor(c.at(52, 60), 0xFF0000)) << type;
        EXPECT_EQ(c.at(43, 60) >> 24, 0u) << type;
        EXPECT_TRUE(isColor(c.at(100, 32), 0x0000FF)) << type;
        EXPECT_TRUE(isColor(c.at(100, 38), 0xFF0000)) << type;
        EXPECT_TRUE(isColor(c.at(152, 60), 0x0000FF)) << type;
        EXPECT_TRUE(isColor(c.at(100, 87), 0x0000FF)) << type;
        EXPECT_EQ(c.at(100, 28) >> 24, 0u) << type;
        // The rectangle fills its corners; the ellipse leaves them clear.
        if (type == 3)
            EXPECT_TRUE(isColor(c.at(46, 31), 0x0000FF));
        else
            EXPECT_EQ(c.at(46, 31) >> 24, 0u);
    }
}

// The body is scaled until its longer side meets the limit, then the rounded band is added on both
// sides, so a bitmap may exceed the limit: 640 + 2 x 3 = 646. Dragged with a shadow, f = 160 /
// 1280 = 0.125 and the band of 0.625 becomes 1: 160 + 2 = 162. Sizes with fractions round up, as
// in 100.5 x 50.2.
TEST(ShapeObject, BitmapSizesFollowTheLimit)
{
    struct Case {
        gfx::Rect R;
        bool keyLine, dragging, withShadow;
        int w, h;
    } cases[] = {
        {{0, 0, 100, 50}, false, false, false, 100, 50},
        {{0, 0, 100, 50}, true, false, false, 110, 60},
        {{0, 0, 1280, 640}, true, false, false, 646, 326},  // f = 0.5, band 2.5 -> 3
        {{0, 0, 1280, 640}, true, true, false, 322, 162},   // dragged: limit 320
        {{0, 0, 1280, 640}, true, true, true, 162, 82},     // dragged with a shadow: limit 160
        {{0, 0, 640, 1280}, false, true, true, 80, 160},
        {{0, 0, 100.5, 50.2}, false, false, false, 101, 51},
    };
    for (const Case& c : cases) {
        Canvas canvas(10, 10);
        TestShape s;
        s.setReadImageSize(640);
        s.setRect(c.R);
        if (c.keyLine)
            keyLine(s);
        if (c.withShadow)
            shadow(s);
        s.drawSelect(false, false, false, false, c.dragging);
        ASSERT_TRUE(s.drawObject(*canvas.ctx, c.R, kAll, kRatio, kScale, kDPI, false));
        ASSERT_TRUE(s.cachedDrawImage());
        EXPECT_EQ(s.cachedDrawImage()->width(), c.w) << c.R.width() << " dragging " << c.dragging;
        EXPECT_EQ(s.cachedDrawImage()->height(), c.h) << c.R.width() << " dragging " << c.dragging;
        EXPECT_EQ(s.cachedDropShadowImage() != nullptr, c.withShadow);
    }
}

TEST(ShapeObject, ExportDrawsAtFullSize)
{
    // Exported while the drag flags say "small": the band stays 5 units, not a scaled-up pixel.
    Canvas c(1300, 660);
    TestShape s;
    s.setReadImageSize(640);
    keyLine(s);
    shadow(s);
    // Starts at 10, so the band covers x 5 to 10: x 7 is in it and x 11 is in the body.
    const gfx::Rect R(10, 10, 1280, 640);
    // Export and drag are both on: export wins.
    s.drawSelect(false, false, false, true, true);
    ASSERT_TRUE(s.drawObject(*c.ctx, R, kAll, kRatio, kScale, kDPI, false));
    EXPECT_TRUE(isColor(c.at(7, 300), 0x0000FF));
    EXPECT_TRUE(isColor(c.at(11, 300), 0xFF0000));
    EXPECT_FALSE(s.cachedDrawImage()); // export drawing does not touch the screen caches
}

TEST(ShapeObject, CachesReusedUntilAChange)
{
    Canvas c(200, 120);
    TestShape s;
    keyLine(s);
    shadow(s);
    const gfx::Rect R(50, 35, 100, 50);
    ASSERT_TRUE(s.drawObject(*c.ctx, R, kAll, kRatio, kScale, kDPI, false));
    const gfx::Image* body = s.cachedDrawImage();
    const gfx::Image* drop = s.cachedDropShadowImage();
    ASSERT_TRUE(body && drop);
    EXPECT_FALSE(s.isRedrawDisplay());

    Canvas again(200, 120);
    ASSERT_TRUE(s.drawObject(*again.ctx, R, kAll, kRatio, kScale, kDPI, false));
    EXPECT_EQ(s.cachedDrawImage(), body);
    EXPECT_EQ(s.cachedDropShadowImage(), drop);
    // The cached drawing looks like the first one.
    for (auto [x, y] : {std::pair{47, 60}, {100, 60}, {165, 100}, {5, 5}})
        EXPECT_EQ(again.at(x, y), c.at(x, y)) << x << "," << y;

    // Every change drops both caches.
    const auto changes = std::vector<std::function<void(TestShape&)>>{
        [](TestShape& o) { o.setRect({0, 0, 10, 10}); },
        [](TestShape& o) { o.setRotateDegree(10); },
        [](TestShape& o) { o.setAttribute(ColorRGB(1, 2, 3).archiveValues(), "AppMenuColorRGB"); },
        [](TestShape& o) { o.setImageEffect(ImageEffect()); },
        [](TestShape& o) { o.changeColorSpace(gfx::ColorSpace::sRGB()); },
        [](TestShape& o) { o.draggShapePoint({5, 5}, 0); },
    };
    for (const auto& change : changes) {
        // The change before this one emptied the caches, so they must be filled again before the
        // next is tried.
        ASSERT_TRUE(s.drawObject(*again.ctx, R, kAll, kRatio, kScale, kDPI, false));
        ASSERT_TRUE(s.cachedDrawImage());
        change(s);
        EXPECT_FALSE(s.cachedDrawImage());
        EXPECT_FALSE(s.cachedDropShadowImage());
        EXPECT_TRUE(s.isRedrawDisplay());
    }

    // A new display ratio rebuilds them (the key line is now 10 units).
    keyLine(s);
    // The loop replaced the effect by a default one, hence the key line set again above. R stays
    // the same for both draws, so only the band changes: 100 + 2 x 5 = 110, then 100 + 2 x 10 =
    // 120.
    ASSERT_TRUE(s.drawObject(*again.ctx, R, kAll, kRatio, kScale, kDPI, false));
    EXPECT_EQ(s.cachedDrawImage()->width(), 110);
    ASSERT_TRUE(s.drawObject(*again.ctx, R, kAll, 0.02, kScale, kDPI, false));
    EXPECT_EQ(s.cachedDrawImage()->width(), 120);

    // Copies carry no caches.
    auto copy = s.copy();
    EXPECT_FALSE(static_cast<KROShapeObject&>(*copy).cachedDrawImage());
}

TEST(ShapeObject, ShadowWithoutSpreadAndVisibility)
{
    Canvas c(200, 120);
    TestShape s;
    shadow(s, 0); // spread 0: no blur, no 0 / 0
    // Moved by about 18 each way, the shadow covers x 68 to 168 and y 53 to 103: (165, 100) is
    // inside it and clear of the body, (55, 100) is left of it.
    const gfx::Rect R(50, 35, 100, 50);
    ASSERT_TRUE(s.drawObject(*c.ctx, R, kAll, kRatio, kScale, kDPI, false));
    // The shadow is shifted by 25.4 units at -45 degrees: right and down; opaque black there.
    EXPECT_EQ(c.at(165, 100), 0xFF000000u);
    EXPECT_EQ(c.at(60, 40), 0xFFFF0000u);   // the body over the shadow
    EXPECT_EQ(c.at(55, 100) >> 24, 0u);     // left of the shadow
    ASSERT_TRUE(s.cachedDropShadowImage());
    EXPECT_EQ(s.cachedDropShadowImage()->width(), 100);

    // Nothing visible in the dirty rectangle, or an empty rectangle: nothing drawn, YES.
    Canvas none(200, 120);
    TestShape t;
    // Returning true here means that nothing went wrong, not that something was drawn; no cache is
    // built either.
    EXPECT_TRUE(t.drawObject(*none.ctx, R, {500, 500, 10, 10}, kRatio, kScale, kDPI, false));
    EXPECT_FALSE(t.cachedDrawImage());
    EXPECT_TRUE(t.drawObject(*none.ctx, {50, 35, 0, 50}, kAll, kRatio, kScale, kDPI, false));
    EXPECT_EQ(none.at(60, 40), 0u);

    // A blurred shadow softens its edge.
    Canvas blurred(200, 120);
    TestShape b;
    shadow(b, 12);
    ASSERT_TRUE(b.drawObject(*blurred.ctx, R, kAll, kRatio, kScale, kDPI, false));
    // Two pixels past the shadow's right edge at 168, where only the blur can leave a partial
    // alpha.
    const uint32_t edge = blurred.at(170, 80) >> 24;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
}

TEST(ShapeObject, TransparencyReducesAlphaOnly)
{
    Canvas c(200, 120);
    TestShape s;
    s.effect().isEnableInvisible = 1;
    s.effect().invisibleApplyRate = 50;
    const gfx::Rect R(50, 35, 100, 50);
    ASSERT_TRUE(s.drawObject(*c.ctx, R, kAll, kRatio, kScale, kDPI, false));
    const uint32_t p = c.at(100, 60);
    EXPECT_NEAR(int(p >> 24), 128, 2);
    // Colours are stored multiplied by alpha, so full red at half transparency reads as about 128
    // too.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(p & 0xFFFF, 0u);

    // Graded across a wide shape (factors above 1: the mask image path).
    Canvas g(200, 120);
    TestShape t;
    t.effect().isEnableInvisible = 1;
    t.effect().invisibleApplyRate = 0;
    t.effect().invisibleIsGradation = true;
    t.effect().invisibleAngles = 0;
    t.effect().invisibleGradationRate = 100;
    t.effect().invisibleFadeinRate = 100;
    ASSERT_TRUE(t.drawObject(*g.ctx, R, kAll, kRatio, kScale, kDPI, false));
    // With angle 0 the fade runs from solid at the left to clear at the right. Falling evenly over
    // x 50 to 150, alpha would be about 5 at x 148 and 250 at x 52, within both bounds.
    EXPECT_LT(g.at(148, 60) >> 24, 20u);
    EXPECT_GT(g.at(52, 60) >> 24, 235u);
}

TEST(ShapeObject, ResizeModes)
{
    // Tracker 1 is the top-left corner, 2 the top edge, 3 the top-right corner, 5 the right edge,
    // 6 the bottom-left and 8 the bottom-right corner; the opposite side or corner stays put. For
    // a corner with a key held, horz picks the part of the move that drives: x if true, y if
    // false. Tracker 1 with Command and y -10: height 50 + 10 = 60, so width 60, and the fixed
    // corner (100, 50) puts the origin at (40, -10).
    struct Case {
        long tracker;
        unsigned long flags;
        bool horz;
        gfx::Point move;
        gfx::Rect expected;
    } cases[] = {
        {8, kCommandKeyMask, true, {30, 0}, {0, 0, 130, 130}},   // square
        {8, kShiftKeyMask, true, {50, 0}, {0, 0, 150, 75}},      // proportional
        {8, kShiftKeyMask, false, {0, 25}, {0, 0, 150, 75}},
        {1, 0, false, {150, 80}, {100, 50, 50, 30}},             // top-left past bottom-right
        {2, kShiftKeyMask, false, {7, -10}, {0, -10, 100, 60}},  // edges move alone in every mode
        {5, kCommandKeyMask, true, {20, 9}, {0, 0, 120, 50}},
        {1, kCommandKeyMask, false, {0, -10}, {40, -10, 60, 60}},
        {3, kShiftKeyMask, true, {20, 0}, {0, -10, 120, 60}},
        {6, kShiftKeyMask, true, {-20, 0}, {-20, 0, 120, 60}},
        {8, kCommandKeyMask | kShiftKeyMask, false, {10, 5}, {0, 0, 110, 55}}, // Shift wins: proportional
    };
    for (const Case& c : cases) {
        KROShapeObject s;
        s.setRect({0, 0, 100, 50});
        s.startHandringTracekrWith(c.tracker);
        s.resizeObject(c.move, c.tracker, c.flags, c.horz, {0, 0});
        EXPECT_EQ(s.getRect(), c.expected) << "tracker " << c.tracker << " flags " << c.flags;
    }
    // Proportions of a side of length 0: the other side drives; both 0 ignore the step.
    KROShapeObject flat;
    // horz is false, which would let the height drive, but with height 0 there is no ratio: the
    // width takes over, 100 + 30 = 130, and the height stays 0.
    flat.setRect({0, 0, 100, 0});
    flat.startHandringTracekrWith(8);
    flat.resizeObject({30, 20}, 8, kShiftKeyMask, false, {0, 0});
    EXPECT_EQ(flat.getRect(), gfx::Rect(0, 0, 130, 0));
    KROShapeObject dot;
    dot.setRect({5, 5, 0, 0});
    dot.startHandringTracekrWith(8);
    dot.resizeObject({10, 20}, 8, kShiftKeyMask, true, {0, 0});
    EXPECT_EQ(dot.getRect(), gfx::Rect(5, 5, 0, 0));
    // The shift of the centre moves the normalised result.
    KROShapeObject moved;
    moved.setRect({0, 0, 100, 50});
    moved.startHandringTracekrWith(5);
    // The right edge first gives (0, 0, 110, 50); the centre shift of -5 then moves it to x -5.
    moved.resizeObject({10, 0}, 5, 0, true, {-5, 0});
    EXPECT_EQ(moved.getRect(), gfx::Rect(-5, 0, 110, 50));
}

TEST(ShapeObject, AttributesArchiveAndCopy)
{
    TestShape s;
    EXPECT_FALSE(s.attribute("AppMenuLineWidth").isValid());
    s.setAttributes({{"AppMenuColorRGB", ColorRGB(10, 20, 30).archiveValues()}, {"AppMenuAngle", 30.0f}});
    EXPECT_EQ(s.rotateDegree(), 30);
    const QVariantMap colour = s.attribute("AppMenuColorRGB").toMap();
    EXPECT_EQ(colour.value("red").toInt(), 10);
    EXPECT_EQ(colour.value("blue").toInt(), 30);
    EXPECT_NEAR(s.shapeColor().component(1), 20 / 255.0, 1e-9);
    const QVariantMap all = s.attributes();
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(all.value("AppMenuAngle").toFloat(), 30.0f);
    // A missing or unusable colour is ignored.
    s.setAttribute(QVariant(), "AppMenuColorRGB");
    s.setAttribute(QString("red"), "AppMenuColorRGB");
    EXPECT_EQ(s.shapeColorRGB()->selectColorGreen(), 20);

    s.createShape(4, {1, 2});
    s.draggShapePoint({101, 52}, 0);
    keyLine(s);
    KeyedArchiver a;
    s.encodeWithCoder(a);
    KeyedUnarchiver u(a.encodedData());
    auto back = KROShapeObject::initWithCoder(u);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->objectType(), 4);
    EXPECT_EQ(back->getRect(), gfx::Rect(1, 2, 100, 50));
    EXPECT_EQ(back->startPoint(), (gfx::Point{1, 2}));
    EXPECT_EQ(back->endPoint(), (gfx::Point{101, 52}));
    EXPECT_EQ(back->shapeColorRGB()->selectColorBlue(), 30);
    EXPECT_NEAR(back->shapeColor().component(2), 30 / 255.0, 1e-9);
    EXPECT_EQ(back->imageEffect()->isEnableKeyLine, 1);
    EXPECT_FALSE(back->cachedDrawImage());

    auto copy = s.copy();
    auto& c = static_cast<KROShapeObject&>(*copy);
    EXPECT_EQ(c.objectType(), 4);
    EXPECT_EQ(c.endPoint(), (gfx::Point{101, 52}));
    // The copy has a colour object of its own, so a later change to one does not show in the
    // other.
    EXPECT_NE(c.shapeColorRGB(), s.shapeColorRGB());
    EXPECT_EQ(c.shapeColorRGB()->selectColorRed(), 10);
}
