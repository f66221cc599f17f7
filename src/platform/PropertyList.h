#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lumora {

// XML property lists. Values map to QVariant: dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qlonglong (qulonglong above its range), real -> double,
// true/false -> bool, date -> QDateTime (UTC), data -> QByteArray.
class PropertyList {
public:
    // Malformed, truncated or oversized input gives nullopt and an error text, never a crash.
    // Whatever is read can be written again: dates outside the years 1 to 9999 in UTC are malformed.
    static std::optional<QVariant> fromData(const QByteArray& data, QString* error = nullptr);
    static std::optional<QVariant> read(const QString& path, QString* error = nullptr);

    // Only what reads back equal is written. Values of other types, invalid dates and dates
    // outside the years 1 to 9999 are refused (nullopt). Characters XML cannot hold (control
    // characters, NUL, U+FFFE, U+FFFF, unpaired surrogates) are written as U+FFFD and each value
    // so changed is named in `warnings`. Unsigned integers beyond the signed range read back as
    // qulonglong; dates keep their milliseconds.
    static std::optional<QByteArray> toData(const QVariant& root, QString* error = nullptr,
                                            QStringList* warnings = nullptr);
    // Written through a temporary file beside it (AtomicFile): a failed write leaves the old file
    // whole, and temporaries left by killed writes of this file are removed.
    static bool write(const QString& path, const QVariant& root, QString* error = nullptr,
                      QStringList* warnings = nullptr);
};

} // namespace lumora
