// The box-layout grid over 200 user layouts: the time until the first screen of previews is shown
// and until every preview is drawn, beside the bare work in the same run (reading each layout file
// and drawing its four previews, with no grid): once dropping each preview at once, and once
// keeping them all as the grid does, on one thread and on all cores (Arg 0).
// LUMORA_BENCH_BOX_LAYOUTS (count, default 200) sizes the folder.
#include "objects/KROBoxTemplate.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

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

int layoutCount()
{
    const char* value = std::getenv("LUMORA_BENCH_BOX_LAYOUTS");
    const int parsed = value ? std::atoi(value) : 0;
    return parsed > 0 ? parsed : 200;
}

// Layouts of 1 to 12 boxes, some turned, all for box area "1".
QString layoutFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 0; i < layoutCount(); ++i) {
            QString text = QStringLiteral("[information]\nboxid=1\n");
            const int boxes = 1 + i % 12;
            for (int b = 0; b < boxes; ++b) {
                const double x = 5 + (b % 4) * 23, y = 5 + (b / 4) * 31;
                text += QStringLiteral("[num%1]\noffset=0\nx1=%2\ny1=%3\nx2=%4\ny2=%5\nrotate=%6\n")
                            .arg(b + 1)
                            .arg(x)
                            .arg(y)
                            .arg(x + 20)
                            .arg(y + 27)
                            .arg((i + b) % 5 == 0 ? 15 : 0);
            }
            QFile file(QDir(dir.path()).filePath(QStringLiteral("layout-%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                file.write(text.toUtf8());
        }
    }
    return dir.path();
}

BoxLayoutPage benchPage()
{
    const QString rect = QStringLiteral("{{240, 240}, {2000, 2000}}");
    BoxLayoutPage page;
    page.boxAreas = {QVariantMap{{"BoxArea", "1"},
                                 {"BoxMountArea", QVariantList{QVariantMap{{"Offset", "0"},
                                                                           {"BoxMountAreaBox", rect},
                                                                           {"BoxMountAreaMax", QStringLiteral("{{0, 0}, {2480, 2480}}")}}}}}};
    page.pageSize = QSizeF(2480, 2480);
    page.pageNum = 0;
    return page;
}

bool previewed(const LORBoxThumbnailView& grid, const QRectF& within)
{
    if (grid.viewArray().isEmpty())
        return false;
    for (const auto& base : grid.viewArray()) {
        const auto* item = static_cast<const LORBoxThumbnailItem*>(base.get());
        if (!within.isNull() && !item->thumbnailDisps().backRect.intersects(within))
            continue;
        if (item->layoutBox()->layoutBoxImage().isNull())
            return false;
    }
    return true;
}

// The bare work: read every layout file, draw its four previews, on one thread.
void BM_BoxLayoutPreviews_BareWork(benchmark::State& state)
{
    const QString folder = layoutFolder();
    const BoxLayoutPage page = benchPage();
    for (auto _ : state) {
        int made = 0;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            const std::optional<QVariantMap> info = KROBoxTemplate::readBoxTemplateFile(QDir(folder).filePath(name));
            BaseLayoutBox box;
            box.setBoxInfo(info ? &*info : nullptr);
            if (box.isVisible(page.boxAreas)) {
                box.makeBoxImage(page);
                made += box.layoutBoxImage().isNull() ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_BoxLayoutPreviews_BareWork)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same work keeping every preview, as the grid must (four previews per layout stay in memory
// while the layouts are shown), on one thread and on all cores as the grid's pass runs it.
void BM_BoxLayoutPreviews_BareWorkKept(benchmark::State& state)
{
    const QString folder = layoutFolder();
    const BoxLayoutPage page = benchPage();
    const int threads = state.range(0) > 0 ? int(state.range(0)) : std::max(1, QThread::idealThreadCount());
    for (auto _ : state) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
        std::vector<std::unique_ptr<BaseLayoutBox>> kept(size_t(names.size()));
        std::atomic<qsizetype> next{0};
        const auto work = [&] {
            for (qsizetype i = next.fetch_add(1); i < names.size(); i = next.fetch_add(1)) {
                const std::optional<QVariantMap> info =
                    KROBoxTemplate::readBoxTemplateFile(QDir(folder).filePath(names[i]));
                auto box = std::make_unique<BaseLayoutBox>();
                box->setBoxInfo(info ? &*info : nullptr);
                if (box->isVisible(page.boxAreas))
                    box->makeBoxImage(page);
                kept[size_t(i)] = std::move(box);
            }
        };
        std::vector<std::thread> helpers;
        for (int h = 1; h < threads; ++h)
            helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers)
            t.join();
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_BoxLayoutPreviews_BareWorkKept)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BoxLayoutPreviews_Grid(benchmark::State& state)
{
    ensureApplication();
    const QString folder = layoutFolder();
    double firstScreen = 0;
    for (auto _ : state) {
        QScrollArea area;
        area.resize(600, 400);
        auto* grid = new LORBoxThumbnailView;
        grid->setUserDataFlag(true);
        grid->setPageProvider([](qint64) -> std::optional<BoxLayoutPage> { return benchPage(); });
        grid->setActivePageNum(0);
        area.setWidget(grid);
        area.show();
        QElapsedTimer clock;
        clock.start();
        grid->makeBackgroundImageArray(folder, true);
        while (!previewed(*grid, grid->visibleRect()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        firstScreen = double(clock.nsecsElapsed()) / 1e6;
        while (grid->isMakingThumbnail() || grid->viewArray().size() < layoutCount() || !previewed(*grid, {}))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        grid->stopThumbnailThreads();
    }
    state.counters["first_screen_ms"] = firstScreen;
}
BENCHMARK(BM_BoxLayoutPreviews_Grid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
