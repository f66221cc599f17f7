/*
 * Assembles the bytes of JPEG segments and ISO media boxes so that tests can state exactly what a
 * header reader meets. The helpers nest: the inner ones return a finished segment or box with its
 * length filled in, and jpegFile, heicFile and typicalHeic join these into whole files. Numbers
 * are big-endian throughout, written by putBE16 and putBE32. Lengths are taken from the payload,
 * so a test that needs a wrong one writes those bytes itself.
 */
#pragma once

// Hand-made JPEG and HEIC header bytes: only the parts a header reader looks at.
#include <QByteArray>
#include <QList>

#include <cstdint>

namespace lumora::testing {

inline void putBE16(QByteArray& out, uint32_t v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

inline void putBE32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// --- JPEG ---

inline QByteArray jpegSegment(uint8_t code, const QByteArray& payload)
{
    QByteArray out("\xFF", 1);
    out += char(code);
    // The length covers its own two bytes but not the marker: a 6-byte payload gives 8. Only 16
    // bits are written, so a payload may have at most 65,533 bytes.
    putBE16(out, uint32_t(payload.size() + 2));
    return out + payload;
}

inline QByteArray jfifSegment(int unit, int densityX, int densityY)
{
    // The explicit count keeps the zero byte after "JFIF", at which a plain C string would end.
    QByteArray p("JFIF\0\x01\x02", 7);
    p += char(unit);
    putBE16(p, uint32_t(densityX));
    putBE16(p, uint32_t(densityY));
    p += QByteArray(2, '\0'); // no thumbnail
    return jpegSegment(0xE0, p);
}

inline QByteArray frameSegment(int width, int height, int components, uint8_t code = 0xC0)
{
    QByteArray p;
    p += char(8);
    // A JPEG frame stores the height before the width, the reverse of the parameter order.
    putBE16(p, uint32_t(height));
    putBE16(p, uint32_t(width));
    p += char(components);
    for (int c = 0; c < components; ++c)
        p += QByteArray::fromRawData("\x01\x11\x00", 3);
    return jpegSegment(code, p);
}

// A profile of `size` bytes whose header names `space` ("RGB ", "CMYK", "GRAY").
inline QByteArray iccProfileBytes(const char* space, int size)
{
    // The filler is overwritten in three places: the size at offset 0, the colour space at 16 and
    // "acsp" at 36. `size` must therefore be at least 40.
    QByteArray p(size, '\0');
    for (int i = 0; i < size; ++i)
        p[i] = char((i * 7 + 3) & 0xFF);
    for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i)
        p[i] = char((uint32_t(size) >> shift) & 0xFF);
    p.replace(16, 4, QByteArray(space, 4));
    p.replace(36, 4, QByteArray("acsp", 4));
    return p;
}

inline QByteArray iccChunk(int sequence, int count, const QByteArray& data)
{
    // The name counts 12 bytes with its zero; with sequence and count, 14 bytes come before the
    // profile data.
    QByteArray p("ICC_PROFILE\0", 12);
    p += char(sequence);
    p += char(count);
    return jpegSegment(0xE2, p + data);
}

// The profile cut into `count` chunks (the last takes the rest), in the given order.
inline QList<QByteArray> iccChunks(const QByteArray& profile, int count)
{
    QList<QByteArray> chunks;
    // Rounds up so that no byte is left over: 900 bytes in 2 chunks are 450 each, while 10 in 3
    // would be 4, 4 and 2.
    const int length = int((profile.size() + count - 1) / count);
    for (int c = 0; c < count; ++c)
        chunks.append(iccChunk(c + 1, count, profile.mid(c * length, length)));
    return chunks;
}

inline QByteArray jpegFile(const QList<QByteArray>& segments)
{
    QByteArray out("\xFF\xD8", 2);
    for (const QByteArray& s : segments)
        out += s;
    // A scan header, four bytes of scan data and the end marker close the file, so the given
    // segments all lie before the scan.
    out += jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    out += QByteArray("\x12\x34\x56\x78", 4);
    out += QByteArray("\xFF\xD9", 2);
    return out;
}

// --- HEIC (ISO base media boxes) ---

inline QByteArray isoBox(const char* type, const QByteArray& payload)
{
    QByteArray out;
    // A box size includes its 8-byte header of size and type, so an empty box has size 8.
    putBE32(out, uint32_t(payload.size() + 8));
    return out + QByteArray(type, 4) + payload;
}

inline QByteArray isoFullBox(const char* type, int version, uint32_t flags, const QByteArray& payload)
{
    QByteArray p;
    // The version takes the top byte and the flags the lower 24 bits.
    putBE32(p, (uint32_t(version) << 24) | (flags & 0xFFFFFF));
    return isoBox(type, p + payload);
}

inline QByteArray ftypBox() { return isoBox("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16)); }

inline QByteArray ispeBox(uint32_t width, uint32_t height)
{
    QByteArray p;
    putBE32(p, width);
    putBE32(p, height);
    return isoFullBox("ispe", 0, 0, p);
}

inline QByteArray irotBox(int quarterTurns) { return isoBox("irot", QByteArray(1, char(quarterTurns))); }

inline QByteArray pitmBox(uint32_t item, int version = 0)
{
    QByteArray p;
    // Version 0 holds a 16-bit item id, later ones 32 bits; a larger id written with version 0
    // would lose its upper half.
    if (version == 0)
        putBE16(p, item);
    else
        putBE32(p, item);
    return isoFullBox("pitm", version, 0, p);
}

// Links one item to its properties, such as size and rotation.
struct IpmaEntry {
    uint32_t item;
    QList<int> properties; // 1-based indexes into ipco
};

inline QByteArray ipmaBox(const QList<IpmaEntry>& entries, int version = 0, bool wide = false)
{
    QByteArray p;
    putBE32(p, uint32_t(entries.size()));
    for (const IpmaEntry& e : entries) {
        if (version == 0)
            putBE16(p, e.item);
        else
            putBE32(p, e.item);
        p += char(e.properties.size());
        for (const int index : e.properties) {
            // The top bit is the essential flag: index 3 becomes 0x8003, or 0x83 in the narrow
            // form, which leaves 7 bits for the index. The box flags below tell the reader which
            // width was used.
            if (wide)
                putBE16(p, uint32_t(index) | 0x8000); // essential flag set
            else
                p += char(index | 0x80);
        }
    }
    return isoFullBox("ipma", version, wide ? 1 : 0, p);
}

inline QByteArray heicFile(const QByteArray& metaChildren, const QByteArray& before = {})
{
    return ftypBox() + before + isoFullBox("meta", 0, 0, metaChildren) + isoBox("mdat", QByteArray(16, '\x55'));
}

// A usual picture: item 1 primary with a 4032 x 3024 size and `quarterTurns` of rotation
// (none when negative), and a 320 x 240 thumbnail item 2.
inline QByteArray typicalHeic(int quarterTurns)
{
    // The thumbnail's size comes first, so the primary item needs index 2, and 3 for its rotation.
    // Simply taking the first size would give 320 x 240.
    QByteArray properties = ispeBox(320, 240) + ispeBox(4032, 3024);
    QList<int> primary{2};
    if (quarterTurns >= 0) {
        properties += irotBox(quarterTurns);
        primary.append(3);
    }
    const QByteArray meta = isoFullBox("hdlr", 0, 0, QByteArray(20, '\0')) + pitmBox(1) +
                            isoBox("iprp", isoBox("ipco", properties) + ipmaBox({{2, {1}}, {1, primary}}));
    return heicFile(meta);
}

} // namespace lumora::testing
