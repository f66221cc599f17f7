/*
 * Extracts the first page's thumbnail from a project or page-data container, checks it against the
 * hash stored beside its size, and decodes it. A file or a buffer is wrapped in a ByteSource, one
 * of two locators works out where the thumbnail lies, and extract() reads and verifies it for
 * both. Sizes in the data are treated as unproven: each read is range-checked and offsets are
 * added with an overflow test. Any failure gives an empty result without saying which step failed.
 */
#include "project/ProjectThumbnailReader.h"

#include "foundation/codec/Sha256.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageSource.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace lumora {

namespace {

// Random access to the bytes of a file or a buffer: `read` answers exactly `length` bytes at
// `offset`, or nothing.
struct ByteSource {
    qint64 size = 0;
    // Called through bytes(), which has already checked the range. The callbacks made below
    // capture their file or buffer by reference, so a ByteSource must not outlive it.
    std::function<std::optional<QByteArray>(qint64 offset, qint64 length)> read;

    bool holds(qint64 offset, qint64 length) const
    {
        // Subtracting avoids the overflow that offset + length could cause with a huge length.
        // With size 100 and offset 90, a length of 20 fails because only 10 bytes remain.
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }
    std::optional<QByteArray> bytes(qint64 offset, qint64 length) const
    {
        if (!holds(offset, length))
            return std::nullopt;
        return read(offset, length);
    }
    std::optional<quint8> byteAt(qint64 offset) const
    {
        const auto b = bytes(offset, 1);
        return b ? std::optional<quint8>(quint8(b->at(0))) : std::nullopt;
    }
    // Unsigned little-endian 64-bit value.
    std::optional<quint64> u64At(qint64 offset) const
    {
        const auto b = bytes(offset, 8);
        if (!b)
            return std::nullopt;
        quint64 value = 0;
        // Starts at the most significant byte, the last one. Bytes 10 01 (hex) followed by six
        // zeros give 0x0110, or 272. The quint8 cast keeps bytes above 127 from being
        // sign-extended.
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | quint8(b->at(i));
        return value;
    }
};

// a + b when the sum stays within the range a file offset can take.
std::optional<qint64> add(qint64 a, quint64 b)
{
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    // b may be any 64-bit value read from the data. It is compared with the limit first, so limit
    // - b cannot wrap.
    if (a < 0 || b > limit || quint64(a) > limit - b)
        return std::nullopt;
    return qint64(quint64(a) + b);
}

// Where the headers place the thumbnail, with the hash they state for it. The locators do not
// check that this range lies inside the data; extract() does.
struct Location {
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray hash;
};

std::optional<Location> locateInProject(const ByteSource& src)
{
    using R = ProjectThumbnailReader;
    const auto version = src.byteAt(0);
    // A single byte, so at most 255 pages. With no pages there is no first thumbnail.
    const auto pageCount = src.byteAt(7);
    if (!version || !pageCount || *pageCount == 0)
        return std::nullopt;
    const bool withOrganizer = *version > 4;
    const auto maskSize = src.u64At(R::kSetSizesOffset);
    const auto sloppySize = src.u64At(R::kSetSizesOffset + 8);
    // Up to version 4 there is no third size to read; the zero lets the sum below treat both
    // layouts alike.
    std::optional<quint64> organizerSize = quint64(0);
    if (withOrganizer)
        organizerSize = src.u64At(R::kSetSizesOffset + 16);
    if (!maskSize || !sloppySize || !organizerSize)
        return std::nullopt;
    const qint64 entry = withOrganizer ? R::kEntriesOffset : R::kEntriesOffsetV4;
    const auto thumbSize = src.u64At(entry);
    const auto hash = src.bytes(entry + 16, R::kHashLength);
    if (!thumbSize || !hash)
        return std::nullopt;
    // The data begin after every page entry: the three sets, then the thumbnails in page order.
    std::optional<qint64> offset = add(entry, quint64(*pageCount) * quint64(R::kPageEntrySize));
    if (offset && !src.holds(0, *offset))
        return std::nullopt;
    // If the entries end at 1000 and the sets take 200, 300 and 50 bytes, the first thumbnail
    // starts at 1550. Once a sum overflows, offset is empty and the remaining parts are skipped.
    for (const quint64 part : {*maskSize, *sloppySize, *organizerSize})
        if (offset)
            offset = add(*offset, part);
    // The size limit is checked before the cast to qint64 and before anything of that size is read
    // into memory.
    if (!offset || *thumbSize > quint64(R::kMaxThumbnailBytes))
        return std::nullopt;
    return Location{*offset, qint64(*thumbSize), *hash};
}

// Here the size, the hash and the thumbnail each have a fixed offset, so no sizes need adding up.
std::optional<Location> locateInPageData(const ByteSource& src)
{
    using R = ProjectThumbnailReader;
    const auto thumbSize = src.u64At(R::kPageDataSizeOffset);
    const auto hash = src.bytes(R::kPageDataHashOffset, R::kHashLength);
    if (!thumbSize || !hash || *thumbSize > quint64(R::kMaxThumbnailBytes))
        return std::nullopt;
    return Location{R::kPageDataThumbnailOffset, qint64(*thumbSize), *hash};
}

QByteArray lowerHex(const uint8_t* digest, int length)
{
    return QByteArray(reinterpret_cast<const char*>(digest), length).toHex();
}

std::optional<QByteArray> extract(const ByteSource& src, ProjectThumbnailReader::Container container)
{
    const std::optional<Location> where = container == ProjectThumbnailReader::Container::Project
                                              ? locateInProject(src)
                                              : locateInPageData(src);
    if (!where || where->size == 0 || !src.holds(where->offset, where->size))
        return std::nullopt;
    const std::optional<QByteArray> data = src.bytes(where->offset, where->size);
    if (!data)
        return std::nullopt;
    SHA256 digest;
    constexpr qint64 kBlock = 65536;
    // Hashes in blocks of 64 KiB with a shorter last one: 150000 bytes go in as 65536, 65536 and
    // 18928.
    for (qint64 at = 0; at < data->size(); at += kBlock)
        digest.Push(data->constData() + at, uint32_t(std::min(kBlock, data->size() - at)));
    uint8_t value[32];
    digest.Final(value);
    // The stored hash is hexadecimal text and may use either letter case. Data that does not match
    // is withheld altogether.
    if (lowerHex(value, 32).compare(where->hash, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return data;
}

} // namespace

// Kinds 7 and 11 share the project layout and 9 uses the page-data layout; any other kind has no
// container.
std::optional<ProjectThumbnailReader::Container> ProjectThumbnailReader::containerForKind(qint64 kind)
{
    switch (kind) {
    case 7:
    case 11:
        return Container::Project;
    case 9:
        return Container::PageData;
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> ProjectThumbnailReader::firstThumbnailData(const QString& path, Container container)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ByteSource src;
    src.size = file.size();
    src.read = [&file](qint64 offset, qint64 length) -> std::optional<QByteArray> {
        if (!file.seek(offset))
            return std::nullopt;
        QByteArray bytes = file.read(length);
        // A short read counts as a failure, for instance when the file has shrunk since its size
        // was taken.
        if (bytes.size() != length)
            return std::nullopt;
        return bytes;
    };
    return extract(src, container);
}

std::optional<QByteArray> ProjectThumbnailReader::firstThumbnailDataFromBytes(const QByteArray& bytes,
                                                                            Container container)
{
    ByteSource src;
    src.size = bytes.size();
    src.read = [&bytes](qint64 offset, qint64 length) -> std::optional<QByteArray> {
        // mid() would silently return fewer bytes past the end; the range check in
        // ByteSource::bytes() rules that out.
        return bytes.mid(offset, length);
    };
    return extract(src, container);
}

// Does no hash check of its own; firstThumbnail() passes in only data that extract() has verified.
// A null image means that the source or the thumbnail could not be created.
QImage ProjectThumbnailReader::decodeThumbnail(const QByteArray& jpeg)
{
    const std::unique_ptr<imageio::ImageSource> source = imageio::ImageSource::createWithData(jpeg);
    if (!source)
        return {};
    imageio::ImageSource::ThumbnailOptions options;
    options.maxPixelSize = kMaxDecodedPixels;
    options.fromImageAlways = true;
    std::shared_ptr<gfx::Image> image = source->createThumbnail(options);
    if (!image)
        return {};
    return gfx::Image::toQImage(image);
}

QImage ProjectThumbnailReader::firstThumbnail(const QString& path, qint64 kind)
{
    const std::optional<Container> container = containerForKind(kind);
    // An unsupported kind returns before the file is opened.
    if (!container)
        return {};
    const std::optional<QByteArray> data = firstThumbnailData(path, *container);
    return data ? decodeThumbnail(*data) : QImage();
}

} // namespace lumora
