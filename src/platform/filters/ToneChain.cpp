#include "platform/filters/ToneChain.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace lumora::filters {

// Formulas (the platform leaves several open; these are the standard published forms):
//  - matrix: dot products of the RGBA vector with the four row vectors, plus bias;
//  - monochrome: L = luma(rgb) with weights (0.2125, 0.7154, 0.0721); per channel the colour C
//    (converted to linear) is overlaid on the grey: m = L < 0.5 ? 2·L·C : 1 − 2·(1 − L)·(1 − C);
//    out = mix(rgb, m, intensity);
//  - exposure: rgb · 2^EV;  gamma: sign(x)·|x|^power;
//  - colour controls, in this order: saturation (mix between Rec. 709 luma grey and the colour),
//    brightness (added), contrast ((x − 0.5)·contrast + 0.5);
//  - hue: rotation of the colour cube about the grey axis (1,1,1)/√3 by the angle (Rodrigues);
//    a positive angle turns red towards green;
//  - sharpen: unsharp mask on luma, Y + sharpness·(Y − gauss(Y, σ = radius)) added to R, G and B
//    alike, edges clamped. Sharpness 0 is the identity; negative values soften.

namespace {

constexpr float kLuma709[3] = {0.2126f, 0.7152f, 0.0722f};
constexpr float kMonoLuma[3] = {0.2125f, 0.7154f, 0.0721f};

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct LinearLut {
    float toLinear[256];
    LinearLut()
    {
        for (int i = 0; i < 256; ++i)
            toLinear[i] = ToneChain::srgbToLinear(i / 255.0f);
    }
};
const LinearLut& lut()
{
    static const LinearLut table;
    return table;
}

uint8_t encode(float linear)
{
    const float v = ToneChain::linearToSrgb(std::clamp(linear, 0.0f, 1.0f));
    return uint8_t(std::lround(v * 255.0f));
}

template <typename F>
void forBands(int rows, int threads, F&& work)
{
    const int n = std::max(1, std::min(threads, rows));
    if (n == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int y0 = int(int64_t(rows) * i / n), y1 = int(int64_t(rows) * (i + 1) / n);
        pool.emplace_back([&work, y0, y1] { work(y0, y1); });
    }
    for (std::thread& t : pool)
        t.join();
}

std::vector<float> gaussKernel(float sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        k[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += k[size_t(i + radius)];
    }
    for (float& v : k)
        v /= sum;
    return k;
}

} // namespace

bool ToneParameters::isNeutral() const
{
    const float idR[4] = {1, 0, 0, 0}, idG[4] = {0, 1, 0, 0}, idB[4] = {0, 0, 1, 0}, idA[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        if (rVector[i] != idR[i] || gVector[i] != idG[i] || bVector[i] != idB[i] || aVector[i] != idA[i] ||
            biasVector[i] != 0)
            return false;
    return monochromeIntensity == 0 && exposureEV == 0 && gammaPower == 1 && saturation == 1 && brightness == 0 &&
           contrast == 1 && hueAngle == 0 && sharpness == 0;
}

float ToneChain::srgbToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float ToneChain::linearToSrgb(float v)
{
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

void ToneChain::applyPointSteps(const ToneParameters& p, float c[4])
{
    // 1 colour matrix
    const float in[4] = {c[0], c[1], c[2], c[3]};
    auto dot4 = [&](const float* v) { return in[0] * v[0] + in[1] * v[1] + in[2] * v[2] + in[3] * v[3]; };
    c[0] = dot4(p.rVector) + p.biasVector[0];
    c[1] = dot4(p.gVector) + p.biasVector[1];
    c[2] = dot4(p.bVector) + p.biasVector[2];
    c[3] = dot4(p.aVector) + p.biasVector[3];
    // 2 monochrome
    if (p.monochromeIntensity != 0) {
        const float L = dot3(c, kMonoLuma);
        for (int i = 0; i < 3; ++i) {
            const float C = srgbToLinear(p.monochromeColor[i]);
            const float m = L < 0.5f ? 2 * L * C : 1 - 2 * (1 - L) * (1 - C);
            c[i] = c[i] + (m - c[i]) * p.monochromeIntensity;
        }
    }
    // 3 exposure, 4 gamma
    if (p.exposureEV != 0) {
        const float f = std::exp2(p.exposureEV);
        for (int i = 0; i < 3; ++i)
            c[i] *= f;
    }
    if (p.gammaPower != 1)
        for (int i = 0; i < 3; ++i)
            c[i] = std::copysign(std::pow(std::fabs(c[i]), p.gammaPower), c[i]);
    // 5 colour controls
    if (p.saturation != 1) {
        const float grey = dot3(c, kLuma709);
        for (int i = 0; i < 3; ++i)
            c[i] = grey + (c[i] - grey) * p.saturation;
    }
    for (int i = 0; i < 3; ++i)
        c[i] = (c[i] + p.brightness - 0.5f) * p.contrast + 0.5f;
    // 6 hue
    if (p.hueAngle != 0) {
        const float cs = std::cos(p.hueAngle), s = std::sin(p.hueAngle) / std::sqrt(3.0f), k = (1 - cs) / 3;
        const float r = c[0], g = c[1], b = c[2];
        c[0] = (cs + k) * r + (k - s) * g + (k + s) * b;
        c[1] = (k + s) * r + (cs + k) * g + (k - s) * b;
        c[2] = (k - s) * r + (k + s) * g + (cs + k) * b;
    }
}

std::unique_ptr<gfx::Image> ToneChain::apply(const gfx::Image& source, const ToneParameters& p, int threads)
{
    if (p.isNeutral())
        return source.toARGB32();
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const gfx::ColorSpacePtr space = source.colorSpace();
    const bool match = space && !space->isSRGB();
    std::unique_ptr<gfx::Image> work = match ? source.convertedTo(gfx::ColorSpace::sRGB()) : source.toARGB32();
    if (!work)
        return nullptr;
    cairo_surface_flush(work->surface());
    const int w = work->width(), h = work->height();
    const bool sharpen = p.sharpness != 0;
    std::vector<float> buffer, luma, blurred;
    try {
        if (sharpen) {
            buffer.resize(size_t(w) * h * 4);
            luma.resize(size_t(w) * h);
            blurred.resize(size_t(w) * h);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const float* toLinear = lut().toLinear;

    auto storePixel = [](uint32_t* out, const float c[4]) {
        const float a = std::clamp(c[3], 0.0f, 1.0f);
        const uint32_t A = uint32_t(std::lround(a * 255));
        const uint32_t r = uint32_t(encode(c[0])), g = uint32_t(encode(c[1])), b = uint32_t(encode(c[2]));
        auto pm = [A](uint32_t v) { return (v * A + 127) / 255; };
        *out = (A << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
    };

    // Pass 1: point steps.
    forBands(h, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* px = reinterpret_cast<uint32_t*>(work->row(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t v = px[x], A = v >> 24;
                float c[4] = {0, 0, 0, A / 255.0f};
                if (A) {
                    const uint32_t comps[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
                    for (int i = 0; i < 3; ++i) {
                        const uint32_t un = A == 255 ? comps[i] : std::min<uint32_t>(255, (comps[i] * 255 + A / 2) / A);
                        c[i] = toLinear[un];
                    }
                }
                applyPointSteps(p, c);
                if (sharpen) {
                    float* o = &buffer[(size_t(y) * w + x) * 4];
                    std::copy(c, c + 4, o);
                    luma[size_t(y) * w + x] = dot3(c, kLuma709);
                } else {
                    storePixel(&px[x], c);
                }
            }
        }
    });

    if (sharpen) {
        const std::vector<float> k = gaussKernel(std::max(0.1f, p.sharpenRadius));
        const int r = int(k.size() / 2);
        // Pass 2: horizontal blur of luma.
        forBands(h, threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* in = &luma[size_t(y) * w];
                float* out = &blurred[size_t(y) * w];
                for (int x = 0; x < w; ++x) {
                    float s = 0;
                    for (int i = -r; i <= r; ++i)
                        s += k[size_t(i + r)] * in[std::clamp(x + i, 0, w - 1)];
                    out[x] = s;
                }
            }
        });
        // Pass 3: vertical blur, unsharp mask and encoding.
        forBands(h, threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                auto* px = reinterpret_cast<uint32_t*>(work->row(y));
                for (int x = 0; x < w; ++x) {
                    float b = 0;
                    for (int i = -r; i <= r; ++i)
                        b += k[size_t(i + r)] * blurred[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
                    float* c = &buffer[(size_t(y) * w + x) * 4];
                    const float d = p.sharpness * (luma[size_t(y) * w + x] - b);
                    float out[4] = {c[0] + d, c[1] + d, c[2] + d, c[3]};
                    storePixel(&px[x], out);
                }
            }
        });
    }
    cairo_surface_mark_dirty(work->surface());
    if (match)
        return work->convertedTo(space);
    return work;
}

} // namespace lumora::filters
