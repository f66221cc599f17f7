#include "platform/filters/ToneChain.h"

#include "platform/WorkerPool.h"

#include <cairo.h>
#include <lcms2.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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
//
// Pixels go through the steps as planes of floats (R, G, B, A), a chunk of a row at a time, so
// that each step is one loop the compiler turns into vector code. The loops are also built for
// AVX2 and picked at load time; the plain build runs the same arithmetic (no contraction into
// fused multiply-adds, no reordered sums), so both give the same pixels.

// Sanitizer builds leave the clones out: their resolvers run before the sanitizer's runtime.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(LUMORA_SANITIZER_BUILD)
#define LUMORA_TONE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMORA_TONE_CLONES
#endif

namespace {

constexpr float kLuma709[3] = {0.2126f, 0.7152f, 0.0722f};
constexpr float kMonoLuma[3] = {0.2125f, 0.7154f, 0.0721f};
// Pixels per pass of the per-pixel loops: four planes of a chunk stay in the first-level cache.
constexpr int kToneChunk = 512;
// Plane lengths are whole blocks, so that the loops need no scalar tail.
constexpr int kToneBlock = 16;

int toneBlocks(int n) { return (n + kToneBlock - 1) / kToneBlock * kToneBlock; }

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// --- transfer tables of one picture space ---

// Linear value (source primaries) to an 8-bit level, rounding in encoded space like
// lround(encode(x) · 255): the level is the count of thresholds trc((k + ½)/255) at or below x.
// Buckets of 256 per octave of the float's exponent (2^-24 to 1) hold the level at their start
// and the next two thresholds; three more buckets stand for x ≤ 0 (and NaN), x ≥ 1 and
// 0 < x < 2^-24. The rare bucket holding more thresholds is searched.
// toneBucketPass finds the buckets, toneLevelPass the levels.
class ToneEncodeTable {
public:
    static constexpr int kMantissaBits = 8, kMinExponent = 127 - 24, kRanged = 24 << kMantissaBits;
    static constexpr int kNotAbove0 = kRanged, kAtLeast1 = kRanged + 1, kTiny = kRanged + 2;

    void build(const float thresholds[255])
    {
        std::copy(thresholds, thresholds + 255, thresholds_);
        const size_t count = size_t(kRanged + 3);
        level_.resize(count);
        next_.resize(count);
        after_.resize(count);
        const bool lowest = thresholds_[0] <= bucketStart(0);
        constexpr float kNever = std::numeric_limits<float>::infinity();
        auto set = [&](int i, int32_t level, float next, float after, bool searched) {
            level_[size_t(i)] = searched ? kSearched : level;
            next_[size_t(i)] = next;
            after_[size_t(i)] = after;
        };
        for (int i = 0; i < kRanged; ++i) {
            const float hi = bucketStart(i + 1);
            const int below = countAtOrBelow(bucketStart(i));
            set(i, below, below < 255 ? thresholds_[below] : kNever, below + 1 < 255 ? thresholds_[below + 1] : kNever,
                lowest || (below + 2 < 255 && thresholds_[below + 2] < hi));
        }
        set(kNotAbove0, 0, kNever, kNever, false);
        set(kAtLeast1, 255, kNever, kNever, false);
        // Without a threshold below 2^-24 everything there is level 0.
        set(kTiny, 0, kNever, kNever, lowest);
    }

    // A bucket's level and thresholds, as planes for toneLevelPass; a searched bucket's level is
    // so negative that its result stays negative.
    static constexpr int32_t kSearched = -1024;
    const int32_t* levels() const { return level_.data(); }
    const float* nexts() const { return next_.data(); }
    const float* afters() const { return after_.data(); }
    uint32_t search(float x) const { return uint32_t(countAtOrBelow(x)); }

private:
    static float bucketStart(int i)
    {
        return std::bit_cast<float>(uint32_t((kMinExponent << kMantissaBits) + i) << (23 - kMantissaBits));
    }
    int countAtOrBelow(float x) const { return int(std::upper_bound(thresholds_, thresholds_ + 255, x) - thresholds_); }

    float thresholds_[255] = {};
    std::vector<int32_t> level_;
    std::vector<float> next_, after_;
};

// From the picture's space into linear light with sRGB primaries and back. For matrix-shaper
// profiles (every usual RGB working space) the conversion is a per-channel curve and a matrix:
// tables. Other RGB profiles go through lcms2's float transforms row by row.
struct ToneSpaceTables {
    bool separable = false;
    float decode[3][256][3] = {}; // contribution of each channel's level to the linear colour
    float base[3] = {};           // the linear colour of level (0, 0, 0)
    float toSource[9] = {};       // linear sRGB primaries to linear source primaries
    float fromSource[9] = {};     // its inverse: column c is the linear colour of full channel c
    float curve[3][256] = {};     // per channel level: its linear value (sRGB primaries when diagonal)
    // The space's primaries are sRGB's and black is zero: each channel decodes on its own.
    bool diagonal = false;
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
    if (separable) {
        // A profile stores its matrix in steps of 1/65536: an sRGB profile read from a file (the
        // one the program ships) comes out a step or two off sRGB's primaries, about 2e-5 across
        // channels. Far below an 8-bit level (the darkest step is 3e-4 in linear light), it moves
        // a rounding by one level at most, and rarely.
        constexpr float kTiny = 1e-4f;
        bool diagonal = true;
        for (int i = 0; i < 3; ++i) {
            diagonal = diagonal && std::fabs(t.base[i]) <= kTiny;
            for (int j = 0; j < 3; ++j)
                diagonal = diagonal && (i == j || std::fabs(t.toSource[i * 3 + j]) <= kTiny);
        }
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                for (int i = 0; i < 3; ++i)
                    diagonal = diagonal && (i == c || std::fabs(t.decode[c][v][i]) <= kTiny);
        t.diagonal = diagonal;
        for (int i = 0; i < 9; ++i)
            t.fromSource[i] = float(column[i]);
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                t.curve[c][v] = diagonal ? t.decode[c][v][c]
                                         : float(curveOf(c, &samples[(size_t(c) * 511 + size_t(2 * v)) * 3]));
        if (diagonal) {
            // What is below kTiny is the profile's and lcms2's rounding: dropping it lets each
            // channel be encoded alone, as the per-level tables do.
            for (int i = 0; i < 3; ++i) {
                t.base[i] = 0;
                for (int j = 0; j < 3; ++j)
                    if (i != j)
                        t.toSource[i * 3 + j] = 0;
            }
        }
    }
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

// --- the per-pixel steps, compiled ---

// Saturation, brightness, contrast and hue are affine in the colour: one 3 x 4 matrix after the
// gamma step. Without gamma, exposure folds into it too.
struct ToneSteps {
    bool matrix = false, mono = false, gamma = false;
    bool perChannel = false; // every step works on each channel alone
    float m[16] = {}, bias[4] = {};
    float monoColour[3] = {}, monoIntensity = 0;
    float exposureFactor = 1, gammaPower = 1;
    float affine[12] = {}; // row i: three coefficients and the offset
    // Where each channel decodes on its own and nothing comes before exposure and gamma, they
    // are a function of the channel's level: folded into these curves (see toneFoldIntoCurves).
    bool gammaInCurves = false;
    float curve[3][256] = {};

    const float (*curves(const ToneSpaceTables& t) const)[256] { return gammaInCurves ? curve : t.curve; }

    explicit ToneSteps(const ToneParameters& p)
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
        exposureFactor = std::exp2(p.exposureEV);
        gamma = p.gammaPower != 1;
        gammaPower = p.gammaPower;
        perChannel = !matrix && !mono && p.saturation == 1 && p.hueAngle == 0;

        const double s = p.saturation, contrast = p.contrast;
        double sat[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                sat[i * 3 + j] = (i == j ? s : 0.0) + (1 - s) * double(kLuma709[j]);
        const double offset = contrast * (double(p.brightness) - 0.5) + 0.5;
        double hue[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (p.hueAngle != 0) {
            const double cs = std::cos(double(p.hueAngle)), sn = std::sin(double(p.hueAngle)) / std::sqrt(3.0),
                         k = (1 - cs) / 3;
            const double h[9] = {cs + k, k - sn, k + sn, k + sn, cs + k, k - sn, k - sn, k + sn, cs + k};
            std::copy(h, h + 9, hue);
        }
        const double scale = gamma ? 1.0 : double(exposureFactor);
        for (int i = 0; i < 3; ++i) {
            double o = 0;
            for (int j = 0; j < 3; ++j) {
                double a = 0;
                for (int t = 0; t < 3; ++t)
                    a += hue[i * 3 + t] * sat[t * 3 + j];
                affine[i * 4 + j] = float(a * contrast * scale);
                o += hue[i * 3 + j] * offset;
            }
            affine[i * 4 + 3] = float(o);
        }
    }
};

// The loops below take planes of n floats, n a whole number of blocks.

LUMORA_TONE_CLONES void toneMatrixPass(const float* m, const float* bias, float* __restrict R, float* __restrict G,
                                       float* __restrict B, float* __restrict A, int n)
{
    float k[20];
    std::copy(m, m + 16, k);
    std::copy(bias, bias + 4, k + 16);
    for (int x = 0; x < n; ++x) {
        const float r = R[x], g = G[x], b = B[x], a = A[x];
        R[x] = r * k[0] + g * k[1] + b * k[2] + a * k[3] + k[16];
        G[x] = r * k[4] + g * k[5] + b * k[6] + a * k[7] + k[17];
        B[x] = r * k[8] + g * k[9] + b * k[10] + a * k[11] + k[18];
        A[x] = r * k[12] + g * k[13] + b * k[14] + a * k[15] + k[19];
    }
}

LUMORA_TONE_CLONES void toneMonoPass(const float* colour, float intensity, float* __restrict R, float* __restrict G,
                                     float* __restrict B, int n)
{
    const float c0 = colour[0], c1 = colour[1], c2 = colour[2];
    for (int x = 0; x < n; ++x) {
        const float r = R[x], g = G[x], b = B[x];
        const float L = r * kMonoLuma[0] + g * kMonoLuma[1] + b * kMonoLuma[2];
        const bool low = L < 0.5f;
        const float lo0 = 2 * L * c0, lo1 = 2 * L * c1, lo2 = 2 * L * c2;
        const float hi0 = 1 - 2 * (1 - L) * (1 - c0), hi1 = 1 - 2 * (1 - L) * (1 - c1), hi2 = 1 - 2 * (1 - L) * (1 - c2);
        const float m0 = low ? lo0 : hi0, m1 = low ? lo1 : hi1, m2 = low ? lo2 : hi2;
        R[x] = r + (m0 - r) * intensity;
        G[x] = g + (m1 - g) * intensity;
        B[x] = b + (m2 - b) * intensity;
    }
}

// Exposure, then sign(x)·|x|^power without branches or tables: log2 by the exponent and an atanh
// series on the mantissa (reduced to [√½, √2)), exp2 by the exponent and a polynomial; relative
// error below 1e-6, far under one output level. Written with vectors of eight lanes, because the
// clamps and selects would otherwise be left as branches.
typedef float ToneFloat8 __attribute__((vector_size(32)));
typedef int32_t ToneInt8 __attribute__((vector_size(32)));

LUMORA_TONE_CLONES void toneGammaPass(float factor, float power, float* __restrict R, float* __restrict G,
                                      float* __restrict B, int n)
{
    const ToneFloat8 zero = {}, one = zero + 1.0f, lowest = zero - 126.0f, highest = zero + 127.0f;
    float* planes[3] = {R, G, B};
    for (float* plane : planes)
        for (int x = 0; x < n; x += 8) {
            ToneFloat8 v;
            std::memcpy(&v, plane + x, sizeof v);
            v *= factor;
            const ToneInt8 bits = reinterpret_cast<ToneInt8>(v) & 0x7FFFFFFF, sign = reinterpret_cast<ToneInt8>(v) & ~0x7FFFFFFF;
            const ToneFloat8 a = reinterpret_cast<ToneFloat8>(bits);
            const ToneFloat8 mantissa = reinterpret_cast<ToneFloat8>((bits & 0x007FFFFF) | 0x3F800000);
            const ToneInt8 upper = mantissa > 1.41421356f; // −1 where true
            const ToneFloat8 m = upper ? mantissa * 0.5f : mantissa;
            const ToneFloat8 e = __builtin_convertvector((bits >> 23) - 127 - upper, ToneFloat8);
            const ToneFloat8 t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
            const ToneFloat8 ln =
                t * (2.0f + t2 * (2.0f / 3 + t2 * (2.0f / 5 + t2 * (2.0f / 7 + t2 * (2.0f / 9)))));
            ToneFloat8 y = power * (e + ln * 1.4426950408889634f);
            y = y < lowest ? lowest : y;
            y = y > highest ? highest : y;
            const ToneFloat8 truncated = __builtin_convertvector(__builtin_convertvector(y, ToneInt8), ToneFloat8);
            const ToneFloat8 fl = truncated > y ? truncated - one : truncated;
            const ToneFloat8 f = (y - fl) * 0.6931471805599453f;
            const ToneFloat8 p =
                1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120 + f * (1.0f / 720 + f * (1.0f / 5040 + f * (1.0f / 40320))))))));
            const ToneFloat8 scale = reinterpret_cast<ToneFloat8>((__builtin_convertvector(fl, ToneInt8) + 127) << 23);
            const ToneFloat8 magnitude = a > zero ? p * scale : zero;
            const ToneFloat8 out = reinterpret_cast<ToneFloat8>(reinterpret_cast<ToneInt8>(magnitude) | sign);
            std::memcpy(plane + x, &out, sizeof out);
        }
}

LUMORA_TONE_CLONES void toneAffinePass(const float* affine, float* __restrict R, float* __restrict G,
                                       float* __restrict B, int n)
{
    float k[12];
    std::copy(affine, affine + 12, k);
    for (int x = 0; x < n; ++x) {
        const float r = R[x], g = G[x], b = B[x];
        R[x] = r * k[0] + g * k[1] + b * k[2] + k[3];
        G[x] = r * k[4] + g * k[5] + b * k[6] + k[7];
        B[x] = r * k[8] + g * k[9] + b * k[10] + k[11];
    }
}

// Curve values of a matrix-shaper space to linear sRGB primaries; transparent pixels stay 0.
LUMORA_TONE_CLONES void toneFromSourcePass(const float* matrix, const float* base, float* __restrict R,
                                           float* __restrict G, float* __restrict B, const float* __restrict A, int n)
{
    float k[12];
    std::copy(matrix, matrix + 9, k);
    std::copy(base, base + 3, k + 9);
    for (int x = 0; x < n; ++x) {
        const float r = R[x], g = G[x], b = B[x];
        const bool on = A[x] > 0;
        const float r1 = k[9] + r * k[0] + g * k[1] + b * k[2];
        const float g1 = k[10] + r * k[3] + g * k[4] + b * k[5];
        const float b1 = k[11] + r * k[6] + g * k[7] + b * k[8];
        R[x] = on ? r1 : 0.0f;
        G[x] = on ? g1 : 0.0f;
        B[x] = on ? b1 : 0.0f;
    }
}

// Linear sRGB primaries to the source's linear primaries.
LUMORA_TONE_CLONES void toneToSourcePass(const float* matrix, const float* base, float* __restrict R,
                                         float* __restrict G, float* __restrict B, int n)
{
    float k[12];
    std::copy(matrix, matrix + 9, k);
    std::copy(base, base + 3, k + 9);
    for (int x = 0; x < n; ++x) {
        const float r = R[x] - k[9], g = G[x] - k[10], b = B[x] - k[11];
        R[x] = k[0] * r + k[1] * g + k[2] * b;
        G[x] = k[3] * r + k[4] * g + k[5] * b;
        B[x] = k[6] * r + k[7] * g + k[8] * b;
    }
}

// Alpha to its level, as a float: lround(clamp(a) · 255) (the fraction of a value in [0, 255]
// is exact).
LUMORA_TONE_CLONES void toneAlphaLevelPass(float* __restrict A, int n)
{
    for (int x = 0; x < n; ++x) {
        const float v = std::min(std::max(A[x], 0.0f), 1.0f) * 255;
        const float whole = float(int(v)), up = whole + 1;
        A[x] = v - whole >= 0.5f ? up : whole;
    }
}

// The encode table's bucket of each value.
LUMORA_TONE_CLONES void toneBucketPass(const float* __restrict X, int32_t* __restrict bucket, int n)
{
    using Table = ToneEncodeTable;
    for (int x = 0; x < n; ++x) {
        const float v = X[x];
        const int32_t ranged = int32_t(std::bit_cast<uint32_t>(v) >> (23 - Table::kMantissaBits)) -
                               (Table::kMinExponent << Table::kMantissaBits);
        const int32_t inside = ranged < 0 ? int32_t(Table::kTiny) : ranged;
        const int32_t positive = v >= 1.0f ? int32_t(Table::kAtLeast1) : inside;
        bucket[x] = v > 0.0f ? positive : int32_t(Table::kNotAbove0);
    }
}

// Bucket to level, in place: negative where the bucket must be searched.
LUMORA_TONE_CLONES void toneLevelPass(const ToneEncodeTable& table, const float* __restrict X, int32_t* __restrict io,
                                      int n)
{
    const int32_t* __restrict level = table.levels();
    const float* __restrict next = table.nexts();
    const float* __restrict after = table.afters();
    for (int x = 0; x < n; ++x) {
        const int32_t i = io[x];
        const float v = X[x];
        io[x] = level[i] + (v >= next[i] ? 1 : 0) + (v >= after[i] ? 1 : 0);
    }
}

// Alpha levels (as floats) and colour levels to premultiplied ARGB32. Opaque pixels keep their
// levels: (s · 255 + 127) / 255 is s.
LUMORA_TONE_CLONES void tonePackPass(const float* __restrict A, const int32_t* __restrict r, const int32_t* __restrict g,
                                     const int32_t* __restrict b, uint32_t* __restrict out, int n)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t a = uint32_t(int32_t(A[x]));
        const uint32_t pr = (uint32_t(r[x]) * a + 127) / 255, pg = (uint32_t(g[x]) * a + 127) / 255,
                       pb = (uint32_t(b[x]) * a + 127) / 255;
        out[x] = (a << 24) | (pr << 16) | (pg << 8) | pb;
    }
}

LUMORA_TONE_CLONES void toneLumaPass(const float* __restrict R, const float* __restrict G, const float* __restrict B,
                                     float* __restrict out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = R[x] * kLuma709[0] + G[x] * kLuma709[1] + B[x] * kLuma709[2];
}

// out[x] = Σ k[i]·in[x + i], the taps summed in order.
LUMORA_TONE_CLONES void toneBlurAcrossPass(const float* __restrict in, const float* k, int taps, float* __restrict out,
                                           int n)
{
    const float k0 = k[0];
    for (int x = 0; x < n; ++x)
        out[x] = k0 * in[x];
    for (int i = 1; i < taps; ++i) {
        const float ki = k[i];
        const float* __restrict src = in + i;
        for (int x = 0; x < n; ++x)
            out[x] += ki * src[x];
    }
}

// The vertical blur of one row from its taps' rows, then the unsharp mask added to the colour.
LUMORA_TONE_CLONES void toneSharpenPass(const float* const* rows, int offset, const float* k, int taps, float amount,
                                        float* __restrict scratch, float* __restrict R, float* __restrict G,
                                        float* __restrict B, int n)
{
    const float k0 = k[0];
    const float* __restrict first = rows[0] + offset;
    for (int x = 0; x < n; ++x)
        scratch[x] = k0 * first[x];
    for (int i = 1; i < taps; ++i) {
        const float ki = k[i];
        const float* __restrict src = rows[i] + offset;
        for (int x = 0; x < n; ++x)
            scratch[x] += ki * src[x];
    }
    for (int x = 0; x < n; ++x) {
        const float l = R[x] * kLuma709[0] + G[x] * kLuma709[1] + B[x] * kLuma709[2];
        const float d = amount * (l - scratch[x]);
        R[x] += d;
        G[x] += d;
        B[x] += d;
    }
}

void toneRunSteps(const ToneSteps& s, float* R, float* G, float* B, float* A, int n)
{
    if (s.matrix)
        toneMatrixPass(s.m, s.bias, R, G, B, A, n);
    if (s.mono)
        toneMonoPass(s.monoColour, s.monoIntensity, R, G, B, n);
    if (s.gamma && !s.gammaInCurves)
        toneGammaPass(s.exposureFactor, s.gammaPower, R, G, B, n);
    toneAffinePass(s.affine, R, G, B, n);
}

// Exposure and gamma into the decoding curves, by the same loop the pixels would go through.
void toneFoldIntoCurves(ToneSteps& s, const ToneSpaceTables& t)
{
    if (!t.separable || !t.diagonal || !s.gamma || s.matrix || s.mono)
        return;
    for (int c = 0; c < 3; ++c)
        std::copy(t.curve[c], t.curve[c] + 256, s.curve[c]);
    toneGammaPass(s.exposureFactor, s.gammaPower, s.curve[0], s.curve[1], s.curve[2], 256);
    s.gammaInCurves = true;
}

const float* toneAlphaTable()
{
    static const auto table = [] {
        std::vector<float> t(256);
        for (int a = 0; a < 256; ++a)
            t[size_t(a)] = float(a) / 255.0f;
        return t;
    }();
    return table.data();
}

inline void toneUnpremultiply(uint32_t v, uint8_t* out)
{
    const uint32_t A = v >> 24;
    const uint32_t comps[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(A == 255 ? comps[i] : (A == 0 ? 0 : std::min<uint32_t>(255, (comps[i] * 255 + A / 2) / A)));
}

// Chunks of rows (at most kToneChunk pixels) between premultiplied ARGB32 and planes of
// unpremultiplied linear floats, the steps applied. Its buffers are its own: one per thread.
class ToneChunkCoder {
public:
    ToneChunkCoder(const ToneSpaceTables& t, const ToneSteps& steps)
        : t_(t), steps_(steps), alpha_(toneAlphaTable()), curves_(steps.curves(t))
    {
    }

    // Decodes n pixels and runs the steps; the planes are filled up to whole blocks.
    void prepare(const uint32_t* px, int n, float* R, float* G, float* B, float* A)
    {
        const int padded = toneBlocks(n);
        if (t_.separable) {
            const float* c0 = curves_[0];
            const float* c1 = curves_[1];
            const float* c2 = curves_[2];
            for (int x = 0; x < n; ++x) {
                const uint32_t p = px[x], a = p >> 24;
                A[x] = alpha_[a];
                if (a == 255) {
                    R[x] = c0[(p >> 16) & 0xFF];
                    G[x] = c1[(p >> 8) & 0xFF];
                    B[x] = c2[p & 0xFF];
                } else if (a == 0) {
                    R[x] = G[x] = B[x] = 0;
                } else {
                    uint8_t un[3];
                    toneUnpremultiply(p, un);
                    R[x] = c0[un[0]];
                    G[x] = c1[un[1]];
                    B[x] = c2[un[2]];
                }
            }
        } else {
            for (int x = 0; x < n; ++x)
                toneUnpremultiply(px[x], &bytes_[size_t(x) * 3]);
            cmsDoTransform(t_.toLinear, bytes_, floats_, cmsUInt32Number(n));
            for (int x = 0; x < n; ++x) {
                const uint32_t a = px[x] >> 24;
                A[x] = alpha_[a];
                const bool on = a != 0;
                R[x] = on ? floats_[x * 3] : 0.0f;
                G[x] = on ? floats_[x * 3 + 1] : 0.0f;
                B[x] = on ? floats_[x * 3 + 2] : 0.0f;
            }
        }
        for (int x = n; x < padded; ++x)
            R[x] = G[x] = B[x] = A[x] = 0;
        if (t_.separable && !t_.diagonal)
            toneFromSourcePass(t_.fromSource, t_.base, R, G, B, A, padded);
        toneRunSteps(steps_, R, G, B, A, padded);
    }

    // Back into the picture's space: clamped and rounded once, premultiplied. The planes are used up.
    void finish(float* R, float* G, float* B, float* A, int n, uint32_t* out)
    {
        const int padded = toneBlocks(n);
        if (t_.separable) {
            toneToSourcePass(t_.toSource, t_.base, R, G, B, padded);
            toneAlphaLevelPass(A, padded);
            toneBucketPass(R, buckets_[0], padded);
            toneBucketPass(G, buckets_[1], padded);
            toneBucketPass(B, buckets_[2], padded);
            toneLevelPass(t_.encode[0], R, buckets_[0], padded);
            toneLevelPass(t_.encode[1], G, buckets_[1], padded);
            toneLevelPass(t_.encode[2], B, buckets_[2], padded);
            int32_t *l0 = buckets_[0], *l1 = buckets_[1], *l2 = buckets_[2];
            for (int x = 0; x < n; ++x)
                if ((l0[x] | l1[x] | l2[x]) < 0) {
                    l0[x] = l0[x] >= 0 ? l0[x] : int32_t(t_.encode[0].search(R[x]));
                    l1[x] = l1[x] >= 0 ? l1[x] : int32_t(t_.encode[1].search(G[x]));
                    l2[x] = l2[x] >= 0 ? l2[x] : int32_t(t_.encode[2].search(B[x]));
                }
            tonePackPass(A, l0, l1, l2, out, n);
        } else {
            toneAlphaLevelPass(A, padded);
            for (int x = 0; x < n; ++x) {
                floats_[x * 3] = R[x];
                floats_[x * 3 + 1] = G[x];
                floats_[x * 3 + 2] = B[x];
            }
            cmsDoTransform(t_.fromLinear, floats_, bytes_, cmsUInt32Number(n));
            for (int x = 0; x < n; ++x)
                out[x] = pack(uint32_t(A[x]), bytes_[x * 3], bytes_[x * 3 + 1], bytes_[x * 3 + 2]);
        }
    }

private:
    static uint32_t pack(uint32_t A, uint32_t r, uint32_t g, uint32_t b)
    {
        if (A == 255)
            return 0xFF000000u | (r << 16) | (g << 8) | b;
        auto pm = [A](uint32_t s) { return (s * A + 127) / 255; };
        return (A << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
    }

    const ToneSpaceTables& t_;
    const ToneSteps& steps_;
    const float* alpha_;
    const float (*curves_)[256];
    uint8_t bytes_[kToneChunk * 3];
    float floats_[kToneChunk * 3];
    int32_t buckets_[3][kToneChunk];
};

// Planes of one chunk, on the stack.
struct ToneChunkPlanes {
    alignas(64) float r[kToneChunk];
    alignas(64) float g[kToneChunk];
    alignas(64) float b[kToneChunk];
    alignas(64) float a[kToneChunk];
};

// A row without sharpening, chunk by chunk; `out` may be `in`.
void toneRowInPlace(ToneChunkCoder& coder, ToneChunkPlanes& planes, const uint32_t* in, uint32_t* out, int w)
{
    for (int x0 = 0; x0 < w; x0 += kToneChunk) {
        const int n = std::min(kToneChunk, w - x0);
        coder.prepare(in + x0, n, planes.r, planes.g, planes.b, planes.a);
        coder.finish(planes.r, planes.g, planes.b, planes.a, n, out + x0);
    }
}

// Steps that work on each channel alone (exposure, gamma, brightness, contrast) in a space whose
// conversion to linear sRGB is a curve per channel (sRGB itself) map each 8-bit level of a
// channel to one output level: three tables of 256 levels stand for the whole chain, computed
// by the same arithmetic per level.
struct ToneLevelTables {
    uint8_t level[3][256] = {};

    static bool applies(const ToneSpaceTables& t, const ToneSteps& steps) { return t.diagonal && steps.perChannel; }

    ToneLevelTables(const ToneSpaceTables& t, const ToneSteps& steps)
    {
        ToneChunkCoder coder(t, steps);
        uint32_t px[256], out[256];
        for (uint32_t v = 0; v < 256; ++v)
            px[v] = 0xFF000000u | (v << 16) | (v << 8) | v;
        ToneChunkPlanes planes;
        coder.prepare(px, 256, planes.r, planes.g, planes.b, planes.a);
        coder.finish(planes.r, planes.g, planes.b, planes.a, 256, out);
        for (int v = 0; v < 256; ++v) {
            level[0][v] = uint8_t(out[v] >> 16);
            level[1][v] = uint8_t(out[v] >> 8);
            level[2][v] = uint8_t(out[v]);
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
    auto compiled = std::make_shared<ToneSteps>(p);
    toneFoldIntoCurves(*compiled, *tables);
    std::shared_ptr<const ToneSteps> steps = std::move(compiled);
    if (ToneLevelTables::applies(*tables, *steps)) {
        auto levels = std::make_shared<const ToneLevelTables>(*tables, *steps);
        return [levels](uint32_t* px, int n) { levels->apply(px, px, n); };
    }
    return [tables, steps](uint32_t* px, int n) {
        if (n <= 0)
            return;
        ToneChunkCoder coder(*tables, *steps);
        ToneChunkPlanes planes;
        toneRowInPlace(coder, planes, px, px, n);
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
    ToneSteps steps(p);
    toneFoldIntoCurves(steps, *tables);
    const int w = input.width(), h = input.height();
    WorkerPool& pool = WorkerPool::shared();
    const int useThreads = threads > 0 ? threads : pool.concurrency();
    bool failed = false;
    std::mutex failure;
    auto fail = [&] {
        std::lock_guard<std::mutex> lock(failure);
        failed = true;
    };
    auto inputRow = [&input](int y) { return reinterpret_cast<const uint32_t*>(input.row(y)); };

    std::unique_ptr<gfx::Image> work = gfx::Image::createUninitialized(w, h, gfx::Image::Format::ARGB32, space);
    if (!work)
        return nullptr;
    auto outputRow = [&work](int y) { return reinterpret_cast<uint32_t*>(work->row(y)); };
    if (p.sharpness == 0 && ToneLevelTables::applies(*tables, steps)) {
        const ToneLevelTables levels(*tables, steps);
        pool.parallelFor(h, std::max(16, h / (4 * useThreads)), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                levels.apply(inputRow(y), outputRow(y), w);
        }, useThreads);
    } else if (p.sharpness == 0) {
        pool.parallelFor(h, std::max(16, h / (4 * useThreads)), [&](int y0, int y1) {
            ToneChunkCoder coder(*tables, steps);
            ToneChunkPlanes planes;
            for (int y = y0; y < y1; ++y)
                toneRowInPlace(coder, planes, inputRow(y), outputRow(y), w);
        }, useThreads);
    } else {
        const std::vector<float> k = gaussKernel(std::max(0.1f, p.sharpenRadius));
        const int r = int(k.size() / 2), taps = 2 * r + 1;
        const int planeWidth = toneBlocks(w);
        // Runs of rows, each swept top to bottom: a ring of the r + 1 rows of colour the blur
        // reaches ahead and a ring of the 2r + 1 rows of luma blurred across, so no
        // whole-picture float planes are needed and only a run's first rows are prepared twice.
        // The result goes to a fresh picture: every run reads the source rows it needs.
        const int colourRows = r + 1;
        const int run = std::max(32, (h + 4 * useThreads - 1) / (4 * useThreads));
        pool.parallelFor(h, run, [&](int y0, int y1) {
            try {
                ToneChunkCoder coder(*tables, steps);
                std::vector<float> colour(size_t(colourRows) * 4 * size_t(planeWidth));
                std::vector<float> across(size_t(taps) * size_t(planeWidth));
                std::vector<float> padded(size_t(planeWidth + 2 * r));
                std::vector<float> scratch(static_cast<size_t>(kToneChunk));
                std::vector<const float*> rows(static_cast<size_t>(taps));
                auto plane = [&](int y, int c) {
                    return &colour[(size_t(y % colourRows) * 4 + size_t(c)) * size_t(planeWidth)];
                };
                int prepared = std::max(0, y0 - r); // the next row to prepare
                for (int y = y0; y < y1; ++y) {
                    for (const int last = std::min(h - 1, y + r); prepared <= last; ++prepared) {
                        float *R = plane(prepared, 0), *G = plane(prepared, 1), *B = plane(prepared, 2),
                              *A = plane(prepared, 3);
                        const uint32_t* src = inputRow(prepared);
                        for (int x0 = 0; x0 < w; x0 += kToneChunk)
                            coder.prepare(src + x0, std::min(kToneChunk, w - x0), R + x0, G + x0, B + x0, A + x0);
                        // Luma with its edge pixels repeated r times either side.
                        float* l = padded.data();
                        toneLumaPass(R, G, B, l + r, planeWidth);
                        std::fill(l, l + r, l[r]);
                        std::fill(l + r + w, l + planeWidth + 2 * r, l[r + w - 1]);
                        toneBlurAcrossPass(l, k.data(), taps, &across[size_t(prepared % taps) * size_t(planeWidth)],
                                           planeWidth);
                    }
                    for (int i = 0; i < taps; ++i)
                        rows[size_t(i)] = &across[size_t(std::clamp(y + i - r, 0, h - 1) % taps) * size_t(planeWidth)];
                    float *R = plane(y, 0), *G = plane(y, 1), *B = plane(y, 2), *A = plane(y, 3);
                    uint32_t* out = outputRow(y);
                    for (int x0 = 0; x0 < w; x0 += kToneChunk) {
                        const int n = std::min(kToneChunk, w - x0);
                        toneSharpenPass(rows.data(), x0, k.data(), taps, p.sharpness, scratch.data(), R + x0, G + x0,
                                        B + x0, toneBlocks(n));
                        coder.finish(R + x0, G + x0, B + x0, A + x0, n, out + x0);
                    }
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
