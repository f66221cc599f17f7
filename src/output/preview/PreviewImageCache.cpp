/*
 * Renders page images on demand and keeps them as PNG files, looked up by pixel ratio and then by
 * page index. A request tries the recorded file first, falls back to the renderer, and records a
 * new file once it is completely written. Construction and destruction both delete the folder, so
 * two live caches must not share one.
 */
#include "output/preview/PreviewImageCache.h"

#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace lumora {

PreviewImageCache::PreviewImageCache(const QString& folder, int pageCount, Renderer renderer)
    : PreviewImageCache(folder, pageCount,
                        RatioRenderer([plain = std::move(renderer)](int index, qreal) {
                            return plain ? plain(index) : QImage();
                        }))
{
}

PreviewImageCache::PreviewImageCache(const QString& folder, int pageCount, RatioRenderer renderer)
    : _folder(folder)
    , _pageCount(std::max(0, pageCount))
    , _renderer(std::move(renderer))
{
    QDir(_folder).removeRecursively();
}

qint64 PreviewImageCache::ratioKey(qreal ratio)
{
    // Rounding to thousandths gives nearly equal ratios one key: 1.25 becomes 1250. Zero or less
    // counts as 1.
    return std::llround((ratio > 0 ? ratio : 1) * 1000);
}

PreviewImageCache::~PreviewImageCache()
{
    QDir(_folder).removeRecursively();
}

QString PreviewImageCache::defaultFolder()
{
    return QDir(StandardFolders::runTemporaryFolder()).filePath(QStringLiteral("PreviewImage"));
}

QString PreviewImageCache::cachePath(int index, qreal ratio) const
{
    const QStringList paths = _paths.value(ratioKey(ratio));
    return (index >= 0 && index < paths.size()) ? paths[index] : QString();
}

QImage PreviewImageCache::previewImage(int index, qreal ratio)
{
    if (index < 0 || index >= _pageCount)
        return QImage();
    // Written as a negation so that NaN also becomes 1.
    if (!(ratio > 0))
        ratio = 1;
    QStringList& paths = _paths[ratioKey(ratio)];
    while (paths.size() < _pageCount)
        paths.append(QString());
    if (!paths[index].isEmpty()) {
        QImage cached(paths[index], "PNG");
        if (!cached.isNull()) {
            // The ratio is set again after loading so that a cached image has the same logical
            // size as a fresh one.
            cached.setDevicePixelRatio(ratio);
            return cached;
        }
        // An unreadable file is dropped along with its entry, and the page is rendered below as if
        // new.
        QFile::remove(paths[index]);
        paths[index].clear();
    }
    QImage image = _renderer ? _renderer(index, ratio) : QImage();
    ++_renderCount;
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    if (QDir().mkpath(_folder)) {
        const QString path =
            QDir(_folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
        QSaveFile file(path);
        // The path is recorded after commit succeeds; on failure the entry stays empty, the image
        // is still returned, and the next request renders again.
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
            paths[index] = path;
    }
    return image;
}

} // namespace lumora
