// 500 material thumbnails from the sample print service on loopback: the material manager lists
// them (one GETITEM) and its worker fetches every thumbnail into the cache, each reported to the
// delegate as the grids get it. The contender is curl fetching the same 500 files in parallel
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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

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
                                            // The sample service holds kept-alive connections idle
                                            // for seconds: one connection per file, as ours.
                                            QStringLiteral("--header"), QStringLiteral("Connection: close"),
                                            QStringLiteral("--config"),
                                            configPath});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * kThumbnails);
}
BENCHMARK(BM_MaterialThumbnails500Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
