/*
 * Reflects an angle in both directions with the same subtraction.
 */
#include "effects/AngleTransformer.h"

namespace lumora {

double AngleTransformer::transformedValue(double stored)
{
    float t = -90.0f - float(stored);
    // Stored 180 gives -270, which folds to 90.
    if (t < -179.0f)
        t += 360.0f;
    else if (t > 180.0f)
        t -= 360.0f;
    return double(t);
}

double AngleTransformer::reverseTransformedValue(double shown) { return double(float(-90.0 - shown)); }

} // namespace lumora
