#pragma once

#include "platform/gfx/Geometry.h"

namespace lumora {

// Plane geometry on double-precision values in page coordinates (y pointing down); angles in
// degrees.
struct KROUtilsGeometry {
    // The largest rectangle with the aspect ratio of `fit`'s size inside `rect`, centred.
    static gfx::Rect CalcFittingRect(const gfx::Rect& rect, const gfx::Rect& fit);
    // Round to whole numbers (halves away from zero) after passing through single precision.
    // Null pointers do nothing.
    static void pointToInt(gfx::Point* p);
    static void sizeToInt(gfx::Size* s);
    static void rectToInt(gfx::Rect* r);
    static void rectToIntIsXIsYIsWidthIsHeight(gfx::Rect* r, bool isX, bool isY, bool isWidth, bool isHeight);
    // A positive angle turns counter-clockwise on the y-down page: the opposite sense of the
    // affine rotation by the same angle. Sine and cosine are taken in single precision.
    static gfx::Point rotatePoint(gfx::Point p, double degree, gfx::Point center);
    // Bounding rectangle of the rectangle turned about its centre; empty rectangles unchanged.
    static gfx::Rect circumscribedRect(const gfx::Rect& r, double degree);
    // Width and height exchanged about the same centre.
    static gfx::Rect invertHorzVert(const gfx::Rect& r);
    // Corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) into points[0..3].
    static void getPointFromRect(const gfx::Rect& r, gfx::Point* points);
    static void getRotatePointFromRect(const gfx::Rect& r, double degree, gfx::Point center, gfx::Point* points);
    // Distance between the two parallel lines of the given slope through p1 and p2.
    static double calcDistance(double slope, gfx::Point p1, gfx::Point p2);
};

// Shortest distance from (px, py) to the segment (x1, y1)-(x2, y2); 0 for a degenerate segment.
double GetDistanceFromLineSegment(double px, double py, double x1, double y1, double x2, double y2);
// Distance of P from the line AB, negative when P and the reference point R lie on the same side.
double GetDistanceFromLineWithDirection(double px, double py, double x1, double y1, double x2, double y2,
                                        double rx, double ry);
// Distance from (px, py) to the infinite line through (x1, y1) and (x2, y2).
double GetDistanceFromLine(double px, double py, double x1, double y1, double x2, double y2);
// Whether segments AB and CD cross or touch.
bool IsAcrossedLineSegments(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                            double dy);
// Whether the point lies inside the polygon (winding angle); false for a null or empty polygon.
bool IsContainedPointInPolygon(const gfx::Point* points, int count, gfx::Point p);
// Whether any edge of the first polygon crosses or touches an edge of the second, or every vertex of
// the first lies inside the second. False when either polygon is null or empty.
bool IsContainedPolygonInPolygon(const gfx::Point* first, int firstCount, const gfx::Point* second,
                                 int secondCount);
// Signed angle in radians from P1 to P2 as seen from O.
double CalcAngle(double ox, double oy, double p1x, double p1y, double p2x, double p2y);

} // namespace lumora
