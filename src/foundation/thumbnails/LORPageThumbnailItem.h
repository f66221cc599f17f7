#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"

#include <QImage>

namespace lumora {

// A grid item that shows a page: the page's thumbnail image, its position in a page list and the
// file it came from (a project, template or page-data file, or nothing for pages of the open
// book) and the page's name. It answers filePath and fileName like any item.
class LORPageThumbnailItem : public BaseThumbnailItem {
public:
    LORPageThumbnailItem() = default;

    QImage thumbnailImage() const { return _thumbnailImage; }
    void setThumbnailImage(const QImage& image) { _thumbnailImage = image; }
    // The page drawn for its cell on a dense screen, on the cell's device pixels and marked with
    // the ratio; null until a page list made it. Main thread.
    QImage devicePageImage() const { return devicePageImage_; }
    void setDevicePageImage(const QImage& image) { devicePageImage_ = image; }
    // The page the item shows, as an identity only: the page list finds the live page by it and
    // never reads through it.
    const void* sourcePage() const { return sourcePage_; }
    void setSourcePage(const void* page) { sourcePage_ = page; }
    qint64 thumbIndex() const override { return _thumbIndex; }
    void setThumbIndex(qint64 index) { _thumbIndex = index; }
    // Only the path: unlike setImageFilePath, nothing is read from the file.
    void setPath(const QString& path) { _filePath = path; }
    // The page's name (character-set references expanded).
    QString pageName() const { return _pageName; }
    void setPageName(const QString& name) { _pageName = name; }

    std::unique_ptr<BaseThumbnailItem> copy() const override;

    // After the base keys "_thumbIndex" and "_pageName"; the image is not archived.
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    QImage _thumbnailImage;
    QImage devicePageImage_;
    const void* sourcePage_ = nullptr;
    QString _pageName;
    qint64 _thumbIndex = 0;
};

} // namespace lumora
