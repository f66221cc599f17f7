/*
 * Builds the bytes that the thumbnail reader's tests feed in: a small marked JPEG and two binary
 * layouts that carry thumbnails. A ProjectFileParts value goes through projectFileBytes, which
 * writes sizes and hashes into a zeroed header with putU64 and sha256Hex, then appends the sets,
 * the thumbnails and the documents in that order. The stored sizes are what leads a reader to the
 * first thumbnail, so header and data have to change together.
 */
#pragma once

#include "foundation/codec/Sha256.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>

namespace lumora::testing {

// A JPEG of the size with a red top-left quarter, so that a turned or mirrored picture shows.
inline QByteArray markerJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 120, 200));
    // The painter is a temporary, so painting has ended before the image is converted on the next
    // line.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::red);
    const auto picture = gfx::Image::fromQImage(image);
    return imageio::ImageDestination::encodeJPEG(*picture, {});
}

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    SHA256 digest;
    if (!bytes.isEmpty())
        digest.Push(bytes.constData(), uint32_t(bytes.size()));
    uint8_t value[32];
    digest.Final(value);
    return QByteArray(reinterpret_cast<const char*>(value), 32).toHex();
}

inline void putU64(QByteArray& bytes, qint64 offset, quint64 value)
{
    // Low byte first: 0x0102 becomes 02 01 and six zeros. The eight bytes must already lie inside
    // the array.
    for (int i = 0; i < 8; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// The parts of a project file that locate its first thumbnail; the rest stays zero.
struct ProjectFileParts {
    quint8 version = 17;
    quint8 pageCount = 2;
    QByteArray maskSet = "<mask-set/>";
    QByteArray sloppySet = "<sloppy-border-set/>";
    QByteArray organizerSet = "<organizer-thumbnail-set/>";
    QByteArray thumbnail;                 // of the first page
    QByteArray otherThumbnail = "second"; // of the second and later pages
    QByteArray thumbnailHash;             // empty: the right one
};

inline QByteArray projectFileBytes(const ProjectFileParts& s)
{
    const bool organizer = s.version > 4;
    // Versions above 4 carry a third size field at 544, which moves the page entries from 544 to
    // 560.
    const qint64 entries = organizer ? 560 : 544;
    QByteArray bytes(entries + 80 * s.pageCount, '\0');
    bytes[0] = char(s.version);
    bytes[7] = char(s.pageCount);
    putU64(bytes, 528, quint64(s.maskSet.size()));
    putU64(bytes, 536, quint64(s.sloppySet.size()));
    if (organizer)
        putU64(bytes, 544, quint64(s.organizerSet.size()));
    // With the default sets of 11, 20 and 26 bytes and two pages, the first thumbnail starts at
    // 560 + 160 + 57 = 777.
    QByteArray data = s.maskSet + s.sloppySet + (organizer ? s.organizerSet : QByteArray());
    QByteArray documents;
    for (int page = 0; page < s.pageCount; ++page) {
        const QByteArray thumb = page == 0 ? s.thumbnail : s.otherThumbnail;
        const QByteArray hash = page == 0 && !s.thumbnailHash.isEmpty() ? s.thumbnailHash : sha256Hex(thumb);
        const qint64 entry = entries + 80 * page;
        const QByteArray document = "<VuzovOrozMaker/>";
        putU64(bytes, entry, quint64(thumb.size()));
        putU64(bytes, entry + 8, quint64(document.size()));
        // Cut or padded to exactly 64, so that the replace keeps the length and later entries stay
        // at their offsets.
        bytes.replace(entry + 16, 64, hash.left(64).leftJustified(64, '0'));
        data += thumb;
        documents += document;
    }
    return bytes + data + documents;
}

inline QByteArray pageDataFileBytes(const QByteArray& thumbnail, const QByteArray& hash = {})
{
    QByteArray bytes(224, '\0');
    bytes[0] = char(17);
    bytes[1] = char(1);
    putU64(bytes, 144, quint64(thumbnail.size()));
    // The hash fills the last 64 bytes of the header, and the thumbnail follows directly at 224.
    bytes.replace(160, 64, (hash.isEmpty() ? sha256Hex(thumbnail) : hash).left(64).leftJustified(64, '0'));
    return bytes + thumbnail + "<VuzovOrozMaker/>";
}

} // namespace lumora::testing
