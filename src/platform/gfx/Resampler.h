#pragma once

#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumora::gfx {

// Print-quality resampling of premultiplied ARGB32 pictures: reduce-by-two box steps while the
// picture is at least twice the size asked for on both axes, then one separable Lanczos-3 pass
// per axis (edges extended), straight from the picture's rows into the destination rows, in
// fixed point (14-bit weights, 6 bits kept below the level between the passes: within a level
// of exact arithmetic). Every destination row is computed on its own from the same source rows,
// so rows split into bands on the process's worker pool give the same pixels as one band, and
// the vector kernels give the same pixels as the portable ones.
class Resampler {
public:
    // Filter tolerance against an exact render of the same scale: smooth content stays within
    // 2 levels of 255; fine detail near the Nyquist limit may ring up to the kernel's lobe.
    static constexpr int kKernelRadius = 3;

    // Raw rows of a destination (a cairo image surface or an Image).
    struct Target {
        uint8_t* data = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    struct Rect {
        double x = 0, y = 0, w = 0, h = 0;
    };

    // How the resampled picture meets the target: painted over it, or keeping (DestinationIn) or
    // cutting (DestinationOut) the target by the picture's alpha.
    enum class Composite { Over, DestinationIn, DestinationOut };

    // Runs on each resampled row (premultiplied ARGB32, in place) before it meets the target: a
    // per-pixel filter applied at the drawn size. Called from several threads at once.
    using RowFilter = std::function<void(uint32_t* pixels, int count)>;

    // For tests: false runs the portable kernels in place of the processor's vector ones.
    static void setVectorKernels(bool on);

    // The whole picture at width x height; nothing when memory is short.
    static std::unique_ptr<Image> resize(const Image& source, int width, int height);

    // Paints `source` onto `placement` of the target (target pixels, fractional positions allowed;
    // mirrored on an axis whose flag is set), inside the union of `clips` (disjoint rectangles in
    // target pixels), with `alpha`. Partly covered edge pixels are weighted by their covered area.
    // False when `source` is not ARGB32 or memory is short.
    static bool draw(const Image& source, const Target& target, const Rect& placement, bool mirrorX, bool mirrorY,
                     const std::vector<Rect>& clips, double alpha, Composite composite = Composite::Over,
                     const RowFilter* filter = nullptr);
};

} // namespace lumora::gfx
