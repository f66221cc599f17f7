// The print PDF of a 30 x 30 cm book at 350 dpi, each page holding three 24-megapixel photos of
// its own with effects and two texts: every page rendered on all cores and appended in page order
// as it finishes, beside the codec floor measured in the same run: libjpeg-turbo itself decoding
// each page's own photos at the DCT scale (any M/8) its boxes need, a drawn page encoded at
// quality 99 through libjpeg-turbo and the pages written into one file, pages in parallel on the
// CPUs the process may use. Each reports its peak resident memory (kB; the peak is reset before
// it runs).
//
// The page count is LUMORA_PDF_BENCH_PAGES (40 unless set): on a loaded machine a smaller book
// gives the same ratio sooner. The photos (three for every page) are made once, on every allowed
// CPU, in the folder LUMORA_PDF_BENCH_PHOTOS names (the temporary folder's "lumora-pdf-bench"
// unless set) and kept for later runs. LUMORA_PDF_BENCH_KEEP names a path to keep the document
// at, to look at. The floor also reports the time its decoding and its encoding took, summed
// over the threads (decode_ms, encode_ms). Both report the share of their processor time spent
// in the kernel (sys_share: faults and zeroing of fresh memory, file writes) and the threads they
// ran on ("threads", the CPUs taskset leaves the process).
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "model/render/KROPageJpegWriter.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/gfx/Image.h"

#include "BenchCodecFloor.h"
#include "BenchPhotos.h"
#include "BenchUserFolder.h"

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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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
        const QString named = qEnvironmentVariable("LUMORA_PDF_BENCH_PHOTOS");
        const QString f = named.isEmpty() ? QDir::tempPath() + QStringLiteral("/lumora-pdf-bench") : named;
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

constexpr int kPdfBenchPhotoWidth = 6000, kPdfBenchPhotoHeight = 4000;

struct PdfBenchPhoto {
    QString path;
    gfx::Rect box; // micrometres
};

// The three photos of one page, each a picture of its own.
std::vector<PdfBenchPhoto> pdfBenchPhotos(int page)
{
    static const gfx::Rect boxes[3] = {{10000, 10000, 280000, 135000},
                                       {10000, 155000, 135000, 135000},
                                       {155000, 155000, 135000, 90000}};
    std::vector<PdfBenchPhoto> out;
    for (int i = 0; i < 3; ++i)
        out.push_back({pdfBenchFolder() + QStringLiteral("/page%1-photo%2.jpg").arg(page, 3, 10, QLatin1Char('0')).arg(i),
                       boxes[i]});
    return out;
}

// Makes the photos of the first `pages` pages that are not there yet, on every allowed CPU.
void pdfBenchMakePhotos(int pages)
{
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < pages * 3; i = next++)
            bench::writePhotoJpeg(pdfBenchPhotos(i / 3)[size_t(i % 3)].path, kPdfBenchPhotoWidth, kPdfBenchPhotoHeight,
                                  unsigned(200 + i));
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < bench::allowedCpuCount(); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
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
    for (const PdfBenchPhoto& photo : pdfBenchPhotos(index)) {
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
    pdfBenchMakePhotos(count);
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
    // The book's own profile, from the user folder a start lays.
    options.iccPath = bench::bookProfilePath();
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
    state.counters["threads"] = bench::allowedCpuCount();
    state.counters["pdf_MB"] = double(QFileInfo(options.outputPath).size()) / (1024 * 1024);
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
    state.counters["modelRSS_kB"] = modelKiB;
    state.counters["sys_share"] = pdfBenchSysShare(cpuBefore);
}
BENCHMARK(BM_PrintPdf_30cm_350dpi_AllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What no print PDF can beat, through libjpeg-turbo alone: per page its own photos decoded at the
// DCT scale their boxes need, a drawn page encoded at quality 99 (one of the book's pages, drawn
// before the timing: a flat page would compress to nothing) and the page's bytes written, in
// page order, into one file; the pages spread over every allowed CPU.
void BM_PrintPdfCodecFloor_30cm_350dpi_AllCores(benchmark::State& state)
{
    const int count = pdfBenchPages();
    pdfBenchMakePhotos(count);
    const int threads = bench::allowedCpuCount();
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
    const QTemporaryDir run(pdfBenchFolder() + QStringLiteral("/floor-XXXXXX"));
    const QString outputPath = run.filePath(QStringLiteral("floor.pdf"));
    std::atomic<int> failed{0};
    bench::resetPeakMemory();
    const auto cpuBefore = pdfBenchCpuTimes();
    for (auto _ : state) {
        FILE* output = std::fopen(QFile::encodeName(outputPath).constData(), "wb");
        if (!output) {
            state.SkipWithError("floor file not opened");
            break;
        }
        std::mutex order;
        std::condition_variable written;
        int nextToWrite = 0;
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i = next++; i < count; i = next++) {
                const auto decodeStart = std::chrono::steady_clock::now();
                for (const PdfBenchPhoto& photo : pdfBenchPhotos(i)) {
                    const double pixelsPerMicrometre = kPdfBenchDpi / 25400;
                    // The box is filled: the photo's larger scale decides the size it is needed at.
                    const double scale = std::max(photo.box.width() / kPdfBenchPhotoWidth,
                                                  photo.box.height() / kPdfBenchPhotoHeight) * pixelsPerMicrometre;
                    const int needed = int(std::ceil(kPdfBenchPhotoWidth * scale));
                    bench::FloorPicture decoded;
                    failed += bench::floorDecodeFile(photo.path, bench::floorScaleEighths(kPdfBenchPhotoWidth, needed),
                                                     decoded) ? 0 : 1;
                    benchmark::DoNotOptimize(decoded.bgra.data());
                }
                const auto encodeStart = std::chrono::steady_clock::now();
                const QByteArray jpeg = bench::floorEncode(page.row(0), page.width(), page.height(),
                                                           int(page.stride()), 99);
                failed += jpeg.isEmpty() ? 1 : 0;
                const auto end = std::chrono::steady_clock::now();
                decodeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(encodeStart - decodeStart).count();
                encodeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(end - encodeStart).count();
                std::unique_lock<std::mutex> lock(order);
                written.wait(lock, [&] { return nextToWrite == i; });
                failed += std::fwrite(jpeg.constData(), 1, size_t(jpeg.size()), output) == size_t(jpeg.size()) ? 0 : 1;
                ++nextToWrite;
                written.notify_all();
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < std::min(threads, count); ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& thread : pool)
            thread.join();
        failed += std::fclose(output) == 0 ? 0 : 1;
        if (failed)
            state.SkipWithError("floor not decoded, encoded or written");
    }
    state.counters["pages"] = count;
    state.counters["threads"] = threads;
    state.counters["pdf_MB"] = double(QFileInfo(outputPath).size()) / (1024 * 1024);
    state.counters["peakRSS_kB"] = double(bench::processStatusKiB("VmHWM:"));
    state.counters["decode_ms"] = double(decodeNs.load()) / 1e6 / double(state.iterations());
    state.counters["encode_ms"] = double(encodeNs.load()) / 1e6 / double(state.iterations());
    state.counters["sys_share"] = pdfBenchSysShare(cpuBefore);
}
BENCHMARK(BM_PrintPdfCodecFloor_30cm_350dpi_AllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
