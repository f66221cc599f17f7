/*
 * Loads stamp pictures from the definition folder and paints them, with PreviewStampLayout::copies
 * deciding where each copy goes.
 */
#include "output/preview/PreviewStampImage.h"

#include "foundation/utils/KROUtils.h"
#include "output/preview/PreviewStampLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace lumora {

QImage PreviewStampImage::loadStampPicture(const QString& relativePath, QString* absolutePath)
{
    if (relativePath.isEmpty())
        return QImage();
    const QString root = QDir::cleanPath(KROUtils::xmlRootFolderPath());
    const QString path = QDir::cleanPath(QDir(root).filePath(relativePath));
    // Both paths are cleaned first, so ".." parts are resolved before the comparison. The added
    // slash keeps a sibling such as "defs2" from matching the root "defs".
    if (!path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return QImage();
    if (absolutePath)
        *absolutePath = path;
    return QImage(path);
}

void PreviewStampImage::drawStamps(QPainter& painter, const std::vector<PreviewStampImage>& stamps,
                                   const gfx::Rect& limit)
{
    painter.save();
    // Intersecting keeps a clip the caller has already set, and restore brings it back afterwards.
    painter.setClipRect(QRectF(limit.minX(), limit.minY(), limit.width(), limit.height()), Qt::IntersectClip);
    for (const PreviewStampImage& stamp : stamps) {
        if (stamp.stampImage.isNull())
            continue;
        for (const gfx::Rect& r : PreviewStampLayout::copies(stamp.stampDrawRect, stamp.stampRepeat, limit))
            painter.drawImage(QRectF(r.minX(), r.minY(), r.width(), r.height()), stamp.stampImage);
    }
    painter.restore();
}

} // namespace lumora
