/*
 * Keeps a line as three coefficients, so that vertical lines need no infinite slope. The setters
 * write them in one of three forms (vertical, horizontal, or slope with b = -1), and the queries
 * divide by a coefficient or determinant only after comparing it with the shared tolerance. The
 * sort orders lines through the intercept comparisons.
 */
#include "foundation/utils/CoordinatesLine.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.141592653589793;
// The tolerance is a single-precision constant: 0.0010000000474974513.
constexpr double kTolerance = double(0.001f);

bool near(double v, double target) { return std::fabs(v - target) <= kTolerance; }

int compare(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

void CoordinatesLine::setCoordinatesLineWithPoint(gfx::Point p, double degree)
{
    // fmod rather than repeated steps of 360, so that a huge angle cannot loop for ever.
    double d = std::fmod(degree, 360.0);
    if (d < 0)
        d += 360;
    // Right angles are taken out before the tangent is used, since it grows without bound near 90
    // and 270.
    if (near(d, 90) || near(d, 270)) {
        a_ = 1;
        b_ = 0;
        // Reads x - p.x = 0.
        c_ = -p.x;
    } else if (near(d, 0) || near(d, 180) || near(d, 360)) {
        // 360 is tested too, because an angle just below a full turn, such as 359.9995, stays
        // there after fmod.
        a_ = 0;
        b_ = 1;
        c_ = -p.y;
    } else {
        const double slope = double(std::tan(float(d * kPi / 180)));
        // The intercept is chosen so that the line passes through p: (2, 3) at 45 degrees has
        // slope 1 and intercept 3 - 2 = 1.
        setCoordinatesLineWithInterceptY(p.y - p.x * slope, slope);
    }
}

void CoordinatesLine::setCoordinatesLineWithInterceptY(double intercept, double slope)
{
    a_ = slope;
    b_ = -1;
    c_ = intercept;
}

double CoordinatesLine::degree() const
{
    if (std::fabs(a_) <= kTolerance)
        return 0;
    if (std::fabs(b_) <= kTolerance)
        return 90;
    // a·x + b·y + c = 0 has the slope -a / b.
    double d = std::atan(-a_ / b_) * 180 / kPi;
    // atan answers between -90 and 90, so slope -1 gives -45 and becomes 135.
    if (d < 0)
        d += 180;
    return d;
}

bool CoordinatesLine::interceptXIsExist(double* x) const
{
    if (!x || !(std::fabs(a_) > kTolerance))
        return false;
    *x = -c_ / a_;
    return true;
}

bool CoordinatesLine::interceptYIsExist(double* y) const
{
    if (!y || !(std::fabs(b_) > kTolerance))
        return false;
    *y = -c_ / b_;
    return true;
}

bool CoordinatesLine::isIntersectionPoint(gfx::Point* point, const CoordinatesLine& other) const
{
    const double det = a_ * other.b_ - other.a_ * b_;
    if (!(std::fabs(det) > kTolerance))
        return false;
    // A null point is allowed, for callers that only ask whether the lines meet.
    if (point) {
        point->x = (b_ * other.c_ - c_ * other.b_) / det;
        point->y = (c_ * other.a_ - a_ * other.c_) / det;
    }
    return true;
}

int CoordinatesLine::compareInterceptX(const CoordinatesLine& other) const
{
    double mine = 0, theirs = 0;
    // The result is ignored on purpose: a missing intercept leaves the starting 0 in place.
    interceptXIsExist(&mine);
    other.interceptXIsExist(&theirs);
    return compare(mine, theirs);
}

int CoordinatesLine::compareInterceptY(const CoordinatesLine& other) const
{
    double mine = 0, theirs = 0;
    interceptYIsExist(&mine);
    other.interceptYIsExist(&theirs);
    return compare(mine, theirs);
}

std::vector<CoordinatesLine>& sortCoordinatesLines(std::vector<CoordinatesLine>& lines, bool byInterceptX,
                                                   bool ascend)
{
    std::stable_sort(lines.begin(), lines.end(), [byInterceptX](const CoordinatesLine& l, const CoordinatesLine& r) {
        return (byInterceptX ? l.compareInterceptX(r) : l.compareInterceptY(r)) < 0;
    });
    // Descending order is the ascending one turned round, so lines with equal intercepts end up in
    // the reverse of their input order.
    if (!ascend)
        reverse(lines);
    return lines;
}

} // namespace lumora
