#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

namespace gfx {
class ColorSpace;
}

// The two places where thumbnail items touch image files: the properties of the first image and
// the small thumbnail. Both are stopgaps over QImageReader until the image I/O layer provides
// them; callers only go through these two functions so the swap stays local.
namespace ThumbnailImageSource {

// Keys of the property dictionary (those of the platform's image properties).
inline constexpr const char* kPixelWidth = "PixelWidth";
inline constexpr const char* kPixelHeight = "PixelHeight";
inline constexpr const char* kOrientation = "Orientation";
inline constexpr const char* kTIFFDictionary = "{TIFF}";
inline constexpr const char* kExifDictionary = "{Exif}";
inline constexpr const char* kExifDateTimeOriginal = "DateTimeOriginal";

// TEMPORARY (QImageReader): pixel width and height only; orientation and the EXIF capture date
// stay empty. Empty map when the file is not a readable image.
QVariantMap readImageProperties(const QString& path);

// TEMPORARY (QImageReader with a scaled size and automatic transform): a thumbnail whose larger
// side is at most `maxSize`, upright when `useOrientation`. Null image when the file cannot be
// read. The colour space is not applied yet.
QImage newSmallThumbnail(const QString& path, bool useOrientation, qint64 maxSize,
                         const std::shared_ptr<const gfx::ColorSpace>& colorSpace);

} // namespace ThumbnailImageSource
} // namespace lumora
