#include "order/road/LOROrderLeftovers.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// A real folder (not a link to one) of this user's.
bool ownFolder(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid();
}

// Only a process that is certainly gone frees its folder: one that runs under another user
// still counts as running.
bool processGone(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()) || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The run folder's lock, taken while its folders are removed: none while its run lives, seen
// from any process-id namespace. A folder without the lock file is one whose run ended between
// making the folder and the lock.
class EndedRun {
public:
    explicit EndedRun(const QString& runPath)
    {
        const QByteArray lock = QFile::encodeName(runPath + QLatin1Char('/') + QLatin1String(StandardFolders::kRunFolderLock));
        fd_ = ::open(lock.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        ended_ = fd_ >= 0 ? ::flock(fd_, LOCK_EX | LOCK_NB) == 0 : errno == ENOENT;
    }
    ~EndedRun()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EndedRun(const EndedRun&) = delete;
    EndedRun& operator=(const EndedRun&) = delete;
    bool ended() const { return ended_; }

private:
    int fd_ = -1;
    bool ended_ = false;
};

} // namespace

qint64 LOROrderLeftovers::runFolderProcess(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^lumora-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

int LOROrderLeftovers::removeLeftoverOrderFolders(const QString& temporaryFolder)
{
    // The print output's "pdf-XXXXXX", the wizard's "order-XXXXXX" and the confirmation's "order".
    static const QRegularExpression orderFolder(QStringLiteral("^((pdf|order)-[A-Za-z0-9]{6}|order)$"));
    const QDir root(temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder);
    int removed = 0;
    for (const QString& name : root.entryList({QStringLiteral("lumora-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString runPath = root.filePath(name);
        if (!ownFolder(runPath) || !processGone(runFolderProcess(name)))
            continue;
        const EndedRun lock(runPath);
        if (!lock.ended())
            continue;
        QDir run(runPath);
        for (const QString& child : run.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString path = run.filePath(child);
            if (!orderFolder.match(child).hasMatch() || !ownFolder(path))
                continue;
            if (QDir(path).removeRecursively())
                ++removed;
            else
                KROUtilsPaths::writeKROLog(QStringLiteral("Leftover order folder not removed:%1").arg(path));
        }
        // What else a run left is not ours to judge; a folder holding nothing but its lock goes
        // with its orders.
        if (run.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            == QStringList{QLatin1String(StandardFolders::kRunFolderLock)})
            run.remove(QLatin1String(StandardFolders::kRunFolderLock));
        root.rmdir(name);
    }
    return removed;
}

} // namespace lumora
