#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace lumora {

namespace gfx {
class Image;
}
class KROPageServices;

// What the drawing objects ask of the open book (reached through AppServices::getAlbumObject).
class KROAlbumServices {
public:
    virtual ~KROAlbumServices() = default;

    // 2: picture files are linked where they lie, not copied into the picture cache.
    virtual qint64 saveMode() const = 0;
    // The thumbnail stored for that path, or null; adding replaces any stored for the path.
    virtual std::shared_ptr<gfx::Image> thumbImage(const QString& path) const = 0;
    virtual void addThumbImage(std::shared_ptr<gfx::Image> image, const QString& path) = 0;
    // Nothing is recorded or watched.
    virtual void addObservedPath(const QString& path) = 0;
    virtual void removeObservedPath(const QString& path) = 0;
    // The pages in page order.
    virtual std::vector<KROPageServices*> getPageArray() const = 0;
    // The first page whose number matches; null when there is none.
    virtual KROPageServices* getPageObjectAtPage(qint64 pageNum) const = 0;
};

} // namespace lumora
