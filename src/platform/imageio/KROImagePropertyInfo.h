#pragma once

#include <QSize>
#include <QString>

namespace lumora {

// Picture sizes straight from file headers, without the image reader.
class KROImagePropertyInfo {
public:
    // Width and height from the JPEG frame header; an empty size when there is none.
    static QSize getSizeByJpeg(const QString& path);
    // Width and height of the primary image of a HEIC/HEIF file as stored (before any rotation),
    // and its EXIF orientation 1..8 (1 when the file gives none); an empty size when unreadable.
    static QSize getSizeByHeic(const QString& path, int* orientation);
};

} // namespace lumora
