/*
 * Changes modes through whole trees, copies and removes items, and resolves links. Copying and
 * forced removal both use changeDirAttributesByRecursive(): a copy gets its attributes once the
 * data is in place, while a removal opens up the tree before deleting it. Items are examined with
 * lstat, so a link is seen as itself and not as its target. A failed mode change makes the result
 * false but does not stop the recursion.
 */
#include "foundation/extensions/FileManagerExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

bool lstatOf(const QString& path, struct stat* st) { return ::lstat(QFile::encodeName(path).constData(), st) == 0; }

// Changes the mode of a real folder through a descriptor opened without following links.
bool chmodFolder(const QString& path, unsigned mode)
{
    // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a non-folder, and fchmod then
    // acts on the very folder that was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
    ::close(fd);
    return ok;
}

bool apply(const QString& path, const FileAttributes& attr, bool folder)
{
    // No permissions given means nothing to change, which counts as success.
    if (!attr.posixPermissions)
        return true;
    if (folder)
        return chmodFolder(path, *attr.posixPermissions);
    // chmod follows links, so both callers rule links out first. The mask keeps the permission
    // bits with setuid, setgid and sticky.
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(*attr.posixPermissions & 07777)) == 0;
}

} // namespace

bool FileManagerExtensions::changeDirAttributesByRecursive(const FileAttributes& dirAttr,
                                                           const FileAttributes& fileAttr, const QString& folder)
{
    struct stat st {};
    if (folder.isEmpty() || !lstatOf(folder, &st) || !S_ISDIR(st.st_mode))
        return false;
    // The folder comes before its entries: in a forced removal it may need the 0700 before it can
    // be listed.
    bool ok = apply(folder, dirAttr, true);
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const QString entry = dir.filePath(name);
        struct stat est {};
        if (!lstatOf(entry, &est) || S_ISLNK(est.st_mode))
            continue;
        if (S_ISDIR(est.st_mode)) {
            if (!changeDirAttributesByRecursive(dirAttr, fileAttr, entry))
                ok = false;
        } else if (!apply(entry, fileAttr, false)) {
            ok = false;
        }
    }
    return ok;
}

bool FileManagerExtensions::copyPath(const QString& source, const QString& destination,
                                     const FileAttributes& dirAttr, const FileAttributes& fileAttr)
{
    struct stat st {};
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the name is taken.
    if (!lstatOf(source, &st) || QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return false;
    std::error_code error;
    std::filesystem::copy(fsPath(source), fsPath(destination),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error)
        return false;
    if (S_ISDIR(st.st_mode))
        return changeDirAttributesByRecursive(dirAttr, fileAttr, destination);
    // A copied file gets the file attributes (a link is left as it is).
    return S_ISLNK(st.st_mode) || apply(destination, fileAttr, false);
}

bool FileManagerExtensions::removeItemAtPath(const QString& path, bool force, QString* error)
{
    struct stat st {};
    if (path.isEmpty() || !lstatOf(path, &st)) {
        if (error)
            *error = QStringLiteral("No such file or folder: %1").arg(path);
        return false;
    }
    // Deleting an entry needs write and search rights on its folder, hence 0700. The result is
    // ignored because remove_all decides whether the removal worked.
    if (force && S_ISDIR(st.st_mode))
        changeDirAttributesByRecursive(FileAttributes{0700}, FileAttributes{0600}, path);
    std::error_code code;
    std::filesystem::remove_all(fsPath(path), code);
    if (code) {
        if (error)
            *error = QString::fromStdString(code.message());
        return false;
    }
    return true;
}

std::optional<QString> FileManagerExtensions::pathResolved(const QString& path)
{
    const QFileInfo info(path);
    // isSymLink() looks at the link itself, so a dangling link still yields its target.
    if (!info.isSymLink())
        return std::nullopt;
    const QString target = info.symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

bool FileManagerExtensions::isAliasPath(const QString& path) { return pathResolved(path).has_value(); }

QString FileManagerExtensions::resolveAliasPath(const QString& path) { return pathResolved(path).value_or(path); }

} // namespace lumora
