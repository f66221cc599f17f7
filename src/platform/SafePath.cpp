/*
 * Checks an outside name piece by piece, then joins it to the folder and checks the cleaned result
 * once more.
 */
#include "platform/SafePath.h"

#include <QDir>

namespace lumora {

std::optional<QString> safeJoinPath(const QString& folder, const QString& name, bool allowSubfolders)
{
    if (folder.isEmpty() || name.isEmpty() || name.startsWith(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return std::nullopt;
    // Empty pieces vanish, so "a//b/" counts as the two components a and b.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || (!allowSubfolders && parts.size() != 1))
        return std::nullopt;
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
        for (const QChar c : part)
            if (c.unicode() < 0x20)
                return std::nullopt;
    }
    const QString base = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // Comparing with the slash included keeps "/data" from matching "/database". The root folder
    // needs its own case, since "/" plus a slash would be "//".
    if (!joined.startsWith(base + QLatin1Char('/')) && !(base == QLatin1String("/") && joined.size() > 1))
        return std::nullopt;
    return joined;
}

} // namespace lumora
