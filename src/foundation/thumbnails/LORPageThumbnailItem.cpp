/*
 * Copies a page item and archives its index and name after the base item's values.
 */
#include "foundation/thumbnails/LORPageThumbnailItem.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

std::unique_ptr<BaseThumbnailItem> LORPageThumbnailItem::copy() const
{
    auto result = std::make_unique<LORPageThumbnailItem>();
    copyInto(*result);
    // Gives the copy its own pixels. The device image and the source page are not carried over, so
    // the copy starts with neither.
    result->_thumbnailImage = _thumbnailImage.copy();
    result->_thumbIndex = _thumbIndex;
    result->_pageName = _pageName;
    return result;
}

void LORPageThumbnailItem::encodeWithCoder(KeyedArchiver& coder) const
{
    BaseThumbnailItem::encodeWithCoder(coder);
    coder.encodeInt64(_thumbIndex, QStringLiteral("_thumbIndex"));
    coder.encodeString(_pageName, QStringLiteral("_pageName"));
}

bool LORPageThumbnailItem::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!BaseThumbnailItem::initWithCoder(coder))
        return false;
    // Page indexes stay far below the 32-bit range.
    _thumbIndex = coder.decodeInt32(QStringLiteral("_thumbIndex"));
    _pageName = coder.decodeString(QStringLiteral("_pageName"));
    // On false the members may already be overwritten, so the item should be discarded.
    return !coder.hasError();
}

} // namespace lumora
