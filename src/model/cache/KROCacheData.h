#pragma once

#include <QDateTime>
#include <QString>

namespace lumora {

// One entry of the picture-file cache: a source picture, its copy in the cache folder and the
// source's modification date when the copy was made.
class KROCacheData {
public:
    // Copies the picture into the cache folder (unless it lies there already).
    explicit KROCacheData(const QString& path);

    // The path of a copy of the file in the cache folder under a new name; the path itself when
    // it is empty or already in the cache folder. Empty when the copy could not be made.
    static QString moveCache(const QString& path);

    // The copy exists.
    bool existCacheData() const;
    // The same source path, unchanged since the copy was made.
    bool isEqualImagePathTo(const QString& path) const;
    QString cachePath() const { return _cachePath; }
    QString originalPath() const { return _originalPath; }

private:
    QString _originalPath;
    QString _cachePath;
    QDateTime _modificationDate;
};

} // namespace lumora
