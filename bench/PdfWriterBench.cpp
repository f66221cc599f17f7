// The print PDF of a book from ready page JPEGs of 17 megapixels (5040 x 3360), beside a plain
// copy of the same bytes into one file in the same run: the copy is the floor, "ratio" is the
// writer's time over it. The writer's result reaches its destination durably (synced and
// renamed), so the floor syncs too ("copy_nosync_ms" shows the copy without it). "md5_ms" is
// the digest alone over the same bytes, the order PDF's own floor; "floor_ratio" is the PDF's
// time over the larger of the two floors (for the confirmation PDF, the copy). "peakRSS_kB"
// after 10 and after 40 pages shows whether memory grows with the page count. The order PDF
// ("orderForm" 1) carries the MD5 of the whole file, computed on a thread beside the writes; the
// confirmation PDF carries none. "writer_cpu_ms" / "digest_cpu_ms" split the PDF's processor
// time between the writing thread and the rest (the digest, and the flushes of the growing
// file): on a machine with a free core the order PDF takes about the larger of the two, on a
// crowded one nearer their sum.
#include "output/pdf/CDirectPDF.h"
#include "output/pdf/CImageInfo.h"
#include "platform/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace lumora;

namespace {

constexpr int kPageWidth = 5040, kPageHeight = 3360;
constexpr qsizetype kJpegBytes = 8 << 20; // what a 17 MP page at quality 0.99 comes to

QString benchFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/lumora-bench-pdf");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// The writer only reads a JPEG's header and copies its bytes, so a header in front of noise of
// the size a real page has stands for a page.
const std::vector<std::string>& pageFiles(int count)
{
    static std::vector<std::string> files;
    if (int(files.size()) >= count)
        return files;
    QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x02\x01\x01\x5E\x01\x5E\x00\x00", 20);
    jpeg += QByteArray("\xFF\xC0\x00\x11\x08", 5);
    jpeg += char(kPageHeight >> 8);
    jpeg += char(kPageHeight & 0xFF);
    jpeg += char(kPageWidth >> 8);
    jpeg += char(kPageWidth & 0xFF);
    jpeg += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    jpeg += QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    QByteArray noise(kJpegBytes - jpeg.size() - 2, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    jpeg += noise;
    jpeg += QByteArray("\xFF\xD9", 2);
    while (int(files.size()) < count) {
        const QString path = benchFolder() + QStringLiteral("/page%1.jpg").arg(files.size(), 2, 10, QLatin1Char('0'));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(jpeg);
        files.push_back(path.toStdString());
    }
    return files;
}

double copyPages(int pages, const std::string& out, bool sync)
{
    const auto start = std::chrono::steady_clock::now();
    const int target = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::unique_ptr<char[]> buffer(new char[419304]);
    for (int i = 0; i < pages; ++i) {
        const int source = ::open(pageFiles(pages)[size_t(i)].c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while ((n = ::read(source, buffer.get(), 419304)) > 0)
            if (::write(target, buffer.get(), size_t(n)) != n)
                break;
        ::close(source);
    }
    if (sync)
        ::fsync(target);
    ::close(target);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The digest alone over the same bytes: the order PDF cannot be faster than this.
double digestPages(int pages)
{
    const auto start = std::chrono::steady_clock::now();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    std::unique_ptr<char[]> buffer(new char[419304]);
    for (int i = 0; i < pages; ++i) {
        const int source = ::open(pageFiles(pages)[size_t(i)].c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while ((n = ::read(source, buffer.get(), 419304)) > 0)
            EVP_DigestUpdate(context, buffer.get(), size_t(n));
        ::close(source);
    }
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    benchmark::DoNotOptimize(digest);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double writePdf(int pages, bool orderForm, const std::string& out, const QByteArray& icc, double* writerCpu,
                double* otherCpu)
{
    const double threadStart = cpuMs(RUSAGE_THREAD), processStart = cpuMs(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    CDirectPDF pdf;
    pdf.creator = "Lumora Editor";
    pdf.outputPath = out;
    pdf.iccData = reinterpret_cast<const uint8_t*>(icc.constData());
    pdf.iccSize = icc.size();
    pdf.iccComponents = 3;
    pdf.orderForm = orderForm;
    pdf.imagePageCount = pages;
    pdf.pageCount = pages + (orderForm ? 1 : 0);
    std::vector<CImageInfo> images(static_cast<size_t>(pages));
    for (int i = 0; i < pages; ++i) {
        images[size_t(i)].GetInfoByJpeg(pageFiles(pages)[size_t(i)].c_str());
        pdf.pageLabels.emplace_back();
        pdf.gsCount.push_back(0);
        pdf.textCount.push_back(0);
        pdf.imageX.push_back(0);
        pdf.imageY.push_back(0);
        pdf.imageWidth.push_back(images[size_t(i)].widthPoints);
        pdf.imageHeight.push_back(images[size_t(i)].heightPoints);
        pdf.pageWidth.push_back(images[size_t(i)].widthPoints);
        pdf.pageHeight.push_back(images[size_t(i)].heightPoints);
    }
    bool ok = pdf.Begin() && pdf.SetXmlData({}) && (!orderForm || pdf.SetTextData({})) && pdf.SetPageContens();
    for (int i = 0; ok && i < pages; ++i)
        ok = pdf.AppendJPEG(images[size_t(i)]);
    ok = ok && pdf.SetFontInfo();
    for (int i = 0; ok && i < pages; ++i)
        ok = pdf.SetImprintableObjectStart(0, 0, i) && pdf.SetImprintableObjectEnd(0, 0);
    ok = ok && pdf.End(true) && pdf.CheckSum() && pdf.CreatePdfFromTemp();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double thread = cpuMs(RUSAGE_THREAD) - threadStart;
    *writerCpu += thread;
    *otherCpu += cpuMs(RUSAGE_SELF) - processStart - thread;
    return ok ? ms : -1;
}

void BM_PdfWriter17MPPages(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const bool orderForm = state.range(1) != 0;
    pageFiles(pages);
    QFile iccFile(QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/root/profile/sRGB.icc"));
    const QByteArray icc = iccFile.open(QIODevice::ReadOnly) ? iccFile.readAll() : QByteArray();
    const std::string copyOut = (benchFolder() + QStringLiteral("/copy.bin")).toStdString();
    const std::string pdfOut = (benchFolder() + QStringLiteral("/book.pdf")).toStdString();
    double copy = 0, copyNoSync = 0, digest = 0, written = 0, writerCpu = 0, otherCpu = 0;
    for (auto _ : state) {
        copyNoSync += copyPages(pages, copyOut, false);
        digest += digestPages(pages);
        const double c = copyPages(pages, copyOut, true);
        const double w = writePdf(pages, orderForm, pdfOut, icc, &writerCpu, &otherCpu);
        if (w < 0) {
            state.SkipWithError("the PDF was not written");
            break;
        }
        copy += c;
        written += w;
        state.SetIterationTime(w / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["copy_ms"] = copy / n;
    state.counters["copy_nosync_ms"] = copyNoSync / n;
    state.counters["md5_ms"] = digest / n;
    state.counters["pdf_ms"] = written / n;
    state.counters["writer_cpu_ms"] = writerCpu / n;
    state.counters["digest_cpu_ms"] = otherCpu / n;
    state.counters["ratio"] = copy > 0 ? written / copy : 0;
    const double floor = orderForm ? std::max(copy, digest) : copy;
    state.counters["floor_ratio"] = floor > 0 ? written / floor : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_kB"] = double(usage.ru_maxrss);
    QFile::remove(QString::fromStdString(copyOut));
    QFile::remove(QString::fromStdString(pdfOut));
}
BENCHMARK(BM_PdfWriter17MPPages)
    ->ArgNames({"pages", "orderForm"})
    ->Args({10, 1})
    ->Args({40, 1})
    ->Args({40, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
