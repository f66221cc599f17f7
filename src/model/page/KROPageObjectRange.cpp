/*
 * Works out where a moved object may come to rest so that part of it stays on the page, and
 * returns the corrected rectangle without changing the object. The type picks the path: a group
 * combines the results of its members, a line goes by its two ends, and other objects by their
 * turned rectangle. Lines and rectangles are first shifted along each axis, then pushed inwards if
 * a page corner calls for it. The margin comes from _limitMarginMovement, and the page runs from
 * zero to the size of _basePaperRect.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtilsGeometry.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora {

namespace {

// The largest single-precision value: a point "far away" in a direction.
constexpr double kFar = 3.4028234663852886e38;

struct Bounds {
    double minX, minY, maxX, maxY;
    gfx::Rect rect() const { return {minX, minY, maxX - minX, maxY - minY}; }
};

// Needs at least one point, because the first one seeds all four extremes.
Bounds boundsOf(const gfx::Point* points, int count)
{
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        b.minX = std::min(b.minX, points[i].x);
        b.minY = std::min(b.minY, points[i].y);
        b.maxX = std::max(b.maxX, points[i].x);
        b.maxY = std::max(b.maxY, points[i].y);
    }
    return b;
}

// The corners as drawn: top-left, top-right, bottom-left, bottom-right of the unturned rectangle.
void turnedCorners(const gfx::Rect& r, double angle, gfx::Point out[4])
{
    // Turning about its own middle leaves that middle in place. The results run row by row and not
    // around the outline, so walking along the edges takes the order 0, 1, 3, 2.
    const gfx::Point centre{r.midX(), r.midY()};
    out[0] = KROUtilsGeometry::rotatePoint({r.minX(), r.minY()}, -angle, centre);
    out[1] = KROUtilsGeometry::rotatePoint({r.maxX(), r.minY()}, -angle, centre);
    out[2] = KROUtilsGeometry::rotatePoint({r.minX(), r.maxY()}, -angle, centre);
    out[3] = KROUtilsGeometry::rotatePoint({r.maxX(), r.maxY()}, -angle, centre);
}

// The platform's rule: left and top edges inside, right and bottom edges outside.
bool rectContains(const Bounds& b, gfx::Point p) { return p.x >= b.minX && p.x < b.maxX && p.y >= b.minY && p.y < b.maxY; }

// Page corners clockwise: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left.
struct PageCorner {
    int number;
    gfx::Point point;
    // Towards the page's inside.
    gfx::Point inward;
};

PageCorner nearestPageCorner(gfx::Point centre, gfx::Size page)
{
    auto distance = [centre](double x, double y) {
        const float dx = float(centre.x - x);
        const float dy = float(centre.y - y);
        return std::sqrt(dx * dx + dy * dy);
    };
    const float d1 = distance(0, 0);
    const float d2 = distance(page.width, 0);
    const float d3 = distance(page.width, page.height);
    const float d4 = distance(0, page.height);
    // On a page of 600 x 800, a centre at (500, 100) is about 510 from corner 1 and 141 from
    // corner 2, so corner 2 is returned. The comparisons are strict: at the exact middle of the
    // page all distances are equal and corner 1 results.
    if (d3 < std::min({d4, d1, d2}))
        return {3, {page.width, page.height}, {-1, -1}};
    if (d4 < std::min(d1, d2))
        return {4, {0, page.height}, {1, -1}};
    if (d1 > d2)
        return {2, {page.width, 0}, {-1, 1}};
    return {1, {0, 0}, {1, 1}};
}

// The push that leaves at least the margins of the object beyond a page corner, given the edge
// of the object facing away from the corner; nothing unless the corner lies in `bounds`.
gfx::Point cornerPush(const PageCorner& corner, gfx::Point edgeStart, gfx::Point edgeEnd, double reducedAngle,
                      double marginX, double marginY, double limit, const Bounds& bounds)
{
    const float radian = float(reducedAngle * std::numbers::pi / 180);
    const double s = std::sin(radian);
    const double c = std::cos(radian);
    // Sine and cosine change places between neighbouring corners, while opposite corners share the
    // same arrangement.
    const bool alongX = corner.number == 1 || corner.number == 3;
    const gfx::Point direction = alongX ? gfx::Point{c, s} : gfx::Point{s, c};
    const double d =
        GetDistanceFromLineWithDirection(corner.point.x, corner.point.y, edgeStart.x, edgeStart.y, edgeEnd.x,
                                         edgeEnd.y, corner.inward.x * kFar, corner.inward.y * kFar);
    // Written as a negation so that a distance that is not a number also ends without a push.
    if (!(d < limit) || !rectContains(bounds, corner.point))
        return {0, 0};
    // The sign comes from the inward direction alone. At corner 1, with a reduced angle of 30,
    // margins of 20 and a distance of 8, the push is 0.866 * 12, about 10.4, to the right and 0.5
    // * 12 = 6 down.
    return {corner.inward.x * std::fabs(direction.x * (marginX - d)),
            corner.inward.y * std::fabs(direction.y * (marginY - d))};
}

// Takes off quarter turns until at most 90 is left: 200 becomes 20, but 180 becomes 90 and not 0.
// Negative angles pass unchanged, so callers must not give any.
double reducedToQuarter(double angle)
{
    while (angle > 90)
        angle -= 90;
    return angle;
}

} // namespace

gfx::Rect KROPageObject::movingObjectRange(const KROObject* object) const
{
    if (!object)
        return {};
    if (object->objectType() == kObjectTypeGroup) {
        const gfx::Rect rect = object->getRect();
        const auto* group = dynamic_cast<const KROGroupObject*>(object);
        if (!group)
            return rect;
        // The member that must move furthest moves the whole group.
        gfx::Point kept;
        // The axes are judged separately, so two members can each decide one: shifts of (-5, 8)
        // and (12, 0) move the group by (12, 8). A nested group is resolved by the recursive call.
        for (const KROObject* member : group->allObjects()) {
            const gfx::Rect range = movingObjectRange(member);
            const gfx::Rect own = member->getRect();
            const double dx = range.minX() - own.minX();
            const double dy = range.minY() - own.minY();
            if (std::fabs(dx) > std::fabs(kept.x))
                kept.x = dx;
            if (std::fabs(dy) > std::fabs(kept.y))
                kept.y = dy;
        }
        return {rect.minX() + kept.x, rect.minY() + kept.y, rect.width(), rect.height()};
    }
    // If the cast fails, the object is treated as a rectangle below.
    if (object->objectType() == kObjectTypeLine)
        if (const auto* line = dynamic_cast<const KROLineObject*>(object))
            return movingLineObjectRange(line->getStartPoint(), line->getEndPoint());
    return movingObjectRangeAngle(object->getRect(), object->rotateDegree());
}

gfx::Rect KROPageObject::movingObjectRangeAngle(const gfx::Rect& rect, double angle) const
{
    const double limit = _limitMarginMovement;
    const gfx::Size page = _basePaperRect.size;
    gfx::Point corners[4];
    turnedCorners(rect, angle, corners);
    const Bounds b = boundsOf(corners, 4);
    // An object narrower than the limit cannot keep that much on the page, so its own width is the
    // margin: with a limit of 20 and a width of 10, all 10 must stay.
    const double marginX = std::min(limit, b.maxX - b.minX);
    const double marginY = std::min(limit, b.maxY - b.minY);

    // The bounds belong to the turned shape, yet the shift goes to the unturned rectangle; both
    // move by the same amount.
    gfx::Rect moved = rect;
    // On a page 600 wide with a margin of 20, a left edge at 595 gives 615, so the object moves
    // back by 15 to 580 and 20 of it remain visible.
    if (b.minX + marginX > page.width)
        moved.origin.x += page.width - (b.minX + marginX);
    if (b.minY + marginY > page.height)
        moved.origin.y += page.height - (b.minY + marginY);
    // A right edge at 5 with a margin of 20 gives -15; subtracting that moves the object 15 to the
    // right.
    if (b.maxX - marginX < 0)
        moved.origin.x -= b.maxX - marginX;
    if (b.maxY - marginY < 0)
        moved.origin.y -= b.maxY - marginY;
    return movingObjectRangeOffset(moved, angle, marginX, marginY);
}

// The second step for turned rectangles. The bounds of a slanted shape can reach well over a page
// corner while the shape itself hardly does, which the shift along the axes cannot notice.
gfx::Rect KROPageObject::movingObjectRangeOffset(const gfx::Rect& rect, double angle, double marginX,
                                                 double marginY) const
{
    gfx::Point p[4];
    turnedCorners(rect, angle, p);
    const Bounds b = boundsOf(p, 4);
    const PageCorner corner = nearestPageCorner({rect.midX(), rect.midY()}, _basePaperRect.size);

    // The edge of the turned rectangle that faces away from the corner, by the quarter the
    // angle lies in; edges 1 p1-p2, 2 p2-p4, 3 p4-p3, 4 p3-p1.
    static constexpr int kEdgeByQuarter[4][4] = {{2, 3, 4, 1}, {1, 2, 3, 4}, {4, 1, 2, 3}, {3, 4, 1, 2}};
    // Stays -1 at 0, 90, 180 and 270, where the shape fills its bounds and the first step is
    // enough. Angles outside 0 to 360 also leave the rectangle as it is.
    int quarter = -1;
    if (angle > 0 && angle < 90)
        quarter = 0;
    else if (angle > 90 && angle < 180)
        quarter = 1;
    else if (angle > 180 && angle < 270)
        quarter = 2;
    else if (angle > 270 && angle < 360)
        quarter = 3;
    if (quarter < 0)
        return rect;
    // Corner numbers start at 1, hence the subtraction. An angle of 120 lies in quarter 1, and
    // with corner 3 the table gives edge 3, which runs from p[3] to p[2].
    const int edge = kEdgeByQuarter[quarter][corner.number - 1];
    const gfx::Point edgeStarts[4] = {p[0], p[1], p[3], p[2]};
    const gfx::Point edgeEnds[4] = {p[1], p[3], p[2], p[0]};

    const gfx::Point push = cornerPush(corner, edgeStarts[edge - 1], edgeEnds[edge - 1], reducedToQuarter(angle),
                                       marginX, marginY, _limitMarginMovement, b);
    return {rect.minX() + push.x, rect.minY() + push.y, rect.width(), rect.height()};
}

gfx::Rect KROPageObject::movingLineObjectRange(gfx::Point start, gfx::Point end) const
{
    const double limit = _limitMarginMovement;
    const gfx::Size page = _basePaperRect.size;
    const gfx::Point low{std::min(start.x, end.x), std::min(start.y, end.y)};
    const gfx::Point high{std::max(start.x, end.x), std::max(start.y, end.y)};
    // Remembers which end lies left and which on top, so that the shifted ends can be rebuilt with
    // the same slope.
    const bool startLeft = start.x == low.x;
    const bool startTop = start.y == low.y;
    const double marginX = std::min(limit, high.x - low.x);
    const double marginY = std::min(limit, high.y - low.y);

    gfx::Point moved = low;
    if (low.x + marginX > page.width)
        moved.x += page.width - (low.x + marginX);
    if (low.y + marginY > page.height)
        moved.y += page.height - (low.y + marginY);
    if (high.x - marginX < 0)
        moved.x -= high.x - marginX;
    if (high.y - marginY < 0)
        moved.y -= high.y - marginY;

    // With a page 600 wide and a limit of 20, a line from (590, 50) to (700, 20) moves left by 10.
    // Its start was left but not on top, so it becomes (580, 50), and the end (690, 20).
    const gfx::Point far{moved.x + (high.x - low.x), moved.y + (high.y - low.y)};
    const gfx::Point newStart{startLeft ? moved.x : far.x, startTop ? moved.y : far.y};
    const gfx::Point newEnd{startLeft ? far.x : moved.x, startTop ? far.y : moved.y};
    return movingLineObjectRangeOffset(newStart, newEnd, marginX, marginY);
}

gfx::Rect KROPageObject::movingLineObjectRangeOffset(gfx::Point start, gfx::Point end, double marginX,
                                                     double marginY) const
{
    const gfx::Point ends[2] = {start, end};
    // A level or upright line has bounds without height or width. rectContains finds no corner in
    // those, so such a line gets no push.
    const Bounds b = boundsOf(ends, 2);
    const gfx::Rect box = b.rect();
    const PageCorner corner = nearestPageCorner({box.midX(), box.midY()}, _basePaperRect.size);
    // atan2 gives -180 to 180, and reducedToQuarter does not raise negative values. A line rising
    // to the right at -45 therefore becomes 315, which reduces to 45.
    double angle = std::atan2(end.y - start.y, end.x - start.x) * 180 / std::numbers::pi;
    if (angle < 0)
        angle += 360;
    // The line itself is the edge that must keep its distance from the corner.
    const gfx::Point push =
        cornerPush(corner, start, end, reducedToQuarter(angle), marginX, marginY, _limitMarginMovement, b);
    return {box.minX() + push.x, box.minY() + push.y, box.width(), box.height()};
}

} // namespace lumora
