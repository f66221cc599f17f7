/*
 * Confines names to a folder, replaces files by way of copies beside their targets, and sets the
 * permissions of a folder tree. The functions keep no state between calls. replaceFiles takes its
 * paths as they are given, so a caller with names from outside passes them through confinedPath
 * first.
 */
#include "app/service/KROUpdateFiles.h"

#include "platform/SafePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace lumora {

std::optional<QString> KROUpdateFiles::confinedPath(const QString& folder, const QString& name)
{
    QString relative = name;
    // Service names may begin with a separator: "/xml/a.xml" is treated as "xml/a.xml".
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const std::optional<QString> joined = safeJoinPath(folder, relative, /*allowSubfolders=*/true);
    if (!joined)
        return std::nullopt;
    // Walks down one part at a time. For "a/b.xml" under "/r" it tests "/r/a" and then
    // "/r/a/b.xml", since a link at either would lead out of the folder. Parts that don't exist
    // yet pass, and `folder` itself isn't tested.
    QString walked = QDir::cleanPath(folder);
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        if (QFileInfo(walked).isSymLink())
            return std::nullopt;
    }
    return joined;
}

bool KROUpdateFiles::replaceFiles(const QList<Replacement>& replacements, QString* failedPath)
{
    QStringList staged;
    // Removes the copies still listed in `staged`, so that list must name just those not yet
    // renamed.
    const auto fail = [&](const QString& path) {
        for (const QString& copy : staged)
            QFile::remove(copy);
        if (failedPath)
            *failedPath = path;
        return false;
    };
    for (const Replacement& r : replacements) {
        const QFileInfo target(r.target);
        if (!QDir().mkpath(target.absolutePath()) || target.isDir())
            return fail(r.target);
        QFile source(r.source);
        // Made in the target's own folder because rename() can't move a file from one file system
        // to another.
        QTemporaryFile copy(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".new-XXXXXX"));
        // The object goes out of scope with each pass, but its file has to last until the rename
        // loop.
        copy.setAutoRemove(false);
        if (!source.open(QIODevice::ReadOnly) || !copy.open())
            return fail(r.target);
        // Listed before any data is copied, so that a failure removes the partial copy too. The
        // order matches `replacements`, and the rename loop relies on equal indexes.
        staged.append(copy.fileName());
        char buffer[65536];
        for (;;) {
            const qint64 n = source.read(buffer, sizeof buffer);
            if (n < 0)
                return fail(r.source);
            if (n == 0)
                break;
            if (copy.write(buffer, n) != n)
                return fail(r.target);
        }
        if (!copy.flush() || copy.size() != source.size())
            return fail(r.target);
        // QTemporaryFile creates its file for the owner alone; the replacement has to be readable
        // by others as well.
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
        copy.close();
    }
    // Every copy is in place: now each rename replaces its target in one step.
    for (qsizetype i = 0; i < replacements.size(); ++i) {
        const QByteArray from = QFile::encodeName(staged[i]);
        const QByteArray to = QFile::encodeName(replacements[i].target);
        if (std::rename(from.constData(), to.constData()) != 0) {
            // The copies before i have already become their targets and stay. Only the rest is
            // left for fail() to remove.
            staged = staged.mid(i);
            return fail(replacements[i].target);
        }
    }
    return true;
}

void KROUpdateFiles::applyFolderModes(const QString& folder)
{
    const QFileDevice::Permissions folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther;
    const QFileDevice::Permissions fileMode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A missing folder is no error here, and a link is not followed to whatever it points at.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    QFile::setPermissions(folder, folderMode);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
        QFile::setPermissions(entry.filePath(), entry.isDir() ? folderMode : fileMode);
    }
}

} // namespace lumora
