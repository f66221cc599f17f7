// Thumbnails: DCT-scaled decoding against full decode plus scaling; tone chain throughput on
// one core and on all cores. Compare the rows of one run.
#include "platform/filters/ToneChain.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace lumora;

namespace {

// The fixed seed gives the same pixels on every run, so rows stay comparable. Red rises with x,
// green with y, and blue takes six bits of noise (0 to 63) from the generator's top byte.
std::unique_ptr<gfx::Image> noisyPicture(int w, int h)
{
    auto img = gfx::Image::create(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img->row(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Alpha is full. With w = 6000, x = 3000 gives red 3000 * 255 / 6000 = 127, and the
            // last column gives 254.
            row[x] = 0xFF000000u | (((x * 255 / w) & 0xFF) << 16) | (((y * 255 / h) & 0xFF) << 8) | ((seed >> 24) & 0x3F);
        }
    }
    return img;
}

// Encoded once, on the first call; callers ask for it before their timed loop, so the encoding is
// not measured.
const QByteArray& jpeg24MP()
{
    static const QByteArray bytes = [] {
        auto img = noisyPicture(6000, 4000);
        return imageio::ImageDestination::encodeJPEG(*img, {0.9, 0, {}, 0, false});
    }();
    return bytes;
}

void BM_Thumbnail256_DctScaled(benchmark::State& state)
{
    auto source = imageio::ImageSource::createWithData(jpeg24MP());
    imageio::ImageSource::ThumbnailOptions o;
    o.maxPixelSize = 256;
    o.fromImageAlways = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(source->createThumbnail(o));
}
BENCHMARK(BM_Thumbnail256_DctScaled)->Unit(benchmark::kMillisecond);

// The full decode alone: the floor of making a thumbnail without DCT scaling.
void BM_Decode24MP_Full(benchmark::State& state)
{
    auto source = imageio::ImageSource::createWithData(jpeg24MP());
    for (auto _ : state)
        benchmark::DoNotOptimize(source->createImage());
}
BENCHMARK(BM_Decode24MP_Full)->Unit(benchmark::kMillisecond);

// Uses the same JPEG as the full decode alone, so the difference between the two rows is roughly
// the cost of scaling.
void BM_Thumbnail256_FullDecodeThenScale(benchmark::State& state)
{
    auto source = imageio::ImageSource::createWithData(jpeg24MP());
    for (auto _ : state) {
        // The full picture is released at the end of each pass, so freeing it is timed too.
        auto full = source->createImage();
        benchmark::DoNotOptimize(imageio::ImageSource::scaleToFit(*full, 256));
    }
}
BENCHMARK(BM_Thumbnail256_FullDecodeThenScale)->Unit(benchmark::kMillisecond);

void BM_ToneChain12MP(benchmark::State& state)
{
    // Static, so the runs for both thread counts share one picture.
    static const auto picture = noisyPicture(4000, 3000);
    filters::ToneParameters p;
    p.exposureEV = 0.5f;
    p.gammaPower = 1.2f;
    p.saturation = 1.3f;
    p.contrast = 1.1f;
    p.hueAngle = 0.3f;
    p.sharpness = 1;
    const int threads = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(filters::ToneChain::apply(*picture, p, threads));
    // 4000 x 3000 is 12 MP a pass: 10 passes in 2 s report 60 MP/s.
    state.counters["MP/s"] = benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is needed because the main thread's processor time would leave out work done on other
// threads. hardware_concurrency() may return 0, hence the minimum of 1.
BENCHMARK(BM_ToneChain12MP)
    ->Arg(1)
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace


