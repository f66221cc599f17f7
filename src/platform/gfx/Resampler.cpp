#include "platform/gfx/Resampler.h"

#include "platform/WorkerPool.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMORA_RESAMPLER_AVX2 1
#endif

namespace lumora::gfx {

namespace {

// Per-pixel loops whose branches tell a fuzzer nothing: left out of its coverage counting, which
// would otherwise cost more than the pixels themselves.
#if defined(__clang__)
#define LUMORA_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define LUMORA_NO_COVERAGE
#endif

// Four float channels in memory order of an ARGB32 pixel (B, G, R, A on little-endian).
#if defined(__SSE2__)
struct Px4 {
    __m128 v;
    static Px4 zero() { return {_mm_setzero_ps()}; }
    static Px4 splat(float f) { return {_mm_set1_ps(f)}; }
    static Px4 load(uint32_t p)
    {
        const __m128i z = _mm_setzero_si128();
        __m128i i = _mm_cvtsi32_si128(int(p));
        i = _mm_unpacklo_epi16(_mm_unpacklo_epi8(i, z), z);
        return {_mm_cvtepi32_ps(i)};
    }
    Px4 operator+(Px4 o) const { return {_mm_add_ps(v, o.v)}; }
    Px4 operator*(Px4 o) const { return {_mm_mul_ps(v, o.v)}; }
    float alpha() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xFF)); }
    // Alpha into 0..255, colour into 0..alpha, rounded to the nearest level.
    uint32_t store() const
    {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, 0xFF), _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), a);
        __m128i i = _mm_cvtps_epi32(c);
        i = _mm_packs_epi32(i, i);
        i = _mm_packus_epi16(i, i);
        return uint32_t(_mm_cvtsi128_si32(i));
    }
};
#else
struct Px4 {
    float c[4];
    static Px4 zero() { return {{0, 0, 0, 0}}; }
    static Px4 splat(float f) { return {{f, f, f, f}}; }
    static Px4 load(uint32_t p) { return {{float(p & 0xFF), float((p >> 8) & 0xFF), float((p >> 16) & 0xFF), float(p >> 24)}}; }
    Px4 operator+(Px4 o) const { return {{c[0] + o.c[0], c[1] + o.c[1], c[2] + o.c[2], c[3] + o.c[3]}}; }
    Px4 operator*(Px4 o) const { return {{c[0] * o.c[0], c[1] * o.c[1], c[2] * o.c[2], c[3] * o.c[3]}}; }
    float alpha() const { return c[3]; }
    uint32_t store() const
    {
        const float a = std::clamp(c[3], 0.0f, 255.0f);
        uint32_t out = uint32_t(std::nearbyint(a)) << 24;
        for (int i = 0; i < 3; ++i)
            out |= uint32_t(std::nearbyint(std::clamp(c[i], 0.0f, a))) << (8 * i);
        return out;
    }
};
#endif

// Below this many destination pixels the pool's hand-over costs more than it saves.
constexpr int64_t kPoolPixels = 256 * 256;

double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1;
    if (x >= Resampler::kKernelRadius)
        return 0;
    constexpr double kPi = 3.14159265358979323846;
    const double px = kPi * x;
    return Resampler::kKernelRadius * std::sin(px) * std::sin(px / Resampler::kKernelRadius) / (px * px);
}

// Weights in fixed point, 1.0 being 1 << kWeightBits; the vertical pass keeps kColumnBits below
// the level, so that 255 with the kernel's overshoot still fits 16 bits. Integer sums give the
// same pixels on every path and in any order, and a flat colour stays exact: each pixel's
// weights add up to exactly 1.0.
constexpr int kWeightBits = 14;
constexpr int kColumnBits = 6;
constexpr int kColumnShift = kWeightBits - kColumnBits;
constexpr int kRowShift = kWeightBits + kColumnBits;

// Filter taps of destination pixels [first, first + count) along one axis: a contiguous run of
// `taps` source pixels from start[i], edges extended; `taps` is a multiple of four (the last
// ones may weigh 0), so that taps go in pairs and fours.
struct AxisTaps {
    int first = 0, count = 0, taps = 0;
    std::vector<int> start;
    std::vector<int16_t> weight; // count x taps
    std::vector<float> coverage;
    // For the vector kernel, each destination pixel's taps four at a time: the weight pairs of
    // taps 4q, 4q + 1 four times over, then those of 4q + 2, 4q + 3 (each pair two 16-bit
    // weights in one 32-bit word), at [(i * taps / 4 + q) * 8].
    std::vector<int32_t> quads;

    const int16_t* weightsOf(int i) const { return &weight[size_t(i) * size_t(taps)]; }
    void quadWeights()
    {
        const int perPixel = taps / 4;
        quads.resize(size_t(count) * size_t(perPixel) * 8);
        for (int i = 0; i < count; ++i)
            for (int q = 0; q < perPixel; ++q)
                for (int half = 0; half < 2; ++half) {
                    const int16_t* w = weightsOf(i) + 4 * q + 2 * half;
                    const int32_t pair = int32_t(uint32_t(uint16_t(w[0])) | (uint32_t(uint16_t(w[1])) << 16));
                    std::fill_n(&quads[(size_t(i) * size_t(perPixel) + size_t(q)) * 8 + 4 * size_t(half)], 4, pair);
                }
    }
};

// Source length `n` pixels, of which `logical` count (a halved odd side keeps its exact size);
// the picture spans [p0, p0 + len) of the destination; destination pixels [d0, d1) are wanted,
// covered by [v0, v1).
AxisTaps axisTaps(int n, double logical, double p0, double len, bool mirror, int d0, int d1, double v0, double v1)
{
    AxisTaps a;
    a.first = d0;
    a.count = std::max(0, d1 - d0);
    const double scale = logical / len, f = std::max(1.0, scale), support = Resampler::kKernelRadius * f;
    // The kernel is zero from `support` on: the source pixels that weigh lie strictly within
    // `support` of the centre, ceil(2 * support) of them at most.
    const int taps = std::min(n, int(std::ceil(2 * support)));
    a.taps = (taps + 3) / 4 * 4;
    a.start.resize(size_t(a.count));
    a.weight.assign(size_t(a.count) * size_t(a.taps), 0);
    a.coverage.resize(size_t(a.count));
    std::vector<double> w;
    for (int i = 0; i < a.count; ++i) {
        const int d = d0 + i;
        a.coverage[size_t(i)] = float(std::max(0.0, std::min(double(d + 1), v1) - std::max(double(d), v0)));
        double t = (d + 0.5 - p0) / len;
        if (mirror)
            t = 1 - t;
        const double c = t * logical;
        const int lo = int(std::ceil(c - 0.5 - support)), hi = int(std::floor(c - 0.5 + support));
        const int s = std::clamp(lo, 0, n - 1), e = std::clamp(hi, 0, n - 1);
        int start = std::min(s, std::max(0, e - taps + 1));
        w.assign(size_t(taps), 0.0);
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double wk = lanczos3((k + 0.5 - c) / f);
            const int idx = std::clamp(k, 0, n - 1) - start;
            if (idx >= 0 && idx < taps) {
                w[size_t(idx)] += wk;
                sum += wk;
            }
        }
        a.start[size_t(i)] = start;
        int16_t* out = &a.weight[size_t(i) * size_t(a.taps)];
        // Rounded weights, the rounding's remainder given to the largest, so that they add up to 1.0.
        int total = 0, largest = 0;
        for (int k = 0; k < taps; ++k) {
            out[k] = int16_t(std::lround(sum != 0 ? w[size_t(k)] / sum * (1 << kWeightBits) : 0));
            total += out[k];
            if (out[k] > out[largest])
                largest = k;
        }
        if (sum != 0)
            out[largest] = int16_t(out[largest] + ((1 << kWeightBits) - total));
    }
    return a;
}

int16_t columnValue(int32_t sum)
{
    return int16_t(std::clamp((sum + (1 << (kColumnShift - 1))) >> kColumnShift, -32768, 32767));
}

// A pixel from its four channel sums: alpha into 0..255, colour into 0..alpha.
uint32_t packSums(const int32_t* sums)
{
    const auto level = [](int32_t v) { return (v + (1 << (kRowShift - 1))) >> kRowShift; };
    const int32_t a = std::clamp(level(sums[3]), 0, 255);
    uint32_t out = uint32_t(a) << 24;
    for (int c = 0; c < 3; ++c)
        out |= uint32_t(std::clamp(level(sums[c]), 0, a)) << (8 * c);
    return out;
}

// One destination row's vertical pass over pixels [from, span): column[i] = sum over t of
// rows[t][i] * w[t] (each row already offset to the first source column), `taps` even.
void resamplerVerticalBase(int16_t* column, const uint32_t* const* rows, const int16_t* w, int taps, int from, int span)
{
    for (int i = from; i < span; ++i) {
        int32_t sums[4] = {0, 0, 0, 0};
        for (int t = 0; t < taps; ++t) {
            const uint32_t p = rows[t][i];
            for (int c = 0; c < 4; ++c)
                sums[c] += int32_t((p >> (8 * c)) & 0xFF) * w[t];
        }
        for (int c = 0; c < 4; ++c)
            column[4 * i + c] = columnValue(sums[c]);
    }
}

// The horizontal pass of destination pixels [from, count) of one row into finished pixels.
void resamplerHorizontalBase(uint32_t* out, const int16_t* column, const AxisTaps& ax, int sx0, int from)
{
    for (int c = from; c < ax.count; ++c) {
        const int16_t* wx = ax.weightsOf(c);
        const int16_t* in = column + 4 * (ax.start[size_t(c)] - sx0);
        int32_t sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < ax.taps; ++k)
            for (int ch = 0; ch < 4; ++ch)
                sums[ch] += int32_t(in[4 * k + ch]) * wx[k];
        out[c] = packSums(sums);
    }
}

// OVER of one resampled pixel with coverage and alpha `m`: a fully covering opaque pixel (or any
// onto an empty one) replaces the target; otherwise the clamped source, weighted, goes over it.
inline void resamplerOverPixel(Px4 sum, float m, uint32_t& d)
{
    if (m >= 1.0f && (d == 0 || sum.alpha() >= 254.5f)) {
        d = sum.store();
    } else {
        const Px4 s = Px4::load(sum.store()) * Px4::splat(m);
        const float keep = 1.0f - s.alpha() / 255.0f;
        d = (s + Px4::load(d) * Px4::splat(keep)).store();
    }
}

#if defined(LUMORA_RESAMPLER_AVX2) && defined(__SSE2__)
// Eight pixels at a time, two rows per multiply-add: the bytes of two rows interleaved and
// widened, each pair of 16-bit samples times the pair of the rows' weights.
__attribute__((target("avx2"))) void resamplerVerticalAvx2(int16_t* column, const uint32_t* const* rows,
                                                           const int16_t* w, int taps, int span)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << (kColumnShift - 1));
    int i = 0;
    for (; i + 8 <= span; i += 8) {
        __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int t = 0; t < taps; t += 2) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + i));
            const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t + 1] + i));
            const __m256i wk = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(w[t])) | (uint32_t(uint16_t(w[t + 1])) << 16)));
            const __m256i lo = _mm256_unpacklo_epi8(p, q), hi = _mm256_unpackhi_epi8(p, q);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wk));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wk));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wk));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wk));
        }
        // a0..a3 hold pixels 0..3 in the low lane and 4..7 in the high one.
        a0 = _mm256_srai_epi32(_mm256_add_epi32(a0, half), kColumnShift);
        a1 = _mm256_srai_epi32(_mm256_add_epi32(a1, half), kColumnShift);
        a2 = _mm256_srai_epi32(_mm256_add_epi32(a2, half), kColumnShift);
        a3 = _mm256_srai_epi32(_mm256_add_epi32(a3, half), kColumnShift);
        const __m256i v01 = _mm256_packs_epi32(a0, a1), v23 = _mm256_packs_epi32(a2, a3);
        auto* out = reinterpret_cast<__m256i*>(column + 4 * i);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(v01, v23, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(v01, v23, 0x31));
    }
    if (i < span)
        resamplerVerticalBase(column, rows, w, taps, i, span);
}

// Four taps of one destination pixel per multiply-add (two in each 128-bit lane, their samples
// interleaved channel by channel), two pixels at a time; the lanes are added at the end.
__attribute__((target("avx2"))) void resamplerHorizontalAvx2(uint32_t* out, const int16_t* column, const AxisTaps& ax,
                                                             int sx0)
{
    const int quads = ax.taps / 4;
    const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                                0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i half = _mm256_set1_epi32(1 << (kRowShift - 1));
    const __m256i alphas = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                            3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    int c = 0;
    for (; c + 2 <= ax.count; c += 2) {
        const int16_t* i0 = column + 4 * (ax.start[size_t(c)] - sx0);
        const int16_t* i1 = column + 4 * (ax.start[size_t(c) + 1] - sx0);
        const int32_t* w0 = ax.quads.data() + size_t(c) * size_t(quads) * 8;
        const int32_t* w1 = w0 + size_t(quads) * 8;
        __m256i s0 = _mm256_setzero_si256(), s1 = s0;
        for (int q = 0; q < quads; ++q) {
            const __m256i v0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(i0 + 16 * q)), interleave);
            const __m256i v1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(i1 + 16 * q)), interleave);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(v0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + 8 * q))));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(v1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + 8 * q))));
        }
        // Pixel c's sums in the low lane, pixel c + 1's in the high one.
        __m256i sum = _mm256_add_epi32(_mm256_permute2x128_si256(s0, s1, 0x20), _mm256_permute2x128_si256(s0, s1, 0x31));
        sum = _mm256_srai_epi32(_mm256_add_epi32(sum, half), kRowShift);
        // To bytes (alpha into 0..255 on the way), then colour into 0..alpha.
        __m256i px = _mm256_packs_epi32(sum, sum);
        px = _mm256_packus_epi16(px, px);
        px = _mm256_min_epu8(px, _mm256_shuffle_epi8(px, alphas));
        out[c] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(px)));
        out[c + 1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(px, 1)));
    }
    if (c < ax.count)
        resamplerHorizontalBase(out, column, ax, sx0, c);
}
#endif

void resamplerVerticalPlain(int16_t* column, const uint32_t* const* rows, const int16_t* w, int taps, int span)
{
    resamplerVerticalBase(column, rows, w, taps, 0, span);
}

void resamplerHorizontalPlain(uint32_t* out, const int16_t* column, const AxisTaps& ax, int sx0)
{
    resamplerHorizontalBase(out, column, ax, sx0, 0);
}

using ResamplerVerticalFn = void (*)(int16_t*, const uint32_t* const*, const int16_t*, int, int);
using ResamplerHorizontalFn = void (*)(uint32_t*, const int16_t*, const AxisTaps&, int);

struct ResamplerKernels {
    ResamplerVerticalFn vertical = resamplerVerticalPlain;
    ResamplerHorizontalFn horizontal = resamplerHorizontalPlain;
};

std::atomic<bool> resamplerVectorKernels{true};

const ResamplerKernels& resamplerKernels()
{
    static const ResamplerKernels plain;
    static const ResamplerKernels vector = [] {
        ResamplerKernels k;
#if defined(LUMORA_RESAMPLER_AVX2) && defined(__SSE2__)
        if (__builtin_cpu_supports("avx2")) {
            k.vertical = resamplerVerticalAvx2;
            k.horizontal = resamplerHorizontalAvx2;
        }
#endif
        return k;
    }();
    return resamplerVectorKernels.load(std::memory_order_relaxed) ? vector : plain;
}

// A 2 x 2 box average; an odd last column or row is doubled.
// Rows [y0, y1) of `out`, each pixel the mean of its 2 x 2 source pixels (the last column and
// row of an odd side repeated). Kept out of line so that the coverage exclusion holds.
[[gnu::noinline]] LUMORA_NO_COVERAGE void halveRows(const Image& src, Image& out, int y0, int y1)
{
    const int w = src.width(), h = src.height(), nw = out.width();
    for (int y = y0; y < y1; ++y) {
        const auto* r0 = reinterpret_cast<const uint32_t*>(src.row(2 * y));
        const auto* r1 = reinterpret_cast<const uint32_t*>(src.row(std::min(h - 1, 2 * y + 1)));
        auto* o = reinterpret_cast<uint32_t*>(out.row(y));
        for (int x = 0; x < nw; ++x) {
            const int a = 2 * x, b = std::min(w - 1, 2 * x + 1);
            const uint32_t p[4] = {r0[a], r0[b], r1[a], r1[b]};
            // Two channels at a time in 16-bit lanes: (p & 0x00FF00FF) and (p >> 8 & 0x00FF00FF).
            uint32_t lo = 0x00020002u, hi = 0x00020002u;
            for (uint32_t v : p) {
                lo += v & 0x00FF00FFu;
                hi += (v >> 8) & 0x00FF00FFu;
            }
            o[x] = ((lo >> 2) & 0x00FF00FFu) | (((hi >> 2) & 0x00FF00FFu) << 8);
        }
    }
}

std::unique_ptr<Image> halved(const Image& src)
{
    const int w = src.width(), h = src.height(), nw = (w + 1) / 2, nh = (h + 1) / 2;
    auto out = Image::createUninitialized(nw, nh, Image::Format::ARGB32, src.colorSpace());
    if (!out)
        return nullptr;
    // Small pictures (folder thumbnails, made on many threads at once) stay on the calling thread.
    const int threads = int64_t(nw) * nh < kPoolPixels ? 1 : 0;
    WorkerPool::shared().parallelFor(nh, 16, [&](int y0, int y1) { halveRows(src, *out, y0, y1); }, threads);
    cairo_surface_mark_dirty(out->surface());
    return out;
}

} // namespace

bool Resampler::draw(const Image& source, const Target& target, const Rect& placement, bool mirrorX, bool mirrorY,
                     const std::vector<Rect>& clips, double alpha, Composite composite, const RowFilter* filter)
{
    if (filter && !*filter)
        filter = nullptr;
    if (source.format() != Image::Format::ARGB32 || !target.data || placement.w <= 0 || placement.h <= 0 ||
        !(alpha > 0))
        return true;
    cairo_surface_flush(source.surface());
    // Box steps first: each halves the work of the filter and keeps its taps few.
    std::unique_ptr<Image> reduced;
    const Image* src = &source;
    double lw = source.width(), lh = source.height();
    while (lw >= 2 * placement.w && lh >= 2 * placement.h && src->width() >= 4 && src->height() >= 4) {
        reduced = halved(*src);
        if (!reduced)
            return false;
        src = reduced.get();
        lw /= 2;
        lh /= 2;
    }
    const float a = float(std::min(1.0, alpha));
    const ResamplerKernels& kernels = resamplerKernels();
    for (const Rect& clip : clips) {
        const double vx0 = std::max({clip.x, placement.x, 0.0}), vx1 = std::min({clip.x + clip.w, placement.x + placement.w, double(target.width)});
        const double vy0 = std::max({clip.y, placement.y, 0.0}), vy1 = std::min({clip.y + clip.h, placement.y + placement.h, double(target.height)});
        if (!(vx1 > vx0) || !(vy1 > vy0))
            continue;
        const int dx0 = int(std::floor(vx0)), dx1 = int(std::ceil(vx1));
        const int dy0 = int(std::floor(vy0)), dy1 = int(std::ceil(vy1));
        AxisTaps ax, ay;
        try {
            ax = axisTaps(src->width(), lw, placement.x, placement.w, mirrorX, dx0, dx1, vx0, vx1);
            if (kernels.horizontal != resamplerHorizontalPlain)
                ax.quadWeights();
            ay = axisTaps(src->height(), lh, placement.y, placement.h, mirrorY, dy0, dy1, vy0, vy1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The source columns any destination column of this clip reads; a last tap past the
        // picture's edge weighs nothing and reads the column row's zeroed end.
        int sx0 = src->width(), sx1 = 0;
        for (int i = 0; i < ax.count; ++i) {
            sx0 = std::min(sx0, ax.start[size_t(i)]);
            sx1 = std::max(sx1, ax.start[size_t(i)] + ax.taps);
        }
        const int columns = sx1 - sx0, span = std::min(sx1, src->width()) - sx0;
        std::atomic<bool> failed{false};
        const int threads = int64_t(ax.count) * ay.count < kPoolPixels ? 1 : 0;
        const bool over = composite == Composite::Over;
        WorkerPool::shared().parallelFor(ay.count, 16, [&](int r0, int r1) {
            // One block per band: the column row (with room for the vector loads' last four), the
            // row's pixels and the non-zero vertical taps (row pointers and weights).
            const size_t columnBytes = (sizeof(int16_t) * 4 * size_t(columns + 4) + 31) / 32 * 32;
            const size_t rowsOffset = columnBytes + (sizeof(uint32_t) * size_t(ax.count) + 31) / 32 * 32;
            const size_t weightsOffset = rowsOffset + sizeof(const uint32_t*) * size_t(ay.taps);
            const size_t bytes = weightsOffset + sizeof(int16_t) * size_t(ay.taps);
            auto* block = static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(32), std::nothrow));
            if (!block) {
                failed = true;
                return;
            }
            auto* column = reinterpret_cast<int16_t*>(block);
            std::fill(column + 4 * size_t(span), column + 4 * size_t(columns + 4), int16_t(0));
            auto* pixels = reinterpret_cast<uint32_t*>(block + columnBytes);
            auto** rows = reinterpret_cast<const uint32_t**>(block + rowsOffset);
            auto* weights = reinterpret_cast<int16_t*>(block + weightsOffset);
            for (int r = r0; r < r1; ++r) {
                // Vertical pass into one row of source columns; zero taps add nothing, and an odd
                // count is made even by one more that weighs nothing.
                const int16_t* wy = ay.weightsOf(r);
                const int sy = ay.start[size_t(r)];
                int used = 0;
                for (int k = 0; k < ay.taps; ++k) {
                    if (wy[k] == 0)
                        continue;
                    rows[used] = reinterpret_cast<const uint32_t*>(src->row(sy + k)) + sx0;
                    weights[used++] = wy[k];
                }
                if (used % 2) {
                    rows[used] = rows[0];
                    weights[used++] = 0;
                }
                kernels.vertical(column, rows, weights, used, span);
                // Horizontal pass into finished pixels, the filter, and compositing.
                kernels.horizontal(pixels, column, ax, sx0);
                if (filter)
                    (*filter)(pixels, ax.count);
                const float rowCover = ay.coverage[size_t(r)] * a;
                const float* coverX = ax.coverage.data();
                uint32_t* out = reinterpret_cast<uint32_t*>(target.data + size_t(ay.first + r) * size_t(target.stride)) + ax.first;
                const auto compose = [&](int c) {
                    const uint32_t p = pixels[c];
                    const float m = rowCover * coverX[c];
                    uint32_t& d = out[c];
                    if (over) {
                        // A whole pixel that replaces the target is the resampled one as it is (its
                        // colour is within its alpha; a filter's may not be, so only opaque ones).
                        if (m >= 1.0f && ((p >> 24) == 255 || (d == 0 && !filter)))
                            d = p;
                        else
                            resamplerOverPixel(Px4::load(p), m, d);
                    } else {
                        // The target kept or cut by the picture's alpha, lerped by coverage.
                        const float sa = float(p >> 24) / 255.0f, cover = m / a;
                        const float keep = composite == Composite::DestinationIn ? 1.0f - cover + cover * sa * a
                                                                                 : 1.0f - cover * sa * a;
                        d = (Px4::load(d) * Px4::splat(keep)).store();
                    }
                };
                int c = 0;
                if (over && rowCover >= 1.0f && ax.count > 2) {
                    // Between the first and last columns every pixel is covered whole: runs of
                    // opaque ones replace the target as they are.
                    compose(0);
                    for (c = 1; c + 8 < ax.count; c += 8) {
                        uint32_t all = pixels[c];
                        for (int i = 1; i < 8; ++i)
                            all &= pixels[c + i];
                        if ((all >> 24) != 255)
                            break;
                        std::memcpy(out + c, pixels + c, 8 * sizeof(uint32_t));
                    }
                }
                for (; c < ax.count; ++c)
                    compose(c);
            }
            ::operator delete[](block, std::align_val_t(32));
        }, threads);
        if (failed)
            return false;
    }
    return true;
}

void Resampler::setVectorKernels(bool on)
{
    resamplerVectorKernels.store(on, std::memory_order_relaxed);
}

std::unique_ptr<Image> Resampler::resize(const Image& source, int width, int height)
{
    if (source.format() != Image::Format::ARGB32)
        return nullptr;
    auto out = Image::createUninitialized(width, height, Image::Format::ARGB32, source.colorSpace());
    if (!out)
        return nullptr;
    // Cleared here, on one thread: fresh pages first touched by the pool's threads at once
    // contend for the process's page tables, which costs more than the resampling itself.
    std::memset(out->data(), 0, size_t(out->stride()) * size_t(out->height()));
    const Target t{out->data(), out->width(), out->height(), out->stride()};
    const Rect all{0, 0, double(width), double(height)};
    if (!draw(source, t, all, false, false, {all}, 1.0))
        return nullptr;
    cairo_surface_mark_dirty(out->surface());
    return out;
}

} // namespace lumora::gfx
