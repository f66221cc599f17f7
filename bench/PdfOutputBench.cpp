// The print PDF of a 30 x 30 cm book at 350 dpi, each page holding three 24-megapixel photos with
// effects and two texts: every page rendered on all cores and appended in page order as it
// finishes, beside the codec floor measured in the same run (each page's photos decoded at the
// scale the page needs and a drawn page encoded, pages in parallel on all cores). Each reports its
// peak resident memory (kB; the peak is reset before it runs).
//
// The page count is LUMORA_PDF_BENCH_PAGES (40 unless set): on a loaded machine a smaller book
// gives the same ratio sooner. LUMORA_PDF_BENCH_KEEP names a path to keep the document at, to
// look at. The floor also reports the time its decoding and its encoding took, summed over the
// threads (decode_ms, encode_ms). Both report the share of their processor time spent in the
// kernel (sys_share: faults and zeroing of fresh memory, file writes).
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "model/render/KROPageJpegWriter.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/StandardFolders.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageBufferPool.h"
#include "platform/imageio/ImageSource.h"

#include "BenchPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include <sys/resource.h>

using namespace lumora;

namespace {

constexpr double kPdfBenchDpi = 350;
constexpr int kPdfBenchSide = 4134; // 30 cm at 350 dpi

int pdfBenchPages()
{
    const char* text = std::getenv("LUMORA_PDF_BENCH_PAGES");
    const int pages = text ? std::atoi(text) : 40;
    return std::max(1, pages);
}

QString pdfBenchFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/lumora-pdf-bench");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

struct PdfBenchPhoto {
    QString path;
    gfx::Rect box; // micrometres
};

const std::vector<PdfBenchPhoto>& pdfBenchPhotos()
{
    static const std::vector<PdfBenchPhoto> list = [] {
        std::vector<PdfBenchPhoto> out;
        const gfx::Rect boxes[3] = {{10000, 10000, 280000, 135000},
                                    {10000, 155000, 135000, 135000},
                                    {155000, 155000, 135000, 90000}};
        for (int i = 0; i < 3; ++i) {
            const QString p = pdfBenchFolder() + QStringLiteral("/photo%1-grain.jpg").arg(i);
            bench::writePhotoJpeg(p, 6000, 4000, unsigned(200 + i));
            out.push_back({p, boxes[i]});
        }
        return out;
    }();
    return list;
}

std::unique_ptr<KROPageObject> makePdfBenchPage(int index)
{
    const QVariantMap description = {
        {"WhiteBase", QVariantMap{{"Size", QStringLiteral("{%1, %1}").arg(kPdfBenchSide)},
                                  {"DPI", QString::number(kPdfBenchDpi)},
                                  {"OriginCoord", "{0, 0}"}}},
        {"FillArea", QVariantList{}},
        {"DataFile_ID", "bench"},
        {"Document_Name", QStringLiteral("Page%1").arg(index)}};
    auto page = std::make_unique<KROPageObject>(index, description, nullptr, false);
    for (const PdfBenchPhoto& photo : pdfBenchPhotos()) {
        std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(photo.path, false).release());
        box->setRect(photo.box);
        box->fitImageToBox();
        ImageEffect effect;
        effect.isEnableTone = 1;
        effect.toneColorBright = 10;
        effect.toneColorContrust = 10;
        effect.isEnableDropShadow = 1;
        effect.dropShadowSize = 30;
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
        text->setRect({at, {120000, 20000}});
        page->addObjectNotUpdate(text);
    }
    return page;
}

// The bench's pages carry no book definition: their PDF page is the page itself.
class PdfBenchPage : public KROOutputModelPage {
public:
    using KROOutputModelPage::KROOutputModelPage;
    gfx::Size getPdfPageSize() const override { return {getPageWidth(), getPageHeight()}; }
};

// User and system processor time of the whole process so far, in seconds.
std::pair<double, double> pdfBenchCpuTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double pdfBenchSysShare(const std::pair<double, double>& before)
{
    const auto after = pdfBenchCpuTimes();
    const double user = after.first - before.first, sys = after.second - before.second;
    return user + sys > 0 ? sys / (user + sys) : 0;
}

void BM_PrintPdf_30cm_350dpi_AllCores(benchmark::State& state)
{
    const int count = pdfBenchPages();
    std::vector<std::unique_ptr<KROPageObject>> model;
    KROPdfBookWriter::Options options;
    for (int i = 0; i < count; ++i) {
        model.push_back(makePdfBenchPage(i));
        options.pages.push_back(std::make_shared<PdfBenchPage>(*model.back()));
    }
    // The photos are shared between runs; the page files and the document are this run's own.
    const QTemporaryDir run(pdfBenchFolder() + QStringLiteral("/run-XXXXXX"));
    const QString temp = run.filePath(QStringLiteral("pages"));
    QDir().mkpath(temp);
    options.tempFolder = temp;
    options.outputPath = run.filePath(QStringLiteral("book.pdf"));
    if (const char* keep = std::getenv("LUMORA_PDF_BENCH_KEEP"))
        options.outputPath = QString::fromLocal8Bit(keep);
    options.iccPath = StandardFolders::sharedDataFolder() + QStringLiteral("/root/profile/sRGB.icc");
    options.orderForm = true;
    // What the book itself holds before the writer starts, to read the writer's own peak.
    const double modelKiB = double(bench::processStatusKiB("VmRSS:"));
    bench::resetPeakMemory();
    const auto cpuBefore = pdfBenchCpuTimes();
    for (auto _ : state) {
        if (!KROPdfBookWriter::write(options, {}))
            state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = count;
    state.counters["threads"] = int(std::thread::hardware_concurrency());
    state.counters["pdf_MB"] = double(QFileInfo(options.outputPath).size()) / (1024 * 1024);
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
    state.counters["modelRSS_kB"] = modelKiB;
    state.counters["sys_share"] = pdfBenchSysShare(cpuBefore);
}
BENCHMARK(BM_PrintPdf_30cm_350dpi_AllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What no print PDF can beat: per page the photos decoded at the scale their boxes need and the
// page encoded (one of the book's pages, drawn before the timing: a flat page would compress to
// nothing), the pages spread over every core.
void BM_PrintPdfCodecFloor_30cm_350dpi_AllCores(benchmark::State& state)
{
    const int count = pdfBenchPages();
    const int threads = std::max(1, int(std::thread::hardware_concurrency()));
    std::atomic<int64_t> decodeNs{0}, encodeNs{0};
    std::unique_ptr<gfx::Image> drawn;
    {
        const std::unique_ptr<KROPageObject> model = makePdfBenchPage(0);
        drawn = model->renderExportBitmap(true, {kPdfBenchSide, kPdfBenchSide},
                                          gfx::Rect(0, 0, kPdfBenchSide, kPdfBenchSide), nullptr, 0, false);
    }
    if (!drawn) {
        state.SkipWithError("page not drawn");
        return;
    }
    const gfx::Image& page = *drawn;
    std::atomic<int> failed{0};
    bench::resetPeakMemory();
    const auto cpuBefore = pdfBenchCpuTimes();
    for (auto _ : state) {
        // The same reuse of freed buffers as the print PDF gets.
        const gfx::ImageBufferPool keptBuffers;
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i = next++; i < count; i = next++) {
                const auto decodeStart = std::chrono::steady_clock::now();
                for (const PdfBenchPhoto& photo : pdfBenchPhotos()) {
                    const double pixelsPerMicrometre = kPdfBenchDpi / 25400;
                    const double scale =
                        std::max(photo.box.width() / 6000, photo.box.height() / 4000) * pixelsPerMicrometre;
                    imageio::ImageSource::ThumbnailOptions decode;
                    decode.maxPixelSize = int(std::ceil(6000 * scale));
                    decode.fromImageAlways = true;
                    const std::unique_ptr<imageio::ImageSource> source =
                        imageio::ImageSource::createWithFile(photo.path);
                    auto decoded = source ? source->createThumbnail(decode) : nullptr;
                    failed += decoded ? 0 : 1;
                    benchmark::DoNotOptimize(decoded);
                }
                const auto encodeStart = std::chrono::steady_clock::now();
                const QByteArray jpeg = KROPageJpegWriter::encode(page, kPdfBenchDpi, QStringLiteral("sRGB"));
                failed += jpeg.isEmpty() ? 1 : 0;
                benchmark::DoNotOptimize(jpeg);
                const auto end = std::chrono::steady_clock::now();
                decodeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(encodeStart - decodeStart).count();
                encodeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(end - encodeStart).count();
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < std::min(threads, count); ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& thread : pool)
            thread.join();
        if (failed)
            state.SkipWithError("floor not decoded or encoded");
    }
    state.counters["pages"] = count;
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
    state.counters["decode_ms"] = double(decodeNs.load()) / 1e6 / double(state.iterations());
    state.counters["encode_ms"] = double(encodeNs.load()) / 1e6 / double(state.iterations());
    state.counters["sys_share"] = pdfBenchSysShare(cpuBefore);
}
BENCHMARK(BM_PrintPdfCodecFloor_30cm_350dpi_AllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
