#pragma once

#include "platform/gfx/Geometry.h"

#include <vector>

namespace lumora {

// The straight line a·x + b·y + c = 0.
class CoordinatesLine {
public:
    CoordinatesLine() = default;
    CoordinatesLine(gfx::Point p, double degree) { setCoordinatesLineWithPoint(p, degree); }
    static CoordinatesLine coordinatesLineWithPoint(gfx::Point p, double degree) { return {p, degree}; }

    // The line through p at the angle (degrees, any value).
    void setCoordinatesLineWithPoint(gfx::Point p, double degree);
    // y = slope·x + intercept; the second argument is a slope, not an angle.
    void setCoordinatesLineWithInterceptY(double intercept, double slope);

    double valueA() const { return a_; }
    double valueB() const { return b_; }
    double valueC() const { return c_; }
    // Angle in [0, 180): 0 horizontal, 90 vertical, otherwise the angle whose tangent is the slope.
    double degree() const;
    // The axis intercepts; false (nothing written) when the line is parallel to that axis or the
    // pointer is null.
    bool interceptXIsExist(double* x) const;
    bool interceptYIsExist(double* y) const;
    // Intersection by Cramer's rule; false for (nearly) parallel lines.
    bool isIntersectionPoint(gfx::Point* point, const CoordinatesLine& other) const;
    // Ascending order of the intercepts (an absent intercept counts as 0): -1, 0 or 1.
    int compareInterceptX(const CoordinatesLine& other) const;
    int compareInterceptY(const CoordinatesLine& other) const;

private:
    double a_ = 0;
    double b_ = 0;
    double c_ = 0;
};

// Sorts by x-intercept (else y-intercept); descending when `ascend` is false.
std::vector<CoordinatesLine>& sortCoordinatesLines(std::vector<CoordinatesLine>& lines, bool byInterceptX,
                                                   bool ascend);

// Reverses in place by swapping element i with element count - 1 - i.
template <typename T>
std::vector<T>& reverse(std::vector<T>& items)
{
    const size_t n = items.size();
    for (size_t i = 0; i < n / 2; ++i)
        std::swap(items[i], items[n - 1 - i]);
    return items;
}

} // namespace lumora
