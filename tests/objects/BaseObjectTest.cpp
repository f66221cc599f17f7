/*
 * Exercises the base class of the page objects: its start state, hit testing and frame drawing,
 * mirroring and sizes, dragging by a handle, attributes and effects, and finally archiving and
 * copying. A drag is started with a tracker number, which saves the starting geometry, then
 * changed through the rectangle or the angle, and ended or cancelled. Hit tests read outlines that
 * an earlier drawTracker call built, so the helpers draw into a small canvas first. System
 * settings and the open album come from one shared fake, which tests that change it reset at their
 * end. The last test checks the snapping rule of the fake page that the drag tests use.
 */
#include "effects/ImageEffect.h"
#include "objects/KROBaseObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"

#include <QSizeF>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::FakeAlbum;
using lumora::testing::FakePage;

namespace {

constexpr unsigned long kShift = kShiftKeyMask;
constexpr unsigned long kCommand = kCommandKeyMask;

// Reports the line type and refuses rotation, to show that turning by a drag still works for this
// type.
class LineLike : public KROBaseObject {
public:
    long objectType() const override { return kObjectTypeLine; }
    bool canRotate() const override { return false; }
};

// A base object dragged from the start rectangle (1000, 1000, 4000, 2000).
std::unique_ptr<KROBaseObject> dragged(double rotation, long tracker)
{
    auto o = std::make_unique<KROBaseObject>();
    o->setRect({1000, 1000, 4000, 2000});
    o->setRotateDegree(rotation);
    // Starting the drag saves the current geometry as the base for later moves, so rectangle and
    // angle must be set before it.
    o->startHandringTracekrWith(tracker);
    return o;
}

} // namespace

TEST(BaseObject, InitialStateAndCapabilities)
{
    KROBaseObject o;
    EXPECT_EQ(o.objectType(), -1);
    EXPECT_FALSE(o.isSelected());
    EXPECT_FALSE(o.isLocked());
    EXPECT_EQ(o.handringTrackerNumber(), -1);
    EXPECT_EQ(o.rotateDegree(), 0);
    EXPECT_TRUE(o.isRedrawDisplay());
    EXPECT_TRUE(o.tATS().isIdentity());
    // With neither a display size nor a quality in the settings the value is 640.
    EXPECT_EQ(o.readImageSizeVal(), 640);
    ASSERT_NE(o.bookColorSpace(), nullptr); // sRGB when the book names no profile
    ASSERT_NE(o.imageEffect(), nullptr);
    EXPECT_TRUE(o.imageEffect()->canSetDropShadow);
    EXPECT_TRUE(o.imageEffect()->canSetKeyLine);
    EXPECT_TRUE(o.imageEffect()->canSetInvisible);
    // The base class offers shadow, key line and invisibility but not tone or overlay.
    EXPECT_FALSE(o.imageEffect()->canSetTone);
    EXPECT_FALSE(o.imageEffect()->canSetOverlay);
    ASSERT_TRUE(o.allImageFilePath().has_value());
    EXPECT_TRUE(o.allImageFilePath()->isEmpty());
    EXPECT_TRUE(o.canMove() && o.canResize() && o.canRotate() && o.canReverse());
    // The lock overrides all four abilities at once.
    o.setLocked(true);
    EXPECT_FALSE(o.canMove() || o.canResize() || o.canRotate() || o.canReverse());

    // 3 and 4 count as the same type although the numbers differ; 3 and 5 do not.
    EXPECT_TRUE(KROBaseObject::isEqualObjectType(3, 4));
    EXPECT_FALSE(KROBaseObject::isEqualObjectType(3, 5));
    EXPECT_TRUE(KROBaseObject::isEqualObjectType(7, 7));

    // Indexed by tracker number: 0 is the body, 1 to 8 are the resize handles and 9 to 12 the
    // rotate corners. Numbers outside this range answer 0.
    const double expected[13] = {0, 135, 90, 45, 180, 0, 225, 270, 315, 135, 45, 225, 315};
    for (long t = 0; t <= 12; ++t)
        EXPECT_EQ(o.getTrackerCorrectionAngle(t), expected[t]) << t;
    EXPECT_EQ(o.getTrackerCorrectionAngle(-1), 0);
    EXPECT_EQ(o.getTrackerCorrectionAngle(13), 0);
}

TEST(BaseObject, ReadImageSizeFollowsDisplayAndQuality)
{
    FakeAppServices& app = FakeAppServices::shared();
    app.systemSettings = {{"DOCUMENT_QUALITY", QVariantMap{{"IMAGERATION", "50"}}},
                          {"DISPLAY_SIZE", QSizeF(2560, 1440)}};
    EXPECT_EQ(KROBaseObject().readImageSizeVal(), 1280);
    app.systemSettings["DOCUMENT_QUALITY"] = QVariantMap{{"IMAGERATION", "33"}};
    EXPECT_EQ(KROBaseObject().readImageSizeVal(), 844); // 2560 x 33 / 100 truncated
    app.systemSettings["DOCUMENT_QUALITY"] = QVariantMap{{"IMAGERATION", "0"}};
    // A rate of 0 would give an image size of 0, so the default of 640 is used instead.
    EXPECT_EQ(KROBaseObject().readImageSizeVal(), 640);
    // The services are shared, and the initial-state test counts on 640, which needs these
    // settings gone.
    app.reset();
}

// --- trackers and hit testing ---------------------------------------------------------------

namespace {
// Selected object whose view rectangle is (100.5, 100.5, 200, 100), handles built.
std::unique_ptr<KROBaseObject> tracked(gfx::Context& ctx, double rotation = 0, bool isActive = false,
                                       bool isInGroup = false, bool isDrawTracker = false)
{
    auto o = std::make_unique<KROBaseObject>();
    o->setRotateDegree(rotation);
    o->setSelected(true);
    // The half pixel puts a thin line on pixel centres: a stroke of width 1 around y = 100.5 fills
    // exactly row 100, so single pixels can be compared.
    const gfx::Rect view(100.5, 100.5, 200, 100);
    o->createTransformStruct(view);
    // Builds the handle outlines that hitTest reads. The transform has to be set up first.
    o->drawTracker(ctx, view, isActive, isInGroup, isDrawTracker);
    return o;
}

// The context draws into the image, so the image is declared first: it is created before the
// context and destroyed after it.
struct Canvas {
    std::unique_ptr<gfx::Image> image = gfx::Image::create(400, 300);
    std::unique_ptr<gfx::Context> ctx;
    Canvas()
    {
        ctx = std::make_unique<gfx::Context>(*image);
        ctx->concatYFlip(); // view coordinates, y down
    }
    uint32_t at(int x, int y) const { return image->pixel(x, y); }
};
} // namespace

TEST(BaseObject, HitTestOrderRimAndRotation)
{
    Canvas c;
    auto o = tracked(*c.ctx);
    // Handles are numbered row by row from the top left (1) to the bottom right (8), followed by
    // the rotate rims of the four corners (9 to 12). 0 is the body and -1 a miss.
    struct Case {
        gfx::Point p;
        long expected;
    } cases[] = {
        {{102, 102}, 1},  // in both the resize and the rotate square of the corner: resize first
        {{94, 94}, 9},    // only in the rotate rim
        {{200, 98}, 2},   {{298, 102}, 3}, {{103, 150}, 4}, {{302, 150}, 5},
        {{102, 199}, 6},  {{200, 203}, 7}, {{299, 199}, 8},
        {{306, 94}, 10},  {{94, 206}, 11}, {{306, 206}, 12},
        {{200, 150}, 0},  {{50, 50}, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(o->hitTest(k.p), k.expected) << k.p.x << "," << k.p.y;

    // Locked: neither resize nor rotate applies; the rim falls through to the body test.
    o->setLocked(true);
    // The point lies inside the rectangle, so with the handles out of play it counts as the body.
    // The two points after it lie just outside and miss.
    EXPECT_EQ(o->hitTest({102, 102}), 0);
    EXPECT_EQ(o->hitTest({94, 94}), -1);
    EXPECT_EQ(o->hitTest({200, 98}), -1);

    // Turned by 90 degrees (clockwise in the y-down view): the top-left handle lies top right.
    auto r = tracked(*c.ctx, 90);
    // The centre is (200.5, 150.5) and the corner lies 100 left and 50 above it. The quarter turn
    // moves it to 50 right and 100 above, which is (250.5, 50.5).
    EXPECT_EQ(r->hitTest({250.5, 50.5}), 1);
    EXPECT_EQ(r->hitTest({200.5, 150.5}), 0);
    EXPECT_EQ(r->hitTest({100.5, 100.5}), -1); // the unturned corner is outside

    // Handles last drawn for a group member: only the body counts.
    auto g = tracked(*c.ctx, 0, false, true, false);
    EXPECT_TRUE(g->isInGroup());
    EXPECT_EQ(g->hitTest({102, 102}), 0);
    EXPECT_EQ(g->hitTest({200, 98}), -1);
}

TEST(BaseObject, DrawTrackerFrames)
{
    // The view's top edge runs along row 100. A pixel value of 0 means that nothing was drawn
    // there, as the canvas starts out transparent.
    constexpr uint32_t kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kYellow = 0xFFFFDE00;
    {
        Canvas c;
        tracked(*c.ctx, 0, /*isActive*/ false);
        EXPECT_EQ(c.at(112, 100), kBlue); // dash on: 10..16 from the corner
        EXPECT_EQ(c.at(117, 100), 0u);    // dash off: 16..20
        EXPECT_EQ(c.at(200, 103), kWhite); // inside the top-middle handle
        EXPECT_EQ(c.at(150, 150), 0u);
    }
    {
        Canvas c;
        tracked(*c.ctx, 0, /*isActive*/ true);
        EXPECT_EQ(c.at(112, 100), kBlue);
        EXPECT_EQ(c.at(117, 100), kBlue); // solid
        EXPECT_EQ(c.at(200, 103), kWhite);
    }
    {
        Canvas c;
        auto o = std::make_unique<KROBaseObject>();
        o->setSelected(true);
        // A locked object gets a yellow frame that is solid even when it is not active, and no
        // handles, in keeping with its refusal to resize or rotate.
        o->setLocked(true);
        const gfx::Rect view(100.5, 100.5, 200, 100);
        o->createTransformStruct(view);
        o->drawTracker(*c.ctx, view, false, false, false);
        EXPECT_EQ(c.at(117, 100), kYellow); // solid even though not active
        EXPECT_EQ(c.at(200, 100), kYellow);
        EXPECT_EQ(c.at(200, 103), 0u); // no handles
        EXPECT_NE(c.at(117, 101), 0u); // 1.1 wide reaches into the next row a little
    }
    {
        Canvas c;
        tracked(*c.ctx, 0, false, /*isInGroup*/ true, /*isDrawTracker*/ false);
        EXPECT_EQ(c.at(112, 100), 0u); // a group member not selected inside its group
    }
    {
        Canvas c;
        tracked(*c.ctx, 0, true, true, true);
        EXPECT_EQ(c.at(117, 100), kBlue); // frame without handles
        EXPECT_EQ(c.at(200, 103), 0u);
    }
    {
        Canvas c;
        auto o = std::make_unique<KROBaseObject>();
        o->setSelected(true);
        // The first argument marks a thumbnail drawing and has to be set before drawTracker, which
        // looks at it to leave out the frame.
        o->drawSelect(true, false, false, false, false);
        const gfx::Rect view(100.5, 100.5, 200, 100);
        o->createTransformStruct(view);
        o->drawTracker(*c.ctx, view, true, false, false);
        EXPECT_EQ(c.at(117, 100), 0u); // thumbnails show no frame
        EXPECT_EQ(o->hitTest({200, 98}), 2); // but the outlines are rebuilt
    }
}

// --- geometry -------------------------------------------------------------------------------

TEST(BaseObject, MirroringAndRealObjectSize)
{
    KROBaseObject o;
    o.setRotateDegree(30);
    // Mirroring changes nothing but the angle: horizontally it becomes 360 - 30 = 330, vertically
    // 180 - 30 = 150. The reverse flags stay off, and a locked object keeps its angle.
    o.reverceHorz();
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 330);
    o.setRotateDegree(30);
    o.reverceVert();
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 150);
    o.setRotateDegree(0);
    o.reverceVert();
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 180);
    EXPECT_FALSE(o.isHReverse() || o.isVReverse());
    o.setLocked(true);
    o.reverceHorz();
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 180);

    KROBaseObject s;
    s.setRect({0, 0, 100, 50});
    // Width and height change places from 45 up to but not including 135 degrees, and again from
    // 225 up to 315, so the lower bounds swap and the upper ones do not.
    struct {
        double degree;
        gfx::Size expected;
    } sizes[] = {{90, {50, 100}}, {44.9, {100, 50}}, {45, {50, 100}}, {135, {100, 50}},
                 {225, {50, 100}}, {315, {100, 50}}};
    for (const auto& k : sizes) {
        s.setRotateDegree(k.degree);
        EXPECT_EQ(s.realObjectSize(), k.expected) << k.degree;
    }
    s.setRect({1000, 1000, 100, 50});
    s.setRotateDegree(90);
    // The given size is the one seen on the page, so at 90 degrees it is stored swapped as 80 x
    // 40. The centre stays at (1050, 1025), which puts the corner at (1010, 1005).
    s.setRealObjectSize({40, 80});
    EXPECT_EQ(s.getRect(), gfx::Rect(1010, 1005, 80, 40));

    // Angles are brought into the range from 0 up to but not including 360, so both 360 and -360
    // become 0.
    for (auto [in, out] : {std::pair{-30.0, 330.0}, {720.0, 0.0}, {360.0, 0.0}, {-360.0, 0.0}, {725.0, 5.0}}) {
        o.setLocked(false);
        o.setRotateDegree(in);
        EXPECT_DOUBLE_EQ(o.rotateDegree(), out) << in;
    }
}

TEST(BaseObject, RealRectDuringResize)
{
    KROBaseObject o;
    o.setRect({1000, 1000, 4000, 2000});
    o.startHandringTracekrWith(5);
    o.setRect({1000, 1000, 4010, 2000});
    EXPECT_EQ(o.getRealRect(), gfx::Rect(1000, 1000, 4010, 2000));

    KROBaseObject t;
    t.setRect({1000, 1000, 4000, 2000});
    t.setRotateDegree(180);
    t.startHandringTracekrWith(5);
    t.setRect({1000, 1000, 4010, 2000});
    const gfx::Rect real = t.getRealRect();
    // Handle 5 is the right edge, which lies on the left after a half turn. Widening by 10 must
    // therefore move the centre 5 to the left, from 3000 to 2995, so that the opposite edge stays
    // where it is.
    EXPECT_NEAR(real.midX(), 3000 - 5, 1e-9);
    EXPECT_NEAR(real.midY(), 2000, 1e-9);
    EXPECT_EQ(real.size, gfx::Size(4010, 2000));
    // During a group resize the stored rectangle is returned without that correction.
    t.setGroupResize(true);
    EXPECT_EQ(t.getRealRect(), gfx::Rect(1000, 1000, 4010, 2000));
    t.setGroupResize(false);
    // Ending the drag writes the corrected rectangle into the object. Until then getRect still
    // holds the uncorrected one.
    t.endHandringTracker();
    EXPECT_NEAR(t.getRect().midX(), 2995, 1e-9);
    EXPECT_EQ(t.handringTrackerNumber(), -1);
    EXPECT_FALSE(t.isGroupResize());
}

// --- resizing and rotating ------------------------------------------------------------------

TEST(BaseObject, MoveValuesAtRotationZero)
{
    // The size is the pointer's distance from the dragged handle. Shift keeps the 2:1 shape, led
    // by width (-100 gives -50) or by height (-200 gives -400). Command makes a square: the width
    // grows to 4100, so the height needs 2100 more. Both keys together act like none, and trackers
    // 0 and 9 do not resize.
    struct Case {
        long tracker;
        unsigned long flags;
        bool dirH;
        gfx::Size expected;
    } cases[] = {
        {1, 0, true, {-100, -200}},
        {1, kShift, true, {-100, -50}},
        {1, kShift, false, {-400, -200}},
        {1, kCommand, true, {-100, -2100}},
        {1, kCommand | kShift, true, {-100, -200}},
        {2, 0, true, {-2100, -200}},
        {0, 0, true, {0, 0}},
        {9, 0, true, {0, 0}},
    };
    for (const Case& k : cases) {
        auto o = dragged(0, k.tracker);
        const gfx::Size v = o->getRealMoveValueFor({900, 800}, k.tracker, k.flags, k.dirH, nullptr);
        EXPECT_NEAR(v.width, k.expected.width, 1e-9) << k.tracker << " " << k.flags << " " << k.dirH;
        EXPECT_NEAR(v.height, k.expected.height, 1e-9) << k.tracker << " " << k.flags << " " << k.dirH;
    }
    // A page without guides changes nothing.
    FakePage page;
    auto o = dragged(0, 1);
    EXPECT_EQ(o->getRealMoveValueFor({900, 800}, 1, 0, true, &page), gfx::Size(-100, -200));
}

TEST(BaseObject, MoveValuesWithSnapping)
{
    FakePage page;
    page.snapDistance = 100;
    page.verticalGuides = {1000};
    page.horizontalGuides = {1000};
    {
        // Both snaps change by the same share of the extent: x wins and y follows the diagonal.
        auto o = dragged(0, 1);
        const gfx::Size v = o->getRealMoveValueFor({930, 965}, 1, kShift, true, &page);
        EXPECT_NEAR(v.width, 0, 1e-9);
        EXPECT_NEAR(v.height, 0, 1e-9);
    }
    {
        // Without a constraint each coordinate snaps on its own.
        auto o = dragged(0, 1);
        // x goes from 930 to the guide at 1000 and y from 1040 to its own, which is where the
        // corner started, so nothing moves.
        EXPECT_EQ(o->getRealMoveValueFor({930, 1040}, 1, 0, true, &page), gfx::Size(0, 0));
    }
    {
        // A guide on the far side of the anchor is not taken.
        FakePage beyond;
        beyond.snapDistance = 100;
        beyond.verticalGuides = {6000};
        auto o = dragged(0, 1);
        // The opposite corner is at x = 5000. The guide at 6000 is within reach of 5950 but lies
        // beyond that corner, so the pointer's own distance of 4950 is returned.
        EXPECT_EQ(o->getRealMoveValueFor({5950, 1000}, 1, 0, true, &beyond), gfx::Size(4950, 0));
    }
    {
        // Page edges: the far edge for a handle that moves towards larger values.
        FakePage edges;
        edges.pageRect = {0, 0, 6000, 4000};
        edges.nearEdgeDistance = 50;
        edges.farEdgeDistance = 50;
        auto o = dragged(0, 8);
        // x = 5980 is within 50 of the page's right edge at 6000, which makes the move 1000 from
        // the corner at 5000. y = 3010 is far from 4000 and stays as it is.
        EXPECT_EQ(o->getRealMoveValueFor({5980, 3010}, 8, 0, true, &edges), gfx::Size(1000, 10));
        auto n = dragged(0, 1);
        EXPECT_EQ(n->getRealMoveValueFor({30, 1000}, 1, 0, true, &edges), gfx::Size(-1000, 0));
    }
    {
        // An edge handle at 90 degrees moves in x and snaps there only.
        FakePage g;
        g.snapDistance = 100;
        g.verticalGuides = {4100};
        g.horizontalGuides = {2550};
        auto o = dragged(90, 2);
        // The turned top edge has its middle at (4000, 2000). x = 4080 snaps to 4100, which is 100
        // outwards and so a height of -100. The 500 along the edge is kept, although the guide at
        // 2550 is within reach of y = 2500.
        const gfx::Size v = o->getRealMoveValueFor({4080, 2500}, 2, 0, true, &g);
        EXPECT_NEAR(v.width, 500, 1e-3);
        EXPECT_NEAR(v.height, -100, 1e-3);
    }
}

TEST(BaseObject, MoveValuesAtThirtyDegrees)
{
    auto o = dragged(30, 1);
    // Moves are given along the object's own axes. The turned corner lies at about (1767.95,
    // 133.97), the pointer is (-837.95, 686.03) away from it, and turning that back by 30 degrees
    // gives (-382.67, 1013.09).
    const gfx::Size v = o->getRealMoveValueFor({930, 820}, 1, 0, true, nullptr);
    EXPECT_NEAR(v.width, -382.673, 5e-4);
    EXPECT_NEAR(v.height, 1013.090, 5e-4);

    // Edge handle: the moved corners snap (top left in y, top right in x); the smaller normal
    // shift wins.
    FakePage page;
    page.snapDistance = 30;
    page.horizontalGuides = {1000};
    page.verticalGuides = {4700};
    auto e = dragged(30, 2);
    // The unsnapped normal move is 1013.09. The top left corner needs 13.09 less to reach y =
    // 1000, the top right 51.01 more to reach x = 4700, so the first is taken and leaves 1000.
    const gfx::Size s = e->getRealMoveValueFor({930, 820}, 2, 0, true, &page);
    EXPECT_NEAR(s.width, -2382.673, 5e-4); // along the edge: the pointer from the edge midpoint
    EXPECT_NEAR(s.height, 1000.000, 5e-4);

    // Only the top-right corner snaps: its shift is taken.
    FakePage right;
    right.snapDistance = 30;
    right.verticalGuides = {4700};
    auto r = dragged(30, 2);
    const gfx::Size t = r->getRealMoveValueFor({930, 820}, 2, 0, true, &right);
    EXPECT_NEAR(t.height, 1013.090 + 51.01, 0.01);
}

TEST(BaseObject, RotationSnapAndDragProtocol)
{
    // With Shift the results fit adding 7.5, dividing by 15 and cutting towards zero: 22 gives 15
    // and 23 gives 30. Below zero the cut makes 0 out of -20, while -25 becomes -15, which is
    // stored as 345.
    struct Case {
        double delta;
        unsigned long flags;
        double expected;
    } cases[] = {{22, kShift, 15}, {23, kShift, 30}, {-10, kShift, 0}, {-20, kShift, 0},
                 {-25, kShift, 345}, {-25, 0, 335}, {375, 0, 15}};
    for (const Case& k : cases) {
        KROBaseObject o;
        o.startHandringTracekrWith(9);
        o.rotateObject(k.delta, k.flags);
        EXPECT_DOUBLE_EQ(o.rotateDegree(), k.expected) << k.delta;
        EXPECT_TRUE(o.isRotated());
        o.cancelHandringTracker();
        // Cancelling goes back to the angle saved at the start of the drag; ending it, as for the
        // line below, keeps the new one.
        EXPECT_DOUBLE_EQ(o.rotateDegree(), 0);
        EXPECT_EQ(o.handringTrackerNumber(), -1);
    }
    KROBaseObject locked;
    locked.setLocked(true);
    // A locked object still accepts the start of a drag; it is the turning that has no effect.
    locked.startHandringTracekrWith(9);
    locked.rotateObject(40, 0);
    EXPECT_EQ(locked.rotateDegree(), 0);

    LineLike line; // a line turns although it says it cannot
    line.startHandringTracekrWith(9);
    line.rotateObject(40, 0);
    EXPECT_EQ(line.rotateDegree(), 40);
    line.endHandringTracker();
    EXPECT_EQ(line.rotateDegree(), 40);

    // Idle: ending or cancelling changes nothing and marks no redraw.
    KROBaseObject idle;
    idle.setIsRedrawDisplay(false);
    idle.endHandringTracker();
    idle.cancelHandringTracker();
    EXPECT_FALSE(idle.isRedrawDisplay());
    idle.startHandringTracekrWith(3);
    // Tracker 3 is a resize handle. Cancelling such a drag also clears the group flag and asks for
    // a redraw, unlike the idle calls above.
    EXPECT_TRUE(idle.isResizing());
    idle.setGroupResize(true);
    idle.cancelHandringTracker();
    EXPECT_FALSE(idle.isGroupResize());
    EXPECT_TRUE(idle.isRedrawDisplay());
}

// --- attributes, effect record, colour space ------------------------------------------------

TEST(BaseObject, AngleAttribute)
{
    KROBaseObject o;
    o.setAttributes({{"AppMenuAngle", 725.0f}});
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 5);
    // The angle is handed out as a float and not as a double, so comparisons with the attribute
    // map need float values.
    EXPECT_EQ(o.attribute("AppMenuAngle").typeId(), QMetaType::Float);
    EXPECT_EQ(o.attributes(), (QVariantMap{{"AppMenuAngle", 5.0f}}));
    EXPECT_FALSE(o.attribute("AppMenuColorRGB").isValid());
    o.setAttribute(-30.0, "AppMenuAngle");
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 330);
    // An invalid value is ignored and does not reset the angle to 0.
    o.setAttribute(QVariant(), "AppMenuAngle");
    EXPECT_DOUBLE_EQ(o.rotateDegree(), 330);

    KROBaseObject locked;
    locked.setLocked(true);
    locked.setIsRedrawDisplay(false);
    // The lock keeps the angle, but the redraw mark is set all the same. The rectangle set further
    // down is taken even though the object is locked.
    locked.setAttributes({{"AppMenuAngle", 725.0f}});
    EXPECT_EQ(locked.rotateDegree(), 0);
    EXPECT_TRUE(locked.isRedrawDisplay());
    locked.setIsRedrawDisplay(false);
    locked.setRectWithAttributes({1, 2, 3, 4}, {});
    EXPECT_EQ(locked.getRect(), gfx::Rect(1, 2, 3, 4));
    EXPECT_TRUE(locked.isRedrawDisplay());

    QVariantMap out;
    EXPECT_EQ(o.getRectAndAttributes(&out), o.getRect());
    EXPECT_TRUE(out.contains("AppMenuAngle"));
}

TEST(BaseObject, EffectPartsCopyOnlyDecidedKinds)
{
    KROBaseObject o;
    const ImageEffect before = *o.imageEffect();
    ImageEffect parts;
    // -1 means undecided, so the shadow size and the invisibility rate that come with it must not
    // be copied. The key line is switched on with 1, and its width and colour go along.
    parts.isEnableDropShadow = -1;
    parts.dropShadowSize = 140;
    parts.isEnableKeyLine = 1;
    parts.keyLineWidth = 20;
    parts.setKeyLineColor(10, 20, 30);
    parts.isEnableInvisible = -1;
    parts.invisibleApplyRate = 5;
    parts.isEnableOverlay = 1;
    parts.overlayApplyRate = 77;
    o.setIsRedrawDisplay(false);
    o.setImageEffectParts(parts);
    const ImageEffect& e = *o.imageEffect();
    EXPECT_EQ(e.isEnableKeyLine, 1);
    EXPECT_EQ(e.keyLineWidth, 20);
    EXPECT_EQ(e.keylineColor, (RGBColor{10, 20, 30}));
    EXPECT_EQ(e.isEnableDropShadow, before.isEnableDropShadow);
    EXPECT_EQ(e.dropShadowSize, before.dropShadowSize);
    EXPECT_EQ(e.invisibleApplyRate, before.invisibleApplyRate);
    EXPECT_EQ(e.overlayApplyRate, before.overlayApplyRate); // left to the picture classes
    EXPECT_TRUE(o.isRedrawDisplay());

    ImageEffect whole;
    whole.keyLineWidth = 33;
    o.setImageEffect(whole);
    whole.keyLineWidth = 1;
    EXPECT_EQ(o.imageEffect()->keyLineWidth, 33); // the object keeps its own copy
}

TEST(BaseObject, ChangeColorSpaceWithoutProfileFallsBackToSRGB)
{
    KROBaseObject o;
    o.imageEffect()->setKeyLineColor(10, 20, 30);
    o.setIsRedrawDisplay(false);
    o.changeColorSpace(nullptr); // a book without a usable profile
    ASSERT_NE(o.bookColorSpace(), nullptr);
    EXPECT_TRUE(o.bookColorSpace()->isSRGB());
    // The fallback is sRGB, as before, so converting the key line colour must leave its numbers as
    // they were.
    EXPECT_EQ(o.imageEffect()->keylineColor, (RGBColor{10, 20, 30}));
    EXPECT_TRUE(o.isRedrawDisplay());
    o.changeColorSpace(gfx::ColorSpace::sRGB());
    EXPECT_EQ(o.imageEffect()->keylineColor, (RGBColor{10, 20, 30}));
}

TEST(BaseObject, ObservedPathsGoToTheOpenAlbum)
{
    KROBaseObject::addObservedPath("/a.jpg"); // no album: nothing happens
    FakeAlbum album;
    FakeAppServices::shared().album = &album;
    KROBaseObject::addObservedPath("/b.jpg");
    KROBaseObject::removeObservedPath("/c.jpg");
    // The shared services hold a plain pointer to the local album, so it is taken out before the
    // album's lifetime ends. The album's own lists can still be read afterwards.
    FakeAppServices::shared().reset();
    EXPECT_EQ(album.observedAdded, QStringList{"/b.jpg"});
    EXPECT_EQ(album.observedRemoved, QStringList{"/c.jpg"});
}

// --- archives and copies --------------------------------------------------------------------

TEST(BaseObject, ArchiveRoundTrip)
{
    Canvas c;
    KROBaseObject o;
    o.setRect({1000.25, 2000.5, 4000.125, 3000});
    o.setRotateDegree(33.3333);
    o.setSelected(true);
    o.setLocked(true);
    o.setIsAutoEliminate(true);
    const gfx::Rect view(100.5, 100.5, 200, 100);
    o.createTransformStruct(view);
    o.drawTracker(*c.ctx, view, true, true, true); // also sets the in-group flag
    o.imageEffect()->keyLineWidth = 7.1;
    o.imageEffect()->isEnableKeyLine = 1;

    KeyedArchiver a;
    o.encodeWithCoder(a);
    KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid());
    auto d = KROBaseObject::initWithCoder(u);
    EXPECT_FALSE(u.hasError());
    // The angle is archived as a float, so 33.3333 comes back as the nearest float. The transform
    // goes through the same rounding.
    EXPECT_EQ(d->rotateDegree(), 33.33330154418945);
    EXPECT_EQ(d->tATS().a, double(float(o.tATS().a)));
    EXPECT_EQ(d->tATS().b, double(float(o.tATS().b)));
    EXPECT_EQ(d->tATS().tx, double(float(o.tATS().tx)));
    // Shows that this value really loses digits on the way, so the float comparisons above are not
    // met by an exact copy.
    EXPECT_NE(d->tATS().b, o.tATS().b);
    // These coordinates have fractions of a quarter, a half and an eighth, which survive rounding
    // exactly, so plain equality works.
    EXPECT_EQ(d->getRect(), o.getRect());
    EXPECT_EQ(d->pntTranslate(), o.pntTranslate());
    // Selection and group membership belong to the session and come back off, while the lock and
    // the auto-eliminate mark are kept.
    EXPECT_FALSE(d->isSelected());
    EXPECT_FALSE(d->isInGroup());
    EXPECT_TRUE(d->isLocked());
    EXPECT_TRUE(d->isAutoEliminate());
    EXPECT_TRUE(d->isRedrawDisplay());
    EXPECT_EQ(d->handringTrackerNumber(), -1);
    EXPECT_EQ(d->readImageSizeVal(), 640);
    ASSERT_NE(d->bookColorSpace(), nullptr);
    EXPECT_EQ(d->imageEffect()->keyLineWidth, double(7.1f));
    EXPECT_EQ(d->imageEffect()->isEnableKeyLine, 1);
    EXPECT_EQ(d->imageEffect()->effectValueDic(), o.imageEffect()->effectValueDic());
    // The outlines travel along: the decoded body hit-tests like the original.
    EXPECT_EQ(d->hitTest({200.5, 150.5}), 0);
    EXPECT_EQ(d->trackerPath(5).elements().size(), o.trackerPath(5).elements().size());

    // Garbage gives an object with zero values, no crash.
    KeyedUnarchiver bad(QByteArray("LMKA\x01\x00garbage", 13));
    EXPECT_FALSE(bad.isValid());
    auto z = KROBaseObject::initWithCoder(bad);
    EXPECT_EQ(z->getRect(), gfx::Rect());
    ASSERT_NE(z->imageEffect(), nullptr);
    // No outlines could be decoded, so even the origin is a miss.
    EXPECT_EQ(z->hitTest({0, 0}), -1);
}

TEST(BaseObject, CopyRules)
{
    KROBaseObject o;
    o.setRect({1, 2, 3, 4});
    o.setRotateDegree(20);
    o.setLocked(true);
    o.setSelected(true);
    o.startHandringTracekrWith(3);
    o.rotateObject(10, 0); // locked: no turn, but the start angle was saved
    o.drawSelect(true, true, true, true, true);
    o.imageEffect()->keyLineWidth = 12;

    std::unique_ptr<KROObject> copy = o.copy();
    auto* c = dynamic_cast<KROBaseObject*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isLocked());
    EXPECT_TRUE(c->isSelected());
    EXPECT_EQ(c->handringTrackerNumber(), 3);
    // The copy does not take over the saved start angle: the original started its drag at 20
    // degrees, the copy reads 0. The tracker number and the start rectangle are copied.
    EXPECT_EQ(c->rotationDegreeStart(), 0);
    EXPECT_EQ(c->rotateDegree(), 20);
    EXPECT_EQ(c->getRect(), o.getRect());
    EXPECT_EQ(c->getRectResizeStart(), o.getRectResizeStart());
    // Of the drawing flags, all switched on above, the copy keeps thumbnail and export; preview,
    // dragging and small preview thumbnail start off.
    EXPECT_TRUE(c->isThumbnailDraw() && c->isExportDraw());
    EXPECT_FALSE(c->isPreviewDraw() || c->isDraggingObj() || c->isPreviewSmallThumbnailDraw());
    // The copy has an effect record of its own, so changing its key line must not reach the
    // original.
    ASSERT_NE(c->imageEffect(), o.imageEffect());
    EXPECT_EQ(c->imageEffect()->keyLineWidth, 12);
    c->imageEffect()->keyLineWidth = 1;
    EXPECT_EQ(o.imageEffect()->keyLineWidth, 12);
}

// --- the fake page follows the book model's snapping rule -----------------------------------

TEST(FakeBookModel, AdsorbRule)
{
    FakePage p;
    // A guide counts when it is at most 15 away. 105 is 5 away from both 100 and 110, so the order
    // in the list decides and 100 is taken.
    p.snapDistance = 15;
    p.horizontalGuides = {100, 110};
    p.verticalGuides = {500};
    p.pageRect = {0, 0, 1000, 800};
    p.nearEdgeDistance = 20;
    p.farEdgeDistance = 30;
    struct Case {
        double value;
        // toH picks the horizontal guides and the page height for y values; otherwise the vertical
        // guides and the width apply. With useLimit a target has to lie strictly below the limit,
        // or strictly above it when over is set. A value that finds no target comes back
        // unchanged.
        bool toH, toPageEdge, useLimit;
        double limit;
        bool over;
        double expected;
    } cases[] = {
        {105, true, false, false, 0, false, 100},   // first guide in range
        {105, true, false, true, 105, false, 100},  // strictly below the limit
        {105, true, false, true, 100, false, 105},  // neither guide lies below 100
        {105, true, false, true, 105, true, 110},   // above the limit
        {505, true, false, false, 0, false, 505},   // vertical guides are for x
        {505, false, false, false, 0, false, 500},
        {10, false, true, true, 500, false, 0},     // near edge below a limit above it
        {10, false, true, true, 500, true, 10},     // over: only the far edge
        {980, false, true, true, 500, true, 1000},  // far edge when the limit is below it
        {980, false, true, true, 1000, true, 980},  // limit not below the edge
        {10, false, true, false, 0, false, 0},      // no limit: near first
        {775, true, true, false, 0, false, 800},    // then far
        {10, false, false, false, 0, false, 10},    // edges not asked
    };
    for (const Case& k : cases)
        EXPECT_EQ(p.getAdsorbValue(k.value, k.toH, k.toPageEdge, k.useLimit, k.limit, k.over), k.expected)
            << k.value << " " << k.toH << " " << k.limit;
    // Switching guide snapping off returns 105 as it is, though the guide at 100 was taken in the
    // first row.
    p.guideSnapping = false;
    EXPECT_EQ(p.getAdsorbValue(105, true, false, false, 0, false), 105);
}
