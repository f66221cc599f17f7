#pragma once

// Small hand-made picture files for the readers' malformed-input tests, benchmarks and seed
// corpora: headers that promise more than the file holds.
#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace lumora::testing {

inline void appendBE32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

inline void appendLE16(QByteArray& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

inline void appendLE32(QByteArray& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
}

// One PNG chunk: length, type, data and CRC. `declaredLength` replaces the true length when set.
inline QByteArray pngChunk(const char type[4], const QByteArray& data, int64_t declaredLength = -1)
{
    QByteArray out;
    appendBE32(out, declaredLength >= 0 ? uint32_t(declaredLength) : uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    appendBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return out;
}

inline QByteArray pngSignature() { return QByteArray("\x89PNG\r\n\x1A\n", 8); }

// IHDR for a non-interlaced picture; colour type 0 grey, 2 RGB, 6 RGBA.
inline QByteArray pngHeader(uint32_t width, uint32_t height, int colorType = 0, int bitDepth = 8)
{
    QByteArray data;
    appendBE32(data, width);
    appendBE32(data, height);
    data += char(bitDepth);
    data += char(colorType);
    data += char(0); // deflate
    data += char(0); // adaptive filtering
    data += char(0); // not interlaced
    return pngChunk("IHDR", data);
}

inline QByteArray zlibCompress(const QByteArray& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

// The start of a zlib stream (flushed, never finished) that holds `raw`.
inline QByteArray zlibUnfinished(const QByteArray& raw)
{
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out(qsizetype(deflateBound(&z, uLong(raw.size())) + 16), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// An 8-bit grey PNG whose IDAT holds only the first 17 bytes of the compressed rows (not even
// the first row for a wide picture), then IEND: a header that promises far more than the file
// holds, 74 bytes for any size.
inline QByteArray pngWithMissingRows(uint32_t width, uint32_t height)
{
    const QByteArray rows = zlibUnfinished(QByteArray(qsizetype(std::min<uint32_t>(width, 4096)) + 1, '\0'));
    return pngSignature() + pngHeader(width, height) + pngChunk("IDAT", rows.left(17)) + pngChunk("IEND", {});
}

// A complete, valid 8-bit grey PNG of width x height from its rows (width bytes each), all
// pixel data in one IDAT chunk.
inline QByteArray pngFromRows(uint32_t width, uint32_t height, const QByteArray& pixels)
{
    QByteArray raw;
    raw.reserve(qsizetype(width + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
        raw += char(0) + pixels.mid(qsizetype(y) * width, width);
    return pngSignature() + pngHeader(width, height) + pngChunk("IDAT", zlibCompress(raw)) + pngChunk("IEND", {});
}

inline QByteArray pngComplete(uint32_t width, uint32_t height, char grey = '\x80')
{
    return pngFromRows(width, height, QByteArray(qsizetype(width) * height, grey));
}

// A 1 x 1 PNG header followed by an ancillary chunk that declares `declared` bytes while the file
// holds only `held` of them.
inline QByteArray pngWithOversizedChunk(const char type[4], uint32_t declared, int held = 16)
{
    QByteArray data(held, 'a');
    QByteArray chunk = pngChunk(type, data, declared);
    chunk.chop(4); // the file ends inside the chunk: no CRC
    return pngSignature() + pngHeader(1, 1) + chunk;
}

// A little-endian baseline TIFF of width x height 8-bit grey, `rowsPerStrip` rows a strip, every
// strip pointing at the same `strip` bytes. With `packBits` a short strip fails to decode (it is
// inside the file, so it is read, not refused unread).
inline QByteArray tiffGrey(uint32_t width, uint32_t height, uint32_t rowsPerStrip, const QByteArray& strip,
                           bool packBits)
{
    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    struct Tag {
        uint16_t tag, type;
        uint32_t value;
    };
    const Tag tags[] = {
        {256, 4, width},                       // ImageWidth
        {257, 4, height},                      // ImageLength
        {258, 3, 8},                           // BitsPerSample
        {259, 3, packBits ? 32773u : 1u},      // Compression
        {262, 3, 1},                           // Photometric: min is black
        {273, 4, 0},                           // StripOffsets (below)
        {277, 3, 1},                           // SamplesPerPixel
        {278, 4, rowsPerStrip},                // RowsPerStrip
        {279, 4, uint32_t(strip.size())},      // StripByteCounts
    };
    const uint32_t tagCount = sizeof tags / sizeof tags[0];
    const uint32_t ifdOffset = 8;
    const uint32_t arraysOffset = ifdOffset + 2 + tagCount * 12 + 4;
    const uint32_t dataOffset = strips > 1 ? arraysOffset + 8 * strips : arraysOffset;
    QByteArray out("II*\0", 4);
    appendLE32(out, ifdOffset);
    appendLE16(out, uint16_t(tagCount));
    for (const Tag& t : tags) {
        appendLE16(out, t.tag);
        appendLE16(out, t.type);
        const bool isArray = t.tag == 273 || t.tag == 279;
        appendLE32(out, isArray ? strips : 1);
        uint32_t v = t.value;
        if (isArray && strips > 1)
            v = arraysOffset + (t.tag == 273 ? 0 : 4 * strips);
        else if (t.tag == 273)
            v = dataOffset;
        if (t.type == 3) {
            appendLE16(out, uint16_t(v));
            appendLE16(out, 0);
        } else {
            appendLE32(out, v);
        }
    }
    appendLE32(out, 0);
    if (strips > 1) {
        for (uint32_t i = 0; i < strips; ++i)
            appendLE32(out, dataOffset);
        for (uint32_t i = 0; i < strips; ++i)
            appendLE32(out, uint32_t(strip.size()));
    }
    return out + strip;
}

} // namespace lumora::testing
