/*
 * Takes an item from waiting, with a busy bar in its cell, to made, with its small image drawn.
 * The made flag has its own lock because several threads use it, while the bar is a widget and
 * belongs to the main thread. Making stores the image first and sets the flag afterwards.
 */
#include "materials/template/LORTemplateBaseItem.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"

#include <QFileInfo>
#include <QPainter>
#include <QProgressBar>
#include <QWidget>

#include <cmath>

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

void LORTemplateBaseItem::attachIndicator(QWidget* parent)
{
    auto* indicator = new QProgressBar(parent);
    // An equal minimum and maximum give Qt's busy animation without a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(48, 10);
    indicator->hide();
    setIndicator(indicator);
}

void LORTemplateBaseItem::drawThumbnailOrIndicator(QPainter& p, const QRectF& imageRect, qreal ratio)
{
    if (!isMakeThumbnail()) {
        if (QWidget* indicator = _indicator.data()) {
            const QRect cell = thumbnailDisps().backRect.toAlignedRect();
            // Moved at each drawing, as the cell may have shifted; a bar of 48 by 10 goes 24 left
            // and 5 up from the cell's centre.
            indicator->move(cell.center() - QPoint(indicator->width() / 2, indicator->height() / 2));
            if (indicator->isHidden())
                indicator->show();
        }
        return;
    }
    releaseIndicator();
    const QRectF whole(std::floor(imageRect.x()), std::floor(imageRect.y()), std::ceil(imageRect.width()),
                       std::ceil(imageRect.height()));
    p.save();
    const QPointF centre = whole.center();
    // Shifting to the centre and back makes the image turn in place.
    p.translate(centre);
    p.rotate(double(rotate()));
    p.translate(-centre);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A cell image of 100 by 80 at ratio 2 asks for 200 by 160 device pixels.
    const QSize device(int(std::lround(whole.width() * ratio)), int(std::lround(whole.height() * ratio)));
    p.drawImage(whole, displayImage(device, ratio));
    p.restore();
}

bool LORTemplateBaseItem::makeSmallThumbnailFrom(const QString& thumbnail, bool force, qreal ratio)
{
    // An image made for ratio 1 does not count as made on a screen of ratio 2.
    if (!force && isMakeThumbnail() && hasSmallThumbnailAt(ratio))
        return false;
    if (thumbnail.isEmpty() || !QFileInfo::exists(thumbnail))
        return false;
    const QImage image = ThumbnailImageSource::newSmallThumbnailAt(thumbnail, _isUseOrientation, _readImageSizeVal,
                                                                   ratio, _colorSpaceRef);
    if (!image.isNull())
        setSmallThumbCGImage(image);
    // Set after a failed read too, or the busy bar would run on.
    setMakeThumbnailFlag(true);
    return true;
}

} // namespace lumora
