#pragma once

#include "platform/gfx/Image.h"

#include <memory>

namespace lumora::imageio {

// EXIF/TIFF orientation 1..8: what the stored pixels need to be shown upright.
struct Orientation {
    // The upright picture (h × w for 5..8); a copy for 1 or any value outside 1..8.
    static std::unique_ptr<gfx::Image> apply(const gfx::Image& stored, int orientation);
    static bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }
};

} // namespace lumora::imageio
