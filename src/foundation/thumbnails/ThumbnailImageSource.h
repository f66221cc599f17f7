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
// the small thumbnail, both over the image I/O layer.
namespace ThumbnailImageSource {

// Keys of the property dictionary (those of the platform's image properties).
inline constexpr const char* kPixelWidth = "PixelWidth";
inline constexpr const char* kPixelHeight = "PixelHeight";
inline constexpr const char* kOrientation = "Orientation";
inline constexpr const char* kTIFFDictionary = "{TIFF}";
inline constexpr const char* kExifDictionary = "{Exif}";
inline constexpr const char* kExifDateTimeOriginal = "DateTimeOriginal";
inline constexpr const char* kColorModel = "ColorModel";
inline constexpr const char* kDepth = "Depth";

// Pixel size, colour model and depth, orientation (top level and TIFF directory) and the EXIF
// capture date of image 0.
// Empty map when the file is not a readable image.
QVariantMap readImageProperties(const QString& path);

// The preview image utility's thumbnail: longer side at most `maxSize`, upright when
// `useOrientation`, matched into `colorSpace`. Null image when the file cannot be read.
QImage newSmallThumbnail(const QString& path, bool useOrientation, qint64 maxSize,
                         const std::shared_ptr<const gfx::ColorSpace>& colorSpace);
// The same for a screen of device pixel ratio `ratio`: `maxSize` logical pixels, so up to
// maxSize x ratio real ones, the image marked with the ratio.
QImage newSmallThumbnailAt(const QString& path, bool useOrientation, qint64 maxSize, qreal ratio,
                           const std::shared_ptr<const gfx::ColorSpace>& colorSpace);

} // namespace ThumbnailImageSource
} // namespace lumora
