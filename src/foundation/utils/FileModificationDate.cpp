/*
 * Looks up modification dates for one path or for the direct entries of a folder, the second by
 * calling the first for each name.
 */
#include "foundation/utils/FileModificationDate.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

std::optional<QDateTime> FileModificationDate::fileModificationDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime date = info.lastModified();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QHash<QString, QDateTime>> FileModificationDate::fileModificationDatesFromFolderPath(
    const QString& folder)
{
    QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    QHash<QString, QDateTime> dates;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Entries without a usable date are left out, so the map can be smaller than the folder; an
    // empty folder gives an empty map, not nullopt.
    for (const QString& name : names)
        if (auto date = fileModificationDate(dir.filePath(name)))
            dates.insert(name, *date);
    return dates;
}

} // namespace lumora
