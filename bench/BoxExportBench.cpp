// Output render of an image box holding a 24-megapixel picture for a 30 x 30 cm page region at
// 350 dpi. Reports the peak resident memory of the process (kilobytes) with the time.
#include "objects/KROBoxObject.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace lumora;

namespace {

const QString& picturePath()
{
    static const QString path = [] {
        const QString p = QDir::tempPath() + QStringLiteral("/lumora-bench-24mp.jpg");
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x ^ y) & 0xff);
        }
        image.save(p, "JPEG", 90);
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
    for (auto _ : state) {
        auto ctx = gfx::Context::createBitmap(side, side);
        ctx->concatYFlip();
        const bool ok = box.drawObject(*ctx, {0, 0, 300000 * ratio, 300000 * ratio}, {0, 0, double(side), double(side)},
                                       ratio, 1, 350, false);
        benchmark::DoNotOptimize(ok);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_kB"] = double(usage.ru_maxrss);
}
BENCHMARK(BM_BoxExport24MP_30cm_350dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
