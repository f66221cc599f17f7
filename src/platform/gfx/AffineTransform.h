#pragma once

namespace lumora::gfx {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the platform's affine matrix order).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn counter-clockwise in a y-up space.
    static AffineTransform rotation(double radians);
    // The one conversion between page coordinates (y down, origin top left) and the platform's
    // y-up space of a surface `height` units tall. It is its own inverse.
    static AffineTransform yFlip(double height) { return {1, 0, 0, -1, 0, height}; }

    // this applied first, then `next`.
    AffineTransform concat(const AffineTransform& next) const;
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scaling(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    AffineTransform inverted() const;
    void apply(double& x, double& y) const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

} // namespace lumora::gfx
