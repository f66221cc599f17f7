// Drop-shadow blur of a 4000 × 3000 object drawn for print (reduction 1, all passes): the
// shadow bitmap against the plain box-blur filter running the same passes on one core.
// Compare the rows of one run.
#include "foundation/utils/KROUtilsImage.h"
#include "objects/KROBaseObject.h"
#include "platform/gfx/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr int64_t kDiffusion = 40; // B = 40 at reduction 1
constexpr double kDiffuseRatio = 1.0; // feather step 20: two passes

const std::vector<uint8_t>& objectPixels()
{
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(size_t(kW) * kH * 4, 0);
        for (int y = 300; y < kH - 300; ++y)
            for (int x = 300; x < kW - 300; ++x)
                v[(size_t(y) * kW + x) * 4 + 3] = 255;
        return v;
    }();
    return px;
}

void BM_ShadowBlur12MP_BoxBlurBaseline(benchmark::State& state)
{
    const int64_t w = kW + 2 * kDiffusion, h = kH + 2 * kDiffusion;
    std::vector<uint8_t> start(size_t(w * h * 4), 0);
    const auto& src = objectPixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            start[size_t(((y + kDiffusion) * w + x + kDiffusion) * 4)] = src[(size_t(y) * kW + x) * 4 + 3];
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> cur = KROUtilsImage::filterFeatheringAlpha(start.data(), w, h, 20);
        cur = KROUtilsImage::filterFeatheringAlpha(cur.get(), w, h, 20);
        benchmark::DoNotOptimize(cur.get());
    }
}
BENCHMARK(BM_ShadowBlur12MP_BoxBlurBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadowBlur12MP_DropShadowImage(benchmark::State& state)
{
    const auto& src = objectPixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            KROBaseObject::newDropshadowImage(src.data(), kW, kH, 0.8, kDiffusion, 1, kDiffuseRatio, true));
}
BENCHMARK(BM_ShadowBlur12MP_DropShadowImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
