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

// Filter taps of destination pixels [first, first + count) along one axis: a contiguous run of
// `taps` source pixels from start[i], edges extended.
struct AxisTaps {
    int first = 0, count = 0, taps = 0;
    std::vector<int> start;
    std::vector<float> weight; // count x taps
    std::vector<float> coverage;
    // Destination pixels in groups of four, tap by tap: the four weights of tap k of group g at
    // [(g * taps + k) * 4], so a group's weights for one tap come in one load. Whole groups only.
    std::vector<float> grouped;

    const float* weightsOf(int i) const { return &weight[size_t(i) * size_t(taps)]; }
    void groupWeights()
    {
        const int groups = count / 4;
        grouped.resize(size_t(groups) * size_t(taps) * 4);
        for (int g = 0; g < groups; ++g)
            for (int k = 0; k < taps; ++k)
                for (int j = 0; j < 4; ++j)
                    grouped[(size_t(g) * size_t(taps) + size_t(k)) * 4 + size_t(j)] = weightsOf(4 * g + j)[k];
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
    a.taps = std::min(n, int(std::ceil(2 * support)) + 2);
    a.start.resize(size_t(a.count));
    a.weight.assign(size_t(a.count) * size_t(a.taps), 0.0f);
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
        int start = std::min(s, std::max(0, e - a.taps + 1));
        w.assign(size_t(a.taps), 0.0);
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double wk = lanczos3((k + 0.5 - c) / f);
            const int idx = std::clamp(k, 0, n - 1) - start;
            if (idx >= 0 && idx < a.taps) {
                w[size_t(idx)] += wk;
                sum += wk;
            }
        }
        a.start[size_t(i)] = start;
        float* out = &a.weight[size_t(i) * size_t(a.taps)];
        for (int k = 0; k < a.taps; ++k)
            out[k] = float(sum != 0 ? w[size_t(k)] / sum : 0);
    }
    return a;
}

// One destination row's vertical pass: column[i] = sum over t of rows[t][i] * w[t] (each row
// already offset to the first source column), taps in order from zero, so every path gives the
// same floats bit for bit.
void resamplerVerticalBase(Px4* column, const uint32_t* const* rows, const float* w, int taps, int span)
{
    for (int i = 0; i < span; ++i)
        column[i] = Px4::zero();
    for (int t = 0; t < taps; ++t) {
        const Px4 wk = Px4::splat(w[t]);
        const uint32_t* in = rows[t];
        for (int i = 0; i < span; ++i)
            column[i] = column[i] + Px4::load(in[i]) * wk;
    }
}

// The horizontal pass of one row: sums[c] = sum over k of column[start[c] - sx0 + k] * w[c][k].
void resamplerHorizontalBase(Px4* sums, const Px4* column, const AxisTaps& ax, int sx0)
{
    for (int c = 0; c < ax.count; ++c) {
        const float* wx = ax.weightsOf(c);
        const Px4* in = column + (ax.start[size_t(c)] - sx0);
        Px4 sum = Px4::zero();
        for (int k = 0; k < ax.taps; ++k)
            sum = sum + in[k] * Px4::splat(wx[k]);
        sums[c] = sum;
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

void resamplerOverBase(const Px4* sums, const float* coverX, float rowCover, uint32_t* out, int count)
{
    for (int c = 0; c < count; ++c)
        resamplerOverPixel(sums[c], rowCover * coverX[c], out[c]);
}

#if defined(LUMORA_RESAMPLER_AVX2) && defined(__SSE2__)
// Two ARGB32 pixels as eight floats.
__attribute__((target("avx2"), always_inline)) inline __m256 resamplerPx2(const uint32_t* p)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// Two pixels per 256-bit lane pair. The accumulators stay in registers across all taps of a
// block of eight pixels instead of going through memory once per tap. Multiply and add stay
// separate (no FMA) so the rounding matches the SSE2 path exactly.
__attribute__((target("avx2"))) void resamplerVerticalAvx2(Px4* column, const uint32_t* const* rows, const float* w,
                                                           int taps, int span)
{
    float* out = reinterpret_cast<float*>(column);
    int i = 0;
    for (; i + 8 <= span; i += 8) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < taps; ++t) {
            const __m256 wk = _mm256_broadcast_ss(w + t);
            const uint32_t* in = rows[t] + i;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(resamplerPx2(in), wk));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(resamplerPx2(in + 2), wk));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(resamplerPx2(in + 4), wk));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(resamplerPx2(in + 6), wk));
        }
        _mm256_storeu_ps(out + 4 * i, a0);
        _mm256_storeu_ps(out + 4 * i + 8, a1);
        _mm256_storeu_ps(out + 4 * i + 16, a2);
        _mm256_storeu_ps(out + 4 * i + 24, a3);
    }
    for (; i + 2 <= span; i += 2) {
        __m256 a0 = _mm256_setzero_ps();
        for (int t = 0; t < taps; ++t)
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(resamplerPx2(rows[t] + i), _mm256_broadcast_ss(w + t)));
        _mm256_storeu_ps(out + 4 * i, a0);
    }
    if (i < span) {
        __m128 a0 = _mm_setzero_ps();
        for (int t = 0; t < taps; ++t) {
            const __m128 p = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(rows[t][i]))));
            a0 = _mm_add_ps(a0, _mm_mul_ps(p, _mm_broadcast_ss(w + t)));
        }
        _mm_storeu_ps(out + 4 * i, a0);
    }
}

// Four destination pixels at a time, each in its own 128-bit half: four independent sums hide
// the add latency that bounds a single pixel's chain of taps. Each pixel's taps are summed in
// the same order as the SSE2 path.
__attribute__((target("avx2"))) void resamplerHorizontalAvx2(Px4* sums, const Px4* column, const AxisTaps& ax, int sx0)
{
    const int taps = ax.taps;
    const float* colF = reinterpret_cast<const float*>(column);
    float* out = reinterpret_cast<float*>(sums);
    int c = 0;
    for (; c + 4 <= ax.count; c += 4) {
        const float* i0 = colF + 4 * (ax.start[size_t(c)] - sx0);
        const float* i1 = colF + 4 * (ax.start[size_t(c) + 1] - sx0);
        const float* i2 = colF + 4 * (ax.start[size_t(c) + 2] - sx0);
        const float* i3 = colF + 4 * (ax.start[size_t(c) + 3] - sx0);
        // Tap k's four weights in both halves, then each half's pair spread over its pixels.
        const float* wg = ax.grouped.data() + size_t(c) * size_t(taps);
        const __m256i pick01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), pick23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
        __m256 s01 = _mm256_setzero_ps(), s23 = s01;
        for (int k = 0; k < taps; ++k) {
            const __m256 v01 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(i0 + 4 * k)), _mm_load_ps(i1 + 4 * k), 1);
            const __m256 v23 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(i2 + 4 * k)), _mm_load_ps(i3 + 4 * k), 1);
            const __m256 wk = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(wg + 4 * k));
            const __m256 k01 = _mm256_permutevar_ps(wk, pick01), k23 = _mm256_permutevar_ps(wk, pick23);
            s01 = _mm256_add_ps(s01, _mm256_mul_ps(v01, k01));
            s23 = _mm256_add_ps(s23, _mm256_mul_ps(v23, k23));
        }
        _mm256_storeu_ps(out + 4 * c, s01);
        _mm256_storeu_ps(out + 4 * c + 8, s23);
    }
    for (; c < ax.count; ++c) {
        const float* in = colF + 4 * (ax.start[size_t(c)] - sx0);
        const float* wx = ax.weightsOf(c);
        __m128 s = _mm_setzero_ps();
        for (int k = 0; k < taps; ++k)
            s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(in + 4 * k), _mm_broadcast_ss(wx + k)));
        _mm_storeu_ps(out + 4 * c, s);
    }
}

// OVER two pixels at a time where both replace the target (the inside of an opaque picture),
// with the same clamping and rounding as Px4::store; any other pair goes pixel by pixel.
__attribute__((target("avx2"))) void resamplerOverAvx2(const Px4* sums, const float* coverX, float rowCover, uint32_t* out,
                                                       int count)
{
    const __m256 zero = _mm256_setzero_ps(), full = _mm256_set1_ps(255.0f), opaque = _mm256_set1_ps(254.5f);
    int c = 0;
    for (; c + 2 <= count; c += 2) {
        const float m0 = rowCover * coverX[c], m1 = rowCover * coverX[c + 1];
        const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(sums + c));
        const __m256 alpha = _mm256_permute_ps(v, 0xFF);
        const int solid = _mm256_movemask_ps(_mm256_cmp_ps(alpha, opaque, _CMP_GE_OQ));
        const int empty = _mm_movemask_ps(_mm_castsi128_ps(
            _mm_cmpeq_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + c)), _mm_setzero_si128())));
        const bool first = (solid & 0x01) || (empty & 1), second = (solid & 0x10) || (empty & 2);
        if (m0 >= 1.0f && m1 >= 1.0f && first && second) {
            const __m256 a = _mm256_min_ps(_mm256_max_ps(alpha, zero), full);
            __m256i i = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), a));
            i = _mm256_packs_epi32(i, i);
            i = _mm256_packus_epi16(i, i);
            out[c] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(i)));
            out[c + 1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(i, 1)));
        } else {
            resamplerOverPixel(sums[c], m0, out[c]);
            resamplerOverPixel(sums[c + 1], m1, out[c + 1]);
        }
    }
    if (c < count)
        resamplerOverPixel(sums[c], rowCover * coverX[c], out[c]);
}
#endif

using ResamplerVerticalFn = void (*)(Px4*, const uint32_t* const*, const float*, int, int);
using ResamplerHorizontalFn = void (*)(Px4*, const Px4*, const AxisTaps&, int);
using ResamplerOverFn = void (*)(const Px4*, const float*, float, uint32_t*, int);

struct ResamplerKernels {
    ResamplerVerticalFn vertical = resamplerVerticalBase;
    ResamplerHorizontalFn horizontal = resamplerHorizontalBase;
    ResamplerOverFn over = resamplerOverBase;
};

const ResamplerKernels& resamplerKernels()
{
    static const ResamplerKernels kernels = [] {
        ResamplerKernels k;
#if defined(LUMORA_RESAMPLER_AVX2) && defined(__SSE2__)
        if (__builtin_cpu_supports("avx2")) {
            k.vertical = resamplerVerticalAvx2;
            k.horizontal = resamplerHorizontalAvx2;
            k.over = resamplerOverAvx2;
        }
#endif
        return k;
    }();
    return kernels;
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
            if (resamplerKernels().horizontal != resamplerHorizontalBase)
                ax.groupWeights();
            ay = axisTaps(src->height(), lh, placement.y, placement.h, mirrorY, dy0, dy1, vy0, vy1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The source columns any destination column of this clip reads.
        int sx0 = src->width(), sx1 = 0;
        for (int i = 0; i < ax.count; ++i) {
            sx0 = std::min(sx0, ax.start[size_t(i)]);
            sx1 = std::max(sx1, ax.start[size_t(i)] + ax.taps);
        }
        const int span = sx1 - sx0;
        std::atomic<bool> failed{false};
        const int threads = int64_t(ax.count) * ay.count < kPoolPixels ? 1 : 0;
        const ResamplerKernels& kernels = resamplerKernels();
        WorkerPool::shared().parallelFor(ay.count, 16, [&](int r0, int r1) {
            // One block per band: the column row, the row's sums, its filtered pixels and the
            // non-zero vertical taps (row pointers and weights).
            const size_t sumsOffset = sizeof(Px4) * size_t(span);
            const size_t filteredOffset = sumsOffset + sizeof(Px4) * size_t(ax.count);
            const size_t rowsOffset = filteredOffset + (filter ? sizeof(uint32_t) * size_t(ax.count) : 0);
            const size_t alignedRows = (rowsOffset + alignof(const uint32_t*) - 1) / alignof(const uint32_t*) * alignof(const uint32_t*);
            const size_t weightsOffset = alignedRows + sizeof(const uint32_t*) * size_t(ay.taps);
            const size_t bytes = weightsOffset + sizeof(float) * size_t(ay.taps);
            auto* block = static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(32), std::nothrow));
            if (!block) {
                failed = true;
                return;
            }
            Px4* column = reinterpret_cast<Px4*>(block);
            Px4* sums = reinterpret_cast<Px4*>(block + sumsOffset);
            uint32_t* filtered = filter ? reinterpret_cast<uint32_t*>(block + filteredOffset) : nullptr;
            auto** rows = reinterpret_cast<const uint32_t**>(block + alignedRows);
            float* weights = reinterpret_cast<float*>(block + weightsOffset);
            for (int r = r0; r < r1; ++r) {
                // Vertical pass into one row of source columns; zero taps add nothing.
                const float* wy = ay.weightsOf(r);
                const int sy = ay.start[size_t(r)];
                int used = 0;
                for (int k = 0; k < ay.taps; ++k) {
                    if (wy[k] == 0)
                        continue;
                    rows[used] = reinterpret_cast<const uint32_t*>(src->row(sy + k)) + sx0;
                    weights[used++] = wy[k];
                }
                kernels.vertical(column, rows, weights, used, span);
                // Horizontal pass and compositing.
                kernels.horizontal(sums, column, ax, sx0);
                const float rowCover = ay.coverage[size_t(r)] * a;
                auto* out = reinterpret_cast<uint32_t*>(target.data + size_t(ay.first + r) * size_t(target.stride));
                if (!filter && composite == Composite::Over) {
                    kernels.over(sums, ax.coverage.data(), rowCover, out + ax.first, ax.count);
                    continue;
                }
                if (filter) {
                    for (int c = 0; c < ax.count; ++c)
                        filtered[size_t(c)] = sums[c].store();
                    (*filter)(filtered, ax.count);
                    if (composite == Composite::Over) {
                        // The filtered row composites as an unfiltered one would; a whole opaque
                        // pixel replaces the target as it is (clamping and rounding keep it).
                        const float* coverX = ax.coverage.data();
                        uint32_t* row = out + ax.first;
                        for (int c = 0; c < ax.count; ++c) {
                            const uint32_t p = filtered[size_t(c)];
                            const float m = rowCover * coverX[c];
                            if (m >= 1.0f && (p >> 24) == 255)
                                row[c] = p;
                            else
                                resamplerOverPixel(Px4::load(p), m, row[c]);
                        }
                        continue;
                    }
                }
                for (int c = 0; c < ax.count; ++c) {
                    const Px4 sum = filter ? Px4::load(filtered[size_t(c)]) : sums[c];
                    const float m = rowCover * ax.coverage[size_t(c)];
                    uint32_t& d = out[ax.first + c];
                    if (composite != Composite::Over) {
                        // The target kept or cut by the picture's alpha, lerped by coverage.
                        const float sa = float(sum.store() >> 24) / 255.0f, cover = m / a;
                        const float keep = composite == Composite::DestinationIn ? 1.0f - cover + cover * sa * a
                                                                                 : 1.0f - cover * sa * a;
                        d = (Px4::load(d) * Px4::splat(keep)).store();
                    } else {
                        resamplerOverPixel(sum, m, d);
                    }
                }
            }
            ::operator delete[](block, std::align_val_t(32));
        }, threads);
        if (failed)
            return false;
    }
    return true;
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
