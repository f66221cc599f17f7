#pragma once

#include "platform/gfx/Image.h"

#include <functional>
#include <memory>

namespace lumora::filters {

// Parameters of the seven colour filters, with the names and units the effect code uses.
// Every default is the neutral value: a chain with defaults changes nothing.
struct ToneParameters {
    // Colour matrix: out = (dot(in, R), dot(in, G), dot(in, B), dot(in, A)) + bias.
    float rVector[4] = {1, 0, 0, 0};
    float gVector[4] = {0, 1, 0, 0};
    float bVector[4] = {0, 0, 1, 0};
    float aVector[4] = {0, 0, 0, 1};
    float biasVector[4] = {0, 0, 0, 0};
    // Monochrome: the toning colour as sRGB components 0..1, and its strength 0..1.
    float monochromeColor[3] = {0.6f, 0.45f, 0.3f};
    float monochromeIntensity = 0;
    float exposureEV = 0;
    float gammaPower = 1;
    float saturation = 1;
    float brightness = 0;
    float contrast = 1;
    float hueAngle = 0; // radians
    float sharpness = 0;
    float sharpenRadius = 1.69f;

    bool isNeutral() const;
};

// Runs matrix → monochrome → exposure → gamma → colour controls → hue → luminance sharpening
// on a picture. Arithmetic is in float, unpremultiplied, in linear light with sRGB primaries and
// unbounded: colours of a wider picture space outside sRGB go negative or above 1 instead of
// being clipped, and come back into the picture's space, clamped and rounded once at the end.
// The transfer functions are tables (built once per colour space from lcms2's unbounded float
// transforms); the steps run as vector loops over chunks of a row that stay in the first-level
// cache, sharpening in bands of rows with a halo, on the process's worker pool.
class ToneChain {
public:
    // `threads` 0 uses every core of the pool; 1 runs on the calling thread. Nothing when memory
    // is short.
    static std::unique_ptr<gfx::Image> apply(const gfx::Image& image, const ToneParameters& parameters,
                                             int threads = 0);

    // The chain as a per-pixel filter on rows of premultiplied ARGB32 pixels of `space`, changed in
    // place with the arithmetic of `apply` (safe on several threads at once), so that it can run on
    // a picture after resampling instead of before. Empty when the chain is neutral, or sharpens
    // (sharpening reads neighbours, at the picture's own resolution).
    static std::function<void(uint32_t*, int)> pointFilter(const ToneParameters& parameters,
                                                           const gfx::ColorSpacePtr& space);

    // Per-pixel steps 1..6 on one unpremultiplied linear RGBA value, in exact arithmetic (the
    // reference the fused pass is checked against).
    static void applyPointSteps(const ToneParameters& p, float rgba[4]);
    static float srgbToLinear(float v);
    static float linearToSrgb(float v);
};

} // namespace lumora::filters
