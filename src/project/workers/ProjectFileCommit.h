#pragma once

#include <QString>

#include <functional>

namespace lumora {

// The file moves of the save workers. A target file is only ever replaced whole: the new bytes
// go to a temporary beside it, are synced and renamed over it, so a failure or a killed process
// leaves the previous file as it was.
struct ProjectFileCommit {
    // Copies `source` over `target` in that way. `progress`, when given, hears the bytes copied
    // after each piece.
    static bool commitFile(const QString& source, const QString& target, QString* error = nullptr,
                           const std::function<void(qint64)>& progress = {});
    // Copies the tree into `destination` (created when missing). Files already there are replaced
    // with `overwrite`, kept otherwise. Symbolic links are copied as links, never followed.
    static bool copyFolder(const QString& source, const QString& destination, bool overwrite);
    // `destination` becomes again what `backup` holds: what is not in the backup goes, the rest
    // is put back.
    static bool restoreFolder(const QString& backup, const QString& destination);
    // Renames, or copies and removes across volumes.
    static bool moveFolder(const QString& source, const QString& destination);
    // Removes a file, a link or a whole tree; true when nothing is left there.
    static bool removePath(const QString& path);
    static bool isFolder(const QString& path);
};

} // namespace lumora
