/*
 * Both functions ask QImageReader for the stored size first, then either report it or use it to
 * limit the decode; failures give an empty map or a null image.
 */
#include "foundation/ThumbnailImageSource.h"

#include <QImageReader>

namespace lumora::ThumbnailImageSource {

QVariantMap readImageProperties(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return {};
    QVariantMap properties;
    properties.insert(QLatin1String(kPixelWidth), size.width());
    properties.insert(QLatin1String(kPixelHeight), size.height());
    return properties;
}

QImage newSmallThumbnail(const QString& path, bool useOrientation, qint64 maxSize,
                         const std::shared_ptr<const gfx::ColorSpace>& /*colorSpace*/)
{
    if (maxSize <= 0)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(useOrientation);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return {};
    // The reader scales before it transforms, so the bound is applied to the stored size.
    QSize scaled = stored;
    // With maxSize 200, 4000x3000 becomes 200x150; expandedTo keeps a 1000x1 strip from ending
    // with height 0. Smaller images are not enlarged.
    if (stored.width() > maxSize || stored.height() > maxSize)
        scaled = stored.scaled(int(maxSize), int(maxSize), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A quarter turn applied later swaps the sides, which still fit because the bound is square.
    reader.setScaledSize(scaled);
    QImage image = reader.read();
    return image;
}

} // namespace lumora::ThumbnailImageSource
