#include "output/preview/PreviewImageCache.h"

#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace lumora {

PreviewImageCache::PreviewImageCache(const QString& folder, int pageCount, Renderer renderer)
    : _folder(folder)
    , _renderer(std::move(renderer))
{
    QDir(_folder).removeRecursively();
    for (int i = 0; i < std::max(0, pageCount); ++i)
        _paths.append(QString());
}

PreviewImageCache::~PreviewImageCache()
{
    QDir(_folder).removeRecursively();
}

QString PreviewImageCache::defaultFolder()
{
    return QDir(StandardFolders::runTemporaryFolder()).filePath(QStringLiteral("PreviewImage"));
}

QString PreviewImageCache::cachePath(int index) const
{
    return (index >= 0 && index < _paths.size()) ? _paths[index] : QString();
}

QImage PreviewImageCache::previewImage(int index)
{
    if (index < 0 || index >= _paths.size())
        return QImage();
    if (!_paths[index].isEmpty()) {
        QImage cached(_paths[index], "PNG");
        if (!cached.isNull())
            return cached;
        QFile::remove(_paths[index]);
        _paths[index].clear();
    }
    QImage image = _renderer ? _renderer(index) : QImage();
    ++_renderCount;
    if (image.isNull())
        return image;
    if (QDir().mkpath(_folder)) {
        const QString path =
            QDir(_folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
            _paths[index] = path;
    }
    return image;
}

} // namespace lumora
