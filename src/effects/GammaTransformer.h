#pragma once

namespace lumora {

// Gamma 0.1..10 onto a slider of -1..1: shown = log10(gamma), clamped; gamma = 10^shown.
struct GammaTransformer {
    static bool allowsReverseTransformation() { return true; }
    static double transformedValue(double gamma);
    static double reverseTransformedValue(double shown);
};

} // namespace lumora
