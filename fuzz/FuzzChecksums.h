#pragma once

// For the container targets: after the fuzzer changes a project or page-data file, its checksums
// are made right again (the header's, the thumbnails' and those of the checksummed documents
// inside), so the inputs get past the checks and the sizes, sets, thumbnails and documents behind
// them are what is fuzzed. The layout is the reader's own (CProject's constants).
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "foundation/codec/XmlChecksumDigest.h"
#include "project/engine/CProject.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace lumora::fuzz {

inline QByteArray sha256Hex(const char* bytes, qint64 length)
{
    SHA256 digest;
    if (length > 0)
        digest.Push(bytes, uint32_t(length));
    uint8_t value[32];
    digest.Final(value);
    return QByteArray(reinterpret_cast<const char*>(value), 32).toHex();
}

inline quint64 littleEndian(const QByteArray& bytes, qint64 offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

inline void putField(QByteArray& bytes, qint64 offset, const QByteArray& value)
{
    for (qsizetype i = 0; i < value.size(); ++i)
        bytes[offset + i] = value[i];
}

// The checksummed document in bytes[from, from + length) gets its valid checksum, when it has a
// well-formed value to replace.
inline void fixDocumentChecksum(QByteArray& bytes, qint64 from, qint64 length)
{
    if (from < 0 || length <= 0 || from > bytes.size() || length > bytes.size() - from)
        return;
    XmlChecksumDigest digest;
    if (!digest.feed(std::string_view(bytes.constData() + from, size_t(length))))
        return;
    uint8_t value[32];
    int64_t at = -1;
    if (!digest.finish(value, nullptr, &at) || at < 0 || at + 64 > length)
        return;
    putField(bytes, from + at, QByteArray(reinterpret_cast<const char*>(value), 32).toHex());
}

// A project file: the sets, thumbnails and page documents that lie inside the file, then the
// header, whose checksum covers the thumbnails' hashes.
inline void fixProjectFileChecksums(QByteArray& bytes)
{
    using P = CProject;
    if (bytes.size() < P::kHeaderLeadSize)
        return;
    const uint8_t version = uint8_t(bytes[0]);
    const int pageCount = quint8(bytes[7]);
    const bool organizer = version >= 5;
    const qint64 entriesOffset = organizer ? P::kPageEntriesOffset : P::kPageEntriesOffsetV4;
    const qint64 headerSize = entriesOffset + P::kPageEntrySize * pageCount;
    if (bytes.size() < headerSize)
        return;
    qint64 at = headerSize;
    const auto piece = [&](quint64 size, qint64* from) {
        if (size > quint64(bytes.size() - at))
            return false;
        *from = at;
        at += qint64(size);
        return true;
    };
    bool inside = true;
    for (int set = 0; set < (organizer ? 3 : 2) && inside; ++set) {
        const quint64 size = littleEndian(bytes, P::kSetSizesOffset + 8 * set, 8);
        qint64 from = 0;
        inside = piece(size, &from);
        if (inside)
            fixDocumentChecksum(bytes, from, qint64(size));
    }
    for (int i = 0; i < pageCount && inside; ++i) {
        const qint64 entry = entriesOffset + P::kPageEntrySize * i;
        const quint64 size = littleEndian(bytes, entry, 8);
        qint64 from = 0;
        inside = piece(size, &from);
        if (inside)
            putField(bytes, entry + 16, sha256Hex(bytes.constData() + from, qint64(size)));
    }
    for (int i = 0; i < pageCount && inside; ++i) {
        const qint64 entry = entriesOffset + P::kPageEntrySize * i;
        const quint64 size = littleEndian(bytes, entry + 8, 8);
        qint64 from = 0;
        inside = piece(size, &from);
        if (inside)
            fixDocumentChecksum(bytes, from, qint64(size));
    }
    // The header's checksum: its lead, the placeholder, and everything from the book strings on.
    const std::string placeholder = KROSha256::checksumPlaceholder();
    SHA256 digest;
    digest.Push(bytes.constData(), uint32_t(P::kHeaderLeadSize));
    digest.Push(placeholder.data(), uint32_t(placeholder.size()));
    digest.Push(bytes.constData() + P::kBookStringsOffset, uint32_t(headerSize - P::kBookStringsOffset));
    uint8_t value[32];
    digest.Final(value);
    putField(bytes, P::kChecksumOffset, QByteArray(reinterpret_cast<const char*>(value), 32).toHex());
}

// A page-data file: the thumbnail's hash and the page document, then the header's checksum,
// taken over the header with the placeholder in its place.
inline void fixPageDataFileChecksums(QByteArray& bytes)
{
    using P = CProject;
    if (bytes.size() < P::kPageDataHeaderSize)
        return;
    const quint64 thumbnailSize = littleEndian(bytes, P::kPageDataThumbnailSizeOffset, 8);
    const qint64 left = bytes.size() - P::kPageDataHeaderSize;
    if (thumbnailSize <= quint64(left)) {
        putField(bytes, P::kPageDataThumbnailHashOffset,
                 sha256Hex(bytes.constData() + P::kPageDataHeaderSize, qint64(thumbnailSize)));
        const qint64 document = P::kPageDataHeaderSize + qint64(thumbnailSize);
        fixDocumentChecksum(bytes, document, bytes.size() - document);
    }
    QByteArray header = bytes.left(P::kPageDataHeaderSize);
    putField(header, P::kChecksumOffset, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    putField(bytes, P::kChecksumOffset, sha256Hex(header.constData(), header.size()));
}

// The fuzzer's change, then the checksums made right again; the result must fit `maxSize`.
template <typename Fix>
size_t mutateKeepingChecksums(uint8_t* data, size_t size, size_t maxSize, Fix fix)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fix(bytes);
    if (size_t(bytes.size()) == size)
        std::copy(bytes.constData(), bytes.constData() + size, data);
    return size;
}

} // namespace lumora::fuzz
