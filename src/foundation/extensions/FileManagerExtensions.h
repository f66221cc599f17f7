#pragma once

#include <QString>

#include <optional>

namespace lumora {

// Attributes given to folders or files by the recursive operations. Only the POSIX permissions
// carry over from the desktop this came from; owner groups and immutable flags do not exist here.
struct FileAttributes {
    std::optional<unsigned> posixPermissions;
};

// Operations added to the file manager: recursive attribute changes, copies with attributes,
// forced removal and alias (symbolic link) resolution. Symbolic links are never followed.
struct FileManagerExtensions {
    // False when `folder` is not a real folder. Every entry is visited; symbolic links are left
    // alone. True only when every change succeeded.
    static bool changeDirAttributesByRecursive(const FileAttributes& dirAttr, const FileAttributes& fileAttr,
                                               const QString& folder);
    // Copies the file or tree (links copied as links), then gives the copy the attributes.
    static bool copyPath(const QString& source, const QString& destination, const FileAttributes& dirAttr,
                         const FileAttributes& fileAttr);
    // Removes the item. With `force`, the tree is first made writable for its owner (never for
    // anyone else) so that read-only entries go too.
    static bool removeItemAtPath(const QString& path, bool force, QString* error = nullptr);

    // The path a symbolic link points to (absolute), or nothing when `path` is no link.
    static std::optional<QString> pathResolved(const QString& path);
    static bool isAliasPath(const QString& path);
    static QString resolveAliasPath(const QString& path);
};

} // namespace lumora
