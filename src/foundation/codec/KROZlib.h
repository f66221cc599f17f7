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
    // when the stream is damaged or incomplete.
    static std::optional<QByteArray> zlibInflate(const QByteArray& data);
};

} // namespace lumora
