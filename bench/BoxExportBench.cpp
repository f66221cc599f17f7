// Output render of an image box holding a 24-megapixel picture for a 30 x 30 cm page region at
// 350 dpi. Reports the peak resident growth during one render ("peak_MB") beside the sizes of
// the decoded picture and of the page, and the peak of the whole process (kilobytes).
#include "objects/KROBoxObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"
#include "BenchPhotos.h"

#include <sys/resource.h>

#include <algorithm>

using namespace lumora;

namespace {

const QString& picturePath()
{
    static const QString path = [] {
        // The photo-like picture: compare.sh hands the same file to its contenders.
        const QString p = QDir::tempPath() + QStringLiteral("/lumora-bench-24mp-photo.jpg");
        bench::writePhotoJpeg(p, 6000, 4000, 24);
        return p;
    }();
    return path;
}

void BM_BoxExport24MP_30cm_350dpi(benchmark::State& state)
{
    const double ratio = 350.0 / 25400.0; // device pixels per micrometre
    KROBoxObject box;
    box.setRect({0, 0, 300000, 300000});
    box.setImagePathOriginalPathImageSizeIsEncodingIsLink(picturePath(), picturePath(), {6000, 4000}, false, true);
    box.fitImageToBox();
    box.drawSelect(false, false, false, true, false);
    const int side = int(300000 * ratio) + 1;
    double peak = 0;
    for (auto _ : state) {
        bench::resetPeakMemory();
        const long before = bench::processStatusKiB("VmRSS:");
        auto ctx = gfx::Context::createBitmap(side, side);
        ctx->concatYFlip();
        const bool ok = box.drawObject(*ctx, {0, 0, 300000 * ratio, 300000 * ratio}, {0, 0, double(side), double(side)},
                                       ratio, 1, 350, false);
        benchmark::DoNotOptimize(ok);
        peak = std::max(peak, double(bench::processStatusKiB("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_MB"] = peak;
    state.counters["picture_MB"] = 6000.0 * 4000 * 4 / 1048576;
    state.counters["page_MB"] = double(side) * side * 4 / 1048576;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_kB"] = double(usage.ru_maxrss);
}
BENCHMARK(BM_BoxExport24MP_30cm_350dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same render with the page encoded as a quality 99 JPEG: what bench/compare.sh holds against
// a thumbnailer plus an encoder, and against the codec floor.
void BM_BoxExport24MP_30cm_350dpi_Jpeg99(benchmark::State& state)
{
    const double ratio = 350.0 / 25400.0;
    KROBoxObject box;
    box.setRect({0, 0, 300000, 300000});
    box.setImagePathOriginalPathImageSizeIsEncodingIsLink(picturePath(), picturePath(), {6000, 4000}, false, true);
    box.fitImageToBox();
    box.drawSelect(false, false, false, true, false);
    const int side = int(300000 * ratio) + 1;
    for (auto _ : state) {
        auto ctx = gfx::Context::createBitmap(side, side);
        ctx->concatYFlip();
        box.drawObject(*ctx, {0, 0, 300000 * ratio, 300000 * ratio}, {0, 0, double(side), double(side)}, ratio, 1, 350,
                       false);
        benchmark::DoNotOptimize(imageio::ImageDestination::encodeJPEG(ctx->image(), {0.99, 0, {}, 0, false}));
    }
    state.counters["side_px"] = side;
}
BENCHMARK(BM_BoxExport24MP_30cm_350dpi_Jpeg99)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
