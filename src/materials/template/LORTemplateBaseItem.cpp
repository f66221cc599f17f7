#include "materials/template/LORTemplateBaseItem.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"

#include <QFileInfo>
#include <QWidget>

namespace lumora {

LORTemplateBaseItem::~LORTemplateBaseItem()
{
    // An item let go on a worker leaves its indicator to the grid's thread.
    if (_indicator)
        _indicator->deleteLater();
}

bool LORTemplateBaseItem::isMakeThumbnail() const
{
    std::lock_guard lock(madeLock_);
    return _isMakeThumbnail;
}

void LORTemplateBaseItem::setMakeThumbnailFlag(bool made)
{
    std::lock_guard lock(madeLock_);
    _isMakeThumbnail = made;
}

void LORTemplateBaseItem::releaseIndicator()
{
    if (!_indicator)
        return;
    _indicator->hide();
    _indicator->deleteLater();
    _indicator = nullptr;
}

bool LORTemplateBaseItem::makeSmallThumbnailFrom(const QString& thumbnail, bool force)
{
    if (!force && isMakeThumbnail())
        return false;
    if (thumbnail.isEmpty() || !QFileInfo::exists(thumbnail))
        return false;
    const QImage image =
        ThumbnailImageSource::newSmallThumbnail(thumbnail, _isUseOrientation, _readImageSizeVal, _colorSpaceRef);
    if (!image.isNull())
        _smallThumbCGImage = image;
    setMakeThumbnailFlag(true);
    return true;
}

} // namespace lumora
