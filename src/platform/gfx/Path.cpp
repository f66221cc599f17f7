/*
 * Records an outline as a flat list of move, line, curve and close elements, which the bounding
 * box and the hit test later walk. The four primitive methods append to that list and keep the
 * current point and the sub-path's start in step; rectangles, ellipses, arcs and appended paths
 * are all built by calling them. A non-empty list therefore starts with a MoveTo.
 */
#include "platform/gfx/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace lumora::gfx {

void Path::moveTo(double x, double y)
{
    elements_.push_back({Op::MoveTo, {x, y, 0, 0, 0, 0}});
    startX_ = curX_ = x;
    startY_ = curY_ = y;
    hasCurrent_ = true;
}

void Path::lineTo(double x, double y)
{
    if (!hasCurrent_) {
        moveTo(x, y);
        return;
    }
    elements_.push_back({Op::LineTo, {x, y, 0, 0, 0, 0}});
    curX_ = x;
    curY_ = y;
}

void Path::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    // With no current point the first control point doubles as the start.
    if (!hasCurrent_)
        moveTo(c1x, c1y);
    elements_.push_back({Op::CurveTo, {c1x, c1y, c2x, c2y, x, y}});
    curX_ = x;
    curY_ = y;
}

void Path::closeSubpath()
{
    if (!hasCurrent_)
        return;
    elements_.push_back({Op::Close, {0, 0, 0, 0, 0, 0}});
    // The current point goes back to the sub-path's start and stays set, so a lineTo straight
    // after a close continues from there without a new MoveTo.
    curX_ = startX_;
    curY_ = startY_;
}

void Path::addRect(double x, double y, double w, double h)
{
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    closeSubpath();
}

void Path::addEllipseInRect(double x, double y, double w, double h)
{
    // Four cubic quarter arcs; kappa is the usual circle approximation constant.
    const double k = 0.5522847498307936;
    const double cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    moveTo(cx + rx, cy);
    curveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    curveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    curveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    curveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    closeSubpath();
}

void Path::addArc(double cx, double cy, double r, double a0, double a1, bool clockwise)
{
    // Flatten the sweep into cubic segments of at most a quarter turn.
    double sweep = a1 - a0;
    const double twoPi = 2 * M_PI;
    if (!clockwise) {
        // Whole turns are added only until the sign fits the direction: from 3π/2 to 0
        // counter-clockwise, -3π/2 becomes π/2. A sweep that already has the right sign is kept,
        // even beyond a full turn.
        while (sweep < 0)
            sweep += twoPi;
    } else {
        while (sweep > 0)
            sweep -= twoPi;
    }
    const double sx = cx + r * std::cos(a0), sy = cy + r * std::sin(a0);
    if (hasCurrent_)
        lineTo(sx, sy);
    else
        moveTo(sx, sy);
    // The 1e-9 stops rounding noise from adding a segment: a sweep of π gives 2, not 3. At least
    // one segment keeps the division below valid for a zero sweep.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / n;
    double a = a0;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        // Control points lie on the end tangents at k times the radius. A quarter turn gives about
        // 0.5523, as in the ellipse; a clockwise step makes k negative, which turns the tangents
        // round.
        const double k = 4.0 / 3.0 * std::tan((b - a) / 4);
        const double x0 = std::cos(a), y0 = std::sin(a), x1 = std::cos(b), y1 = std::sin(b);
        curveTo(cx + r * (x0 - k * y0), cy + r * (y0 + k * x0), cx + r * (x1 + k * y1), cy + r * (y1 - k * x1),
                cx + r * x1, cy + r * y1);
        a = b;
    }
}

void Path::addPath(const Path& other, const AffineTransform& t)
{
    for (const Element& e : other.elements_) {
        double p[6];
        std::copy(e.pts, e.pts + 6, p);
        // All three pairs are transformed whatever the op; the switch reads only those the op
        // uses.
        t.apply(p[0], p[1]);
        t.apply(p[2], p[3]);
        t.apply(p[4], p[5]);
        switch (e.op) {
        case Op::MoveTo: moveTo(p[0], p[1]); break;
        case Op::LineTo: lineTo(p[0], p[1]); break;
        case Op::CurveTo: curveTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
        case Op::Close: closeSubpath(); break;
        }
    }
}

Path Path::transformed(const AffineTransform& t) const
{
    Path out;
    out.addPath(*this, t);
    return out;
}

void Path::boundingBox(double& x, double& y, double& w, double& h) const
{
    x = y = w = h = 0;
    bool first = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Element& e : elements_) {
        // Close counts no points: its zero coordinates are filler and would stretch the box to the
        // origin.
        const int n = e.op == Op::CurveTo ? 3 : (e.op == Op::Close ? 0 : 1);
        for (int i = 0; i < n; ++i) {
            const double px = e.pts[2 * i], py = e.pts[2 * i + 1];
            if (first) {
                x0 = x1 = px;
                y0 = y1 = py;
                first = false;
            } else {
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
                y0 = std::min(y0, py);
                y1 = std::max(y1, py);
            }
        }
    }
    if (!first) {
        x = x0;
        y = y0;
        w = x1 - x0;
        h = y1 - y0;
    }
}

bool Path::containsPoint(double x, double y, bool evenOdd) const
{
    // The surface only serves to get a context: cairo_in_fill ignores surface size and clipping,
    // so one pixel is enough.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    for (const Element& e : elements_) {
        switch (e.op) {
        case Op::MoveTo: cairo_move_to(cr, e.pts[0], e.pts[1]); break;
        case Op::LineTo: cairo_line_to(cr, e.pts[0], e.pts[1]); break;
        case Op::CurveTo: cairo_curve_to(cr, e.pts[0], e.pts[1], e.pts[2], e.pts[3], e.pts[4], e.pts[5]); break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
    // Inside two nested rectangles drawn in the same direction the winding number is 2: filled by
    // the winding rule, a hole by even-odd.
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const bool inside = cairo_in_fill(cr, x, y);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return inside;
}

} // namespace lumora::gfx
