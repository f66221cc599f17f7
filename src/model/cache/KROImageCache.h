#pragma once

#include "objects/KROImageCacheServices.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace lumora {

class KROCacheData;

// The picture-file cache of the run: pictures placed in a book are used from copies in the
// user's "cache" folder, so later changes to the user's files do not reach the book. A request
// for a source file that is unchanged since its copy was made gets the same copy. While another
// book is loaded or a book is converted, the folder can be set aside as ".tmp_cache" and brought
// back. Calls may come from the main thread and one worker.
class KROImageCache : public KROImageCacheServices {
public:
    KROImageCache();
    ~KROImageCache() override;

    static KROImageCache& sharedInstance();
    static QString cacheFolderPath();
    static QString tmpCacheFolderPath();

    // The copy to use for the picture. A picture that cannot be copied is used from where it
    // lies, and a later request tries the copy again.
    QString cachePath(const QString& path) override;
    // The same; `copied` tells whether the answer is a copy in the cache (or the path needs none),
    // false when the copy could not be made and the source itself is answered.
    QString cachePath(const QString& path, bool* copied);

    // Forgets every entry and deletes the cache folder.
    void deleteCache();
    // The same, except for the files named in `kept` (an open book still uses them, as its
    // boards): they and their entries stay.
    void deleteCacheKeeping(const QStringList& kept);
    void deleteTmp();
    // The entries are kept by both.
    bool renameCache2Tmp();
    bool renameTmp2Cache();

private:
    std::mutex _mutex;
    std::vector<std::unique_ptr<KROCacheData>> _imageCache;
};

} // namespace lumora
