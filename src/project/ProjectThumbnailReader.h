#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace lumora {

// Finds the first page's thumbnail in a project file (".kvd", also template projects) or a
// page-data file (".kvp") and checks it against the SHA-256 the file lists for it (either letter
// case). Every offset and size read from the file is checked against the file's length before
// anything is read or allocated, so a truncated, damaged or hostile file gives no thumbnail. The
// file is only read; nothing is written anywhere, so concurrent calls share nothing.
class ProjectThumbnailReader {
public:
    enum class Container { Project, PageData };

    // Project layout.
    static constexpr qint64 kSetSizesOffset = 528;     // mask-set and sloppy-border-set sizes
    static constexpr qint64 kEntriesOffset = 560;      // first page entry, format version 5 and later
    static constexpr qint64 kEntriesOffsetV4 = 544;    // format version 4 and earlier
    static constexpr qint64 kPageEntrySize = 80;       // thumbnail size, document size, hash
    // Page-data layout.
    static constexpr qint64 kPageDataSizeOffset = 144;
    static constexpr qint64 kPageDataHashOffset = 160;
    static constexpr qint64 kPageDataThumbnailOffset = 224;

    static constexpr qint64 kHashLength = 64;
    // A page thumbnail is small; a larger value is damage, not a thumbnail.
    static constexpr qint64 kMaxThumbnailBytes = 64ll * 1024 * 1024;
    // Longest side the decoded thumbnail is reduced to (the grids show it at 100 x 80).
    static constexpr int kMaxDecodedPixels = 512;

    // The container of the file dialog's grid kinds: 7 and 11 projects, 9 page-data files.
    static std::optional<Container> containerForKind(qint64 kind);

    // The stored JPEG bytes; nothing when the file has no pages or no thumbnail, is too short for
    // what its header says, or the bytes do not match their hash.
    static std::optional<QByteArray> firstThumbnailData(const QString& path, Container container);
    static std::optional<QByteArray> firstThumbnailDataFromBytes(const QByteArray& bytes, Container container);

    // The thumbnail decoded for the grid kind; a null image when there is none or it is no picture.
    static QImage firstThumbnail(const QString& path, qint64 kind);
    static QImage decodeThumbnail(const QByteArray& jpeg);
};

} // namespace lumora
