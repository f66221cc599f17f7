#pragma once

#include <QHash>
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
    // Renders a page for a screen of that device pixel ratio (that many times the pixels).
    using RatioRenderer = std::function<QImage(int index, qreal ratio)>;

    // `folder` is emptied now and removed with the cache.
    PreviewImageCache(const QString& folder, int pageCount, Renderer renderer);
    PreviewImageCache(const QString& folder, int pageCount, RatioRenderer renderer);
    ~PreviewImageCache();
    PreviewImageCache(const PreviewImageCache&) = delete;
    PreviewImageCache& operator=(const PreviewImageCache&) = delete;

    // The folder the preview uses inside the run's private folder.
    static QString defaultFolder();

    int pageCount() const { return _pageCount; }
    // The preview image of a page for a screen of that device pixel ratio, marked with it; a
    // null image only for an index outside the book or a page that cannot be rendered. Each
    // ratio has images of its own.
    QImage previewImage(int index, qreal ratio = 1);
    // The cache file of a page at a ratio, empty while it has none.
    QString cachePath(int index, qreal ratio = 1) const;
    int renderCount() const { return _renderCount; }

private:
    static qint64 ratioKey(qreal ratio);

    QString _folder;
    int _pageCount = 0;
    // The files of each ratio (in thousandths), one per page.
    QHash<qint64, QStringList> _paths;
    RatioRenderer _renderer;
    int _renderCount = 0;
};

} // namespace lumora
