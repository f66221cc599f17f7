// The picture-folder pane's grid over a folder of 2,000 photos, beside the shared grid over the
// same files in the same run: the time until the first screen of thumbnails is shown, then the
// frames of scrolling to the end with the used-count badges drawn, and the memory each took.
// LUMORA_BENCH_FOLDER_JPEGS (count, default 2000) and LUMORA_BENCH_JPEG_WIDTH (default 1600)
// size the folder. Run it on one core (taskset -c 0) for the frame times; worst_frame_cpu_ms is
// the worst frame's own processor time, which other programs on the core do not stretch.
#include "BenchMemory.h"
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "tabmenu/LORFolderThumbnailView.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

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

QString photoFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const int count = envInt("LUMORA_BENCH_FOLDER_JPEGS", 2000);
        const int width = envInt("LUMORA_BENCH_JPEG_WIDTH", 1600);
        QImage image(width, width * 3 / 4, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::blue);
        p.fillRect(QRect(0, 0, image.width() / 2, image.height() / 2), Qt::red);
        for (int i = 0; i < 40; ++i)
            p.fillRect(QRect((i * 97) % image.width(), (i * 61) % image.height(), 80, 50), QColor::fromHsv(i * 9, 200, 220));
        p.end();
        const QByteArray jpeg = imageio::ImageDestination::encodeJPEG(*gfx::Image::fromQImage(image), {});
        for (int i = 0; i < count; ++i) {
            QFile file(QDir(dir.path()).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                file.write(jpeg);
        }
    }
    return dir.path();
}

// Every picture of the folder is used twice in the "book": every cell draws a badge.
class EveryPictureUsed : public LORTabMenuServices {
public:
    explicit EveryPictureUsed(const QString& folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            uses.insert(QDir(folder).filePath(name), 2);
    }
    const std::optional<QVariantMap>& windowsInfoDictionary() const override { return none; }
    KROAlbumObject* albumObject() const override { return nullptr; }
    qint64 existImagePathNumFromAlbum(const QString& path) const override { return uses.value(path, 0); }
    QHash<QString, qint64> imagePathUses() const override { return uses; }
    QString chooseFolder(const QString&) override { return {}; }
    std::optional<QVariantMap> none;
    QHash<QString, qint64> uses;
};

// The processor time of the calling thread: a frame's own work, whatever else the core runs.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The memory of the small thumbnails a grid holds, in MiB.
double thumbnailMiB(BaseThumbnailView& grid)
{
    std::lock_guard lock(grid.imageArrayMutex());
    double bytes = 0;
    for (const auto& item : grid.thumbnailArray())
        bytes += item ? double(item->smallThumbCGImage().sizeInBytes()) : 0;
    return bytes / (1024.0 * 1024.0);
}

// True once every cell in the visible part has its small thumbnail.
bool firstScreenShown(BaseThumbnailView& grid)
{
    if (grid.viewArray().isEmpty() || grid.isClear())
        return false;
    const QRectF visible = grid.visibleRect();
    for (const auto& item : grid.viewArray()) {
        const QRectF cell = item->thumbnailDisps().backRect;
        if (cell.isEmpty())
            return false;
        if (cell.intersects(visible) && item->smallThumbCGImage().isNull())
            return false;
    }
    return true;
}

double waitFirstScreen(BaseThumbnailView& grid, const QElapsedTimer& clock)
{
    while (!firstScreenShown(grid))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The shared grid over the same folder: the contender.
void BM_FolderFirstScreen_SharedGrid(benchmark::State& state)
{
    ensureApplication();
    const QString folder = photoFolder();
    long peakKiB = 0;
    double heldMiB = 0;
    for (auto _ : state) {
        bench::resetPeakMemory();
        QScrollArea area;
        area.resize(1200, 150);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* grid = new BaseThumbnailView;
        grid->setThumbnailSizeRate(0.8);
        area.setWidget(grid);
        area.show();
        QElapsedTimer clock;
        clock.start();
        grid->makeBackgroundImageArray(folder, true);
        state.SetIterationTime(waitFirstScreen(*grid, clock) / 1e3);
        state.PauseTiming();
        while (grid->isMakingThumbnail())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        peakKiB = std::max(peakKiB, bench::processStatusKiB("VmHWM:"));
        heldMiB = std::max(heldMiB, thumbnailMiB(*grid));
        grid->stopThumbnailThreads();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["thumbnails_MiB"] = heldMiB;
}
BENCHMARK(BM_FolderFirstScreen_SharedGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FolderFirstScreen_PictureFolderPane(benchmark::State& state)
{
    ensureApplication();
    const QString folder = photoFolder();
    EveryPictureUsed services(folder);
    LORTabMenuServices::setInstance(&services);
    double worstFrame = 0, meanFrame = 0;
    long peakKiB = 0;
    qsizetype mostHeld = 0;
    double heldMiB = 0;
    double worstFrameCpu = 0;
    int slowFrames = 0;
    for (auto _ : state) {
        bench::resetPeakMemory();
        LORFolderView pane;
        pane.resize(1200, 150 + LORMenuView::kHeaderH + LORMenuView::kToolbarH + 16);
        pane.setViewType(0);
        pane.show();
        QElapsedTimer clock;
        clock.start();
        pane.setFolderPath(folder);
        LORFolderThumbnailView& grid = *pane.folderThumbnailView();
        state.SetIterationTime(waitFirstScreen(grid, clock) / 1e3);

        // Scrolling to the end, half a screen width per step, each frame drawn with its badges:
        // the frame that first shows the new cells, then the one after their thumbnails arrived.
        state.PauseTiming();
        const auto settle = [&] {
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            while (grid.isMakingThumbnail() || grid.isMakingKeptThumbnails());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        settle();
        QScrollBar* bar = pane.scrollView()->horizontalScrollBar();
        const int step = std::max(1, pane.scrollView()->viewport()->width() / 2);
        QImage frame(pane.scrollView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        int frames = 0;
        double total = 0;
        const auto drawFrame = [&] {
            QElapsedTimer one;
            const double cpuStart = threadCpuMs();
            one.start();
            QPainter p(&frame);
            grid.render(&p, QPoint(), QRegion(grid.visibleRect().toAlignedRect()));
            p.end();
            const double ms = double(one.nsecsElapsed()) / 1e6;
            worstFrameCpu = std::max(worstFrameCpu, threadCpuMs() - cpuStart);
            worstFrame = std::max(worstFrame, ms);
            slowFrames += ms >= 16 ? 1 : 0;
            if (std::getenv("LUMORA_BENCH_FRAMES"))
                std::fprintf(stderr, "frame %d at %d: %.2f ms\n", frames, bar->value(), ms);
            total += ms;
            ++frames;
        };
        // The first screen is on show before any scrolling: drawn once, untimed, as the window
        // system would have drawn it (the process's first drawing sets up its fonts).
        {
            QPainter p(&frame);
            grid.render(&p, QPoint(), QRegion(grid.visibleRect().toAlignedRect()));
        }
        for (int x = 0; x <= bar->maximum(); x += step) {
            bar->setValue(x);
            drawFrame();
            settle();
            drawFrame();
            mostHeld = std::max(mostHeld, grid.heldThumbnailCount());
            heldMiB = std::max(heldMiB, thumbnailMiB(grid));
        }
        meanFrame = frames ? total / frames : 0;
        peakKiB = std::max(peakKiB, bench::processStatusKiB("VmHWM:"));
        grid.stopThumbnailThreads();
        state.ResumeTiming();
    }
    LORTabMenuServices::setInstance(nullptr);
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["mean_frame_ms"] = meanFrame;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["most_thumbnails_held"] = double(mostHeld);
    state.counters["thumbnails_MiB"] = heldMiB;
    state.counters["frames_over_16ms"] = slowFrames;
    state.counters["worst_frame_cpu_ms"] = worstFrameCpu;
}
BENCHMARK(BM_FolderFirstScreen_PictureFolderPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
