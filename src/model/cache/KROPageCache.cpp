/*
 * Saves pages as archive files on detached threads and reads them back. A request takes a ticket
 * and the current generation under the shared mutex, then its thread waits for the file's own
 * lock, checks that it is still wanted, builds the bytes and calls writeFile. A deletion raises
 * the generation and waits for the running count to reach zero before it touches the folder.
 * Reading goes the other way, from file to archive to page, and turns each failure into a status
 * and a message.
 */
#include "model/cache/KROPageCache.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "model/cache/KROPageCacheWriter.h"
#include "model/page/KROPageArchiveParts.h"
#include "model/page/KROPageObject.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/UserDefaults.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace lumora {

namespace {

const QString kPageCacheRootKey = QStringLiteral("root");
// A page archive is a few megabytes at most (objects and a thumbnail); anything far larger is no
// cache file of ours and is not read into memory.
constexpr qint64 kMaxPageCacheFileSize = qint64(512) * 1024 * 1024;
constexpr qint64 kPageCacheWritePiece = 64 * 1024;

// Shared by every writer thread for the whole run; never destroyed, so a writer still running at
// exit does not outlive it.
struct PageCacheWriters {
    // Guards the fields below. It is held only for short bookkeeping, not during a disk write, so
    // requests for other files are not held up.
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    // Raised before use, so the first ticket is 1 and the 0 of a path not yet in lastWritten is
    // older than any request.
    quint64 nextTicket = 0;
    quint64 generation = 0; // raised by a deletion: older requests are dropped
    std::map<QString, quint64> lastWritten;
    // Shared pointers, so that a writer can keep its file's lock after letting go of the map's
    // mutex.
    std::map<QString, std::shared_ptr<std::mutex>> fileLocks;
};

std::atomic<bool> pageCacheEnabled{true};

PageCacheWriters& pageCacheWriters()
{
    static PageCacheWriters* writers = new PageCacheWriters;
    return *writers;
}

void runPageCacheWriter(QString path, std::function<QByteArray()> bytes, quint64 ticket, quint64 generation)
{
    PageCacheWriters& w = pageCacheWriters();
    std::shared_ptr<std::mutex> fileLock;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        std::shared_ptr<std::mutex>& slot = w.fileLocks[path];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        fileLock = slot;
    }
    {
        // One writer per file at a time; a request older than the one already on disk is stale.
        const std::lock_guard<std::mutex> fileGuard(*fileLock);
        bool stale = false;
        {
            const std::lock_guard<std::mutex> lock(w.mutex);
            // If tickets 3 and 5 name the same file and 5 gets here first, lastWritten is 5 and
            // request 3 is dropped. If 3 comes first, 5 simply replaces its file.
            stale = generation != w.generation || w.lastWritten[path] > ticket;
        }
        if (!stale) {
            QString error;
            // The bytes are made only at this point, so a stale request costs no thumbnail
            // compression.
            if (!KROPageCache::writeFile(path, bytes(), &error))
                qWarning("Page cache: %s could not be written: %s", qPrintable(path), qPrintable(error));
            const std::lock_guard<std::mutex> lock(w.mutex);
            if (generation == w.generation)
                w.lastWritten[path] = ticket;
        }
    }
    // The file lock is released by now. The last writer out wakes those waiting in
    // waitForPendingWrites and deletePageCash.
    const std::lock_guard<std::mutex> lock(w.mutex);
    if (--w.running == 0)
        w.idle.notify_all();
}

} // namespace

void KROPageCache::setEnabled(bool enabled) { pageCacheEnabled.store(enabled); }

bool KROPageCache::isEnabled() { return pageCacheEnabled.load(); }

QString KROPageCache::pageCashName() { return KROUtilsPaths::pageCashFolderPath() + QStringLiteral("/apc"); }

// Position 12 gives a name ending in "/apc12". The temporary name ends in "/apctmp", which no
// number can produce, yet it shares the prefix that deletePageCash looks for.
QString KROPageCache::pageCashName(qint64 position) { return pageCashName() + QString::number(position); }

QString KROPageCache::pageCashTmpName() { return pageCashName() + QStringLiteral("tmp"); }

QByteArray KROPageCache::archivePage(const KROPageObject& page)
{
    KeyedArchiver archive;
    archive.encodeObjectWith(kPageCacheRootKey, [&](KeyedArchiver& nested) { page.encodeWithCoder(nested); });
    return archive.encodedData();
}

namespace {

// A detached writer for bytes it makes itself; returns at once.
void writeBytesMadeLater(const QString& path, std::function<QByteArray()> bytes)
{
    PageCacheWriters& w = pageCacheWriters();
    quint64 ticket = 0;
    quint64 generation = 0;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        ticket = ++w.nextTicket;
        generation = w.generation;
        // Counted before the thread exists, so a wait that begins right after this call already
        // includes the new writer.
        ++w.running;
    }
    std::thread(runPageCacheWriter, path, std::move(bytes), ticket, generation).detach();
}

} // namespace

void KROPageCache::writeAsync(const QString& path, QByteArray bytes)
{
    writeBytesMadeLater(path, [bytes = std::move(bytes)] { return bytes; });
}

void writePageCacheAsync(const QString& path, const KROPageObject& page)
{
    // The page's state is taken here, where it is edited; its thumbnail (an image no one changes
    // any more) is compressed on the writer, off the user's wait.
    KeyedArchiver pageArchive;
    encodePageWithoutThumbnail(page, pageArchive);
    // The lambda is mutable because it completes its captured archive in place. It holds the
    // thumbnail itself and not the page, so the page may be edited or destroyed before the writer
    // runs.
    writeBytesMadeLater(path, [pageArchive = std::move(pageArchive), thumbnail = page.thumbnailData()]() mutable {
        encodePageThumbnail(pageArchive, thumbnail);
        KeyedArchiver archive;
        // Nests the finished page under the root key, the layout archivePage makes and
        // readPageFile expects.
        archive.encodeObject(pageArchive, kPageCacheRootKey);
        return archive.encodedData();
    });
}


bool KROPageCache::writeFile(const QString& path, const QByteArray& bytes, QString* error,
                             const std::function<void(qint64)>& progress)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AtomicFile file(path);
    // Shared exit for failures before the commit: it passes on the reason, cancels the file and
    // returns false.
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        file.cancel();
        return false;
    };
    if (!file.open())
        return failed(file.errorString());
    for (qint64 done = 0; done < bytes.size();) {
        // 150000 bytes go out as 65536, 65536 and 18928, and progress hears 65536, 131072 and
        // 150000. Empty input skips the loop and still reaches the commit.
        const qint64 piece = std::min(kPageCacheWritePiece, qint64(bytes.size()) - done);
        if (file.file().write(bytes.constData() + done, piece) != piece)
            return failed(file.file().errorString());
        done += piece;
        if (progress)
            progress(done);
    }
    // A recovery from this file needs the pictures it names: those of an opening still on their
    // way to the disk get there first.
    if (!AtomicFile::waitForBackgroundSyncs())
        return failed(QStringLiteral("the pictures the page names did not reach the disk"));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Counts writers for all files together, and those started during the wait prolong it. Calling it
// from a writer thread would block for good, since that writer is itself counted.
void KROPageCache::waitForPendingWrites()
{
    PageCacheWriters& w = pageCacheWriters();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.idle.wait(lock, [&] { return w.running == 0; });
}

std::unique_ptr<KROPageObject> KROPageCache::readPageFile(const QString& path, ReadStatus* status, QString* message)
{
    // Every answer without a page leaves through here. A missing file is an ordinary result with
    // an empty message; only damage is logged.
    const auto answer = [&](ReadStatus s, const QString& why) -> std::unique_ptr<KROPageObject> {
        if (status)
            *status = s;
        if (message)
            *message = why;
        if (s == ReadStatus::Damaged)
            qWarning("Page cache: %s", qPrintable(why));
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return answer(ReadStatus::Missing, {});
    const QString damaged = localizedString(QStringLiteral("STR_WARNING_PAGE_CACHE_DAMAGED"));
    const auto damagedBecause = [&](const QString& why) {
        QString text = damaged;
        text.replace(QStringLiteral("%@"), path);
        // A translation without the "%@" placeholder would lose the path, so it is then appended.
        if (!text.contains(path))
            text += QLatin1Char(' ') + path;
        return answer(ReadStatus::Damaged, text + QStringLiteral(" (") + why + QLatin1Char(')'));
    };
    if (info.size() > kMaxPageCacheFileSize)
        return damagedBecause(QStringLiteral("too large"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damagedBecause(file.errorString());
    const KeyedUnarchiver archive(file.readAll());
    if (!archive.isValid())
        return damagedBecause(archive.errorString());
    const KeyedUnarchiver* root = archive.decodeObject(kPageCacheRootKey);
    if (!root)
        return damagedBecause(QStringLiteral("no page in the archive"));
    QString why;
    std::unique_ptr<KROPageObject> page = KROPageObject::initWithCoder(*root, &why);
    if (!page)
        return damagedBecause(why);
    // A successful read sets the status only and leaves the caller's message as it was.
    if (status)
        *status = ReadStatus::Read;
    return page;
}

void KROPageCache::deletePageCash()
{
    PageCacheWriters& w = pageCacheWriters();
    {
        // Requests made before the deletion must not bring files back afterwards; writers already
        // writing finish first.
        std::unique_lock<std::mutex> lock(w.mutex);
        ++w.generation;
        w.lastWritten.clear();
        // The wait releases the mutex while it sleeps, which lets writers get in to see the new
        // generation and count themselves out.
        w.idle.wait(lock, [&] { return w.running == 0; });
    }
    const QString base = pageCashName();
    QDir folder(KROUtilsPaths::pageCashFolderPath());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                       | QDir::System)) {
        // The base is the folder plus "/apc", so other entries of the folder stay.
        if (!entry.absoluteFilePath().startsWith(base))
            continue;
        // A link to a folder is removed as a link; its target keeps its contents.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

bool KROPageCache::existCashData()
{
    // Both settings must be present before the folder is searched, so cache files alone do not
    // count as recoverable data. The first matching entry settles the answer.
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    if (attributes.isEmpty() || !attributes.contains(QStringLiteral("BookTypeKey")))
        return false;
    if (UserDefaults::standard().string(QStringLiteral("BookSpecFilePath")).isEmpty())
        return false;
    const QString base = pageCashName();
    const QDir folder(KROUtilsPaths::pageCashFolderPath());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                       | QDir::System))
        if (entry.absoluteFilePath().startsWith(base))
            return true;
    return false;
}

} // namespace lumora
