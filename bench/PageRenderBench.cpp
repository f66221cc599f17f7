// The print page of a 30 x 30 cm page at 350 dpi holding three 24-megapixel photos with effects and
// two texts: render plus JPEG, beside the codec floor measured in the same run (libjpeg-turbo
// decoding the three photos in parallel at the DCT scale the page needs and encoding the drawn
// page). Each benchmark reports its own peak resident memory (kB; the peak is reset before it
// runs). The book benchmarks export eight such pages one after the other and in parallel on all
// cores.
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "model/render/KROPageExportQueue.h"
#include "model/render/KROPageJpegWriter.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageBufferPool.h"
#include "platform/gfx/Resampler.h"
#include "platform/imageio/ImageSource.h"
#include "platform/WorkerPool.h"

#include "BenchCodecFloor.h"
#include "BenchPhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace lumora;

namespace {

constexpr double kDpi = 350;
constexpr int kSide = 4134; // 30 cm at 350 dpi
constexpr int kBookPages = 8;

struct Photo {
    QString path;
    gfx::Rect box; // micrometres
};

QString benchFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/lumora-page-bench");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

const std::vector<Photo>& photos()
{
    static const std::vector<Photo> list = [] {
        std::vector<Photo> out;
        const gfx::Rect boxes[3] = {{10000, 10000, 280000, 135000},
                                    {10000, 155000, 135000, 135000},
                                    {155000, 155000, 135000, 90000}};
        for (int i = 0; i < 3; ++i) {
            const QString p = benchFolder() + QStringLiteral("/photo%1-grain.jpg").arg(i);
            bench::writePhotoJpeg(p, 6000, 4000, unsigned(100 + i));
            out.push_back({p, boxes[i]});
        }
        return out;
    }();
    return list;
}

QVariantMap pageDescription()
{
    return {{"WhiteBase", QVariantMap{{"Size", QStringLiteral("{%1, %1}").arg(kSide)},
                                      {"DPI", QString::number(kDpi)},
                                      {"OriginCoord", "{0, 0}"}}},
            {"FillArea", QVariantList{}},
            {"DataFile_ID", "bench"},
            {"Document_Name", "Page"}};
}

// The bench page's shadows (30 % of the box, 10 dots away) lie under their opaque boxes; at
// 100 % they show beside them and are made and drawn.
std::unique_ptr<KROPageObject> makePage(double shadowSize = 30)
{
    auto page = std::make_unique<KROPageObject>(0, pageDescription(), nullptr, false);
    for (const Photo& photo : photos()) {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photo.path, false).release());
        box->setRect(photo.box);
        box->fitImageToBox();
        ImageEffect effect;
        effect.isEnableTone = 1;
        effect.toneColorBright = 10;
        effect.toneColorContrust = 10;
        effect.isEnableDropShadow = 1;
        effect.dropShadowSize = shadowSize;
        effect.dropShadowRange = 10;
        effect.dropShadowAlpha = 60;
        effect.dropShadowSpread = 5;
        effect.dropShadowAngles = -45;
        box->setImageEffect(effect);
        page->addObjectNotUpdate(box);
    }
    for (const gfx::Point at : {gfx::Point{170000, 260000}, gfx::Point{20000, 135000}}) {
        auto text = std::make_shared<KROTextObject>();
        text->setText(QStringLiteral("Summer by the sea"));
        text->setAttributes({{"AppMenuFontSize", 28.0}, {"AppMenuColorRGB", ColorRGB(30, 30, 30).archiveValues()}});
        text->setRect({at, text->getRect().size});
        page->addObjectNotUpdate(text);
    }
    return page;
}

void BM_PageRenderJpeg_30cm_350dpi(benchmark::State& state)
{
    std::unique_ptr<KROPageObject> page = makePage();
    const QString path = benchFolder() + QStringLiteral("/page.jpg");
    // A print page is always drawn inside a page export or a PDF, which keep the pages' buffers
    // from one page to the next.
    const gfx::ImageBufferPool keptBuffers;
    bench::resetPeakMemory();
    for (auto _ : state) {
        const bool ok = page->exportJpeg(path, true);
        if (!ok)
            state.SkipWithError("page not written");
        page->releaseWithoutMinimumInfo(); // every page of a book comes to its pictures afresh
    }
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
}
BENCHMARK(BM_PageRenderJpeg_30cm_350dpi)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same page with shadows as large as their boxes, seen beside them.
void BM_PageRenderJpeg_30cm_350dpi_ShadowsSeen(benchmark::State& state)
{
    std::unique_ptr<KROPageObject> page = makePage(100);
    const QString path = benchFolder() + QStringLiteral("/page-shadows.jpg");
    bench::resetPeakMemory();
    for (auto _ : state) {
        if (!page->exportJpeg(path, true))
            state.SkipWithError("page not written");
        page->releaseWithoutMinimumInfo();
    }
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
}
BENCHMARK(BM_PageRenderJpeg_30cm_350dpi_ShadowsSeen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The drawing alone, without the encoding.
void BM_PageRenderOnly_30cm_350dpi(benchmark::State& state)
{
    std::unique_ptr<KROPageObject> page = makePage();
    bench::resetPeakMemory();
    for (auto _ : state) {
        auto bitmap = page->renderExportBitmap(true, {kSide, kSide}, gfx::Rect(0, 0, kSide, kSide), nullptr, 0, false);
        if (!bitmap)
            state.SkipWithError("page not drawn");
        benchmark::DoNotOptimize(bitmap);
        page->releaseWithoutMinimumInfo();
    }
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
}
BENCHMARK(BM_PageRenderOnly_30cm_350dpi)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The resampling alone: the page's largest photo, decoded as print decodes it (8/8), into its
// box (3858 x 1860 pixels of a 3858-pixel-wide picture), on the cores the run may use.
void BM_ResamplePhotoIntoBox_30cm_350dpi(benchmark::State& state)
{
    const auto source = imageio::ImageSource::createWithFile(photos()[0].path);
    const std::unique_ptr<gfx::Image> picture = source ? source->createImage(nullptr) : nullptr;
    if (!picture) {
        state.SkipWithError("photo not decoded");
        return;
    }
    const int w = 3858, h = 1860;
    const std::unique_ptr<gfx::Image> box = gfx::Image::create(w, h, gfx::Image::Format::ARGB32);
    const double drawnHeight = double(w) * picture->height() / picture->width();
    for (auto _ : state) {
        if (!gfx::Resampler::draw(*picture, {box->data(), w, h, box->stride()}, {0, (h - drawnHeight) / 2, double(w), drawnHeight},
                                  false, false, {{0, 0, double(w), double(h)}}, 1.0))
            state.SkipWithError("not drawn");
        benchmark::DoNotOptimize(box->data());
    }
}
BENCHMARK(BM_ResamplePhotoIntoBox_30cm_350dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// What no page render can beat, through libjpeg-turbo alone: the photos decoded at the DCT scale
// (any M/8) their boxes need, side by side on the worker pool as the page reads them ahead, and
// the page itself encoded at quality 99 (drawn once before the timing: a flat page would
// compress to nothing).
void BM_CodecFloor_30cm_350dpi(benchmark::State& state)
{
    std::unique_ptr<KROPageObject> model = makePage();
    const std::unique_ptr<gfx::Image> page =
        model->renderExportBitmap(true, {kSide, kSide}, gfx::Rect(0, 0, kSide, kSide), nullptr, 0, false);
    model.reset();
    if (!page) {
        state.SkipWithError("page not drawn");
        return;
    }
    const std::vector<Photo>& list = photos();
    bench::resetPeakMemory();
    for (auto _ : state) {
        std::atomic<int> decoded{0};
        WorkerPool::shared().parallelFor(int(list.size()), 1, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                const Photo& photo = list[size_t(b)];
                const double pixelsPerMicrometre = kDpi / 25400;
                // The box is filled: the photo's larger scale decides the size it is needed at.
                const double scale =
                    std::max(photo.box.width() / 6000, photo.box.height() / 4000) * pixelsPerMicrometre;
                bench::FloorPicture image;
                if (bench::floorDecodeFile(photo.path, bench::floorScaleEighths(6000, int(std::ceil(6000 * scale))), image))
                    ++decoded;
                benchmark::DoNotOptimize(image.bgra.data());
            }
        });
        const QByteArray jpeg = bench::floorEncode(page->row(0), page->width(), page->height(), page->stride(), 99);
        if (decoded != int(list.size()) || jpeg.isEmpty())
            state.SkipWithError("floor not decoded or encoded");
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
}
BENCHMARK(BM_CodecFloor_30cm_350dpi)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void exportBook(benchmark::State& state, int threads)
{
    std::vector<std::unique_ptr<KROPageObject>> pages;
    std::vector<KROPageExportQueue::Job> jobs;
    for (int i = 0; i < kBookPages; ++i) {
        pages.push_back(makePage());
        jobs.push_back({pages.back().get(), benchFolder() + QStringLiteral("/book%1.jpg").arg(i)});
    }
    std::atomic<int32_t> flag{0};
    bench::resetPeakMemory();
    for (auto _ : state) {
        const std::vector<bool> written =
            KROPageExportQueue::exportPages(jobs, KROPageExportQueue::Kind::PrintPage, &flag, 0, threads);
        if (std::count(written.begin(), written.end(), true) != kBookPages)
            state.SkipWithError("pages not written");
        for (auto& page : pages)
            page->releaseWithoutMinimumInfo();
    }
    state.counters["pages_per_s"] = benchmark::Counter(kBookPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
}

void BM_Book8Pages_OneThread(benchmark::State& state) { exportBook(state, 1); }
void BM_Book8Pages_AllCores(benchmark::State& state) { exportBook(state, 0); }
BENCHMARK(BM_Book8Pages_OneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Book8Pages_AllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
