#pragma once

#include "foundation/thumbnails/LORPageThumbnailItem.h"

#include <QImage>
#include <QRectF>

namespace lumora {

// One page of the preview window's page strip: the page drawn once at its cell's size.
class PreviewThumbnailItem : public LORPageThumbnailItem {
public:
    QImage cgImage() const { return _cgImage; }
    void setCGImage(const QImage& image) { _cgImage = image; }
    QRectF finishRect() const { return _finishRect; }
    void setFinishRect(const QRectF& rect) { _finishRect = rect; }

    std::unique_ptr<BaseThumbnailItem> copy() const override;

private:
    QImage _cgImage;
    QRectF _finishRect;
};

} // namespace lumora
