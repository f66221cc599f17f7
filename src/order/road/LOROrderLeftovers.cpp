#include "order/road/LOROrderLeftovers.h"

#include "foundation/utils/KROUtilsPaths.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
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

} // namespace

qint64 LOROrderLeftovers::runFolderProcess(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^lumora-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

int LOROrderLeftovers::removeLeftoverOrderFolders(const QString& temporaryFolder)
{
    static const QRegularExpression orderFolder(QStringLiteral("^pdf-[A-Za-z0-9]{6}$"));
    const QDir root(temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder);
    int removed = 0;
    for (const QString& name : root.entryList({QStringLiteral("lumora-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString runPath = root.filePath(name);
        if (!ownFolder(runPath) || !processGone(runFolderProcess(name)))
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
        // What else a run left is not ours to judge; an empty folder goes with its orders.
        root.rmdir(name);
    }
    return removed;
}

} // namespace lumora
