#include "foundation/thumbnails/LORPageThumbnailItem.h"

namespace lumora {

std::unique_ptr<BaseThumbnailItem> LORPageThumbnailItem::copy() const
{
    auto result = std::make_unique<LORPageThumbnailItem>();
    copyInto(*result);
    result->_thumbnailImage = _thumbnailImage.copy();
    result->_thumbIndex = _thumbIndex;
    return result;
}

} // namespace lumora
