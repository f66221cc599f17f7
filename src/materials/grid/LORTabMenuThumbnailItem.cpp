#include "materials/grid/LORTabMenuThumbnailItem.h"

#include <QFileInfo>

namespace lumora {

LORTabMenuThumbnailItem::LORTabMenuThumbnailItem() = default;
LORTabMenuThumbnailItem::~LORTabMenuThumbnailItem() = default;

void LORTabMenuThumbnailItem::setMakeThumbnailFlag(bool made)
{
    std::lock_guard lock(madeLock_);
    _isMakeThumbnail = made;
}

bool LORTabMenuThumbnailItem::isMakeThumbnail() const
{
    std::lock_guard lock(madeLock_);
    return _isMakeThumbnail;
}

void LORTabMenuThumbnailItem::makeSmallThumbnailForced(bool force)
{
    if (!force && isMakeThumbnail())
        return;
    const QString source = filePath();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    // A file that cannot be decoded leaves the item without an image: drawn as the error picture.
    setSmallThumbCGImage(newSmallThumbnailImage());
    setMakeThumbnailFlag(true);
}

std::unique_ptr<BaseThumbnailItem> LORTabMenuThumbnailItem::copy() const
{
    auto result = std::make_unique<LORTabMenuThumbnailItem>();
    copyInto(*result);
    return result;
}

} // namespace lumora
