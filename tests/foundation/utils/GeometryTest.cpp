/*
 * Pins down the numeric behaviour of the geometry helpers: fitting, rounding, rotation, distances,
 * containment, line equations and the text form of rectangles. Many cases compare with exact
 * equality, because results depend on steps through single precision that a purely double
 * calculation would not reproduce. Where only the geometry matters, a small tolerance is used
 * instead. Points are on a page whose y axis runs downwards, which decides the sign of rotations.
 * Null pointers, empty shapes and non-finite angles are covered next to the ordinary values.
 */
#include "foundation/utils/CoordinatesLine.h"
#include "foundation/utils/KROUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable failure messages for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace lumora;
using gfx::Point;
using gfx::Rect;
using gfx::Size;

namespace {

constexpr double kPi = 3.141592653589793;

// The default tolerance absorbs the error of single-precision sine and cosine, which is far larger
// than double rounding.
void expectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

} // namespace

TEST(Geometry, FittingKeepsTheAspectRatioCentred)
{
    // In the first case 400 × 300 is scaled by 0.25 to 100 × 75, and the spare height of 25 is
    // split, giving y = 12.5. In the third, 50 × 50 grows by 2 to 100 × 100 and x becomes 10 +
    // (200 - 100) / 2 = 60. A rectangle without height is centred the same way: 10 + (0 - 40) / 2
    // = -10.
    struct Case {
        Rect rect;
        Size fit;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 100, 100), {400, 300}, Rect(0, 12.5, 100, 75)},
        {Rect(0, 0, 100, 100), {300, 400}, Rect(12.5, 0, 75, 100)},
        {Rect(10, 20, 200, 100), {50, 50}, Rect(60, 20, 100, 100)},
        // A rectangle without width keeps its x and width and takes the fit height, centred.
        {Rect(5, 10, 0, 100), {30, 40}, Rect(5, 40, 0, 40)},
        {Rect(5, 10, 50, 0), {30, 40}, Rect(5, -10, 50, 40)},
    };
    // The origin (99, 99) of the second rectangle must have no influence; only its size counts.
    for (const Case& c : cases)
        EXPECT_EQ(KROUtils::CalcFittingRect(c.rect, Rect({99, 99}, c.fit)), c.expected);
}

TEST(Geometry, RoundingPassesThroughSinglePrecision)
{
    // Halves round away from zero: 1.5 gives 2, -1.5 gives -2 and 2.5 gives 3, while 2.49 falls to
    // 2.
    Rect r(1.5, -1.5, 2.49, 2.5);
    KROUtils::rectToInt(&r);
    EXPECT_EQ(r, Rect(2, -2, 2, 3));

    // 2.49999999 is 2.5 as a float, which rounds up.
    Point p{2.49999999, -0.49999999};
    // The same happens below zero: -0.49999999 becomes -0.5 as a float and then rounds to -1.
    KROUtils::pointToInt(&p);
    EXPECT_EQ(p, (Point{3, -1}));

    Rect partial(1.4, 1.6, 2.5, 3.5);
    // The flags follow the order x, y, width, height. Here x goes from 1.4 to 1 and height from
    // 3.5 to 4, while y and width keep their fractions.
    KROUtils::rectToIntIsXIsYIsWidthIsHeight(&partial, true, false, false, true);
    EXPECT_EQ(partial, Rect(1, 1.6, 2.5, 4));

    // Null pointers are accepted and do nothing; passing these lines without a crash is the whole
    // check.
    KROUtils::rectToInt(nullptr);
    KROUtils::pointToInt(nullptr);
    KROUtils::sizeToInt(nullptr);
}

TEST(Geometry, RotationTurnsCounterClockwiseOnTheYDownPage)
{
    const Point turned = KROUtils::rotatePoint({10, 0}, 90, {0, 0});
    EXPECT_NEAR(turned.x, 0, 1e-5);
    EXPECT_NEAR(turned.y, -10, 1e-5); // up on the page
    // The point lies 5 to the right of the centre (10, 5), so half a turn puts it 5 to the left,
    // at x = 5.
    const Point about = KROUtils::rotatePoint({15, 5}, 180, {10, 5});
    EXPECT_NEAR(about.x, 5, 1e-5);
    EXPECT_NEAR(about.y, 5, 1e-5);
    // An angle of 0 must give the point back exactly, without rounding from moving it to the
    // centre and back.
    EXPECT_EQ(KROUtils::rotatePoint({3.25, -7.5}, 0, {1, 1}), (Point{3.25, -7.5}));

    // Sine and cosine in single precision: cos(90 degrees) is not 0.
    const Point exact = KROUtils::rotatePoint({10, 0}, 90, {0, 0});
    // The float cosine of 90 degrees is about -4.4e-8, so x is about -4.4e-7. A double cosine
    // would be near 6e-17 and fail this exact comparison.
    EXPECT_EQ(exact.x, 10 * double(std::cos(float(90 * kPi / 180))));
    EXPECT_NE(exact.x, 0);

    Point corners[4];
    // The result keeps the corner order of the unturned rectangle. Half a turn about the centre
    // (10, 5) sends each corner to the opposite one, so the first, (0, 0), lands on (20, 10).
    KROUtils::getRotatePointFromRect(Rect(0, 0, 20, 10), 180, {10, 5}, corners);
    const Point expected[4] = {{20, 10}, {0, 10}, {0, 0}, {20, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5);
    }
}

TEST(Geometry, CornersBoundingAndExchange)
{
    Point corners[4];
    // Corners run from the origin along the top edge and back along the bottom: x + width is 1 + 3
    // = 4 and y + height is 2 + 4 = 6.
    KROUtils::getPointFromRect(Rect(1, 2, 3, 4), corners);
    EXPECT_EQ(corners[0], (Point{1, 2}));
    EXPECT_EQ(corners[1], (Point{4, 2}));
    EXPECT_EQ(corners[2], (Point{4, 6}));
    EXPECT_EQ(corners[3], (Point{1, 6}));
    KROUtils::getPointFromRect(Rect(), nullptr);

    // The centre (10, 5) stays fixed while the sides swap to 10 × 20, so the origin is (10 - 5, 5
    // - 10) = (5, -5). Turning the other way gives the same bounds.
    expectNear(KROUtils::circumscribedRect(Rect(0, 0, 20, 10), 90), Rect(5, -5, 10, 20));
    expectNear(KROUtils::circumscribedRect(Rect(0, 0, 20, 10), -90), Rect(5, -5, 10, 20));
    // A square with side 10 turned by 45 degrees is as wide as its diagonal, about 14.14, so its
    // bounds start near 5 - 7.07 = -2.07.
    const double diagonal = 10 * std::sqrt(2.0);
    expectNear(KROUtils::circumscribedRect(Rect(0, 0, 10, 10), 45), Rect(5 - diagonal / 2, 5 - diagonal / 2, diagonal, diagonal));
    // An angle of 0, a missing height or a negative width returns the input exactly as it was, not
    // normalised.
    EXPECT_EQ(KROUtils::circumscribedRect(Rect(0, 0, 10, 10), 0), Rect(0, 0, 10, 10));
    EXPECT_EQ(KROUtils::circumscribedRect(Rect(3, 4, 20, 0), 30), Rect(3, 4, 20, 0));
    EXPECT_EQ(KROUtils::circumscribedRect(Rect(3, 4, -5, 10), 30), Rect(3, 4, -5, 10));

    // Swaps width and height about the centre. The result is exact, unlike a quarter turn through
    // sine and cosine.
    EXPECT_EQ(KROUtils::invertHorzVert(Rect(0, 0, 20, 10)), Rect(5, -5, 10, 20));
}

TEST(Geometry, DistancesToLinesAndSegments)
{
    // The second and third points lie beyond the ends, 3 along and 4 across, so the distance to
    // the end point is the root of 9 + 16, which is 5. A segment without length yields 0, not the
    // distance to its single point.
    struct Segment {
        Point p, a, b;
        double expected;
    } segments[] = {
        {{5, 5}, {0, 0}, {10, 0}, 5},
        {{-3, 4}, {0, 0}, {10, 0}, 5},  // nearest the start
        {{13, 4}, {0, 0}, {10, 0}, 5},  // nearest the end
        {{0, 0}, {0, 0}, {10, 0}, 0},
        {{7, 7}, {2, 2}, {2, 2}, 0},    // a segment without length
    };
    for (const Segment& s : segments)
        EXPECT_DOUBLE_EQ(GetDistanceFromLineSegment(s.p.x, s.p.y, s.a.x, s.a.y, s.b.x, s.b.y), s.expected);

    EXPECT_DOUBLE_EQ(GetDistanceFromLine(7, 1, 3, 0, 3, 10), 4);   // vertical
    EXPECT_DOUBLE_EQ(GetDistanceFromLine(-20, 9, 0, 2, 5, 2), 7);  // horizontal
    // For the line y = x the distance is |x - y| / √2: 1 / √2 is the root of 0.5, and 2 / √2 is
    // the root of 2.
    EXPECT_DOUBLE_EQ(GetDistanceFromLine(1, 0, 0, 0, 1, 1), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(GetDistanceFromLine(0, 2, -1, -1, 1, 1), std::sqrt(2.0));

    // Negative when the reference point lies on the same side.
    EXPECT_DOUBLE_EQ(GetDistanceFromLineWithDirection(5, 5, 0, 0, 10, 0, 5, 1), -5);
    // Only the side of the reference point sets the sign. It has moved below the line here,
    // opposite to the measured point, so the result turns positive.
    EXPECT_DOUBLE_EQ(GetDistanceFromLineWithDirection(5, 5, 0, 0, 10, 0, 5, -1), 5);
    EXPECT_DOUBLE_EQ(GetDistanceFromLineWithDirection(5, -5, 0, 0, 10, 0, 5, -1), -5);

    // The first argument is a slope, and the result is the distance between two parallel lines
    // through the given points. With slope 1 a vertical gap of 2 shrinks to 2 / √2; with slope 2
    // both points lie on y = 2x, so the gap is 0.
    EXPECT_DOUBLE_EQ(KROUtils::calcDistance(1, {0, 0}, {0, 2}), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(KROUtils::calcDistance(0, {0, 3}, {9, -3}), 6);
    EXPECT_DOUBLE_EQ(KROUtils::calcDistance(2, {1, 2}, {3, 6}), 0);  // the same line
}

TEST(Geometry, SegmentsPolygonsAndAngles)
{
    EXPECT_TRUE(IsAcrossedLineSegments(0, 0, 10, 10, 0, 10, 10, 0));  // cross
    EXPECT_TRUE(IsAcrossedLineSegments(0, 0, 10, 0, 10, 0, 10, 5));   // touch at an end
    EXPECT_TRUE(IsAcrossedLineSegments(0, 0, 10, 0, 5, 0, 5, 5));     // T
    EXPECT_FALSE(IsAcrossedLineSegments(0, 0, 10, 0, 0, 1, 10, 1));   // parallel
    EXPECT_FALSE(IsAcrossedLineSegments(0, 0, 10, 10, 20, 0, 11, 9)); // apart

    const Point square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The same square listed backwards: the result must not depend on the direction of the
    // corners.
    const Point reversed[4] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_TRUE(IsContainedPointInPolygon(square, 4, {5, 5}));
    EXPECT_TRUE(IsContainedPointInPolygon(reversed, 4, {5, 5}));
    EXPECT_FALSE(IsContainedPointInPolygon(square, 4, {15, 5}));
    EXPECT_FALSE(IsContainedPointInPolygon(square, 4, {-0.5, 5}));
    // No corners or no array means that nothing is contained.
    EXPECT_FALSE(IsContainedPointInPolygon(square, 0, {5, 5}));
    EXPECT_FALSE(IsContainedPointInPolygon(nullptr, 4, {5, 5}));

    const Point inner[4] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    const Point overlapping[3] = {{8, 8}, {20, 8}, {20, 20}};
    const Point outside[3] = {{30, 30}, {40, 30}, {40, 40}};
    const Point big[4] = {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}};
    EXPECT_TRUE(IsContainedPolygonInPolygon(inner, 4, square, 4));
    // Only the corner (8, 8) lies inside the square, yet the answer is true, so full containment
    // is not required. The large polygon below surrounds the square without having a corner in it,
    // and gives false.
    EXPECT_TRUE(IsContainedPolygonInPolygon(overlapping, 3, square, 4));
    EXPECT_FALSE(IsContainedPolygonInPolygon(outside, 3, square, 4));
    EXPECT_FALSE(IsContainedPolygonInPolygon(big, 4, square, 4));
    EXPECT_FALSE(IsContainedPolygonInPolygon(inner, 0, square, 4));

    // The first point is the vertex, and the angle runs from the second point to the third.
    // Swapping those two flips the sign, and opposite directions give +π.
    EXPECT_DOUBLE_EQ(CalcAngle(0, 0, 1, 0, 0, 1), kPi / 2);
    EXPECT_DOUBLE_EQ(CalcAngle(0, 0, 0, 1, 1, 0), -kPi / 2);
    EXPECT_DOUBLE_EQ(CalcAngle(1, 1, 2, 1, 0, 1), kPi);
}

TEST(Geometry, CoordinatesLines)
{
    // A default line has all three coefficients at 0 and stands for no line until one of the
    // setters is called.
    CoordinatesLine none;
    EXPECT_EQ(none.valueA(), 0);
    EXPECT_EQ(none.valueB(), 0);
    EXPECT_EQ(none.valueC(), 0);

    // Coefficients satisfy A·x + B·y + C = 0, so the vertical through (3, 4) is x - 3 = 0. Other
    // turns of the same direction, and 90.0005, must snap to exactly 90.
    for (double d : {90.0, 270.0, -90.0, 450.0, 90.0005}) {
        const CoordinatesLine v(Point{3, 4}, d);
        EXPECT_EQ(v.valueA(), 1) << d;
        EXPECT_EQ(v.valueB(), 0) << d;
        EXPECT_EQ(v.valueC(), -3) << d;
        EXPECT_EQ(v.degree(), 90) << d;
    }
    // The horizontal through (3, 4) is y - 4 = 0. Angles within about a thousandth of a degree of
    // it are snapped, and half a turn is reported as 0.
    for (double d : {0.0, 180.0, 360.0, -180.0, 359.9995, 0.0009}) {
        const CoordinatesLine h = CoordinatesLine::coordinatesLineWithPoint({3, 4}, d);
        EXPECT_EQ(h.valueA(), 0) << d;
        EXPECT_EQ(h.valueB(), 1) << d;
        EXPECT_EQ(h.valueC(), -4) << d;
        EXPECT_EQ(h.degree(), 0) << d;
    }

    // A sloped line: slope is the float tangent.
    const CoordinatesLine s(Point{2, 3}, 45);
    // The expected value repeats the float steps, because the comparison is exact. The line is
    // slope·x - y + C = 0, hence C = 3 - 2·slope.
    const double slope = double(std::tan(float(45 * kPi / 180)));
    EXPECT_EQ(s.valueA(), slope);
    EXPECT_EQ(s.valueB(), -1);
    EXPECT_EQ(s.valueC(), 3 - 2 * slope);
    EXPECT_NEAR(s.degree(), 45, 1e-5);
    EXPECT_NEAR(CoordinatesLine(Point{0, 0}, 120).degree(), 120, 1e-4);
    // A line has no direction, so 300 degrees is reported as 300 - 180 = 120.
    EXPECT_NEAR(CoordinatesLine(Point{0, 0}, 300).degree(), 120, 1e-4);

    CoordinatesLine given;
    // The arguments are the y-intercept and then the slope: y = 2x + 5 is stored as 2x - y + 5 = 0
    // and meets the x axis at -2.5.
    given.setCoordinatesLineWithInterceptY(5, 2);
    EXPECT_EQ(given.valueA(), 2);
    EXPECT_EQ(given.valueB(), -1);
    EXPECT_EQ(given.valueC(), 5);
    double x = 0, y = 0;
    EXPECT_TRUE(given.interceptXIsExist(&x));
    EXPECT_EQ(x, -2.5);
    EXPECT_TRUE(given.interceptYIsExist(&y));
    EXPECT_EQ(y, 5);
    // A null result pointer gives false even though this line does have an x-intercept.
    EXPECT_FALSE(given.interceptXIsExist(nullptr));

    const CoordinatesLine vertical(Point{3, 4}, 90), horizontal(Point{3, 4}, 0);
    // The marker 77 shows that the out values are left alone when there is no intercept.
    x = y = 77;
    EXPECT_FALSE(horizontal.interceptXIsExist(&x));
    EXPECT_FALSE(vertical.interceptYIsExist(&y));
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 77);

    Point cross;
    EXPECT_TRUE(vertical.isIntersectionPoint(&cross, horizontal));
    EXPECT_EQ(cross, (Point{3, 4}));
    // Same slope as the given line but another intercept, so there is no crossing point to report.
    CoordinatesLine parallel;
    parallel.setCoordinatesLineWithInterceptY(-7, 2);
    EXPECT_FALSE(given.isIntersectionPoint(&cross, parallel));

    // Huge or odd angles neither hang nor crash.
    CoordinatesLine odd(Point{1, 1}, 1e300);
    // Only returning at all matters here, so no values are compared. NaN is unequal to everything,
    // and 1e300 is so large that subtracting 360 leaves it unchanged; a loop waiting for a range
    // could run forever.
    odd.setCoordinatesLineWithPoint({1, 1}, std::numeric_limits<double>::quiet_NaN());
}

TEST(Geometry, SortingAndReversingLines)
{
    std::vector<CoordinatesLine> lines;
    for (double intercept : {3.0, 1.0, 2.0}) {
        CoordinatesLine l;
        l.setCoordinatesLineWithInterceptY(intercept, 1);
        lines.push_back(l);
    }
    // With B = -1 the C coefficient is the y-intercept itself, so these numbers identify the lines
    // after sorting.
    auto yIntercepts = [](const std::vector<CoordinatesLine>& ls) {
        std::vector<double> out;
        for (const auto& l : ls)
            out.push_back(l.valueC());
        return out;
    };
    // The first flag selects the x-intercept over the y-intercept as sort key, the second asks for
    // ascending order.
    EXPECT_EQ(yIntercepts(sortCoordinatesLines(lines, false, true)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(yIntercepts(sortCoordinatesLines(lines, false, false)), (std::vector<double>{3, 2, 1}));
    // x-intercepts are the negated y-intercepts for slope 1.
    EXPECT_EQ(yIntercepts(sortCoordinatesLines(lines, true, true)), (std::vector<double>{3, 2, 1}));

    // An absent intercept counts as 0.
    CoordinatesLine a, b;
    a.setCoordinatesLineWithPoint({5, 1}, 0); // horizontal: no x-intercept
    b.setCoordinatesLineWithInterceptY(-1, 1); // x-intercept 1
    // The missing intercept of a counts as 0 and b has 1, so a comes first; the swapped call must
    // give the opposite sign.
    EXPECT_EQ(a.compareInterceptX(b), -1);
    EXPECT_EQ(b.compareInterceptX(a), 1);
    EXPECT_EQ(a.compareInterceptX(a), 0);

    std::vector<int> five{1, 2, 3, 4, 5};
    EXPECT_EQ(reverse(five), (std::vector<int>{5, 4, 3, 2, 1}));
    std::vector<int> empty;
    EXPECT_TRUE(reverse(empty).empty());
}

TEST(GeometryRectText, FormatsAndReadsBack)
{
    EXPECT_EQ(gfx::stringFromRect(Rect(0, 0, 595, 842)), QStringLiteral("{{0, 0}, {595, 842}}"));
    // Numbers carry up to 17 significant digits, enough to restore a double exactly. That is why
    // the float 0.1 appears with its conversion error.
    EXPECT_EQ(gfx::stringFromRect(Rect(-1.5, 2.25, double(0.1f), 1e-20)),
              QStringLiteral("{{-1.5, 2.25}, {0.10000000149011612, 9.9999999999999995e-21}}"));
    EXPECT_EQ(gfx::stringFromPoint({3, -4}), QStringLiteral("{3, -4}"));
    EXPECT_EQ(gfx::stringFromSize({0.5, 7}), QStringLiteral("{0.5, 7}"));

    // Values without a short decimal form, very large and very small ones, must survive the trip
    // through text unchanged. Negative zero compares equal to 0, so its sign is not checked.
    const Rect roundTrips[] = {
        Rect(1.0 / 3.0, -2.0 / 3.0, 71.9999989186685, 333.3333435058594),
        Rect(1e300, -1e-300, 0.1, 123456789.123456789),
        Rect(-0.0, 0, 25400, 1e-7),
    };
    for (const Rect& r : roundTrips)
        EXPECT_EQ(gfx::rectFromString(gfx::stringFromRect(r)), r) << gfx::stringFromRect(r).toStdString();
}

TEST(GeometryRectText, LenientParsing)
{
    // Numbers are collected in order and whatever lies between them is skipped; braces carry no
    // meaning. In "{{--5, -}, {x, 1}}" only -5 and 1 are found, so 1 becomes y. Missing numbers
    // are 0 and extra ones are ignored. An overflowing number becomes 0 but keeps its place, as in
    // the last case.
    struct Case {
        const char* text;
        Rect expected;
    } cases[] = {
        {"{{1, 2}, {3, 4}}", Rect(1, 2, 3, 4)},
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"4q5d9e3;3", Rect(4, 5, 9000, 3)},
        {"{{1, 2}}", Rect(1, 2, 0, 0)},
        {"{{-1.5, .5}, {2e1, -3}}", Rect(-1.5, 0.5, 20, -3)},
        {"{{--5, -}, {x, 1}}", Rect(-5, 1, 0, 0)},
        {"1 2 3 4 5 6", Rect(1, 2, 3, 4)},
        {"", Rect()},
        {"garbage", Rect()},
        {"{{1e999, 2}, {3, 4}}", Rect(0, 2, 3, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfx::rectFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(gfx::pointFromString(QStringLiteral("{7, -8}")), (Point{7, -8}));
    EXPECT_EQ(gfx::sizeFromString(QStringLiteral("{9}")), (Size{9, 0}));
}
