// A picture's way into and out of a page document, beside a plain copy of the same bytes in the
// same run. Writing: the picture file read once in blocks, coded into Base64 pieces, pushed
// through the document's SHA-256 and written ("MBps" counts the picture's bytes); the contender
// reads the file and writes it as it is. Reading: the Base64 text handed over in runs of
// characters as the XML parser does and decoded into a file; the contender writes the decoded
// bytes through the same kind of atomic file. The files live in /dev/shm when there is one.
#include "foundation/codec/Sha256.h"
#include "platform/AtomicFile.h"
#include "project/engine/Base64FileDecoder.h"
#include "project/engine/Base64PieceWriter.h"
#include "project/engine/CDocumentSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace lumora;

namespace {

using PageClock = std::chrono::steady_clock;

double pageSecondsSince(PageClock::time_point start)
{
    return std::chrono::duration<double>(PageClock::now() - start).count();
}

QString pageBenchFolderPath()
{
    const QString root =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return root + QStringLiteral("/lumora-bench-pagedoc-%1").arg(::getpid());
}

constexpr qsizetype kPictureBytes = 24 << 20; // a 12 MP photo as a high-quality JPEG

const QByteArray& pictureBytes()
{
    static const QByteArray bytes = [] {
        QByteArray b(kPictureBytes, Qt::Uninitialized);
        QRandomGenerator generator(5);
        generator.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        return b;
    }();
    return bytes;
}

QString pictureFile()
{
    static const QString path = [] {
        QDir().mkpath(pageBenchFolderPath());
        const QString p = pageBenchFolderPath() + QStringLiteral("/picture.jpg");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(pictureBytes());
        return p;
    }();
    return path;
}

double plainCopy(const QString& from, const QString& to)
{
    static std::unique_ptr<char[]> block(new char[1 << 16]);
    const auto start = PageClock::now();
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ssize_t n;
    while ((n = ::read(in, block.get(), 1 << 16)) > 0)
        if (::write(out, block.get(), size_t(n)) != n)
            break;
    ::close(in);
    ::close(out);
    return pageSecondsSince(start);
}

void BM_PageDocumentPictureWrite(benchmark::State& state)
{
    const QString picture = pictureFile();
    const QString copyOut = pageBenchFolderPath() + QStringLiteral("/copy.bin");
    const QString documentOut = pageBenchFolderPath() + QStringLiteral("/page.xml");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += plainCopy(picture, copyOut);
        const auto start = PageClock::now();
        QFile document(documentOut);
        SHA256 digest;
        bool ok = document.open(QIODevice::WriteOnly | QIODevice::Truncate);
        CDocumentSink sink(&document, &digest);
        Base64PieceWriter pieces;
        ok = ok && pieces.open(picture) && pieces.writePieces(sink, Base64PieceWriter::pieceCharacters(0), "    ");
        uint8_t hash[32];
        digest.Final(hash);
        document.close();
        const double t = pageSecondsSince(start);
        if (!ok) {
            state.SkipWithError("the picture was not written");
            break;
        }
        ours += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["MBps"] = double(kPictureBytes) * n / ours / 1e6;
    state.counters["copy_MBps"] = double(kPictureBytes) * n / theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
    QFile::remove(copyOut);
    QFile::remove(documentOut);
}
BENCHMARK(BM_PageDocumentPictureWrite)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PageDocumentPictureRead(benchmark::State& state)
{
    const QString text = QString::fromLatin1(pictureBytes().toBase64());
    const QString decodedOut = pageBenchFolderPath() + QStringLiteral("/decoded.jpg");
    const QString copyOut = pageBenchFolderPath() + QStringLiteral("/written.jpg");
    constexpr qsizetype kRun = 1 << 16; // characters per parser run
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = PageClock::now();
        AtomicFile::write(copyOut, pictureBytes());
        theirs += pageSecondsSince(start);
        start = PageClock::now();
        Base64FileDecoder decoder;
        bool ok = decoder.open(decodedOut);
        for (qsizetype at = 0; ok && at < text.size(); at += kRun)
            decoder.feed(QStringView(text).mid(at, kRun));
        ok = ok && decoder.finish();
        const double t = pageSecondsSince(start);
        if (!ok || QFileInfo(decodedOut).size() != kPictureBytes) {
            state.SkipWithError("the picture was not decoded");
            break;
        }
        ours += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["MBps"] = double(kPictureBytes) * n / ours / 1e6;
    state.counters["copy_MBps"] = double(kPictureBytes) * n / theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_PageDocumentPictureRead)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

struct PageBenchCleanup {
    ~PageBenchCleanup() { QDir(pageBenchFolderPath()).removeRecursively(); }
} pageBenchCleanup;

} // namespace
