#include "foundation/codec/KROZlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace lumora {

namespace {

constexpr qsizetype kMaxStep = std::numeric_limits<uInt>::max();

// Points the stream's input at the next part of data (zlib counts in 32 bits).
void feedInput(z_stream& stream, const QByteArray& data, qsizetype& offset)
{
    if (stream.avail_in == 0 && offset < data.size()) {
        const qsizetype n = std::min(data.size() - offset, kMaxStep);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + offset));
        stream.avail_in = static_cast<uInt>(n);
        offset += n;
    }
}

} // namespace

std::optional<QByteArray> KROZlib::zlibDeflate(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    QByteArray out;
    out.resize(16384);
    qsizetype written = 0;
    qsizetype offset = 0;
    int result = Z_OK;
    for (;;) {
        if (written == out.size())
            out.resize(out.size() + std::max<qsizetype>(16384, out.size() / 2));
        feedInput(stream, data, offset);
        const int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
        const qsizetype space = std::min(out.size() - written, kMaxStep);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(space);
        result = deflate(&stream, flush);
        written += space - stream.avail_out;
        // Only a finished stream is a result: anything else would be a truncated one.
        if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
            break;
    }
    const bool ended = deflateEnd(&stream) == Z_OK;
    if (result != Z_STREAM_END || !ended)
        return std::nullopt;
    out.truncate(written);
    return out;
}

std::optional<QByteArray> KROZlib::zlibInflate(const QByteArray& data, qsizetype maxSize)
{
    if (data.isEmpty())
        return data;
    if (maxSize < 0)
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // One byte of room beyond the limit tells a stream that ends there from one that goes on.
    const qsizetype cap = maxSize == std::numeric_limits<qsizetype>::max() ? maxSize : maxSize + 1;
    QByteArray out;
    out.resize(std::min(cap, data.size() + data.size() / 2));
    qsizetype written = 0;
    qsizetype offset = 0;
    int result = Z_OK;
    for (;;) {
        if (written == out.size()) {
            if (out.size() == cap)
                break; // more output than the caller allows
            out.resize(std::min(cap, out.size() + std::max(data.size() / 2 + 1, out.size() / 2)));
        }
        feedInput(stream, data, offset);
        const qsizetype space = std::min(out.size() - written, kMaxStep);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(space);
        result = inflate(&stream, Z_SYNC_FLUSH);
        written += space - stream.avail_out;
        if (result != Z_OK)
            break;
    }
    // Z_BUF_ERROR here means the input ran out before the stream's end: a truncated stream.
    const bool ended = inflateEnd(&stream) == Z_OK;
    if (result != Z_STREAM_END || !ended || written > maxSize)
        return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace lumora
