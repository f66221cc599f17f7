// Saving and opening a book of photos, beside copies of the same bytes in the same run.
// The book: 40 pages (a cover and 39 inner pages) of three 12 MP photos each, its pictures
// inside the file; the photos are made once per run in the run's temporary folder, noise-textured
// JPEGs of a camera's size, so they do not shrink to nothing. The 10-page book of the same
// pages shows whether peak memory grows with the pages.
//
// Like with like:
// - the save against a synced copy: the saved file's bytes read in 1 MB blocks and written
//   through the same atomic file (synced and renamed in) the save uses ("save_ratio");
// - the open, counted until the book can be edited (the album whole, its pictures written into
//   the picture cache; their way to the disk goes on behind, as a copy's does), against `cp -r`
//   of the book's folder, which leaves its bytes to the disk the same way: warm ("load_ratio",
//   the file in the page cache) and cold ("load_cold_ratio", the book's file dropped from the
//   page cache before the open and before the copy alike). "load_durable_s" is the open until
//   its pictures are on the disk as well.
// "peak_MB" is the growth of the resident set over the operation; "album_s" the part of the open
// that builds the empty album from its book definition.
//
// The book definitions are the shipped ones with page sets of 10 and 40 pages, under a user folder
// of the run's own (the XDG folders are pointed there before anything reads them, so run the
// case on its own: --benchmark_filter=SaveLoad). The program's picture cache is installed, so the
// book's boxes use copies of the photos in the cache folder, where the open decodes its pictures
// too; after each open only the files it made there are removed again.
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "platform/AtomicFile.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/engine/CProject.h"
#include "project/engine/Util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumora;

namespace {

using SaveLoadClock = std::chrono::steady_clock;

// 12 MP photos, or the WIDTHxHEIGHT that LUMORA_SAVELOAD_PHOTO asks for.
int saveLoadPhotoDimension(int which, int otherwise)
{
    int width = 0, height = 0;
    const char* asked = std::getenv("LUMORA_SAVELOAD_PHOTO");
    if (!asked || std::sscanf(asked, "%dx%d", &width, &height) != 2 || width < 64 || height < 64)
        return otherwise;
    return which == 0 ? width : height;
}
const int kPhotoWidth = saveLoadPhotoDimension(0, 4000);
const int kPhotoHeight = saveLoadPhotoDimension(1, 3000);
constexpr int kPhotosPerPage = 3;
constexpr int kMostPages = 40;

double saveLoadSecondsSince(SaveLoadClock::time_point start)
{
    return std::chrono::duration<double>(SaveLoadClock::now() - start).count();
}

// The peak resident set starts again from the present one, freed memory given back first.
long saveLoadResetPeak()
{
    ::malloc_trim(0);
    bench::resetPeakMemory();
    return bench::processStatusKiB("VmRSS:");
}

double saveLoadPeakMB(long before) { return double(bench::processStatusKiB("VmHWM:") - before) / 1024.0; }

QString saveLoadFolder()
{
    static const QString folder = [] {
        const QString path = StandardFolders::runTemporaryFolder() + QStringLiteral("/SaveLoadBench");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// The user folders of the run, and the shipped book definitions with a 10-page book as "P8"
// and a 40-page book as "P12" (the book index keeps its products), checksums written anew.
bool saveLoadPrepareDefinitions()
{
    static const bool ready = [] {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString path = saveLoadFolder() + QLatin1Char('/') + QLatin1String(variable);
            QDir().mkpath(path);
            qputenv(variable, QFile::encodeName(path));
        }
        const QString root = KROUtilsPaths::xmlRootFolderPath();
        const QString shipped = KROUtilsPaths::xmlOriginalRootFolderPath();
        QDir().mkpath(root + QStringLiteral("/books"));
        QDir().mkpath(root + QStringLiteral("/profile"));
        for (const char* name : {"bookindex.xml", "books/sc_sq21.xml", "profile/sRGB.icc"})
            QFile::copy(shipped + QLatin1Char('/') + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));
        QFile shippedBook(shipped + QStringLiteral("/books/hc_a4.xml"));
        if (!shippedBook.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(shippedBook.readAll());
        const auto pageSet = [](const char* page, int pages) {
            QString set = QStringLiteral("<page-set booktype=\"HC\" size=\"A4\" page=\"%1\" finish=\"GL,MT\" colorspace=\"sRGB\">\n"
                                         "    <document file=\"hc-cover\" iofilename=\"cover\" pdftitle=\"Cover\">Cover</document>\n")
                              .arg(QLatin1String(page));
            for (int i = 1; i < pages; ++i)
                set += QStringLiteral("    <document file=\"hc-inner\" iofilename=\"page%1\" pdftitle=\"%2\">Page %2</document>\n")
                           .arg(i, 2, 10, QLatin1Char('0'))
                           .arg(i);
            return set + QStringLiteral("  </page-set>");
        };
        for (const auto& [page, pages] : {std::pair{"P8", 10}, std::pair{"P12", kMostPages}}) {
            const QString head = QStringLiteral("<page-set booktype=\"HC\" size=\"A4\" page=\"%1\"").arg(QLatin1String(page));
            const qsizetype from = text.indexOf(head);
            const qsizetype to = text.indexOf(QStringLiteral("</page-set>"), from);
            if (from < 0 || to < 0)
                return false;
            text.replace(from, to + 11 - from, pageSet(page, pages));
        }
        const QString bookPath = root + QStringLiteral("/books/hc_a4.xml");
        if (!AtomicFile::write(bookPath, text.toUtf8()) || !KROSha256::writeXmlSHA256(bookPath))
            return false;
        UserDefaults::standard().setObject(QStringLiteral("office"), QVariantMap{{QStringLiteral("bookindex"), QStringLiteral("bookindex.xml")}});
        return true;
    }();
    return ready;
}

// One photo: soft light across the frame with grain on every pixel, as a camera's JPEG.
QByteArray saveLoadPhoto(int index)
{
    std::unique_ptr<gfx::Image> image = gfx::Image::createUninitialized(kPhotoWidth, kPhotoHeight);
    uint32_t state = 0x9E3779B9u * uint32_t(index + 1);
    const int tint = (index * 37) % 96;
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data() + qsizetype(y) * image->stride());
        for (int x = 0; x < kPhotoWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state & 31) - 16;
            const int base = 60 + (x * 120) / kPhotoWidth + (y * 60) / kPhotoHeight;
            const auto channel = [&](int shift, int offset) {
                return uint32_t(std::clamp(base + offset + (grain >> shift), 0, 255));
            };
            row[x] = 0xFF000000u | (channel(0, tint) << 16) | (channel(1, 20) << 8) | channel(0, 40 - tint / 2);
        }
    }
    imageio::ImageDestination::Options options;
    options.quality = 0.92;
    return imageio::ImageDestination::encodeJPEG(*image, options);
}

struct SaveLoadPhotos {
    QStringList paths;
    qint64 bytes = 0;
};

const SaveLoadPhotos& saveLoadPhotos()
{
    static const SaveLoadPhotos photos = [] {
        SaveLoadPhotos made;
        const int count = kMostPages * kPhotosPerPage;
        for (int i = 0; i < count; ++i)
            made.paths.append(saveLoadFolder() + QStringLiteral("/photos/photo%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
        QDir().mkpath(saveLoadFolder() + QStringLiteral("/photos"));
        WorkerPool::shared().parallelFor(count, 1, [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
                AtomicFile::write(made.paths[i], saveLoadPhoto(i));
        });
        for (const QString& path : made.paths)
            made.bytes += QFileInfo(path).size();
        return made;
    }();
    return photos;
}

std::unique_ptr<KROAlbumObject> saveLoadEmptyBook(int pages)
{
    return KRONewBookRecord::CreateBook({QStringLiteral("FILE-1"), QStringLiteral("HC"), QStringLiteral("A4"),
                                         QLatin1String(pages == kMostPages ? "P12" : "P8"), QStringLiteral("MT"),
                                         QStringLiteral("sRGB")});
}

std::unique_ptr<KROAlbumObject> saveLoadBook(int pages)
{
    std::unique_ptr<KROAlbumObject> album = saveLoadEmptyBook(pages);
    if (!album || int(album->pageObjects().size()) != pages)
        return nullptr;
    const SaveLoadPhotos& photos = saveLoadPhotos();
    for (int p = 0; p < pages; ++p)
        for (int k = 0; k < kPhotosPerPage; ++k) {
            const QString& path = photos.paths[p * kPhotosPerPage + k];
            auto box = std::make_shared<KROBoxObject>();
            box->setImagePathOriginalPathImageSizeIsEncodingIsLink(path, path, gfx::Size{double(kPhotoWidth), double(kPhotoHeight)}, false,
                                                                   false);
            box->setRect(gfx::Rect(5000 + 60000 * k, 10000, 55000, 41250));
            album->pageObjects()[size_t(p)]->addObjectNotUpdate(box);
        }
    return album;
}

// The contender: the same bytes read in 1 MB blocks and written through an atomic file.
bool saveLoadPlainCopy(const QString& from, const QString& to, bool synced)
{
    QFile in(from);
    AtomicFile out(to);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !out.open())
        return false;
    std::unique_ptr<char[]> block(new char[1 << 20]);
    for (;;) {
        const qint64 n = in.read(block.get(), 1 << 20);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.file().write(block.get(), n) != n)
            return false;
    }
    return synced ? out.commit() : out.commitUnsynced();
}

// Drops a file's pages from the page cache (written back first), so the next read comes from
// the disk.
bool saveLoadDropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

// `cp -r from to`, timed by the caller; false when cp failed.
bool saveLoadCopyFolder(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    char cp[] = "cp", recursive[] = "-r";
    char* argv[] = {cp, recursive, const_cast<char*>(source.constData()), const_cast<char*>(target.constData()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_SaveLoadBook(benchmark::State& state)
{
    const int pages = int(state.range(0));
    if (!saveLoadPrepareDefinitions()) {
        state.SkipWithError("the book definitions could not be prepared");
        return;
    }
    // As the program has it: the boxes' pictures are copies in the cache folder.
    KROImageCacheServices::setInstance(&KROImageCache::sharedInstance());
    const std::unique_ptr<KROAlbumObject> album = saveLoadBook(pages);
    if (!album) {
        KROImageCacheServices::setInstance(nullptr);
        state.SkipWithError("the book was not made");
        return;
    }
    // The book in a folder of its own, so that `cp -r` copies the book and nothing else.
    const QString bookFolder = saveLoadFolder() + QStringLiteral("/book");
    const QString project = bookFolder + QStringLiteral("/book.kvd");
    const QString copy = saveLoadFolder() + QStringLiteral("/copy.kvd");
    const QString copyFolder = saveLoadFolder() + QStringLiteral("/copy-of-book");
    QDir().mkpath(bookFolder);
    const QString cache = QString::fromStdString(GetUserDirectory(1));
    // The picture copies are on the disk before anything is timed, so their write-out does not
    // fall into the first round.
    for (const QString& name : QDir(cache).entryList(QDir::Files))
        AtomicFile::syncPath(cache + QLatin1Char('/') + name);
    double save = 0, copied = 0, empty = 0, savePeak = 0, loadPeak = 0, copyPeak = 0;
    double load = 0, loadCold = 0, durable = 0, folderCopy = 0, folderCopyCold = 0;
    qint64 bookBytes = 0;
    bool ok = true;
    // One open of the written file: false when the book did not come back whole.
    const auto open = [&](double* seconds, double* durableSeconds) {
        const QStringList cached = QDir(cache).entryList(QDir::Files);
        const long before = saveLoadResetPeak();
        const auto start = SaveLoadClock::now();
        std::unique_ptr<KROAlbumObject> read;
        bool opened = false;
        {
            CProject reader;
            opened = reader.OpenProject(project);
            read = reader.takeAlbum();
        }
        *seconds += saveLoadSecondsSince(start);
        opened = AtomicFile::waitForBackgroundSyncs() && opened;
        if (durableSeconds)
            *durableSeconds += saveLoadSecondsSince(start);
        loadPeak = std::max(loadPeak, saveLoadPeakMB(before));
        opened = opened && read && read->pageObjects().size() == size_t(pages) &&
                 read->pageObjects().back()->getObjectArray().size() == size_t(kPhotosPerPage);
        // The pictures the open decoded go before the next round; the copies the book's boxes
        // use stay.
        read.reset();
        for (const QString& name : QDir(cache).entryList(QDir::Files))
            if (!cached.contains(name))
                QFile::remove(cache + QLatin1Char('/') + name);
        return opened;
    };
    const auto copyBook = [&](double* seconds) {
        QDir(copyFolder).removeRecursively();
        const auto start = SaveLoadClock::now();
        const bool done = saveLoadCopyFolder(bookFolder, copyFolder);
        *seconds += saveLoadSecondsSince(start);
        QDir(copyFolder).removeRecursively();
        return done;
    };
    for (auto _ : state) {
        long before = saveLoadResetPeak();
        auto start = SaveLoadClock::now();
        {
            CProject engine;
            engine.m_pAlbum = album.get();
            ok = engine.SaveProject(project, bookFolder + QStringLiteral("/book"));
        }
        save += saveLoadSecondsSince(start);
        savePeak = std::max(savePeak, saveLoadPeakMB(before));
        bookBytes = QFileInfo(project).size();

        before = saveLoadResetPeak();
        start = SaveLoadClock::now();
        ok = ok && saveLoadPlainCopy(project, copy, true);
        copied += saveLoadSecondsSince(start);
        copyPeak = std::max(copyPeak, saveLoadPeakMB(before));
        QFile::remove(copy);

        // Warm: the file just written and read is in the page cache for both.
        ok = ok && copyBook(&folderCopy) && open(&load, &durable);
        // Cold: the book's file read from the disk by both.
        ok = ok && saveLoadDropFromCache(project) && copyBook(&folderCopyCold);
        ok = ok && saveLoadDropFromCache(project) && open(&loadCold, nullptr);
        if (!ok) {
            state.SkipWithError("the book was not saved, copied and read back whole");
            break;
        }
        state.SetIterationTime(save + load);
        // What of the open is the album built from its book definition, before any document.
        start = SaveLoadClock::now();
        benchmark::DoNotOptimize(saveLoadEmptyBook(pages));
        empty += saveLoadSecondsSince(start);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["book_MB"] = double(bookBytes) / 1e6;
    state.counters["save_s"] = save / n;
    state.counters["copy_synced_s"] = copied / n;
    state.counters["save_ratio"] = save / copied;
    state.counters["load_s"] = load / n;
    state.counters["cp_r_s"] = folderCopy / n;
    state.counters["load_ratio"] = load / folderCopy;
    state.counters["load_cold_s"] = loadCold / n;
    state.counters["cp_r_cold_s"] = folderCopyCold / n;
    state.counters["load_cold_ratio"] = loadCold / folderCopyCold;
    state.counters["load_durable_s"] = durable / n;
    state.counters["album_s"] = empty / n;
    state.counters["save_peak_MB"] = savePeak;
    state.counters["load_peak_MB"] = loadPeak;
    state.counters["copy_peak_MB"] = copyPeak;
    // The book and the user folders it opens in, kept for bench/pageturn.sh.
    if (const char* keep = std::getenv("LUMORA_SAVELOAD_KEEP"); keep && ok && pages == kMostPages) {
        const QString kept = QFile::decodeName(keep);
        QDir().mkpath(kept);
        QFile::copy(project, kept + QStringLiteral("/book.kvd"));
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saveLoadCopyFolder(saveLoadFolder() + QLatin1Char('/') + QLatin1String(variable), kept + QLatin1Char('/') + QLatin1String(variable));
    }
    QDir(bookFolder).removeRecursively();
    KROImageCache::sharedInstance().deleteCache();
    KROImageCacheServices::setInstance(nullptr);
}
BENCHMARK(BM_SaveLoadBook)->Arg(10)->Arg(kMostPages)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
