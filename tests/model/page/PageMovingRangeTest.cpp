// The moving range: min(5 mm, the object's extent) of its turned bounding box stays on the page
// in each direction, and an object reaching over a page corner keeps 5 mm beyond it.
#include "model/PageTestSupport.h"

#include "foundation/utils/KROUtilsGeometry.h"

#include <algorithm>
#include <cmath>

using namespace lumora;
using lumora::testing::shape;

namespace {

class MovingRange : public lumora::testing::PageTest {};

// The distance from a page corner to the edge of the turned rectangle that faces the page's
// inside (`inward` points there from the corner).
double facingEdgeDistance(const gfx::Rect& rect, double angle, gfx::Point corner, gfx::Point inward)
{
    gfx::Point c[4];
    const gfx::Point centre{rect.midX(), rect.midY()};
    KROUtilsGeometry::getRotatePointFromRect(rect, -angle, centre, c);
    double best = -1e300;
    double distance = 0;
    for (int i = 0; i < 4; ++i) {
        const gfx::Point a = c[i], b = c[(i + 1) % 4];
        const double facing = ((a.x + b.x) / 2 - centre.x) * inward.x + ((a.y + b.y) / 2 - centre.y) * inward.y;
        if (facing > best) {
            best = facing;
            distance = GetDistanceFromLine(corner.x, corner.y, a.x, a.y, b.x, b.y);
        }
    }
    return distance;
}

} // namespace

TEST_F(MovingRange, EnoughOfAnObjectStaysOnThePage)
{
    const double W = pageWidth(), H = pageHeight();
    struct Case {
        const char* name;
        gfx::Rect rect;
        double angle;
        gfx::Point origin;
    } cases[] = {
        {"20 mm wide, left edge 1 mm before the right edge", {W - 1000, 100000, 20000, 10000}, 0, {W - 5000, 100000}},
        {"3 mm wide: all of it comes on", {W - 1000, 100000, 3000, 3000}, 0, {W - 3000, 100000}},
        {"past the left edge", {-19000, 100000, 20000, 10000}, 0, {-15000, 100000}},
        {"below the bottom edge", {50000, H + 7000, 20000, 10000}, 0, {50000, H - 5000}},
        {"over the bottom-right corner, both ways", {W - 1000, H - 1000, 20000, 20000}, 0, {W - 5000, H - 5000}},
        {"well inside: unchanged", {50000, 50000, 20000, 10000}, 0, {50000, 50000}},
        // Turned by 90 degrees a 20 x 4 mm object is 4 mm wide and 20 mm tall on the page; at
        // exactly 90 degrees only the bounding box counts.
        {"exactly 90 degrees over the top-left corner", {-12000, -12000, 20000, 4000}, 90, {-8000, -7000}},
        {"exactly 180 degrees", {-19000, 100000, 20000, 10000}, 180, {-15000, 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Rect range = page->movingObjectRangeAngle(c.rect, c.angle);
        EXPECT_NEAR(range.minX(), c.origin.x, 0.01);
        EXPECT_NEAR(range.minY(), c.origin.y, 0.01);
        EXPECT_EQ(range.size, c.rect.size);
    }
}

TEST_F(MovingRange, AnObjectOverAPageCornerKeepsFiveMillimetresBeyondIt)
{
    const double W = pageWidth(), H = pageHeight();
    struct Case {
        const char* name;
        gfx::Rect rect; // a 20 mm square over the corner, 3 mm of it beyond the corner
        double angle;
        gfx::Point corner, inward;
    } cases[] = {
        {"45 degrees, top-left", {-14950, -14950, 20000, 20000}, 45, {0, 0}, {1, 1}},
        {"45 degrees, bottom-right", {W - 5050, H - 5050, 20000, 20000}, 45, {W, H}, {-1, -1}},
        {"135 degrees, top-right", {W - 5050, -14950, 20000, 20000}, 135, {W, 0}, {-1, 1}},
        {"225 degrees, bottom-left", {-14950, H - 5050, 20000, 20000}, 225, {0, H}, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NEAR(facingEdgeDistance(c.rect, c.angle, c.corner, c.inward), 3000, 1);
        // The bounding box alone would leave the object where it is.
        const gfx::Rect range = page->movingObjectRangeAngle(c.rect, c.angle);
        EXPECT_NEAR(facingEdgeDistance(range, c.angle, c.corner, c.inward), 5000, 0.5);
        // Pushed straight inwards: the same distance on both axes.
        EXPECT_NEAR(std::fabs(range.minX() - c.rect.minX()), std::fabs(range.minY() - c.rect.minY()), 0.01);
        EXPECT_GT(std::fabs(range.minX() - c.rect.minX()), 1000);
        EXPECT_EQ(range.size, c.rect.size);
    }
}

TEST_F(MovingRange, LinesAndGroups)
{
    const double W = pageWidth();
    // A horizontal line beyond the right edge comes back until 5 mm of it lie on the page; its
    // end points keep their order.
    auto across = lumora::testing::line({W + 21000, 100000}, {W + 1000, 100000});
    page->addObjectNotUpdate(across);
    const gfx::Rect lineRange = page->movingObjectRange(across.get());
    EXPECT_EQ(lineRange, gfx::Rect(W - 5000, 100000, 20000, 0));
    across->setRect(lineRange);
    EXPECT_EQ(across->getStartPoint(), gfx::Point(W + 15000, 100000));

    // A diagonal line passing outside the top-left corner comes in until it runs 5 mm inside it.
    const gfx::Rect cut = page->movingLineObjectRange({-10000, 3000}, {3000, -10000});
    const double distance = GetDistanceFromLine(0, 0, cut.minX(), cut.maxY(), cut.maxX(), cut.minY());
    EXPECT_NEAR(distance, 5000, 0.5);
    EXPECT_GT(cut.minX() + cut.maxY(), 0);

    // A group moves by its member that must move furthest, each axis on its own.
    auto inside = shape({20000, 20000, 10000, 10000});
    auto outLeft = shape({-30000, 50000, 20000, 10000});
    auto outTop = shape({40000, -15000, 10000, 12000});
    for (const auto& o : {inside, outLeft, outTop})
        page->addObjectNotUpdate(o);
    KROGroupObject group(std::vector<KROObject*>{inside.get(), outLeft.get(), outTop.get()});
    const gfx::Rect g = group.getRect();
    const gfx::Rect range = page->movingObjectRange(&group);
    EXPECT_EQ(range, gfx::Rect(g.minX() + 15000, g.minY() + 8000, g.width(), g.height()));
}

TEST_F(MovingRange, AddedAndTypedObjectsEndInsideTheirRange)
{
    const double W = pageWidth();
    auto far = shape({W + 50000, 10000, 20000, 20000});
    ASSERT_TRUE(page->addObject(far));
    EXPECT_EQ(far->getRect().minX(), W - 5000);

    page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject({far.get()}, {-90000, 0}, {}, {}, 0, false);
    EXPECT_EQ(far->getRect().minX(), -15000);
}
