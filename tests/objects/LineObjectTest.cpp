/*
 * Exercises KROLineObject through its public calls: placing, snapping, hit testing, rotating,
 * resizing, drawing, attributes and archiving. The tests build a line from two page points, act on
 * it, then read back its points, bounding rectangle or pixels. A line is kept as a rectangle plus
 * a direction type, so many checks make sure that start and end are not swapped on the way. Hit
 * tests draw the handles first, and handle drags open with startHandringTracekrWith before the
 * first move.
 */
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/KROLineObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;

namespace {

std::unique_ptr<KROLineObject> line(gfx::Point s, gfx::Point e)
{
    auto l = std::make_unique<KROLineObject>();
    l->setStartPointEndPoint(s, e);
    return l;
}

// The tolerance applies to x and y separately, not to the distance between the two points.
void expectNear(gfx::Point got, gfx::Point want, double eps = 1e-6)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

// The context draws into the image, so the image is declared first: members are destroyed in
// reverse order, and the context goes before its pixels.
struct Canvas {
    std::unique_ptr<gfx::Image> image = gfx::Image::create(200, 200);
    std::unique_ptr<gfx::Context> ctx;
    Canvas()
    {
        ctx = std::make_unique<gfx::Context>(*image);
        ctx->concatYFlip();
    }
};

// Draws the handles of a line whose page points are used as view units (ratio 1).
void track(KROLineObject& l, gfx::Context& ctx)
{
    l.setSelected(true);
    // Both calls below take the same rectangle, so the handles come out in the line's own
    // coordinates and can be compared with its points directly.
    const gfx::Rect r = l.getRect();
    l.createTransformStruct(r);
    l.drawTracker(ctx, r, true, false, false);
}

} // namespace

TEST(LineObject, InitialStateAndNoEffects)
{
    KROLineObject l;
    EXPECT_EQ(l.objectType(), 2);
    EXPECT_FALSE(l.canRotate());
    EXPECT_FALSE(l.canReverse());
    EXPECT_EQ(l.lineWidth(), 0);
    // ASSERT ends the test here if there is no colour, because the next line dereferences the
    // pointer.
    ASSERT_TRUE(l.lineColorRGB());
    EXPECT_EQ(l.lineColorRGB()->selectColorRed(), 0);

    ImageEffect e;
    // The effects are switched on before they are handed over, so the zeros read back below show
    // that the line drops them and are not just defaults.
    e.isEnableDropShadow = e.isEnableKeyLine = e.isEnableInvisible = 1;
    e.canSetDropShadow = true;
    l.setImageEffect(e);
    l.setImageEffectParts(e);
    ImageEffect* got = l.imageEffect();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->isEnableDropShadow, 0);
    EXPECT_EQ(got->isEnableKeyLine, 0);
    EXPECT_EQ(got->isEnableInvisible, 0);
    EXPECT_FALSE(got->canSetImageEffect());
    got->isEnableKeyLine = 1; // a change to the answer does not stick
    EXPECT_EQ(l.imageEffect()->isEnableKeyLine, 0);
    EXPECT_EQ(l.drawKeyLineWidth({0, 0, 10, 10}, 1, 1, 300), 0);
    EXPECT_EQ(l.dropShadowRect({0, 0, 10, 10}, 1, 1, 300), gfx::Rect());

    l.reverceHorz(); // mirroring does nothing
    EXPECT_EQ(l.rotateDegree(), 0);
    // Of the values tried, only 10 needs no correction; 9, 1 and even the no-handle value -1 give
    // a half turn.
    struct {
        long tracker;
        double angle;
    } corrections[] = {{10, 0}, {9, 180}, {1, 180}, {-1, 180}};
    for (auto c : corrections)
        EXPECT_EQ(l.getTrackerCorrectionAngle(c.tracker), c.angle);
}

TEST(LineObject, DiagonalTypesAndSetRect)
{
    struct Case {
        gfx::Point s, e;
        // With y growing downwards, 0 runs right and down, 1 left and down, 2 left and up, 3 right
        // and up. A zero x difference counts as left and a zero y difference as up, so a vertical
        // line running down is 1 and a horizontal one running right is 3.
        long type;
    } cases[] = {
        {{10, 10}, {110, 60}, 0}, {{110, 10}, {10, 60}, 1}, {{110, 60}, {10, 10}, 2}, {{10, 60}, {110, 10}, 3},
        {{10, 10}, {10, 60}, 1},  // vertical downwards
        {{10, 60}, {10, 10}, 2},  // vertical upwards
        {{10, 10}, {110, 10}, 3}, // horizontal to the right
        {{110, 10}, {10, 10}, 2}, // horizontal to the left
    };
    for (const Case& c : cases) {
        auto l = line(c.s, c.e);
        EXPECT_EQ(l->diagonalType(), c.type) << c.s.x << "," << c.s.y;
        // The -1 is no valid type, so a call that fails to write its result is noticed. The
        // rectangle alone cannot tell which corner is the start; the type settles it, also for
        // flat lines whose rectangle has no width or height.
        long type = -1;
        gfx::Point s, e;
        l->getPointFromRect(l->getRect(), &s, &e, &type);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(e, c.e);
    }

    auto down = line({10, 10}, {110, 60});
    EXPECT_EQ(down->getRect(), gfx::Rect(10, 10, 100, 50));
    // A new rectangle keeps the direction type. This line is type 0, so its start goes to the top
    // left corner and its end to the bottom right.
    down->setRect({0, 0, 20, 40});
    EXPECT_EQ(down->getStartPoint(), (gfx::Point{0, 0}));
    EXPECT_EQ(down->getEndPoint(), (gfx::Point{20, 40}));
    auto up = line({110, 60}, {10, 10});
    // Type 2 starts at the bottom right, so the same rectangle puts the start at (20, 40) and the
    // end at (0, 0).
    up->setRect({0, 0, 20, 40});
    EXPECT_EQ(up->getStartPoint(), (gfx::Point{20, 40}));
    EXPECT_EQ(up->getEndPoint(), (gfx::Point{0, 0}));
    EXPECT_EQ(up->getRect(), gfx::Rect(0, 0, 20, 40));

    // By option: the type under "LineDegreeType", else the current one.
    QVariantMap option;
    EXPECT_EQ(up->getRectAndOption(&option), gfx::Rect(0, 0, 20, 40));
    EXPECT_EQ(option.value("LineDegreeType").toInt(), 2);
    // Type 3 starts at the bottom left and ends at the top right, which gives (0, 40) and (20, 0).
    up->setRectWithOption({0, 0, 20, 40}, {{"LineDegreeType", 3}});
    EXPECT_EQ(up->getStartPoint(), (gfx::Point{0, 40}));
    EXPECT_EQ(up->getEndPoint(), (gfx::Point{20, 0}));
    // 7 lies outside the range 0 to 3, so the type stays 3, but the rectangle is still applied.
    up->setRectWithOption({0, 0, 10, 10}, {{"LineDegreeType", 7}});
    EXPECT_EQ(up->diagonalType(), 3);
    EXPECT_EQ(up->getEndPoint(), (gfx::Point{10, 0}));

    // The real size keeps the centre and is never swapped.
    up->setRealObjectSize({30, 20});
    // The rectangle was (0, 0, 10, 10) with its centre at (5, 5). A size of 30 by 20 about that
    // centre begins at 5 - 15 = -10 and 5 - 10 = -5.
    EXPECT_EQ(up->getRect(), gfx::Rect(-10, -5, 30, 20));
    EXPECT_EQ(up->realObjectSize(), (gfx::Size{30, 20}));
}

TEST(LineObject, ShiftSnapsTheDirection)
{
    struct Case {
        gfx::Point pointer;
        double degree;
    } cases[] = {
        {{100, 50}, 30}, // 26.57 -> 30
        {{100, -8.7}, 0}, // 355.03 -> 0 (352.5 and above)
        {{100, -14}, 345}, // 352.03 -> 345
        {{0, 100}, 90},
        {{-100, 26}, 165}, // 165.43
    };
    for (const Case& c : cases) {
        KROLineObject l;
        l.createLineShape({0, 0});
        EXPECT_TRUE(l.isSelected());
        // Shift rounds the angle to the nearest multiple of 15 degrees, measured from the start
        // point with y downwards. Near a full turn the result wraps: 355.03 would round to 360 and
        // becomes 0.
        l.draggShapePoint(c.pointer, kShiftKeyMask);
        // Snapping changes only the angle; the end stays as far from the start as the pointer is.
        const double distance = std::hypot(c.pointer.x, c.pointer.y);
        const double t = c.degree * M_PI / 180;
        expectNear(l.getEndPoint(), {distance * std::cos(t), distance * std::sin(t)}, 1e-9);
    }
    KROLineObject l;
    l.createLineShape({0, 0});
    l.draggShapePoint({100, 50}, kShiftKeyMask);
    EXPECT_NEAR(std::hypot(l.getEndPoint().x, l.getEndPoint().y), 111.803, 1e-3);
    // Each drag step works from the fixed start point and the current pointer, so dropping Shift
    // removes the earlier snap completely.
    l.draggShapePoint({100, 50}, 0);
    EXPECT_EQ(l.getEndPoint(), (gfx::Point{100, 50}));
    EXPECT_EQ(l.getRect(), gfx::Rect(0, 0, 100, 50));
}

TEST(LineObject, EndHandlesMapToCornersAndBodyHits)
{
    struct Case {
        gfx::Point s, e;
        // The numbers belong to corners of the bounding rectangle: 1 top left, 3 top right, 6
        // bottom left, 8 bottom right. Start and end take the number of the corner they lie on, so
        // reversing a line swaps its two numbers.
        long startTracker, endTracker;
    } cases[] = {
        {{50, 50}, {150, 100}, 1, 8},
        {{150, 50}, {50, 100}, 3, 6},
        {{150, 100}, {50, 50}, 8, 1},
        {{50, 100}, {150, 50}, 6, 3},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        auto l = line(c.s, c.e);
        track(*l, *canvas.ctx);
        EXPECT_EQ(l->trackerStart(), c.s);
        EXPECT_EQ(l->trackerEnd(), c.e);
        EXPECT_EQ(l->hitTest(c.s), c.startTracker);
        EXPECT_EQ(l->hitTest(c.e), c.endTracker);
        // The rotate zones lie just beyond each end.
        const double ox = c.e.x > c.s.x ? -6 : 6, oy = c.e.y > c.s.y ? -6 : 6;
        // The zone at the start answers 9 and the one at the end 10. For the line from (50, 50) to
        // (150, 100) both offsets are -6, so the probes fall at (44, 44) and (156, 106).
        EXPECT_EQ(l->hitTest({c.s.x + ox, c.s.y + oy}), 9);
        EXPECT_EQ(l->hitTest({c.e.x - ox, c.e.y - oy}), 10);
    }

    Canvas canvas;
    auto l = line({50, 50}, {150, 50});
    track(*l, *canvas.ctx);
    // 0 means the body and -1 a miss. The body's reach to the side ends between 2.9 and 3.1 units
    // from the line.
    EXPECT_EQ(l->hitTest({100, 52.9}), 0);
    EXPECT_EQ(l->hitTest({100, 53.1}), -1);
    EXPECT_EQ(l->hitTest({156, 50}), 10); // beyond the end: the rotate zone
    EXPECT_EQ(l->hitTest({160, 50}), -1);
    l->setLocked(true);
    // Locking switches off the end handles, so the start point now answers as part of the body
    // instead of with a corner number.
    EXPECT_EQ(l->hitTest({50, 50}), 0); // only the body or nothing
    EXPECT_EQ(l->hitTest({45, 45}), -1);
    EXPECT_EQ(l->hitTest({100, 51}), 0);
    EXPECT_DOUBLE_EQ(l->rotateDegree(), 0);
    // rotateDegree() reports the line's own direction, and straight down the page is 90.
    auto steep = line({0, 0}, {0, 100});
    track(*steep, *canvas.ctx);
    EXPECT_DOUBLE_EQ(steep->rotateDegree(), 90);
}

TEST(LineObject, RotationBecomesNewPoints)
{
    auto l = line({0, 0}, {100, 0});
    // The turn is about the midpoint (50, 0): the start, 50 to its left, moves to 50 above it, and
    // the end to 50 below. The angle goes into the points and getDegree() returns to 0, so it
    // cannot be applied a second time when drawing.
    l->setRotateDegree(90);
    expectNear(l->getStartPoint(), {50, -50}, 1e-4);
    expectNear(l->getEndPoint(), {50, 50}, 1e-4);
    EXPECT_EQ(l->getDegree(), 0);

    // A rotation drag takes the direction at the start plus the delta, Shift in 15-degree steps.
    struct Case {
        // The line starts at direction 0, so the delta is also the unsnapped result. The Shift
        // steps change over at 22.5, which is why 22 gives 15 and 23 gives 30.
        double delta;
        unsigned long flags;
        double direction;
    } cases[] = {{90, 0, 90}, {22, kShiftKeyMask, 15}, {23, kShiftKeyMask, 30}, {-25, 0, 335}};
    for (const Case& c : cases) {
        auto d = line({0, 0}, {100, 0});
        d->startHandringTracekrWith(10);
        EXPECT_EQ(d->degreeFlat(), 0);
        // The delta counts from the start of the drag, not from the last step: 90 sent twice stays
        // at 90 and does not reach 180.
        d->rotateObject(c.delta, c.flags);
        d->rotateObject(c.delta, c.flags); // steps are not accumulated
        const gfx::Point s = d->getStartPoint(), e = d->getEndPoint();
        // atan2 answers between -180 and 180, so a negative angle is lifted by 360: the -25 case
        // becomes 335.
        double dir = std::atan2(e.y - s.y, e.x - s.x) * 180 / M_PI;
        if (dir < 0)
            dir += 360;
        EXPECT_NEAR(dir, c.direction, 1e-3) << c.delta;
        EXPECT_NEAR(std::hypot(e.x - s.x, e.y - s.y), 100, 1e-3);
        expectNear({(s.x + e.x) / 2, (s.y + e.y) / 2}, {50, 0}, 1e-4);
        EXPECT_EQ(d->getDegree(), 0);
        // Cancelling brings back the points held when the drag began, whatever the steps in
        // between did.
        d->cancelHandringTracker();
        EXPECT_EQ(d->getStartPoint(), (gfx::Point{0, 0}));
        EXPECT_EQ(d->getEndPoint(), (gfx::Point{100, 0}));
    }

    // The flat points lay a 45-degree line horizontally about its midpoint.
    auto diag = line({0, 0}, {100, 100});
    diag->startHandringTracekrWith(9);
    EXPECT_NEAR(diag->degreeFlat(), 45, 1e-9);
    // The length is 141.4214, so the flat ends lie half of that, 70.7107, to either side of the
    // midpoint (50, 50).
    expectNear(diag->startPointFlat(), {50 - 70.7107, 50}, 1e-3);
    expectNear(diag->endPointFlat(), {50 + 70.7107, 50}, 1e-3);
    diag->setLocked(true);
    // A locked line ignores the step even though a drag is already open.
    diag->rotateObject(30, 0);
    EXPECT_EQ(diag->getEndPoint(), (gfx::Point{100, 100}));
}

TEST(LineObject, ResizeByHandles)
{
    struct Case {
        gfx::Point s, e;
        long tracker;
        unsigned long flags;
        // Tells that the step is mainly horizontal, so with a modifier the width leads. In the
        // proportional case the width becomes 100 + 50 = 150 and the height follows as 75, while
        // the y step of 3 is dropped. A flat line under Shift moves along its own axis whatever
        // this says: the step (30, 40) moves the horizontal line's start by 30 in x only.
        bool horz;
        gfx::Point move;
        gfx::Point wantStart, wantEnd;
    } cases[] = {
        // Free: the start handle of a type-0 line (tracker 1).
        {{0, 0}, {100, 50}, 1, 0, false, {10, 20}, {10, 20}, {100, 50}},
        // Past the opposite end the direction reverses.
        {{0, 0}, {100, 50}, 8, 0, false, {-150, -80}, {0, 0}, {-50, -30}},
        // Horizontal right-to-left line, start handle (tracker 8), Shift, mainly vertical step.
        {{100, 0}, {0, 0}, 8, kShiftKeyMask, false, {30, 40}, {130, 0}, {0, 0}},
        // Vertical line keeps vertical.
        {{0, 0}, {0, 100}, 3, kShiftKeyMask, true, {25, 10}, {0, 10}, {0, 100}},
        // Proportional corner drag.
        {{0, 0}, {100, 50}, 8, kShiftKeyMask, true, {50, 3}, {0, 0}, {150, 75}},
        // Square anchored at the opposite corner.
        {{0, 0}, {100, 50}, 8, kCommandKeyMask, true, {30, 0}, {0, 0}, {130, 130}},
        // The start handle of a type-3 line (tracker 6), free.
        {{0, 50}, {100, 0}, 6, 0, false, {-10, 10}, {-10, 60}, {100, 0}},
    };
    for (const Case& c : cases) {
        auto l = line(c.s, c.e);
        // The tracker must match the corner that the moved end lies on, so it depends on the
        // direction type of each line.
        l->startHandringTracekrWith(c.tracker);
        l->resizeObject(c.move, c.tracker, c.flags, c.horz, {0, 0});
        expectNear(l->getStartPoint(), c.wantStart);
        expectNear(l->getEndPoint(), c.wantEnd);
        // Ending the drag, unlike cancelling it, keeps the resized points and only clears the
        // tracker number to -1.
        l->endHandringTracker();
        EXPECT_EQ(l->handringTrackerNumber(), -1);
        expectNear(l->getStartPoint(), c.wantStart);
    }
    // A point-sized line ignores a proportional step.
    auto dot = line({5, 5}, {5, 5});
    // Without width or height there is no proportion to keep, so the Shift step leaves both points
    // where they are.
    dot->startHandringTracekrWith(8);
    dot->resizeObject({10, 10}, 8, kShiftKeyMask, true, {0, 0});
    EXPECT_EQ(dot->getEndPoint(), (gfx::Point{5, 5}));
    // A shift of the centre moves the normalised rectangle.
    auto shifted = line({0, 0}, {100, 50});
    shifted->startHandringTracekrWith(8);
    // The step widens the rectangle from 100 to 110, and the centre shift then moves the whole of
    // it by (-5, -5).
    shifted->resizeObject({10, 0}, 8, 0, false, {-5, -5});
    EXPECT_EQ(shifted->getRect(), gfx::Rect(-5, -5, 110, 50));
}

TEST(LineObject, DrawsItsColourAtItsWidth)
{
    Canvas canvas;
    auto l = line({20, 100}, {180, 100});
    l->setAttributes({{"AppMenuLineWidth", 30}, {"AppMenuColorRGB", ColorRGB(0, 0, 255).archiveValues()}});
    ASSERT_TRUE(l->drawObject(*canvas.ctx, l->getRect(), {0, 0, 200, 200}, 0.004, 1, 300, false));
    // 30 / 300 * 25.4 * 1000 * 0.004 = 10.16 units wide about y = 100.
    EXPECT_EQ(canvas.image->pixel(100, 100), 0xFF0000FFu);
    // Half the width is 5.08, so the stroke covers about 94.9 to 105.1 in y. Row 95 is painted and
    // row 107 is clear; shifting a pixel right by 24 bits leaves its alpha.
    EXPECT_EQ(canvas.image->pixel(100, 95), 0xFF0000FFu);
    EXPECT_EQ(canvas.image->pixel(100, 107) >> 24, 0u);
    // The line starts at x = 20, so column 10 stays clear even if the ends reached out by half the
    // width.
    EXPECT_EQ(canvas.image->pixel(10, 100) >> 24, 0u);
}

TEST(LineObject, AttributesArchiveAndCopy)
{
    auto l = line({10, 20}, {110, 70});
    struct Case {
        QVariant width;
        float expected;
    } widths[] = {{0.5, 1}, {150, 100}, {12.25, 12.25f}, {QVariant(), 12.25f}, {QString("x"), 12.25f}};
    // The cases share one line, so their order matters: 0.5 is raised to 1, 150 is cut to 100,
    // 12.25 is taken as it is, and the empty and non-numeric values after it leave 12.25 in place.
    for (const Case& c : widths) {
        l->setAttributes({{"AppMenuLineWidth", c.width}});
        EXPECT_EQ(l->attribute("AppMenuLineWidth").toFloat(), c.expected);
    }
    l->setAttribute(0.5, "AppMenuLineWidth");
    EXPECT_EQ(l->lineWidth(), 1);
    // One attribute feeds two forms of the colour: lineColorRGB() with parts from 0 to 255 and
    // lineColor() with the same parts divided by 255.
    l->setAttribute(ColorRGB(10, 20, 30).archiveValues(), "AppMenuColorRGB");
    EXPECT_EQ(l->lineColorRGB()->selectColorGreen(), 20);
    EXPECT_NEAR(l->lineColor().component(0), 10 / 255.0, 1e-9);
    l->setAttributes({{"AppMenuAngle", 45.0f}}); // a line keeps no rotation
    const QVariantMap a = l->attributes();
    EXPECT_EQ(a.value("AppMenuAngle").toFloat(), 0);
    EXPECT_EQ(a.value("AppMenuLineWidth").toFloat(), 1);
    EXPECT_EQ(a.value("AppMenuColorRGB").toMap().value("blue").toInt(), 30);
    EXPECT_FALSE(l->attribute("AppMenuObjType").isValid());
    QVariantMap out;
    EXPECT_EQ(l->getRectAndAttributes(&out), gfx::Rect(10, 20, 100, 50));
    EXPECT_EQ(out, a);

    // setRect:withAttributes: places the points first, then applies the attributes.
    l->setRectWithAttributes({0, 0, 10, 10}, {{"AppMenuLineWidth", 7}});
    // The line still runs right and down, so its end takes the bottom right corner of the new
    // rectangle.
    EXPECT_EQ(l->getEndPoint(), (gfx::Point{10, 10}));
    EXPECT_EQ(l->lineWidth(), 7);
    // ... while the point form leaves them alone.
    l->setStartPointEndPointWithAttributes({10, 20}, {110, 70}, {{"AppMenuLineWidth", 50}});
    EXPECT_EQ(l->lineWidth(), 7);

    Canvas canvas;
    // Drawing the handles sets the tracker points, which are expected back from both the archive
    // and the copy below.
    track(*l, *canvas.ctx);
    KeyedArchiver ar;
    l->encodeWithCoder(ar);
    KeyedUnarchiver u(ar.encodedData());
    auto back = KROLineObject::initWithCoder(u);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getStartPoint(), (gfx::Point{10, 20}));
    EXPECT_EQ(back->getEndPoint(), (gfx::Point{110, 70}));
    EXPECT_EQ(back->getRect(), gfx::Rect(10, 20, 100, 50));
    EXPECT_EQ(back->lineWidth(), 7);
    EXPECT_EQ(back->lineColorRGB()->selectColorRed(), 10);
    EXPECT_NEAR(back->lineColor().component(2), 30 / 255.0, 1e-9);
    EXPECT_EQ(back->trackerEnd(), (gfx::Point{110, 70}));
    EXPECT_EQ(back->imageEffect()->isEnableKeyLine, 0);

    auto copy = l->copy();
    // copy() answers with a more general type; the cast holds because the copy of a line is a
    // line.
    auto& c = static_cast<KROLineObject&>(*copy);
    EXPECT_EQ(c.getEndPoint(), (gfx::Point{110, 70}));
    EXPECT_EQ(c.lineWidth(), 7);
    // The copy has a colour object of its own with equal values. With a shared one, changing the
    // colour in place would recolour both lines.
    EXPECT_NE(c.lineColorRGB(), l->lineColorRGB());
    EXPECT_EQ(c.lineColorRGB()->selectColorBlue(), 30);
    EXPECT_EQ(c.trackerStart(), (gfx::Point{10, 20}));
    EXPECT_EQ(c.degreeFlat(), 0);
}
