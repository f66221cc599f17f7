// 500 material thumbnails from the sample print service on loopback: the material manager lists
// them (one GETITEM) and its worker fetches every thumbnail into the cache (a few at a time, over
// kept-alive connections), each reported to the delegate as the grids get it. The contender is curl fetching the same 500 files in parallel
// (--parallel) in the same run, so the manager's cost reads as a ratio to it.
#include "PrintService.h"

#include "foundation/AppServices.h"
#include "support/FakeAppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialManagerDelegate.h"
#include "materials/data/LORMaterialWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include "materials/grid/LORTabMenuThumbnailView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

using namespace lumora;

namespace {

constexpr int kThumbnails = 500;

// The test suites' stand-in for the shell, with the settings this run needs.
class BenchServices : public testing::FakeAppServices {
public:
    QVariantMap settings;
    QVariantMap systemSettingKRODic() const override { return settings; }
    QString getSystemValue(const QString& name) const override
    {
        return name.startsWith(QLatin1String("version-")) ? QStringLiteral("1") : QString();
    }
};

struct CountingDelegate : LORMaterialManagerDelegate {
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>&, qint64, bool success) override
    {
        if (!success)
            ++failed;
        ++done;
    }
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
};

// A service data folder with 500 illustration thumbnails and the lists naming them.
struct Fixture {
    QTemporaryDir data;
    QTemporaryDir home;
    std::unique_ptr<printservice::PrintService> service;
    BenchServices services;
    QStringList urls;

    Fixture()
    {
        setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8().constData(), 1);
        const QString kind = data.path() + QStringLiteral("/service/materials/Illust");
        QDir().mkpath(kind + QStringLiteral("/thumb"));
        QImage picture(160, 120, QImage::Format_RGB32);
        QByteArray items = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
        for (int i = 0; i < kThumbnails; ++i) {
            picture.fill(QColor::fromHsv(i % 360, 160, 220));
            picture.save(kind + QStringLiteral("/thumb/t%1.png").arg(i));
            items += "<item categoryid=\"3\"><name>m" + QByteArray::number(i) + ".png</name><thumbnail>{{BASE}}/materials/Illust/thumb/t"
                     + QByteArray::number(i) + ".png</thumbnail><data>{{BASE}}/materials/Illust/data/m.png</data>"
                     "<datachecksum>00000000000000000000000000000000</datachecksum></item>\n";
        }
        items += "</list>\n";
        QFile list(kind + QStringLiteral("/items.xml"));
        list.open(QIODevice::WriteOnly);
        list.write(items);
        list.close();
        QFile category(kind + QStringLiteral("/category.xml"));
        category.open(QIODevice::WriteOnly);
        category.write("<list value=\"0\"><category id=\"000\" parentid=\"\">All</category></list>");
        category.close();
        service = std::make_unique<printservice::PrintService>(data.path());
        service->start(0);
        for (int i = 0; i < kThumbnails; ++i)
            urls.append(service->baseUrl() + QStringLiteral("materials/Illust/thumb/t%1.png").arg(i));
        services.settings = {{QStringLiteral("URL"),
                              QVariantMap{{QStringLiteral("LINK"), service->baseUrl() + QStringLiteral("if.php")}}}};
        AppServices::setInstance(&services);
    }
    ~Fixture()
    {
        AppServices::setInstance(nullptr);
        service->stop();
    }
    void clearCache() const
    {
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::cacheMaterialInfoPlistPath());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_MaterialThumbnails500(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearCache();
        state.ResumeTiming();
        LORMaterialManager manager;
        CountingDelegate delegate;
        manager.setDelegate(&delegate);
        manager.updateCategoryList(1);
        manager.updateMaterialList(1, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
        manager.runDownloadMaterialThread(1);
        waitServingEvents([&] { return delegate.done.load() == kThumbnails; });
        manager.waitStopDownloadThreadAll();
        if (delegate.failed.load() != 0)
            state.SkipWithError("a thumbnail failed");
        manager.setDelegate(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kThumbnails);
}
BENCHMARK(BM_MaterialThumbnails500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The contender: curl fetching the same files, in parallel, into a folder of its own.
void BM_MaterialThumbnails500Curl(benchmark::State& state)
{
    Fixture& f = fixture();
    QTemporaryDir out;
    QByteArray config;
    for (int i = 0; i < kThumbnails; ++i)
        config += "url = \"" + f.urls[i].toUtf8() + "\"\noutput = \"" + out.path().toUtf8() + "/t" + QByteArray::number(i)
                  + ".png\"\n";
    const QString configPath = out.path() + QStringLiteral("/urls.txt");
    QFile file(configPath);
    file.open(QIODevice::WriteOnly);
    file.write(config);
    file.close();
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--parallel"),
                                            QStringLiteral("--parallel-max"), QStringLiteral("16"),
                                            // The sample service gives every open connection one
                                            // of its few threads, and curl keeps idle ones open
                                            // for the rest of its run: one connection per file.
                                            QStringLiteral("--header"), QStringLiteral("Connection: close"),
                                            QStringLiteral("--config"),
                                            configPath});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * kThumbnails);
}
BENCHMARK(BM_MaterialThumbnails500Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The material grid while the 500 thumbnails arrive: the grid (in its scroll area) lists the 500
// materials, the manager's worker fetches the thumbnails and each arrival is handed to the grid,
// which makes the small thumbnail on the download thread and asks for its cell to be redrawn.
// Meanwhile the main thread draws the visible part of the grid frame after frame and scrolls one
// row every tenth frame; each frame's time (events served plus the drawing) is measured. The
// contender is the same grid drawing the same frames with every thumbnail already made.
struct GridDelegate : LORMaterialManagerDelegate {
    LORTabMenuThumbnailView* grid = nullptr;
    // Materials arrived (each counted once) and thumbnails fetched again.
    std::atomic<int> done{0};
    std::atomic<int> again{0};
    std::mutex lock;
    QSet<QString> arrived;
    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64, bool success) override
    {
        grid->setNeedDisplayThumbnail(material, success);
        std::lock_guard guard(lock);
        if (arrived.contains(material->materialName())) {
            ++again;
            return;
        }
        arrived.insert(material->materialName());
        ++done;
    }
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
};

struct FrameTimes {
    double worst = 0;
    double total = 0;
    int frames = 0;
    void add(double ms)
    {
        worst = std::max(worst, ms);
        total += ms;
        ++frames;
    }
};

double drawFrame(QScrollArea& scroll, LORTabMenuThumbnailView& grid, QImage& target, int frame)
{
    QElapsedTimer clock;
    clock.start();
    if (frame % 10 == 9)
        scroll.verticalScrollBar()->setValue((scroll.verticalScrollBar()->value() + 130) % std::max(1, scroll.verticalScrollBar()->maximum()));
    QCoreApplication::processEvents();
    QPainter p(&target);
    const QRect visible = grid.visibleRect().toAlignedRect();
    grid.render(&p, QPoint(), QRegion(visible));
    return double(clock.nsecsElapsed()) / 1e6;
}

void listInto(LORTabMenuThumbnailView& grid, LORMaterialManager& manager)
{
    manager.updateCategoryList(1);
    manager.updateMaterialList(1, QStringLiteral("000"), QStringLiteral("1"), QString(), QString());
    grid.setMaterialManager(&manager);
    grid.setQueueKey(QStringLiteral("Illust"));
    grid.setMaterialList(manager.getMaterialList(1));
    grid.makeBackgroundImageArray(QString(), true);
    waitServingEvents([&] { return grid.viewArray().size() == kThumbnails && !grid.isMakingThumbnail(); });
}

void BM_MaterialGridFramesWhileThumbnailsArrive(benchmark::State& state)
{
    Fixture& f = fixture();
    FrameTimes times;
    int fetchedAgain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clearCache();
        // The manager outlives the grid that reads its queues.
        LORMaterialManager manager;
        QScrollArea scroll;
        auto* grid = new LORTabMenuThumbnailView;
        scroll.setWidget(grid);
        scroll.resize(900, 400);
        scroll.show();
        GridDelegate delegate;
        delegate.grid = grid;
        manager.setDelegate(&delegate);
        listInto(*grid, manager);
        QImage target(scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        manager.runDownloadMaterialThread(1);
        for (int frame = 0; delegate.done.load() < kThumbnails && manager.isDownloadThreadRunning(); ++frame)
            times.add(drawFrame(scroll, *grid, target, frame));
        manager.waitStopDownloadThreadAll();
        manager.setDelegate(nullptr);
        fetchedAgain += delegate.again.load();
        if (delegate.done.load() != kThumbnails) {
            state.SkipWithError("a thumbnail never arrived");
            break;
        }
    }
    state.counters["frame_mean_ms"] = times.frames ? times.total / times.frames : 0;
    state.counters["frame_worst_ms"] = times.worst;
    state.counters["frames"] = times.frames;
    state.counters["fetched_again"] = fetchedAgain;
}
BENCHMARK(BM_MaterialGridFramesWhileThumbnailsArrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The contender: the same frames of the same grid with every thumbnail already made.
void BM_MaterialGridFramesAllMade(benchmark::State& state)
{
    Fixture& f = fixture();
    FrameTimes times;
    f.clearCache();
    LORMaterialManager manager;
    QScrollArea scroll;
    auto* grid = new LORTabMenuThumbnailView;
    scroll.setWidget(grid);
    scroll.resize(900, 400);
    scroll.show();
    GridDelegate delegate;
    delegate.grid = grid;
    manager.setDelegate(&delegate);
    listInto(*grid, manager);
    manager.runDownloadMaterialThread(1);
    // At least: a thumbnail fetched twice must not leave the run waiting forever.
    waitServingEvents([&] { return delegate.done.load() == kThumbnails || !manager.isDownloadThreadRunning(); });
    manager.waitStopDownloadThreadAll();
    manager.setDelegate(nullptr);
    if (delegate.done.load() != kThumbnails)
        state.SkipWithError("a thumbnail never arrived");
    QImage target(scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        for (int frame = 0; frame < 200; ++frame)
            times.add(drawFrame(scroll, *grid, target, frame));
    state.counters["frame_mean_ms"] = times.frames ? times.total / times.frames : 0;
    state.counters["frame_worst_ms"] = times.worst;
    state.counters["frames"] = times.frames;
}
BENCHMARK(BM_MaterialGridFramesAllMade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
