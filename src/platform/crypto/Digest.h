#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumora::crypto {

// The 16-byte MD5 of the whole file; nothing when it cannot be opened or read (never the
// digest of an empty message for a file that could not be read).
std::optional<QByteArray> md5OfFile(const QString& path);

} // namespace lumora::crypto
