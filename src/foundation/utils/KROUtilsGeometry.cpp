#include "foundation/utils/KROUtilsGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double kPi = 3.141592653589793;

double roundThroughFloat(double v) { return double(std::round(float(v))); }

} // namespace

gfx::Rect KROUtilsGeometry::CalcFittingRect(const gfx::Rect& rect, const gfx::Rect& fit)
{
    const gfx::Size& f = fit.size;
    const bool usable = rect.size.width > 0 && rect.size.height > 0;
    gfx::Rect out;
    if (usable && f.height / rect.size.height > f.width / rect.size.width) {
        const double ratio = f.height / rect.size.height;
        out.size.width = f.width / ratio;
        out.size.height = rect.size.height;
        out.origin.y = rect.origin.y;
        out.origin.x = rect.origin.x + (rect.size.width - out.size.width) * 0.5;
    } else {
        const double ratio = usable ? f.width / rect.size.width : 1.0;
        out.origin.x = rect.origin.x;
        out.size.width = rect.size.width;
        out.size.height = f.height / ratio;
        out.origin.y = rect.origin.y + (rect.size.height - out.size.height) * 0.5;
    }
    return out;
}

void KROUtilsGeometry::pointToInt(gfx::Point* p)
{
    if (!p)
        return;
    p->x = roundThroughFloat(p->x);
    p->y = roundThroughFloat(p->y);
}

void KROUtilsGeometry::sizeToInt(gfx::Size* s)
{
    if (!s)
        return;
    s->width = roundThroughFloat(s->width);
    s->height = roundThroughFloat(s->height);
}

void KROUtilsGeometry::rectToInt(gfx::Rect* r)
{
    if (!r)
        return;
    pointToInt(&r->origin);
    sizeToInt(&r->size);
}

void KROUtilsGeometry::rectToIntIsXIsYIsWidthIsHeight(gfx::Rect* r, bool isX, bool isY, bool isWidth,
                                                      bool isHeight)
{
    if (!r)
        return;
    if (isX)
        r->origin.x = roundThroughFloat(r->origin.x);
    if (isY)
        r->origin.y = roundThroughFloat(r->origin.y);
    if (isWidth)
        r->size.width = roundThroughFloat(r->size.width);
    if (isHeight)
        r->size.height = roundThroughFloat(r->size.height);
}

gfx::Point KROUtilsGeometry::rotatePoint(gfx::Point p, double degree, gfx::Point center)
{
    const float radian = float(degree * kPi / 180);
    const float s = std::sin(radian);
    const float k = std::cos(radian);
    const double dx = p.x - center.x;
    const double dy = p.y - center.y;
    return {center.x + dx * k + dy * s, center.y + dy * k - dx * s};
}

gfx::Rect KROUtilsGeometry::circumscribedRect(const gfx::Rect& r, double degree)
{
    if (r.isEmpty())
        return r;
    gfx::Point corners[4];
    getRotatePointFromRect(r, degree, {r.midX(), r.midY()}, corners);
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const gfx::Point& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

gfx::Rect KROUtilsGeometry::invertHorzVert(const gfx::Rect& r)
{
    return {r.midX() - r.size.height * 0.5, r.midY() - r.size.width * 0.5, r.size.height, r.size.width};
}

void KROUtilsGeometry::getPointFromRect(const gfx::Rect& r, gfx::Point* points)
{
    if (!points)
        return;
    points[0] = {r.minX(), r.minY()};
    points[1] = {r.maxX(), r.minY()};
    points[2] = {r.maxX(), r.maxY()};
    points[3] = {r.minX(), r.maxY()};
}

void KROUtilsGeometry::getRotatePointFromRect(const gfx::Rect& r, double degree, gfx::Point center,
                                              gfx::Point* points)
{
    if (!points)
        return;
    getPointFromRect(r, points);
    for (int i = 0; i < 4; ++i)
        points[i] = rotatePoint(points[i], degree, center);
}

double KROUtilsGeometry::calcDistance(double slope, gfx::Point p1, gfx::Point p2)
{
    const double b1 = p1.y - slope * p1.x;
    const double b2 = p2.y - slope * p2.x;
    if (slope != 0 && -b1 / slope == -b2 / slope)
        return 0;
    return std::fabs(b1 - b2) / std::sqrt(1 + slope * slope);
}

double GetDistanceFromLineSegment(double px, double py, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = ((px - x1) * dx + (py - y1) * dy) / lengthSquared;
    if (std::isnan(t))
        return 0;
    if (t <= 0)
        return std::hypot(px - x1, py - y1);
    if (t >= 1)
        return std::hypot(px - x2, py - y2);
    return std::fabs(dx * (py - y1) - dy * (px - x1)) / std::sqrt(lengthSquared);
}

double GetDistanceFromLineWithDirection(double px, double py, double x1, double y1, double x2, double y2,
                                        double rx, double ry)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double sP = ((y2 - y1) * (px - x1) - (x2 - x1) * (py - y1)) / length;
    const double sR = ((y2 - y1) * (rx - x1) - (x2 - x1) * (ry - y1)) / length;
    const bool sameSide = (sP < 0) == (sR < 0);
    return sameSide ? -std::fabs(sP) : std::fabs(sP);
}

double GetDistanceFromLine(double px, double py, double x1, double y1, double x2, double y2)
{
    if (x1 == x2)
        return std::fabs(px - x1);
    if (y1 == y2)
        return std::fabs(py - y1);
    const double m = (y2 - y1) / (x2 - x1);
    return std::fabs(px * m - py + (y2 - x2 * m)) / std::sqrt(m * m + 1);
}

bool IsAcrossedLineSegments(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                            double dy)
{
    // Where C and D lie relative to AB, and A and B relative to CD.
    const double c1 = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    const double d1 = (bx - ax) * (dy - ay) - (by - ay) * (dx - ax);
    const double a2 = (dx - cx) * (ay - cy) - (dy - cy) * (ax - cx);
    const double b2 = (dx - cx) * (by - cy) - (dy - cy) * (bx - cx);
    return c1 * d1 <= 0 && a2 * b2 <= 0;
}

double CalcAngle(double ox, double oy, double p1x, double p1y, double p2x, double p2y)
{
    const double ux = p1x - ox, uy = p1y - oy;
    const double vx = p2x - ox, vy = p2y - oy;
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

bool IsContainedPointInPolygon(const gfx::Point* points, int count, gfx::Point p)
{
    if (!points || count <= 0)
        return false;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const gfx::Point& a = points[i];
        const gfx::Point& b = points[(i + 1) % count];
        sum += CalcAngle(p.x, p.y, a.x, a.y, b.x, b.y);
    }
    return sum < -kPi || sum > kPi;
}

bool IsContainedPolygonInPolygon(const gfx::Point* first, int firstCount, const gfx::Point* second,
                                 int secondCount)
{
    if (!first || !second || firstCount <= 0 || secondCount <= 0)
        return false;
    for (int i = 0; i < firstCount; ++i) {
        const gfx::Point& a = first[i];
        const gfx::Point& b = first[(i + 1) % firstCount];
        for (int j = 0; j < secondCount; ++j) {
            const gfx::Point& c = second[j];
            const gfx::Point& d = second[(j + 1) % secondCount];
            if (IsAcrossedLineSegments(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y))
                return true;
        }
    }
    for (int i = 0; i < firstCount; ++i) {
        if (!IsContainedPointInPolygon(second, secondCount, first[i]))
            return false;
    }
    return true;
}

} // namespace lumora
