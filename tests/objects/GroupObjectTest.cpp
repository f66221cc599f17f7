/*
 * Runs KROGroupObject against small recording members instead of the real objects. The group is
 * built from plain pointers to members on the stack and changes them in place, so most checks read
 * the members after a call on the group. A drag starts with startHandringTracekrWith, is applied
 * by resizeObject or rotateObject, and closes with an end or a cancel call. Under rotation the
 * members' rectangles and line ends move while the group goes on reporting its unrotated
 * rectangle.
 */
#include "objects/KROGroupObject.h"

#include "objects/KROBaseObject.h"
#include "platform/gfx/Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace lumora;

namespace {

// One recorded resizeObject call. The fields stand in the order of that method's parameters
// because Member fills them by position; change both together.
struct ResizeCall {
    gfx::Point moveValue;
    long tracker;
    unsigned long flags;
    bool horizontal;
    gfx::Point centreShift;
};

// A member that records the resize steps the group hands it.
class Member : public KROBaseObject {
public:
    explicit Member(gfx::Rect r, long type = kObjectTypeRectangle) : type_(type) { setRect(r); }
    long objectType() const override { return type_; }
    // Records the step without calling the base class, so the member's rectangle stays put and a
    // test sees only what the group asked for.
    void resizeObject(gfx::Point mv, long tracker, unsigned long flags, bool h, gfx::Point shift) override
    {
        calls.push_back({mv, tracker, flags, h, shift});
    }
    // Grows by one entry per call and is never cleared, so a size of 1 after one group resize
    // shows that the member was reached exactly once.
    std::vector<ResizeCall> calls;

private:
    long type_;
};

// The two ends are the real state and the rectangle is derived from them. Move a Line with
// setStartPointEndPoint; the inherited setRect would leave the ends where they were.
class Line : public Member, public KROGroupObject::LineEnds {
public:
    // The base starts with an empty rectangle, which setStartPointEndPoint then replaces with the
    // one spanned by the ends.
    Line(gfx::Point a, gfx::Point b) : Member({}, kObjectTypeLine) { setStartPointEndPoint(a, b); }
    bool canRotate() const override { return false; }
    gfx::Point getStartPoint() const override { return start_; }
    gfx::Point getEndPoint() const override { return end_; }
    gfx::Point getStartPointResizeStart() const override { return startAtDrag_; }
    gfx::Point getEndPointResizeStart() const override { return endAtDrag_; }
    void setStartPointEndPoint(gfx::Point a, gfx::Point b) override
    {
        start_ = a;
        end_ = b;
        // Takes the smaller coordinate and the distance on each axis, so the ends may come in
        // either order: (100, -100) and (100, 200) give x 100, y -100, width 0, height 300.
        setRect({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)});
    }
    // Copies the live ends, so the two ResizeStart getters go on reporting where the line was when
    // the drag began while the ends themselves move.
    void startHandringTracekrWith(long tracker) override
    {
        Member::startHandringTracekrWith(tracker);
        startAtDrag_ = start_;
        endAtDrag_ = end_;
    }

private:
    gfx::Point start_, end_, startAtDrag_, endAtDrag_;
};

class Box : public Member, public KROGroupObject::PicturePath {
public:
    explicit Box(QString path) : Member({0, 0, 10, 10}, kObjectTypeBox), path_(std::move(path)) {}
    QString imagePath() const override { return path_; }
    void setImagePath(const QString& p) override
    {
        path_ = p;
        // Counts every assignment, even of the path already held, because a reload shows here only
        // as another setImagePath call.
        ++reloads;
    }
    int reloads = 0;

private:
    QString path_;
};

// Compares position and size one by one with a tolerance, since turning by sine and cosine leaves
// rounding residue that exact equality would reject.
void expectRectNear(const gfx::Rect& a, const gfx::Rect& b, double tol = 1e-3)
{
    EXPECT_NEAR(a.minX(), b.minX(), tol);
    EXPECT_NEAR(a.minY(), b.minY(), tol);
    EXPECT_NEAR(a.width(), b.width(), tol);
    EXPECT_NEAR(a.height(), b.height(), tol);
}

void expectPointNear(gfx::Point a, gfx::Point b, double tol = 1e-3)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

// With no members nothing forbids an operation, so all four abilities are true, while the
// rectangle is zero and a hit test finds nothing even at the origin.
TEST(GroupObject, EmptyGroup)
{
    KROGroupObject g;
    EXPECT_EQ(g.objectType(), kObjectTypeGroup);
    EXPECT_TRUE(g.canMove());
    EXPECT_TRUE(g.canResize());
    EXPECT_TRUE(g.canRotate());
    EXPECT_TRUE(g.canReverse());
    EXPECT_EQ(g.lastSelectObject(), nullptr);
    EXPECT_TRUE(g.allObjects().empty());
    EXPECT_EQ(g.getRect(), gfx::Rect());
    EXPECT_EQ(g.imageEffect(), nullptr);
    EXPECT_FALSE(g.allImageFilePath().has_value());
    EXPECT_EQ(g.handringTrackerNumber(), kTrackerNone);
    EXPECT_EQ(g.hitTest({0, 0}), kTrackerNone);
    // Nothing happens on a drag without a start rectangle.
    g.startHandringTracekrWith(1);
    g.resizeObject({10, 10}, 1, 0, true, {});
}

TEST(GroupObject, CapabilitiesFollowEveryMember)
{
    Line line({0, 0}, {100, 100});
    Member rect({0, 0, 50, 50});
    KROGroupObject g({&line, &rect});
    EXPECT_FALSE(line.canRotate());
    EXPECT_TRUE(g.canRotate()) << "a line does not stop a group from rotating";
    EXPECT_TRUE(g.canMove());
    // One locked member is enough to take all four abilities from the whole group.
    rect.setLocked(true);
    EXPECT_FALSE(g.canMove());
    EXPECT_FALSE(g.canResize());
    EXPECT_FALSE(g.canRotate());
    EXPECT_FALSE(g.canReverse());
    // Locking the group itself does not show: isLocked still answers false, even with a locked
    // member inside.
    g.setLocked(true);
    EXPECT_FALSE(g.isLocked());
}

TEST(GroupObject, NestedGroupsAndSelectionOrder)
{
    Member a({0, 0, 10, 10}), b({20, 0, 10, 10}), c({40, 0, 10, 10}), d({60, 0, 10, 10}), outside({0, 0, 1, 1});
    KROGroupObject inner({&c, &d});
    KROGroupObject mid({&inner, &b});
    KROGroupObject outer({&mid, &a});
    // Nested groups are replaced by their leaves in member order: mid yields inner's c and d and
    // then b, and a follows as outer's own member.
    EXPECT_EQ(outer.allObjects(), (std::vector<KROObject*>{&c, &d, &b, &a}));
    // Nested groups come innermost first, so inner stands before mid, which holds it; outer itself
    // is not listed.
    EXPECT_EQ(outer.involveObjectArray(), (std::vector<KROGroupObject*>{&inner, &mid}));
    // The second argument decides whether nested groups are searched: c is found only with true,
    // while a is a direct member and is found with false.
    EXPECT_TRUE(outer.isContainGroup(&c, true));
    EXPECT_FALSE(outer.isContainGroup(&c, false));
    EXPECT_TRUE(outer.isContainGroup(&a, false));
    EXPECT_EQ(outer.lastSelectObject(), &a);

    // c lies two levels deep: the groups holding it move to the end at both levels.
    EXPECT_TRUE(outer.setLastSelectObject(&c));
    EXPECT_EQ(outer.containObjects(), (std::vector<KROObject*>{&a, &mid}));
    EXPECT_EQ(mid.containObjects(), (std::vector<KROObject*>{&b, &inner}));
    EXPECT_EQ(inner.containObjects(), (std::vector<KROObject*>{&d, &c}));
    // The answer follows the last member downwards: mid in outer, inner in mid, c in inner.
    EXPECT_EQ(outer.lastSelectObject(), &c);

    // An object outside the group is refused, and the order set up above stays as it was.
    EXPECT_FALSE(outer.setLastSelectObject(&outside));
    EXPECT_EQ(outer.containObjects(), (std::vector<KROObject*>{&a, &mid}));
    EXPECT_EQ(inner.containObjects(), (std::vector<KROObject*>{&d, &c}));

    EXPECT_TRUE(outer.setFirstSelectObject(&b));
    // Bringing b to the front moves mid to the front of outer. Within mid, b was already first, so
    // that order does not change.
    EXPECT_EQ(outer.containObjects(), (std::vector<KROObject*>{&mid, &a}));
    EXPECT_EQ(mid.containObjects(), (std::vector<KROObject*>{&b, &inner}));

    // A deeply nested member is accepted, a second add of it is ignored, and an object outside the
    // group is left out.
    outer.addDrawTrackerObject(&c);
    outer.addDrawTrackerObject(&c);
    outer.addDrawTrackerObject(&outside);
    EXPECT_EQ(outer.drawTrackerObjects(), std::vector<KROObject*>{&c});
    outer.removeDrawTrackerObject(&c);
    EXPECT_TRUE(outer.drawTrackerObjects().empty());
}

TEST(GroupObject, RectangleIsKeptUnderRotation)
{
    Member a({0, 0, 100, 100}), b({200, 0, 100, 100});
    Line line({0, 100}, {300, 100});
    KROGroupObject g({&a, &b, &line});
    EXPECT_EQ(g.getRect(), gfx::Rect(0, 0, 300, 100));

    g.setRotateDegreeAndObjectMove(90);
    EXPECT_EQ(g.rotateDegree(), 90);
    EXPECT_EQ(g.rotateDegreeStart(), 90);
    // Members turn about the group's centre (150, 50) with the group.
    expectRectNear(a.getRect(), {100, -100, 100, 100});
    // A quarter turn takes an offset (dx, dy) from the centre to (-dy, dx). The centre of b lies
    // (100, 0) from (150, 50), goes to (0, 100), and so ends at (150, 150); its size stays
    // unrotated and the turn is kept in the angle.
    expectRectNear(b.getRect(), {100, 100, 100, 100});
    EXPECT_EQ(a.rotateDegree(), 90);
    // A line turns by its ends instead: the start (0, 100) has the offset (-150, 50), which
    // becomes (-50, -150) and gives (100, -100).
    expectPointNear(line.getStartPoint(), {100, -100});
    expectPointNear(line.getEndPoint(), {100, 200});
    // The group's rectangle is the unrotated one, so it stays where it was.
    expectRectNear(g.getRect(), {0, 0, 300, 100});
    // At a quarter turn the real size has its sides exchanged: 100 wide and 300 high for a
    // rectangle of 300 by 100.
    EXPECT_EQ(g.realObjectSize(), (gfx::Size{g.getRect().height(), g.getRect().width()}));

    g.setRotateDegreeAndObjectMove(-270);
    expectRectNear(g.getRect(), {0, 0, 300, 100});
    // The argument is a target angle, not a step, so 0 brings the members back to where they
    // began.
    g.setRotateDegreeAndObjectMove(0);
    expectRectNear(a.getRect(), {0, 0, 100, 100});
    EXPECT_EQ(a.rotateDegree(), 0);
}

TEST(GroupObject, ResizeDistributesToMembers)
{
    // What a member should receive: value is the drag of its own handle, shift the displacement of
    // its corner opposite that handle.
    struct Expect {
        gfx::Point value, shift;
    };
    struct Case {
        const char* what;
        long tracker;
        gfx::Point move;
        bool horizontal;
        Expect first, second;
    };
    // The group starts as (1000, 1000, 4000, 2000). Dragging handle 1 by -400 across is a tenth of
    // the width, so first, 1000 by 1000, gets (-100, -100). Its far corner (2000, 2000) lies
    // (-3000, -1000) from the fixed corner (5000, 3000), so it shifts by (-300, -100); second ends
    // on the fixed corner and does not shift. Led by height, -100 of 2000 is a twentieth, which
    // halves all values.
    const Case cases[] = {
        {"handle 1, horizontal", 1, {-400, -100}, true, {{-100, -100}, {-300, -100}}, {{-200, -100}, {0, 0}}},
        {"handle 1, vertical", 1, {-400, -100}, false, {{-50, -50}, {-150, -50}}, {{-100, -50}, {0, 0}}},
        {"handle 8, horizontal", 8, {400, 100}, true, {{100, 100}, {0, 0}}, {{200, 100}, {200, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Member first({1000, 1000, 1000, 1000}), second({3000, 2000, 2000, 1000});
        KROGroupObject g({&first, &second});
        // The page starts each member, then the group, which marks them as group-resized.
        first.startHandringTracekrWith(c.tracker);
        second.startHandringTracekrWith(c.tracker);
        g.startHandringTracekrWith(c.tracker);
        EXPECT_EQ(g.getRectResizeStart(), gfx::Rect(1000, 1000, 4000, 2000));
        EXPECT_TRUE(first.isGroupResize());
        // The Shift flag and the shift (7, 7) must not reach the members: they get flags 0 and a
        // shift worked out for each of them.
        g.resizeObject(c.move, c.tracker, kShiftKeyMask, c.horizontal, {7, 7});
        for (const auto& [member, want] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
            ASSERT_EQ(member->calls.size(), 1u);
            const ResizeCall& call = member->calls[0];
            expectPointNear(call.moveValue, want.value);
            expectPointNear(call.centreShift, want.shift);
            EXPECT_EQ(call.tracker, c.tracker);
            EXPECT_EQ(call.flags, 0u);
            EXPECT_EQ(call.horizontal, c.horizontal);
        }
    }
}

TEST(GroupObject, EdgeHandlesDoNothing)
{
    Member first({1000, 1000, 1000, 1000}), second({3000, 2000, 2000, 1000});
    KROGroupObject g({&first, &second});
    g.startHandringTracekrWith(2);
    // Of the handles, only the corners 1, 3, 6 and 8 resize a group. The body, the edges and
    // handle 9 give a zero move and send nothing to the members.
    for (long t : {0L, 2L, 4L, 5L, 7L, 9L}) {
        EXPECT_EQ(g.getRealMoveValueFor({900, 800}, t, 0, true, nullptr), (gfx::Size{0, 0}));
        g.resizeObject({-400, -100}, t, 0, true, {});
    }
    EXPECT_TRUE(first.calls.empty());
    // A corner handle answers what the base object does on the group's start rectangle.
    g.startHandringTracekrWith(1);
    // The move is the pointer minus the dragged corner of the start rectangle: (900, 800) - (1000,
    // 1000) = (-100, -200).
    const gfx::Size mv = g.getRealMoveValueFor({900, 800}, 1, 0, true, nullptr);
    EXPECT_NEAR(mv.width, -100, 1e-9);
    EXPECT_NEAR(mv.height, -200, 1e-9);
    EXPECT_EQ(g.getTrackerCorrectionAngle(1), 135);
    EXPECT_EQ(g.getTrackerCorrectionAngle(2), 0);
    EXPECT_EQ(g.getTrackerCorrectionAngle(12), 315);

    auto ctx = gfx::Context::createBitmap(200, 200);
    ASSERT_TRUE(ctx);
    g.setSelected(true);
    // The hit tests below use these view coordinates, not the group's own: handle 1 sits at (40,
    // 40) and handle 8 at (140, 90).
    const gfx::Rect view{40, 40, 100, 50};
    g.drawTracker(*ctx, view, true, false, true);
    for (long t : {2L, 4L, 5L, 7L})
        EXPECT_TRUE(g.trackerPath(t).isEmpty());
    for (long t : {0L, 1L, 3L, 6L, 8L, 9L})
        EXPECT_FALSE(g.trackerPath(t).isEmpty());
    EXPECT_EQ(g.hitTest({40, 40}), 1);
    EXPECT_EQ(g.hitTest({140, 90}), 8);
    // Three units outside the corner on both axes still hits handle 1; at five units, the next
    // check, handle 9 takes over.
    EXPECT_EQ(g.hitTest({37, 37}), 1);
    EXPECT_EQ(g.hitTest({35, 35}), 9);
    EXPECT_EQ(g.hitTest({90, 42}), 0);  // where handle 2 would be: the body
    EXPECT_EQ(g.hitTest({90, 37}), -1); // just outside, where handle 2 would reach
    EXPECT_EQ(g.hitTest({42, 65}), 0);
}

TEST(GroupObject, RotationWithShiftSnapsTheGroupAndTurnsMembers)
{
    struct Case {
        double delta;
        unsigned long flags;
        double group;
        double members;
    };
    // The group starts at 10 degrees. With Shift, 5 becomes 0, 35 becomes 30 and -25 becomes -15,
    // stored as 345: multiples of 15, reached towards zero. Without Shift, 5 stays 5.
    const Case cases[] = {{-5, kShiftKeyMask, 0, 0}, {-5, 0, 5, 5}, {25, kShiftKeyMask, 30, 30}, {-35, kShiftKeyMask, 345, 345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "delta " << c.delta << " flags " << c.flags);
        Member a({0, 0, 100, 100}), b({200, 0, 100, 100});
        Line line({0, 200}, {300, 200});
        KROGroupObject inner({&b});
        KROGroupObject g({&a, &inner, &line});
        // Turns the members before the drag, so the start rectangles below must be read after this
        // call.
        g.setRotateDegreeAndObjectMove(10);
        const gfx::Rect startA = a.getRect();
        const gfx::Rect groupStart = g.getRect();
        // Leaf members are started before the group, including b, which sits in the nested group.
        // The casts give the list one element type.
        for (KROBaseObject* m : {static_cast<KROBaseObject*>(&a), static_cast<KROBaseObject*>(&b),
                                 static_cast<KROBaseObject*>(&line)})
            m->startHandringTracekrWith(9);
        g.startHandringTracekrWith(9);
        g.rotateObject(c.delta, c.flags);
        EXPECT_NEAR(g.rotateDegree(), c.group, 1e-9);
        EXPECT_NEAR(a.rotateDegree(), c.members, 1e-9);
        EXPECT_NEAR(b.rotateDegree(), c.members, 1e-9);
        EXPECT_NEAR(inner.rotateDegree(), c.members, 1e-9);
        // Members turn about the group's start centre by the applied delta.
        const double applied = c.members - 10 > 180 ? c.members - 370 : c.members - 10;
        const gfx::Point centre{groupStart.midX(), groupStart.midY()};
        const double rad = applied * std::numbers::pi / 180;
        const double dx = startA.midX() - centre.x, dy = startA.midY() - centre.y;
        EXPECT_NEAR(a.getRect().midX(), centre.x + dx * std::cos(rad) - dy * std::sin(rad), 1e-2);
        EXPECT_NEAR(a.getRect().midY(), centre.y + dx * std::sin(rad) + dy * std::cos(rad), 1e-2);
        EXPECT_EQ(a.getRect().size, startA.size);
        // The group keeps its own rectangle while everything turns together.
        expectRectNear(g.getRect(), groupStart, 0.05);
        g.endHandringTracker();
        // Ending the drag makes the reached angle the start angle of the next one.
        EXPECT_EQ(g.rotateDegreeStart(), g.rotateDegree());
    }

    // A group that cannot rotate ignores the drag.
    Member a({0, 0, 100, 100});
    a.setLocked(true);
    KROGroupObject locked({&a});
    locked.startHandringTracekrWith(9);
    locked.rotateObject(30, 0);
    EXPECT_EQ(locked.rotateDegree(), 0);
    // The attribute route is blocked as well: on a group that can rotate, 725 would give 5
    // degrees.
    locked.setAttributes({{"AppMenuAngle", 725.0f}});
    EXPECT_EQ(locked.rotateDegree(), 0);
}

TEST(GroupObject, CancelRestoresTheStartAngle)
{
    Member a({0, 0, 100, 100});
    KROGroupObject inner({&a});
    KROGroupObject g({&inner});
    g.startHandringTracekrWith(9);
    a.startHandringTracekrWith(9);
    g.rotateObject(40, 0);
    // The test never calls inner directly, yet it takes the turn here and loses it on cancel,
    // because the outer group passes both down.
    EXPECT_EQ(inner.rotateDegree(), 40);
    g.cancelHandringTracker();
    EXPECT_EQ(g.rotateDegree(), 0);
    EXPECT_EQ(inner.rotateDegree(), 0);
}

TEST(GroupObject, SetRectMapsMembersAndAttributesCarryTheAngle)
{
    Member a({0, 0, 100, 100}), b({200, 0, 100, 100});
    KROGroupObject g({&a, &b});
    // Members are scaled about the group's corner: from 300 by 100 to 600 by 200 is a factor of 2,
    // so b moves from x 200 to 400 and doubles its size.
    g.setRect({0, 0, 600, 200});
    EXPECT_EQ(a.getRect(), gfx::Rect(0, 0, 200, 200));
    EXPECT_EQ(b.getRect(), gfx::Rect(400, 0, 200, 200));
    g.setRect({100, 100, 300, 100});
    EXPECT_EQ(a.getRect(), gfx::Rect(100, 100, 100, 100));
    g.setRealObjectSize({600, 200});
    // A new size keeps the centre: (100, 100, 300, 100) is centred on (250, 150), so 600 by 200
    // starts at (-50, 50).
    EXPECT_EQ(g.getRect(), gfx::Rect(-50, 50, 600, 200));

    // A flat group (one horizontal line) keeps its zero height instead of dividing by it.
    Line line({0, 0}, {100, 0});
    KROGroupObject flat({&line});
    flat.setRect({0, 10, 200, 0});
    EXPECT_EQ(line.getRect(), gfx::Rect(0, 10, 200, 0));

    g.setAttributes({{"AppMenuAngle", 725.0f}});
    // Angles are brought into one full turn: 725 loses two turns and gives 5, and -30 below
    // becomes 330.
    EXPECT_EQ(g.rotateDegree(), 5);
    EXPECT_EQ(a.rotateDegree(), 0) << "the angle attribute does not touch the members";
    g.setAttribute(-30.0, "AppMenuAngle");
    EXPECT_EQ(g.rotateDegree(), 330);
    // An invalid value is ignored instead of being read as 0.
    g.setAttribute(QVariant(), "AppMenuAngle");
    EXPECT_EQ(g.rotateDegree(), 330);
    EXPECT_EQ(g.attributes(), (QVariantMap{{"AppMenuAngle", 330.0f}}));
    EXPECT_FALSE(g.attribute("AppMenuColorRGB").isValid());
    QVariantMap out;
    EXPECT_EQ(g.getRectAndAttributes(&out), g.getRect());
    EXPECT_EQ(out, g.attributes());
}

TEST(GroupObject, CopyCopiesMembersAndOwnsThem)
{
    Member a({0, 0, 100, 100}), b({200, 0, 100, 100});
    KROGroupObject inner({&b});
    KROGroupObject g({&a, &inner});
    g.setRotateDegree(20);
    g.setSelected(true);
    g.addDrawTrackerObject(&a);
    std::unique_ptr<KROObject> c = g.copy();
    auto* copy = dynamic_cast<KROGroupObject*>(c.get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->allObjects().size(), 2u);
    // The members are copied too, not shared, and the nested group is rebuilt as a group instead
    // of being flattened.
    EXPECT_NE(copy->allObjects()[0], &a);
    EXPECT_EQ(copy->allObjects()[0]->getRect(), a.getRect());
    EXPECT_EQ(copy->allObjects()[1]->getRect(), b.getRect());
    EXPECT_EQ(copy->involveObjectArray().size(), 1u);
    EXPECT_EQ(copy->rotateDegree(), 20);
    EXPECT_TRUE(copy->isSelected());
    // Angle and selection are carried over, but the draw-tracker list starts empty; its entries in
    // the source point at the source's members.
    EXPECT_TRUE(copy->drawTrackerObjects().empty());
    // Ownership of the two direct members passes to the returned container while the copy still
    // lists them, so owned must stay alive as long as they are used through copy.
    const auto owned = copy->releaseOwnedObjects();
    EXPECT_EQ(owned.size(), 2u);
    EXPECT_EQ(copy->containObjects().size(), 2u);
}

TEST(GroupObject, ReloadsHeicPicturesOfBoxes)
{
    Box heic("/pictures/a.HEIC"), heif("/pictures/b.heif"), jpeg("/pictures/c.jpg");
    KROGroupObject inner({&heif});
    KROGroupObject g({&jpeg, &inner});
    // True means that at least one picture was reloaded. The extension is matched in either case,
    // and boxes in nested groups are reached.
    EXPECT_TRUE(g.reloadImageIfHeic());
    EXPECT_EQ(heif.reloads, 1);
    EXPECT_EQ(jpeg.reloads, 0);
    KROGroupObject only({&jpeg});
    EXPECT_FALSE(only.reloadImageIfHeic());
    KROGroupObject direct({&heic});
    EXPECT_TRUE(direct.reloadImageIfHeic());
    // The reload assigns the same path again, so the path itself does not change.
    EXPECT_EQ(heic.imagePath(), "/pictures/a.HEIC");
}
