#include "platform/AtomicFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr QLatin1String kTempInfix(".lumora-tmp-");
constexpr int kTempSuffixLength = 8;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString randomSuffix()
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < kTempSuffixLength; ++i)
        suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return suffix;
}

// `prefix` is the target's encoded name followed by the infix.
bool isTemporaryName(const QByteArray& candidate, const QByteArray& prefix)
{
    if (candidate.size() != prefix.size() + kTempSuffixLength || !candidate.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Makes the rename itself durable; a failure here loses nothing already written.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(QString path) : path_(std::move(path))
{
    const QFileInfo info(path_);
    if (info.isSymLink() && info.exists())
        path_ = info.canonicalFilePath();
}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::fail(const QString& why)
{
    error_ = why;
    cancel();
    return false;
}

bool AtomicFile::open()
{
    cancel();
    error_.clear();
    const QFileInfo target(path_);
    const QString folder = target.absolutePath();
    struct stat existing {};
    const bool hasExisting = ::stat(QFile::encodeName(path_).constData(), &existing) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = folder + QLatin1Char('/') + target.fileName() + kTempInfix + randomSuffix();
        const QByteArray name = QFile::encodeName(temp);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error_ = systemError(errno);
            return false;
        }
        // Where locks are not supported the cleaner cannot lock either and leaves the file alone.
        ::flock(fd, LOCK_EX);
        // A cleaner that locked the new file before us may have removed it: start again.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0 || !sameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        if (hasExisting)
            ::fchmod(fd, existing.st_mode & 07777);
        fd_ = fd;
        tempPath_ = temp;
        if (!file_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return fail(file_.errorString());
        return true;
    }
    error_ = QStringLiteral("cannot create a temporary file beside %1").arg(path_);
    return false;
}

bool AtomicFile::commit() { return finishCommit(true); }

bool AtomicFile::commitUnsynced() { return finishCommit(false); }

bool AtomicFile::syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

namespace {

// Never destroyed: a batch may still be syncing while the program ends.
struct BackgroundSyncs {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool failed = false;
};

BackgroundSyncs& backgroundSyncs()
{
    static BackgroundSyncs* state = new BackgroundSyncs;
    return *state;
}

bool syncEncoded(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

void AtomicFile::syncInBackground(const QStringList& files, const QString& folder)
{
    std::vector<std::string> paths;
    paths.reserve(size_t(files.size()) + 1);
    for (const QString& file : files)
        paths.push_back(QFile::encodeName(file).toStdString());
    if (!folder.isEmpty())
        paths.push_back(QFile::encodeName(folder).toStdString());
    if (paths.empty())
        return;
    BackgroundSyncs& state = backgroundSyncs();
    {
        std::lock_guard lock(state.mutex);
        ++state.running;
    }
    std::thread([&state, paths = std::move(paths)] {
        // The files first, then the folder that names them.
        bool ok = true;
        for (const std::string& path : paths)
            ok = syncEncoded(path) && ok;
        std::lock_guard lock(state.mutex);
        state.failed = state.failed || !ok;
        if (--state.running == 0)
            state.idle.notify_all();
    }).detach();
}

bool AtomicFile::waitForBackgroundSyncs()
{
    BackgroundSyncs& state = backgroundSyncs();
    std::unique_lock lock(state.mutex);
    state.idle.wait(lock, [&state] { return state.running == 0; });
    return !std::exchange(state.failed, false);
}

bool AtomicFile::finishCommit(bool sync)
{
    if (fd_ < 0)
        return fail(error_.isEmpty() ? QStringLiteral("not open") : error_);
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        return fail(file_.errorString());
    file_.close();
    if (sync && ::fsync(fd_) != 0)
        return fail(systemError(errno));
    // The write-out starts now, so the caller's later sync finds it done or under way.
    if (!sync)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(systemError(errno));
    tempPath_.clear();
    ::close(fd_);
    fd_ = -1;
    if (sync)
        syncFolder(QFileInfo(path_).absolutePath());
    removeStaleTemporaries(path_);
    return true;
}

void AtomicFile::cancel()
{
    if (file_.isOpen())
        file_.close();
    if (fd_ < 0)
        return;
    // Removed while still locked, so no cleaner takes it for a stale one of another write.
    if (!tempPath_.isEmpty())
        ::unlink(QFile::encodeName(tempPath_).constData());
    tempPath_.clear();
    ::close(fd_);
    fd_ = -1;
}

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile file(path);
    const bool ok = file.open() && file.file().write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString().isEmpty() ? file.file().errorString() : file.errorString();
    return ok;
}

void AtomicFile::removeStaleTemporaries(const QString& path)
{
    // Read straight from the folder, unsorted: a write into a folder of many files (a picture
    // cache) would otherwise list and sort all of them each time.
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray prefix = QFile::encodeName(target.fileName()) + QByteArray(kTempInfix.data(), kTempInfix.size());
    // Opened through open(), where ThreadSanitizer learns of the descriptor (opendir does not tell
    // it), so a number reused after a close inside Qt, which it does not see, is not taken for one
    // another thread still reads.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray candidate = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (!isTemporaryName(candidate, prefix))
            continue;
        const QByteArray name = folder + '/' + candidate;
        // Never follows a link, never waits on a pipe; only plain files are ours to remove.
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        // A write under way holds the lock; a killed one released it with its process.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
            ::unlink(name.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace lumora
