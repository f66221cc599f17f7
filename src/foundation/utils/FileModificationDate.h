#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace lumora {

// Modification dates as the folder watcher compares them. Links are followed.
struct FileModificationDate {
    // Nothing when nothing exists at the path (a dangling link included).
    static std::optional<QDateTime> fileModificationDate(const QString& path);
    // Entry name -> date for every entry of the folder; nothing when the folder does not exist.
    static std::optional<QHash<QString, QDateTime>> fileModificationDatesFromFolderPath(const QString& folder);
};

} // namespace lumora
