// Tiny files whose headers promise huge pictures (or huge chunks) against a complete small
// picture of the same format: the refusals should cost about what the small picture costs, in
// time and in peak memory ("peak_MB": the largest resident growth during one iteration).
#include "platform/imageio/ImageSource.h"
#include "support/CraftedImages.h"

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <algorithm>
#include <functional>

using namespace lumora;

namespace {

// Peak resident growth of fn in MB (the high-water mark is reset first).
double peakGrowthMB(const std::function<void()>& fn)
{
    bench::resetPeakMemory();
    const long before = bench::processStatusKiB("VmRSS:");
    fn();
    return double(bench::processStatusKiB("VmHWM:") - before) / 1024.0;
}

void decodeBench(benchmark::State& state, const QByteArray& bytes)
{
    double peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, peakGrowthMB([&] {
            auto source = imageio::ImageSource::createWithData(bytes);
            benchmark::DoNotOptimize(source->properties());
            benchmark::DoNotOptimize(source->createImage());
        }));
    }
    state.counters["peak_MB"] = peak;
    state.counters["file_bytes"] = double(bytes.size());
}

void BM_PngComplete256x256_Baseline(benchmark::State& state)
{
    decodeBench(state, testing::pngComplete(256, 256));
}
BENCHMARK(BM_PngComplete256x256_Baseline)->Unit(benchmark::kMillisecond);

void BM_Png74BytesDeclaring20000x20000(benchmark::State& state)
{
    decodeBench(state, testing::pngWithMissingRows(20000, 20000));
}
BENCHMARK(BM_Png74BytesDeclaring20000x20000)->Unit(benchmark::kMillisecond);

void BM_Png74BytesDeclaring40000x40000(benchmark::State& state)
{
    decodeBench(state, testing::pngWithMissingRows(40000, 40000));
}
BENCHMARK(BM_Png74BytesDeclaring40000x40000)->Unit(benchmark::kMillisecond);

void BM_Png74BytesDeclaring10000x10000_WithinLimit(benchmark::State& state)
{
    decodeBench(state, testing::pngWithMissingRows(10000, 10000));
}
BENCHMARK(BM_Png74BytesDeclaring10000x10000_WithinLimit)->Unit(benchmark::kMillisecond);

void BM_Png57BytesWithGigabyteTextChunk(benchmark::State& state)
{
    decodeBench(state, testing::pngWithOversizedChunk("tEXt", 0x40000000u));
}
BENCHMARK(BM_Png57BytesWithGigabyteTextChunk)->Unit(benchmark::kMillisecond);

void BM_TiffDeclaring10000x10000_ShortStrips(benchmark::State& state)
{
    decodeBench(state, testing::tiffGrey(10000, 10000, 1, QByteArray(10, '\x01'), true));
}
BENCHMARK(BM_TiffDeclaring10000x10000_ShortStrips)->Unit(benchmark::kMillisecond);

} // namespace
