#pragma once

#include "platform/gfx/AffineTransform.h"

#include <vector>

namespace lumora::gfx {

// A resolution-independent outline: sub-paths of lines and cubic curves.
class Path {
public:
    enum class Op { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        Op op;
        double pts[6]; // MoveTo/LineTo use 2, CurveTo 6 (two control points, then the end)
    };

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void closeSubpath();
    void addRect(double x, double y, double w, double h);
    void addEllipseInRect(double x, double y, double w, double h);
    // Arc about (cx, cy) from startAngle to endAngle (radians, counter-clockwise in y-up space
    // when `clockwise` is false), joined to the current point by a line.
    void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise);
    void addPath(const Path& other, const AffineTransform& t = {});

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    Path transformed(const AffineTransform& t) const;
    // Bounding box of all points including control points (x, y, w, h); zeros for an empty path.
    void boundingBox(double& x, double& y, double& w, double& h) const;
    bool containsPoint(double x, double y, bool evenOdd = false) const;

private:
    std::vector<Element> elements_;
    double startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
    bool hasCurrent_ = false;
};

} // namespace lumora::gfx
