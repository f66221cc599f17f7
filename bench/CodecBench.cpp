// The codec's digests and Base64 beside their contenders in the same run. Digests: `SHA256` and
// `CMD5` over a buffer against libcrypto's one-shot digest of the same buffer ("ratio" is the
// library's time over ours, so 1 is library speed), pushed whole, in 64-byte and in 1-byte
// pieces; `getFileSha256` against a plain read of the file plus the one-shot digest. Base64:
// encoding a file into a text against a plain read of the file, decoding a text into a file
// against writing the decoded bytes the same way (an atomic file; both pay for the file's fresh
// pages); "MBps" counts the binary bytes. The files live
// in /dev/shm when there is one, so the coders and not a disk are measured.
#include "foundation/codec/Base64.h"
#include "foundation/codec/KROMd5.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace lumora;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString codecBenchFolderPath()
{
    const QString root =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return root + QStringLiteral("/lumora-bench-codec-%1").arg(::getpid());
}

QString codecBenchFolder()
{
    static const QString folder = [] {
        const QString f = codecBenchFolderPath();
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

const QByteArray& noise(qsizetype size)
{
    static QByteArray bytes;
    if (bytes.size() != size) {
        bytes = QByteArray(size, Qt::Uninitialized);
        QRandomGenerator generator(11);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    }
    return bytes;
}

std::string noiseFile(qsizetype size)
{
    const QString path = codecBenchFolder() + QStringLiteral("/noise-%1.bin").arg(size);
    if (QFileInfo(path).size() != size) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(noise(size));
    }
    return path.toStdString();
}

double libraryDigest(const EVP_MD* md, const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const auto start = Clock::now();
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, md, nullptr);
    benchmark::DoNotOptimize(digest);
    return secondsSince(start);
}

// Pushes data in pieces of `piece` bytes (0: whole).
template <typename Push>
double pushInPieces(const QByteArray& data, qsizetype piece, Push&& push)
{
    const auto start = Clock::now();
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    if (piece == 0) {
        push(p, uint32_t(data.size()));
    } else {
        for (qsizetype i = 0; i < data.size(); i += piece)
            push(p + i, uint32_t(std::min(piece, data.size() - i)));
    }
    return secondsSince(start);
}

void reportRates(benchmark::State& state, double bytes, double ours, double theirs)
{
    const double n = double(state.iterations());
    state.counters["MBps"] = bytes * n / ours / 1e6;
    state.counters["contender_MBps"] = bytes * n / theirs / 1e6;
    state.counters["ratio"] = theirs / ours;
}

void BM_Sha256Buffer(benchmark::State& state)
{
    const qsizetype piece = state.range(0);
    const QByteArray& data = noise(piece == 1 ? 16 << 20 : 64 << 20);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += libraryDigest(EVP_sha256(), data);
        SHA256 sha;
        uint8_t digest[32];
        const double t = pushInPieces(data, piece, [&](const uint8_t* p, uint32_t n) { sha.Push(p, n); });
        const auto start = Clock::now();
        sha.Final(digest);
        benchmark::DoNotOptimize(digest);
        ours += t + secondsSince(start);
        state.SetIterationTime(t);
    }
    reportRates(state, double(data.size()), ours, theirs);
}
BENCHMARK(BM_Sha256Buffer)->ArgName("piece")->Arg(0)->Arg(64)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Md5Buffer(benchmark::State& state)
{
    const qsizetype piece = state.range(0);
    const QByteArray& data = noise(piece == 1 ? 16 << 20 : 64 << 20);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += libraryDigest(EVP_md5(), data);
        CMD5 md5;
        MD5_CTX context;
        md5.MD5Init(&context);
        const double t =
            pushInPieces(data, piece, [&](const uint8_t* p, uint32_t n) { md5.MD5Update(&context, p, n); });
        md5.MD5Final(&context);
        benchmark::DoNotOptimize(context.digest);
        ours += t;
        state.SetIterationTime(t);
    }
    reportRates(state, double(data.size()), ours, theirs);
}
BENCHMARK(BM_Md5Buffer)->ArgName("piece")->Arg(0)->Arg(64)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The contender: the file read in large blocks, each handed to libcrypto's digest.
double readAndDigest(const std::string& path)
{
    static std::unique_ptr<char[]> block(new char[1 << 20]);
    const auto start = Clock::now();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n;
    while ((n = ::read(fd, block.get(), 1 << 20)) > 0)
        EVP_DigestUpdate(context, block.get(), size_t(n));
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    benchmark::DoNotOptimize(digest);
    return secondsSince(start);
}

void BM_FileSha256(benchmark::State& state)
{
    const qsizetype size = 256 << 20;
    const std::string path = noiseFile(size);
    const QString qpath = QString::fromStdString(path);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += readAndDigest(path);
        const auto start = Clock::now();
        const QString hex = KROSha256::getFileSha256(qpath);
        const double t = secondsSince(start);
        if (hex.size() != 64) {
            state.SkipWithError("the file was not digested");
            break;
        }
        ours += t;
        state.SetIterationTime(t);
    }
    reportRates(state, double(size), ours, theirs);
}
BENCHMARK(BM_FileSha256)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The contender: the file read whole into a string. Both sides keep their strings between
// rounds: a fresh large block costs a page fault per page, which on some machines outweighs
// the coding itself.
double plainRead(const std::string& path, qsizetype size, std::string& bytes)
{
    const auto start = Clock::now();
    bytes.resize(size_t(size));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    qsizetype have = 0;
    ssize_t n;
    while (have < size && (n = ::read(fd, bytes.data() + have, size_t(size - have))) > 0)
        have += n;
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
    return secondsSince(start);
}

void BM_Base64EncodeFile(benchmark::State& state)
{
    const qsizetype size = 96 << 20;
    const std::string path = noiseFile(size);
    double ours = 0, theirs = 0;
    std::string bytes, text;
    plainRead(path, size, bytes);
    EncodeBase64(path, text);
    for (auto _ : state) {
        theirs += plainRead(path, size, bytes);
        text.clear();
        const auto start = Clock::now();
        const bool ok = EncodeBase64(path, text);
        const double t = secondsSince(start);
        if (!ok || text.size() != size_t((size + 2) / 3 * 4)) {
            state.SkipWithError("the file was not encoded");
            break;
        }
        ours += t;
        state.SetIterationTime(t);
    }
    reportRates(state, double(size), ours, theirs);
}
BENCHMARK(BM_Base64EncodeFile)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeToFile(benchmark::State& state)
{
    const qsizetype size = 96 << 20;
    const QByteArray& plain = noise(size);
    const std::string text = plain.toBase64().toStdString();
    const std::string out = (codecBenchFolder() + QStringLiteral("/decoded.bin")).toStdString();
    const QString copyOut = codecBenchFolder() + QStringLiteral("/written.bin");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // The contender writes the decoded bytes through the same atomic file.
        auto start = Clock::now();
        QSaveFile copy(copyOut);
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(plain);
            copy.commit();
        }
        theirs += secondsSince(start);
        start = Clock::now();
        const bool ok = DecodeBase64(text, out);
        const double t = secondsSince(start);
        if (!ok || QFileInfo(QString::fromStdString(out)).size() != size) {
            state.SkipWithError("the text was not decoded");
            break;
        }
        ours += t;
        state.SetIterationTime(t);
    }
    reportRates(state, double(size), ours, theirs);
    QFile::remove(QString::fromStdString(out));
    QFile::remove(copyOut);
}
BENCHMARK(BM_Base64DecodeToFile)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Removes the noise files when the program ends.
struct CodecBenchCleanup {
    ~CodecBenchCleanup() { QDir(codecBenchFolderPath()).removeRecursively(); }
} codecBenchCleanup;

} // namespace
