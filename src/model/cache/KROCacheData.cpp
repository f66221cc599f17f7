/*
 * Ties a source picture to a copy under a fresh UUID name in the cache folder. The constructor
 * copies first and reads the source's date afterwards, and the query methods later hold that
 * record against the disk.
 */
#include "model/cache/KROCacheData.h"

#include "foundation/utils/KROUtils.h"
#include "model/cache/KROImageCache.h"

#include <QFile>
#include <QFileInfo>

namespace lumora {

namespace {

bool insideCacheFolder(const QString& path)
{
    return path.startsWith(KROImageCache::cacheFolderPath() + QLatin1Char('/'));
}

} // namespace

KROCacheData::KROCacheData(const QString& path)
    : _originalPath(path), _cachePath(moveCache(path)), _modificationDate(QFileInfo(path).lastModified())
{
}

QString KROCacheData::moveCache(const QString& path)
{
    if (path.isEmpty() || insideCacheFolder(path))
        return path;
    const QString folder = KROImageCache::cacheFolderPath();
    if (!KROUtils::makeDirectory(folder))
        return {};
    const QString suffix = QFileInfo(path).suffix();
    QString target;
    // QFile::copy does not overwrite, so a name already taken is drawn again.
    do {
        target = folder + QLatin1Char('/') + KROUtils::stringWithUUID() + QLatin1Char('.') + suffix;
    } while (QFileInfo::exists(target));
    return QFile::copy(path, target) ? target : QString();
}

bool KROCacheData::existCacheData() const { return !_cachePath.isEmpty() && QFileInfo::exists(_cachePath); }

bool KROCacheData::isEqualImagePathTo(const QString& path) const
{
    // A missing file has an invalid date; without the validity test, a source missing both then
    // and now could pass as unchanged.
    const QDateTime modified = QFileInfo(path).lastModified();
    return path == _originalPath && modified.isValid() && modified == _modificationDate;
}

} // namespace lumora
