#pragma once

#include <QByteArray>

#include <optional>

namespace lumora {

// zlib streams (RFC 1950, not gzip, not raw deflate) at the default level. No state outside
// the call.
class KROZlib {
public:
    KROZlib() = delete;

    // The data compressed; empty data comes back as it is; nothing when compression fails.
    static std::optional<QByteArray> zlibDeflate(const QByteArray& data);
    // The data decompressed; empty data comes back as it is. Nothing, never part of the data,
    // when the stream is damaged or incomplete, or when it would give more than maxSize bytes
    // (callers pass what they expect at most, so a small stream cannot take all memory).
    static std::optional<QByteArray> zlibInflate(const QByteArray& data, qsizetype maxSize);
};

} // namespace lumora
