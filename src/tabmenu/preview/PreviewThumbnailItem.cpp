/*
 * Copies a strip item: after copyInto, the index, name, pictures and finish rectangle follow;
 * QImage shares its pixels until one side writes.
 */
#include "tabmenu/preview/PreviewThumbnailItem.h"

namespace lumora {

std::unique_ptr<BaseThumbnailItem> PreviewThumbnailItem::copy() const
{
    auto item = std::make_unique<PreviewThumbnailItem>();
    copyInto(*item);
    item->setThumbIndex(thumbIndex());
    item->setPageName(pageName());
    item->setThumbnailImage(thumbnailImage());
    item->_cgImage = _cgImage;
    item->_finishRect = _finishRect;
    return item;
}

} // namespace lumora
