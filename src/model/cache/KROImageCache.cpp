/*
 * Hands out cached copies of pictures and keeps the list of entries that lets an unchanged source
 * get its earlier copy back. A request searches the list, drops a matching entry whose copy has
 * vanished, and otherwise adds a new one. The mutex guards the list during requests and deletions;
 * the folder renames work on the disk alone.
 */
#include "model/cache/KROImageCache.h"

#include "foundation/utils/KROUtils.h"
#include "model/cache/KROCacheData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtGlobal>

namespace lumora {

// Defined here because destroying the vector's unique_ptr elements needs KROCacheData as a
// complete type, which the header only declares.
KROImageCache::KROImageCache() = default;
KROImageCache::~KROImageCache() = default;

KROImageCache& KROImageCache::sharedInstance()
{
    static KROImageCache cache;
    return cache;
}

QString KROImageCache::cacheFolderPath() { return KROUtils::appUserRootFolderPath() + QStringLiteral("/cache"); }

QString KROImageCache::tmpCacheFolderPath()
{
    return KROUtils::appUserRootFolderPath() + QStringLiteral("/.tmp_cache");
}

QString KROImageCache::cachePath(const QString& path) { return cachePath(path, nullptr); }

QString KROImageCache::cachePath(const QString& path, bool* copied)
{
    // Set in advance for the early returns; only the failed copy below turns it to false.
    if (copied)
        *copied = true;
    if (path.isEmpty() || path.startsWith(cacheFolderPath() + QLatin1Char('/')))
        return path;
    const std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _imageCache.begin(); it != _imageCache.end(); ++it) {
        if (!(*it)->isEqualImagePathTo(path))
            continue;
        if ((*it)->existCacheData())
            return (*it)->cachePath();
        // Erasing invalidates the iterator, so the loop has to end right here.
        _imageCache.erase(it);
        break;
    }
    auto entry = std::make_unique<KROCacheData>(path);
    // Without a copy the picture stays usable from its source; no entry is kept, so the next
    // request copies again.
    if (entry->cachePath().isEmpty()) {
        qWarning("picture cache: no copy of %s could be made in %s", qUtf8Printable(path),
                 qUtf8Printable(cacheFolderPath()));
        if (copied)
            *copied = false;
        return path;
    }
    const QString cached = entry->cachePath();
    _imageCache.push_back(std::move(entry));
    return cached;
}

void KROImageCache::deleteCache()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _imageCache.clear();
    KROUtils::deleteDirectory(cacheFolderPath());
}

void KROImageCache::deleteCacheKeeping(const QStringList& kept)
{
    const QString folder = cacheFolderPath();
    QSet<QString> keep;
    for (const QString& path : kept)
        if (path.startsWith(folder + QLatin1Char('/')))
            keep.insert(QDir::cleanPath(path));
    // deleteCache locks the same non-recursive mutex, so this branch must return before the lock
    // below is taken.
    if (keep.isEmpty()) {
        deleteCache();
        return;
    }
    const std::lock_guard<std::mutex> lock(_mutex);
    std::erase_if(_imageCache, [&keep](const std::unique_ptr<KROCacheData>& entry) {
        return !keep.contains(QDir::cleanPath(entry->cachePath()));
    });
    // Goes by the files on disk rather than the entries, so files without an entry are removed
    // too. Both sides pass through cleanPath, which makes "a//b" match "a/b".
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString entry = QDir::cleanPath(it.next()); !keep.contains(entry))
            QFile::remove(entry);
}

void KROImageCache::deleteTmp() { KROUtils::deleteDirectory(tmpCacheFolderPath()); }

bool KROImageCache::renameCache2Tmp() { return KROUtils::renameFrom(cacheFolderPath(), tmpCacheFolderPath()); }

bool KROImageCache::renameTmp2Cache() { return KROUtils::renameFrom(tmpCacheFolderPath(), cacheFolderPath()); }

} // namespace lumora
