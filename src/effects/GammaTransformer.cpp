#include "effects/GammaTransformer.h"

#include <cmath>

namespace lumora {

double GammaTransformer::transformedValue(double gamma)
{
    const double t = std::log10(gamma);
    if (t < -1.0)
        return -1.0;
    if (t > 1.0)
        return 1.0;
    return t;
}

double GammaTransformer::reverseTransformedValue(double shown) { return std::pow(10.0, shown); }

} // namespace lumora
