#pragma once

#include <QtGlobal>

namespace lumora {

// The three-component colour record exchanged with ColorRGB and platform colours. Each component
// holds 0 to 255 (not 0 to 65535).
struct RGBColor {
    quint16 red = 0;
    quint16 green = 0;
    quint16 blue = 0;

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

} // namespace lumora
