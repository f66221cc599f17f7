/*
 * Copies, restores, moves and removes files and folder trees for the saves. commitFile streams a
 * source into an AtomicFile and commits it only after the byte count matches; copyFolder walks a
 * tree and hands the files it replaces to commitFile. restoreFolder prunes first and copies
 * second, and moveFolder falls back to a copy when a rename fails. The tree walks carry on past a
 * failed entry and remember it, so false can mean that part of the work was done.
 */
#include "project/workers/ProjectFileCommit.h"

#include "foundation/utils/KROUtils.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumora {

namespace {

constexpr qint64 kCommitPiece = 1 << 20;

bool commitFailure(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ProjectFileCommit::commitFile(const QString& source, const QString& target, QString* error,
                                   const std::function<void(qint64)>& progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return commitFailure(error, in.errorString());
    if (!KROUtils::makeDirectoryFromFilePath(target))
        return commitFailure(error, QStringLiteral("cannot create the folder of ") + target);
    AtomicFile out(target);
    if (!out.open())
        return commitFailure(error, out.errorString());
    qint64 copied = 0;
    QByteArray piece;
    while (!(piece = in.read(kCommitPiece)).isEmpty()) {
        if (out.file().write(piece) != piece.size()) {
            out.cancel();
            return commitFailure(error, out.file().errorString());
        }
        copied += piece.size();
        if (progress)
            progress(copied);
    }
    // An empty read means either the end or an error, so the loop alone cannot tell a whole copy
    // from a cut one. A source of 2621440 bytes arrives as 1048576, 1048576 and 524288, and only
    // that full sum may be committed.
    if (in.error() != QFileDevice::NoError || copied != in.size()) {
        out.cancel();
        return commitFailure(error, in.errorString());
    }
    if (!out.commit())
        return commitFailure(error, out.errorString());
    return true;
}

bool ProjectFileCommit::isFolder(const QString& path)
{
    // isDir follows links, so a link to a folder has to be ruled out separately; otherwise
    // removePath would empty the folder behind it instead of removing the link.
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool ProjectFileCommit::removePath(const QString& path)
{
    const QFileInfo info(path);
    // exists also follows links and is false for one whose target is gone; such a link still
    // occupies the name and must be removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (isFolder(path))
        return KROUtils::deleteDirectory(path) && !QFileInfo::exists(path);
    return QFile::remove(path);
}

bool ProjectFileCommit::copyFolder(const QString& source, const QString& destination, bool overwrite)
{
    if (!isFolder(source) || !QDir().mkpath(destination))
        return false;
    bool whole = true;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString to = destination + QLatin1Char('/') + entry.fileName();
        // Tested before isDir, which is also true for a link to a folder and would send the
        // recursion out of the tree.
        if (entry.isSymLink()) {
            if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
                if (!overwrite)
                    continue;
                removePath(to);
            }
            // Creating a link fails where the name is taken, hence the removal above. The work
            // stands left of the && here and below, so an earlier failure does not skip it.
            whole = QFile::link(entry.symLinkTarget(), to) && whole;
        } else if (entry.isDir()) {
            whole = copyFolder(entry.filePath(), to, overwrite) && whole;
        } else {
            // QFile::copy refuses an existing target, so a replacement goes through commitFile.
            if (QFileInfo::exists(to)) {
                if (!overwrite)
                    continue;
                whole = commitFile(entry.filePath(), to) && whole;
            } else {
                whole = QFile::copy(entry.filePath(), to) && whole;
            }
        }
    }
    return whole;
}

namespace {

// Removes every entry under `destination` that `backup` does not hold.
bool removeEntriesNotIn(const QString& backup, const QString& destination)
{
    bool ok = true;
    const QFileInfoList entries =
        QDir(destination).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // With a/x and a/y in the destination and only a/x in the backup, folder a stays and the
        // recursion removes a/y. Contents are not compared here; the copy that follows renews
        // them.
        const QString kept = backup + QLatin1Char('/') + entry.fileName();
        const QFileInfo keptInfo(kept);
        if (!keptInfo.exists() && !keptInfo.isSymLink())
            ok = ProjectFileCommit::removePath(entry.filePath()) && ok;
        else if (ProjectFileCommit::isFolder(entry.filePath()) && ProjectFileCommit::isFolder(kept))
            ok = removeEntriesNotIn(kept, entry.filePath()) && ok;
    }
    return ok;
}

} // namespace

bool ProjectFileCommit::restoreFolder(const QString& backup, const QString& destination)
{
    if (!isFolder(backup))
        return false;
    // Kept for the result instead of returning early: the backup is put back even when a stray
    // entry could not be removed.
    const bool removed = removeEntriesNotIn(backup, destination);
    return copyFolder(backup, destination, true) && removed;
}

bool ProjectFileCommit::moveFolder(const QString& source, const QString& destination)
{
    if (!QFileInfo::exists(source))
        return false;
    if (QDir().rename(source, destination))
        return true;
    // The source is removed only after a complete copy, so a failure here leaves it intact.
    if (!copyFolder(source, destination, true))
        return false;
    return removePath(source);
}

} // namespace lumora
