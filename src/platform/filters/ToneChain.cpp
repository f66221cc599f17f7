#include "platform/filters/ToneChain.h"

#include "platform/WorkerPool.h"

#include <cairo.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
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

// --- fast power for the gamma step (relative error about 1e-5, far below one output level) ---

float toneFastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int e = int((bits >> 23) & 0xFF) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, 4);
    // log2(m) for m in [1, 2) through atanh: t = (m − 1)/(m + 1), |t| ≤ 1/3.
    const float t = (m - 1) / (m + 1), t2 = t * t;
    const float series = t * (2.0f + t2 * (2.0f / 3 + t2 * (2.0f / 5 + t2 * (2.0f / 7 + t2 * (2.0f / 9)))));
    return float(e) + series * 1.4426950408889634f;
}

float toneFastExp2(float y)
{
    y = std::clamp(y, -126.0f, 127.0f);
    const float fl = std::floor(y), f = (y - fl) * 0.6931471805599453f;
    const float p = 1 + f * (1 + f * (0.5f + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120 + f * (1.0f / 720 + f * (1.0f / 5040)))))));
    const uint32_t bits = uint32_t(int(fl) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, 4);
    return p * scale;
}

float toneSignedPow(float x, float power)
{
    const float a = std::fabs(x);
    if (!(a > 0))
        return 0;
    return std::copysign(toneFastExp2(power * toneFastLog2(a)), x);
}

// --- transfer tables of one picture space ---

// Linear value (source primaries) to an 8-bit level, rounding in encoded space like
// lround(encode(x) · 255): the level is the count of thresholds trc((k + ½)/255) at or below x.
// Buckets of 256 per octave of the float's exponent hold the level at their start and the next
// threshold; the rare bucket holding two thresholds is searched.
class ToneEncodeTable {
public:
    static constexpr int kMantissaBits = 8, kMinExponent = 127 - 24;

    void build(const float thresholds[255])
    {
        std::copy(thresholds, thresholds + 255, thresholds_);
        const int buckets = 24 << kMantissaBits;
        level_.resize(size_t(buckets));
        next_.resize(size_t(buckets));
        searched_.assign(size_t(buckets), 0);
        for (int i = 0; i < buckets; ++i) {
            const float lo = bucketStart(i), hi = bucketStart(i + 1);
            const int below = countAtOrBelow(lo);
            level_[size_t(i)] = uint8_t(below);
            next_[size_t(i)] = below < 255 ? thresholds_[below] : 2.0f;
            if (below + 1 < 255 && thresholds_[below + 1] < hi)
                searched_[size_t(i)] = 1;
        }
        lowest_ = thresholds_[0] <= bucketStart(0);
    }

    uint8_t encode(float x) const
    {
        if (!(x > 0))
            return 0;
        if (x >= 1)
            return 255;
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        const int index = int(bits >> (23 - kMantissaBits)) - (kMinExponent << kMantissaBits);
        if (index < 0 || lowest_)
            return uint8_t(countAtOrBelow(x));
        if (searched_[size_t(index)])
            return uint8_t(countAtOrBelow(x));
        return uint8_t(level_[size_t(index)] + (x >= next_[size_t(index)] ? 1 : 0));
    }

private:
    static float bucketStart(int i)
    {
        const uint32_t bits = uint32_t((kMinExponent << kMantissaBits) + i) << (23 - kMantissaBits);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    int countAtOrBelow(float x) const { return int(std::upper_bound(thresholds_, thresholds_ + 255, x) - thresholds_); }

    float thresholds_[255] = {};
    std::vector<uint8_t> level_;
    std::vector<float> next_;
    std::vector<uint8_t> searched_;
    bool lowest_ = false;
};

// From the picture's space into linear light with sRGB primaries and back. For matrix-shaper
// profiles (every usual RGB working space) the conversion is a per-channel curve and a matrix:
// tables. Other RGB profiles go through lcms2's float transforms row by row.
struct ToneSpaceTables {
    bool separable = false;
    float decode[3][256][3] = {}; // contribution of each channel's level to the linear colour
    float base[3] = {};           // the linear colour of level (0, 0, 0)
    float toSource[9] = {};       // linear sRGB primaries to linear source primaries
    ToneEncodeTable encode[3];
    cmsHTRANSFORM toLinear = nullptr;   // TYPE_RGB_8 → TYPE_RGB_FLT
    cmsHTRANSFORM fromLinear = nullptr; // TYPE_RGB_FLT → TYPE_RGB_8
    bool valid = false;

    ~ToneSpaceTables()
    {
        if (toLinear)
            cmsDeleteTransform(toLinear);
        if (fromLinear)
            cmsDeleteTransform(fromLinear);
    }
};

cmsHPROFILE createLinearSRGBProfile()
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return p;
}

bool invert3(const double m[9], double out[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::fabs(det) > 1e-12))
        return false;
    out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

void buildToneTables(ToneSpaceTables& t, cmsHPROFILE source)
{
    cmsHPROFILE linear = createLinearSRGBProfile();
    if (!linear)
        return;
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    cmsHTRANSFORM probe = cmsCreateTransform(source, TYPE_RGB_FLT, linear, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, flags);
    t.toLinear = cmsCreateTransform(source, TYPE_RGB_8, linear, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, flags);
    t.fromLinear = cmsCreateTransform(linear, TYPE_RGB_FLT, source, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, flags);
    cmsCloseProfile(linear);
    if (!probe || !t.toLinear || !t.fromLinear) {
        if (probe)
            cmsDeleteTransform(probe);
        return;
    }
    t.valid = true;
    auto run = [&](float r, float g, float b, float out[3]) {
        const float in[3] = {r, g, b};
        cmsDoTransform(probe, in, out, 1);
    };
    // Half levels too: the odd samples are the rounding thresholds of the encoder.
    std::vector<float> samples(3 * 511 * 3);
    run(0, 0, 0, t.base);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 511; ++k) {
            float in[3] = {0, 0, 0};
            in[c] = float(k) / 510.0f;
            run(in[0], in[1], in[2], &samples[(size_t(c) * 511 + size_t(k)) * 3]);
        }
    double column[9]; // column c: the linear colour of full channel c
    for (int c = 0; c < 3; ++c) {
        const float* full = &samples[(size_t(c) * 511 + 510) * 3];
        for (int i = 0; i < 3; ++i)
            column[i * 3 + c] = double(full[i]) - t.base[i];
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 3; ++i)
                t.decode[c][v][i] = samples[(size_t(c) * 511 + size_t(2 * v)) * 3 + size_t(i)] - t.base[i];
    }
    double inverse[9];
    bool separable = invert3(column, inverse);
    // The curve value of a sample: its colour projected back through the inverse matrix.
    auto curveOf = [&](int c, const float* colour) {
        return inverse[c * 3 + 0] * (colour[0] - t.base[0]) + inverse[c * 3 + 1] * (colour[1] - t.base[1]) +
               inverse[c * 3 + 2] * (colour[2] - t.base[2]);
    };
    if (separable) {
        for (int c = 0; c < 3; ++c) {
            float thresholds[255];
            for (int k = 0; k < 255; ++k)
                thresholds[k] = float(curveOf(c, &samples[(size_t(c) * 511 + size_t(2 * k + 1)) * 3]));
            for (int k = 1; k < 255; ++k)
                thresholds[k] = std::max(thresholds[k], thresholds[k - 1]);
            t.encode[c].build(thresholds);
        }
        for (int i = 0; i < 9; ++i)
            t.toSource[i] = float(inverse[i]);
        // A matrix-shaper profile adds the channels' contributions; check that this one does.
        uint32_t seed = 7;
        for (int n = 0; n < 64 && separable; ++n) {
            int v[3];
            for (int& x : v) {
                seed = seed * 1664525u + 1013904223u;
                x = int(seed >> 24);
            }
            float exact[3];
            run(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, exact);
            for (int i = 0; i < 3; ++i) {
                const float sum = t.base[i] + t.decode[0][v[0]][i] + t.decode[1][v[1]][i] + t.decode[2][v[2]][i];
                if (std::fabs(sum - exact[i]) > 1e-3f)
                    separable = false;
            }
        }
    }
    t.separable = separable;
    cmsDeleteTransform(probe);
}

std::shared_ptr<const ToneSpaceTables> toneTablesFor(const gfx::ColorSpacePtr& space)
{
    static std::mutex mutex;
    static std::vector<std::pair<std::weak_ptr<const gfx::ColorSpace>, std::shared_ptr<const ToneSpaceTables>>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    cache.erase(std::remove_if(cache.begin(), cache.end(), [](const auto& e) { return e.first.expired(); }), cache.end());
    for (const auto& e : cache)
        if (e.first.lock() == space)
            return e.second;
    auto tables = std::make_shared<ToneSpaceTables>();
    buildToneTables(*tables, static_cast<cmsHPROFILE>(space->profileHandle()));
    cache.emplace_back(space, tables);
    return tables;
}

// |x|^power by a table over the float's exponent and top mantissa bits (128 steps an octave,
// 2^-24 to 2^8), interpolated: relative error about 1e-6. Outside that range, computed.
class TonePowerTable {
public:
    static constexpr int kMantissaBits = 7, kMinExponent = 127 - 24, kOctaves = 32;

    explicit TonePowerTable(float power) : power_(power), table_(size_t(kOctaves << kMantissaBits) + 1)
    {
        for (size_t i = 0; i < table_.size(); ++i) {
            const uint32_t bits = uint32_t((kMinExponent << kMantissaBits) + int(i)) << (23 - kMantissaBits);
            float x;
            std::memcpy(&x, &bits, 4);
            table_[i] = std::pow(x, power);
        }
    }

    float signedPower(float x) const
    {
        const float a = std::fabs(x);
        uint32_t bits;
        std::memcpy(&bits, &a, 4);
        const int index = int(bits >> (23 - kMantissaBits)) - (kMinExponent << kMantissaBits);
        if (index < 0 || index >= (kOctaves << kMantissaBits))
            return toneSignedPow(x, power_);
        const float f = float(bits & ((1u << (23 - kMantissaBits)) - 1)) * (1.0f / float(1u << (23 - kMantissaBits)));
        const float v = table_[size_t(index)] + (table_[size_t(index) + 1] - table_[size_t(index)]) * f;
        return std::copysign(v, x);
    }

private:
    float power_;
    std::vector<float> table_;
};

// --- the fused per-pixel steps ---

struct CompiledTone {
    bool matrix = false, mono = false, exposure = false, gamma = false, saturation = false, hue = false;
    float m[16] = {}, bias[4] = {};
    float monoColour[3] = {}, monoIntensity = 0;
    float exposureFactor = 1, gammaPower = 1, saturationValue = 1, brightness = 0, contrast = 1;
    float hueMatrix[9] = {};
    TonePowerTable power;

    explicit CompiledTone(const ToneParameters& p) : power(p.gammaPower != 1 ? p.gammaPower : 1.0f)
    {
        const float* rows[4] = {p.rVector, p.gVector, p.bVector, p.aVector};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                m[r * 4 + c] = rows[r][c];
                if (rows[r][c] != (r == c ? 1.0f : 0.0f))
                    matrix = true;
            }
        for (int i = 0; i < 4; ++i) {
            bias[i] = p.biasVector[i];
            matrix = matrix || bias[i] != 0;
        }
        mono = p.monochromeIntensity != 0;
        for (int i = 0; i < 3; ++i)
            monoColour[i] = ToneChain::srgbToLinear(p.monochromeColor[i]);
        monoIntensity = p.monochromeIntensity;
        exposure = p.exposureEV != 0;
        exposureFactor = std::exp2(p.exposureEV);
        gamma = p.gammaPower != 1;
        gammaPower = p.gammaPower;
        saturation = p.saturation != 1;
        saturationValue = p.saturation;
        brightness = p.brightness;
        contrast = p.contrast;
        hue = p.hueAngle != 0;
        const float cs = std::cos(p.hueAngle), s = std::sin(p.hueAngle) / std::sqrt(3.0f), k = (1 - cs) / 3;
        const float h[9] = {cs + k, k - s, k + s, k + s, cs + k, k - s, k - s, k + s, cs + k};
        std::copy(h, h + 9, hueMatrix);
    }

    void run(float* c) const
    {
        if (matrix) {
            const float in[4] = {c[0], c[1], c[2], c[3]};
            for (int r = 0; r < 4; ++r)
                c[r] = in[0] * m[r * 4] + in[1] * m[r * 4 + 1] + in[2] * m[r * 4 + 2] + in[3] * m[r * 4 + 3] + bias[r];
        }
        if (mono) {
            const float L = dot3(c, kMonoLuma);
            for (int i = 0; i < 3; ++i) {
                const float C = monoColour[i];
                const float v = L < 0.5f ? 2 * L * C : 1 - 2 * (1 - L) * (1 - C);
                c[i] = c[i] + (v - c[i]) * monoIntensity;
            }
        }
        if (exposure)
            for (int i = 0; i < 3; ++i)
                c[i] *= exposureFactor;
        if (gamma)
            for (int i = 0; i < 3; ++i)
                c[i] = power.signedPower(c[i]);
        if (saturation) {
            const float grey = dot3(c, kLuma709);
            for (int i = 0; i < 3; ++i)
                c[i] = grey + (c[i] - grey) * saturationValue;
        }
        for (int i = 0; i < 3; ++i)
            c[i] = (c[i] + brightness - 0.5f) * contrast + 0.5f;
        if (hue) {
            const float r = c[0], g = c[1], b = c[2];
            for (int i = 0; i < 3; ++i)
                c[i] = hueMatrix[i * 3] * r + hueMatrix[i * 3 + 1] * g + hueMatrix[i * 3 + 2] * b;
        }
    }
};

// One thread's rows: decode, steps, encode, with row buffers of its own.
class ToneRowWorker {
public:
    ToneRowWorker(const ToneSpaceTables& t, const CompiledTone& steps, int width)
        : t_(t), steps_(steps), width_(width), bytes_(t.separable ? 0 : size_t(width) * 3), floats_(t.separable ? 0 : size_t(width) * 3)
    {
    }

    // Unpremultiplied linear RGBA of one picture row, the steps applied.
    void decode(const uint32_t* px, float* rgba)
    {
        if (!t_.separable) {
            for (int x = 0; x < width_; ++x)
                unpremultiply(px[x], &bytes_[size_t(x) * 3]);
            cmsDoTransform(t_.toLinear, bytes_.data(), floats_.data(), cmsUInt32Number(width_));
        }
        for (int x = 0; x < width_; ++x) {
            float* c = rgba + size_t(x) * 4;
            const uint32_t A = px[x] >> 24;
            c[3] = float(A) / 255.0f;
            if (!A) {
                c[0] = c[1] = c[2] = 0;
            } else if (t_.separable) {
                uint8_t un[3];
                unpremultiply(px[x], un);
                for (int i = 0; i < 3; ++i)
                    c[i] = t_.base[i] + t_.decode[0][un[0]][i] + t_.decode[1][un[1]][i] + t_.decode[2][un[2]][i];
            } else {
                std::copy_n(&floats_[size_t(x) * 3], 3, c);
            }
            steps_.run(c);
        }
    }

    // Back into the picture's space: clamped and rounded once, premultiplied.
    void encode(const float* rgba, uint32_t* out)
    {
        if (!t_.separable) {
            for (int x = 0; x < width_; ++x)
                std::copy_n(rgba + size_t(x) * 4, 3, &floats_[size_t(x) * 3]);
            cmsDoTransform(t_.fromLinear, floats_.data(), bytes_.data(), cmsUInt32Number(width_));
        }
        const float* M = t_.toSource;
        for (int x = 0; x < width_; ++x) {
            const float* c = rgba + size_t(x) * 4;
            const float a = std::clamp(c[3], 0.0f, 1.0f);
            const uint32_t A = uint32_t(std::lround(a * 255));
            uint32_t v[3];
            if (t_.separable) {
                const float d[3] = {c[0] - t_.base[0], c[1] - t_.base[1], c[2] - t_.base[2]};
                for (int i = 0; i < 3; ++i)
                    v[i] = t_.encode[i].encode(M[i * 3] * d[0] + M[i * 3 + 1] * d[1] + M[i * 3 + 2] * d[2]);
            } else {
                for (int i = 0; i < 3; ++i)
                    v[i] = bytes_[size_t(x) * 3 + size_t(i)];
            }
            auto pm = [A](uint32_t s) { return (s * A + 127) / 255; };
            out[x] = (A << 24) | (pm(v[0]) << 16) | (pm(v[1]) << 8) | pm(v[2]);
        }
    }

private:
    static void unpremultiply(uint32_t v, uint8_t* out)
    {
        const uint32_t A = v >> 24;
        const uint32_t comps[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
        for (int i = 0; i < 3; ++i)
            out[i] = uint8_t(A == 255 ? comps[i] : (A == 0 ? 0 : std::min<uint32_t>(255, (comps[i] * 255 + A / 2) / A)));
    }

    const ToneSpaceTables& t_;
    const CompiledTone& steps_;
    int width_;
    std::vector<uint8_t> bytes_;
    std::vector<float> floats_;
};

// Steps that work on each channel alone (exposure, gamma, brightness, contrast) in a space whose
// conversion to linear sRGB is a curve per channel (sRGB itself) map each 8-bit level of a
// channel to one output level: three tables of 256 levels stand for the whole chain, computed
// by the same float arithmetic per level.
struct ToneLevelTables {
    uint8_t level[3][256] = {};

    static bool applies(const ToneSpaceTables& t, const CompiledTone& steps)
    {
        if (!t.separable || steps.matrix || steps.mono || steps.saturation || steps.hue)
            return false;
        constexpr float kTiny = 1e-6f;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(t.base[i]) > kTiny)
                return false;
            for (int j = 0; j < 3; ++j)
                if (i != j && std::fabs(t.toSource[i * 3 + j]) > kTiny)
                    return false;
        }
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                for (int i = 0; i < 3; ++i)
                    if (i != c && std::fabs(t.decode[c][v][i]) > kTiny)
                        return false;
        return true;
    }

    ToneLevelTables(const ToneSpaceTables& t, const CompiledTone& steps)
    {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) {
                float px[4] = {0, 0, 0, 1};
                px[c] = t.decode[c][v][c];
                steps.run(px);
                level[c][v] = t.encode[c].encode(t.toSource[c * 3 + c] * px[c]);
            }
    }

    // Premultiplied ARGB32 pixels through the tables; alpha is kept.
    void apply(const uint32_t* in, uint32_t* out, int n) const
    {
        for (int x = 0; x < n; ++x) {
            const uint32_t p = in[x], A = p >> 24;
            if (A == 255) {
                out[x] = 0xFF000000u | (uint32_t(level[0][(p >> 16) & 0xFF]) << 16) |
                         (uint32_t(level[1][(p >> 8) & 0xFF]) << 8) | level[2][p & 0xFF];
            } else if (A == 0) {
                out[x] = 0;
            } else {
                uint32_t v[3];
                const uint32_t comps[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
                for (int i = 0; i < 3; ++i) {
                    const uint32_t un = std::min<uint32_t>(255, (comps[i] * 255 + A / 2) / A);
                    v[i] = (uint32_t(level[i][un]) * A + 127) / 255;
                }
                out[x] = (A << 24) | (v[0] << 16) | (v[1] << 8) | v[2];
            }
        }
    }
};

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

std::function<void(uint32_t*, int)> ToneChain::pointFilter(const ToneParameters& p, const gfx::ColorSpacePtr& space)
{
    if (p.isNeutral() || p.sharpness != 0)
        return {};
    const std::shared_ptr<const ToneSpaceTables> tables = toneTablesFor(space ? space : gfx::ColorSpace::sRGB());
    if (!tables->valid)
        return {};
    auto steps = std::make_shared<const CompiledTone>(p);
    if (ToneLevelTables::applies(*tables, *steps)) {
        auto levels = std::make_shared<const ToneLevelTables>(*tables, *steps);
        return [levels](uint32_t* px, int n) { levels->apply(px, px, n); };
    }
    return [tables, steps](uint32_t* px, int n) {
        if (n <= 0)
            return;
        try {
            ToneRowWorker rows(*tables, *steps, n);
            std::vector<float> rgba(size_t(n) * 4);
            rows.decode(px, rgba.data());
            rows.encode(rgba.data(), px);
        } catch (const std::bad_alloc&) {
        }
    };
}

std::unique_ptr<gfx::Image> ToneChain::apply(const gfx::Image& source, const ToneParameters& p, int threads)
{
    if (p.isNeutral())
        return source.toARGB32();
    // An ARGB32 picture is read where it lies; its result is written once into a new picture.
    std::unique_ptr<gfx::Image> converted;
    if (source.format() != gfx::Image::Format::ARGB32) {
        converted = source.toARGB32();
        if (!converted)
            return nullptr;
    }
    const gfx::Image& input = converted ? *converted : source;
    cairo_surface_flush(input.surface());
    const gfx::ColorSpacePtr space = input.colorSpace() ? input.colorSpace() : gfx::ColorSpace::sRGB();
    const std::shared_ptr<const ToneSpaceTables> tables = toneTablesFor(space);
    if (!tables->valid)
        return nullptr;
    const CompiledTone steps(p);
    const int w = input.width(), h = input.height();
    WorkerPool& pool = WorkerPool::shared();
    const int useThreads = threads > 0 ? threads : pool.concurrency();
    bool failed = false;
    std::mutex failure;
    auto fail = [&] {
        std::lock_guard<std::mutex> lock(failure);
        failed = true;
    };

    std::unique_ptr<gfx::Image> work = gfx::Image::createUninitialized(w, h, gfx::Image::Format::ARGB32, space);
    if (!work)
        return nullptr;
    if (p.sharpness == 0 && ToneLevelTables::applies(*tables, steps)) {
        const ToneLevelTables levels(*tables, steps);
        pool.parallelFor(h, std::max(16, h / (4 * useThreads)), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                levels.apply(reinterpret_cast<const uint32_t*>(input.row(y)), reinterpret_cast<uint32_t*>(work->row(y)),
                             w);
        }, useThreads);
    } else if (p.sharpness == 0) {
        pool.parallelFor(h, std::max(16, h / (4 * useThreads)), [&](int y0, int y1) {
            try {
                ToneRowWorker rows(*tables, steps, w);
                std::vector<float> rgba(size_t(w) * 4);
                for (int y = y0; y < y1; ++y) {
                    rows.decode(reinterpret_cast<const uint32_t*>(input.row(y)), rgba.data());
                    rows.encode(rgba.data(), reinterpret_cast<uint32_t*>(work->row(y)));
                }
            } catch (const std::bad_alloc&) {
                fail();
            }
        }, useThreads);
    } else {
        const std::vector<float> k = gaussKernel(std::max(0.1f, p.sharpenRadius));
        const int r = int(k.size() / 2);
        // Runs of rows, each swept top to bottom through a ring of 2r + 1 prepared rows (decoded,
        // stepped, luma blurred across), so no whole-picture float planes are needed and only a
        // run's first rows are prepared twice. The result goes to a fresh picture: every run reads
        // the source rows it needs, whoever writes.
        gfx::Image* out = work.get();
        const int ring = 2 * r + 1;
        const int run = std::max(32, (h + 2 * useThreads - 1) / (2 * useThreads));
        pool.parallelFor(h, run, [&](int y0, int y1) {
            try {
                ToneRowWorker rows(*tables, steps, w);
                std::vector<float> rgba(size_t(ring) * w * 4), luma(size_t(ring) * w), across(size_t(ring) * w);
                std::vector<const float*> taps(static_cast<size_t>(ring));
                auto slot = [ring](int y) { return size_t(y % ring); };
                int prepared = std::max(0, y0 - r); // the next row to prepare
                for (int y = y0; y < y1; ++y) {
                    for (const int last = std::min(h - 1, y + r); prepared <= last; ++prepared) {
                        float* c = &rgba[slot(prepared) * w * 4];
                        rows.decode(reinterpret_cast<const uint32_t*>(input.row(prepared)), c);
                        float* l = &luma[slot(prepared) * w];
                        for (int x = 0; x < w; ++x)
                            l[x] = dot3(c + size_t(x) * 4, kLuma709);
                        float* o = &across[slot(prepared) * w];
                        for (int x = 0; x < w; ++x) {
                            float sum = 0;
                            if (x >= r && x + r < w) {
                                for (int i = -r; i <= r; ++i)
                                    sum += k[size_t(i + r)] * l[x + i];
                            } else {
                                for (int i = -r; i <= r; ++i)
                                    sum += k[size_t(i + r)] * l[std::clamp(x + i, 0, w - 1)];
                            }
                            o[x] = sum;
                        }
                    }
                    for (int i = -r; i <= r; ++i)
                        taps[size_t(i + r)] = &across[slot(std::clamp(y + i, 0, h - 1)) * w];
                    float* c = &rgba[slot(y) * w * 4];
                    const float* l = &luma[slot(y) * w];
                    for (int x = 0; x < w; ++x) {
                        float blurred = 0;
                        for (int i = 0; i < ring; ++i)
                            blurred += k[size_t(i)] * taps[size_t(i)][x];
                        const float d = p.sharpness * (l[x] - blurred);
                        float* px = c + size_t(x) * 4;
                        px[0] += d;
                        px[1] += d;
                        px[2] += d;
                    }
                    rows.encode(c, reinterpret_cast<uint32_t*>(out->row(y)));
                }
            } catch (const std::bad_alloc&) {
                fail();
            }
        }, useThreads);
    }
    if (failed)
        return nullptr;
    cairo_surface_mark_dirty(work->surface());
    return work;
}

} // namespace lumora::filters
