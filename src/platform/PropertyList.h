#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace lumora {

// XML property lists. Values map to QVariant: dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qlonglong, real -> double, true/false -> bool,
// date -> QDateTime (UTC), data -> QByteArray.
class PropertyList {
public:
    // Malformed, truncated or oversized input gives nullopt and an error text, never a crash.
    static std::optional<QVariant> fromData(const QByteArray& data, QString* error = nullptr);
    static std::optional<QVariant> read(const QString& path, QString* error = nullptr);

    // Values of other types are refused (nullopt).
    static std::optional<QByteArray> toData(const QVariant& root, QString* error = nullptr);
    // Written to a temporary file and renamed: a failed write leaves the old file whole.
    static bool write(const QString& path, const QVariant& root, QString* error = nullptr);
};

} // namespace lumora
