#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumora {

// File steps shared by the definition-file and the software update: names from the service
// confined to their folders, replacements that never leave a half-written file behind, the
// folder modes of the definition folder.
struct KROUpdateFiles {
    struct Replacement {
        QString source; // a verified file
        QString target; // where it goes
    };

    // `name` below `folder`: leading separators dropped, then one or more plain components (no
    // "..", no absolute name) whose existing parts below the folder are no links. Nothing when
    // the name cannot be vouched for.
    static std::optional<QString> confinedPath(const QString& folder, const QString& name);
    // Copies every source to a new file beside its target, then renames each over its target.
    // When a copy fails, the copies made are removed and no target changes; false, with the
    // path that failed in `failedPath`, on any failure.
    static bool replaceFiles(const QList<Replacement>& replacements, QString* failedPath = nullptr);
    // Folders 0755 and files 0644 below `folder` (links left alone).
    static void applyFolderModes(const QString& folder);
};

} // namespace lumora
