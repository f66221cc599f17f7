#pragma once

namespace lumora {

// Stored angles to shown angles and back: shown = -90 - stored, in single precision, folded into
// -179..180 on the way to the control only.
struct AngleTransformer {
    static bool allowsReverseTransformation() { return true; }
    static double transformedValue(double stored);
    static double reverseTransformedValue(double shown);
};

} // namespace lumora
