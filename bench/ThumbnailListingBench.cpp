// Listing a folder of generated JPEGs into a thumbnail grid: the time until the cells are laid
// out (first screenful shown) and until every small thumbnail exists. The baseline makes the same
// thumbnails one after another on one thread, so "all thumbnails" reads as a ratio to it.
// LUMORA_BENCH_JPEGS (count, default 300) and LUMORA_BENCH_JPEG_WIDTH (default 1600, 4:3) size
// the folder; LUMORA_BENCH_JPEG_DIR names a folder to write it to and keep (bench/compare.sh runs
// its contenders over the same files).
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

using namespace lumora;

namespace {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lumora_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

int envInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    const int parsed = value ? std::atoi(value) : 0;
    return parsed > 0 ? parsed : fallback;
}

// A count as told, 0 included; the fallback only when the variable is not set.
int envCount(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::max(0, std::atoi(value)) : fallback;
}

// Grain as a camera sensor leaves it: every file its own, so no two decode alike and the
// encoder cannot flatten large areas.
void addGrain(QImage& image, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % 25) - 12;
            const uint32_t p = row[x];
            auto channel = [&](int shift) { return uint32_t(std::clamp(int((p >> shift) & 0xff) + noise, 0, 255)) << shift; };
            row[x] = (p & 0xff000000u) | channel(16) | channel(8) | channel(0);
        }
    }
}

// The folder, made once per run: one scene with some structure, each file with its own grain.
QString pictureFolder()
{
    static QTemporaryDir dir;
    static QString keptFolder;
    static bool made = false;
    if (!made) {
        made = true;
        const int count = envCount("LUMORA_BENCH_JPEGS", 300);
        const int width = envInt("LUMORA_BENCH_JPEG_WIDTH", 1600);
        QImage scene(width, width * 3 / 4, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scene);
        QLinearGradient gradient(0, 0, scene.width(), scene.height());
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        p.fillRect(scene.rect(), gradient);
        for (int i = 0; i < 40; ++i)
            p.fillRect(QRect((i * 97) % scene.width(), (i * 61) % scene.height(), width / 20, width / 32),
                       QColor::fromHsv(i * 9, 200, 220));
        p.end();
        if (const char* kept = std::getenv("LUMORA_BENCH_JPEG_DIR"); kept && *kept) {
            keptFolder = QString::fromLocal8Bit(kept);
            QDir().mkpath(keptFolder);
        }
        const QDir target(keptFolder.isEmpty() ? dir.path() : keptFolder);
        for (int i = 0; i < count; ++i) {
            QImage photo = scene.copy();
            addGrain(photo, uint32_t(i));
            const QByteArray jpeg = imageio::ImageDestination::encodeJPEG(*gfx::Image::fromQImage(photo), {});
            QFile file(target.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                file.write(jpeg);
        }
    }
    return keptFolder.isEmpty() ? dir.path() : keptFolder;
}

class TimedGrid : public BaseThumbnailView {
public:
    std::atomic<qint64> firstCellsNs{-1};
    QElapsedTimer clock;
    void makeToolTip() override
    {
        if (!viewArray().isEmpty() && firstCellsNs.load() < 0)
            firstCellsNs = clock.nsecsElapsed();
    }
};

void BM_ThumbnailListingFolder(benchmark::State& state)
{
    ensureApplication();
    const QString folder = pictureFolder();
    if (QDir(folder).entryList(QDir::Files).isEmpty()) {
        state.SkipWithError("no pictures to list (LUMORA_BENCH_JPEGS is 0)");
        return;
    }
    double firstCells = 0, all = 0;
    for (auto _ : state) {
        QWidget superview;
        superview.resize(600, 460);
        auto* grid = new TimedGrid;
        grid->setParent(&superview);
        bool done = false;
        ObserverHandle handle(NotificationCenter::defaultCenter(),
                              NotificationCenter::defaultCenter().addObserver(
                                  BaseThumbnailView::kUpdatingControlsAfterMakingThumbnail,
                                  [&](const Notification&) { done = true; }));
        grid->clock.start();
        grid->makeBackgroundImageArray(folder, true);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double elapsed = double(grid->clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        firstCells += double(grid->firstCellsNs.load()) / 1e6;
        all += elapsed * 1e3;
        grid->stopThumbnailThreads();
    }
    state.counters["first_cells_ms"] = firstCells / double(state.iterations());
    state.counters["all_thumbnails_ms"] = all / double(state.iterations());
    state.counters["files"] = double(QDir(folder).entryList(QDir::Files).size());
}
BENCHMARK(BM_ThumbnailListingFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Baseline: the same thumbnails made one after another on one thread.
void BM_ThumbnailListingBaselineSerial(benchmark::State& state)
{
    ensureApplication();
    const QString folder = pictureFolder();
    const QStringList names = QDir(folder).entryList(QDir::Files);
    if (names.isEmpty()) {
        state.SkipWithError("no pictures to list (LUMORA_BENCH_JPEGS is 0)");
        return;
    }
    for (auto _ : state)
        for (const QString& name : names)
            benchmark::DoNotOptimize(ThumbnailImageSource::newSmallThumbnail(QDir(folder).filePath(name), true, 160, nullptr));
    state.counters["files"] = double(names.size());
}
BENCHMARK(BM_ThumbnailListingBaselineSerial)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
