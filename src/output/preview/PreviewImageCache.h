#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumora {

// Preview images of the pages, rendered the first time a page is needed and then kept in files
// of a private folder for the rest of the preview, so that only the page on screen is held in
// memory. A file that cannot be written or read back is rendered again, never shown empty.
class PreviewImageCache {
public:
    using Renderer = std::function<QImage(int index)>;

    // `folder` is emptied now and removed with the cache.
    PreviewImageCache(const QString& folder, int pageCount, Renderer renderer);
    ~PreviewImageCache();
    PreviewImageCache(const PreviewImageCache&) = delete;
    PreviewImageCache& operator=(const PreviewImageCache&) = delete;

    // The folder the preview uses inside the run's private folder.
    static QString defaultFolder();

    int pageCount() const { return static_cast<int>(_paths.size()); }
    // The preview image of a page; a null image only for an index outside the book or a page
    // that cannot be rendered.
    QImage previewImage(int index);
    // The cache file of a page, empty while it has none.
    QString cachePath(int index) const;
    int renderCount() const { return _renderCount; }

private:
    QString _folder;
    QStringList _paths;
    Renderer _renderer;
    int _renderCount = 0;
};

} // namespace lumora
