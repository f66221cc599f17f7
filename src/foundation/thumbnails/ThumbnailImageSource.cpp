/*
 * Reads the properties and the small thumbnail of an image file, answering a failed read with an
 * empty map or a null QImage instead of an error. The functions share no state.
 * newSmallThumbnailAt works out the real pixel size and leaves the reading to newSmallThumbnail,
 * which gets a gfx::Image from the preview utility and converts it for Qt.
 */
#include "foundation/thumbnails/ThumbnailImageSource.h"

#include "foundation/utils/KROUtils.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageSource.h"

#include <cmath>

namespace lumora::ThumbnailImageSource {

QVariantMap readImageProperties(const QString& path)
{
    const auto source = imageio::ImageSource::createWithFile(path);
    if (!source || !source->properties())
        return {};
    const imageio::ImageProperties& p = *source->properties();
    // A size of zero or less counts as unreadable, so a map that is not empty has both pixel
    // sizes.
    if (p.width <= 0 || p.height <= 0)
        return {};
    QVariantMap properties;
    properties.insert(QLatin1String(kPixelWidth), p.width);
    properties.insert(QLatin1String(kPixelHeight), p.height);
    // From here on a key is added only when its value is known; callers must treat a missing key
    // as unknown.
    if (!p.colorModel.isEmpty())
        properties.insert(QLatin1String(kColorModel), p.colorModel);
    if (p.depth > 0)
        properties.insert(QLatin1String(kDepth), p.depth);
    if (p.orientation > 0)
        properties.insert(QLatin1String(kOrientation), p.orientation);
    if (p.tiffOrientation > 0)
        properties.insert(QLatin1String(kTIFFDictionary),
                          QVariantMap{{QLatin1String(kOrientation), p.tiffOrientation}});
    // Only the capture date counts, not the file's other date tags.
    const QString taken = p.exif.value(QStringLiteral("Exif.Photo.DateTimeOriginal")).toString();
    if (!taken.isEmpty())
        properties.insert(QLatin1String(kExifDictionary), QVariantMap{{QLatin1String(kExifDateTimeOriginal), taken}});
    return properties;
}

QImage newSmallThumbnail(const QString& path, bool useOrientation, qint64 maxSize,
                         const std::shared_ptr<const gfx::ColorSpace>& colorSpace)
{
    if (maxSize <= 0)
        return {};
    std::shared_ptr<gfx::Image> thumbnail =
        KROUtils::newPreviewImage(path, true, useOrientation, double(maxSize), colorSpace, nullptr, nullptr);
    if (!thumbnail)
        return {};
    return gfx::Image::toQImage(thumbnail);
}

QImage newSmallThumbnailAt(const QString& path, bool useOrientation, qint64 maxSize, qreal ratio,
                           const std::shared_ptr<const gfx::ColorSpace>& colorSpace)
{
    // The negated test also catches NaN, which falls back to 1 like zero and negative ratios.
    if (!(ratio > 0))
        ratio = 1;
    // With maxSize 100 and ratio 1.5 the limit is 150 real pixels; the ratio set below makes them
    // count as 100 logical ones.
    QImage image = newSmallThumbnail(path, useOrientation, qint64(std::lround(double(maxSize) * ratio)), colorSpace);
    if (!image.isNull())
        image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace lumora::ThumbnailImageSource
