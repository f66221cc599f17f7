/*
 * Draws pictures at a screen's pixel ratio and caches one per ratio.
 */
#include "foundation/thumbnails/DensityPicture.h"

#include <QPainter>

#include <cmath>

namespace lumora {

QImage DensityPicture::at(qreal ratio) const
{
    // Written as a negation so that NaN also falls back to 1.
    if (!(ratio > 0))
        ratio = 1;
    // Thousandths make a stable key: 1.25 becomes 1250, and 1.2501 shares it.
    const qint64 key = std::llround(ratio * 1000);
    // Held while the maker runs, so the maker must not call at() on this object.
    std::lock_guard lock(lock_);
    auto it = made_.constFind(key);
    if (it == made_.constEnd())
        it = made_.insert(key, maker_(ratio));
    return it.value();
}

QImage DensityPicture::painted(const QSize& logical, qreal ratio, const QColor& ground,
                               const std::function<void(QPainter&)>& paint)
{
    if (!(ratio > 0))
        ratio = 1;
    QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    QPainter p(&image);
    paint(p);
    return image;
}

} // namespace lumora
