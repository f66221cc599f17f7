/*
 * Builds, composes, inverts and applies 2D affine matrices held as six doubles; a matrix whose
 * determinant is exactly zero comes back from inversion unchanged.
 */
#include "platform/gfx/AffineTransform.h"

#include <cmath>

namespace lumora::gfx {

AffineTransform AffineTransform::rotation(double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& n) const
{
    return {a * n.a + b * n.c,          a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d,          tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    if (det == 0)
        return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

void AffineTransform::apply(double& x, double& y) const
{
    // Kept apart from x because the y formula still needs the old x; a quarter turn takes (1, 0)
    // to about (0, 1).
    const double nx = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = nx;
}

} // namespace lumora::gfx
