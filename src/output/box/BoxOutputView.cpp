/*
 * Fits a page, its mount area and its image boxes into the widget and paints them.
 * calcDrawLocation turns page coordinates into view rectangles and stores them; paintEvent only
 * draws what is stored, so after a resize the layout stays as it was until calcDrawLocation runs
 * again.
 */
#include "output/box/BoxOutputView.h"

#include "objects/KROBoxTemplate.h"
#include "foundation/extensions/ImageExtensions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {
QRectF boxViewQRect(const gfx::Rect& r) { return QRectF(r.minX(), r.minY(), r.width(), r.height()); }
} // namespace

BoxOutputView::BoxOutputView(QWidget* parent)
    : QWidget(parent)
{
    _boxImage = ImageExtensions::imageNamed(QStringLiteral("layoutbox"));
}

void BoxOutputView::calcDrawLocation(const QVariantMap& boxInfo, const QVariantList& boxMountArea,
                                     gfx::Size whiteBaseSize)
{
    _boxElementArray.clear();
    _whitebaseRect = gfx::Rect();
    _ratio = 0;
    _boxMountRect = gfx::Rect();
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(whiteBaseSize.width > 0) || !(whiteBaseSize.height > 0))
        return;
    // The smaller ratio keeps the whole page visible with a margin of 5 on the tighter axis. In a
    // 360 by 260 view a 3500 by 1000 page gets min(0.1, 0.25) = 0.1, so it is 350 by 100 at (5,
    // 80).
    _ratio = std::min((width() - 10) / whiteBaseSize.width, (height() - 10) / whiteBaseSize.height);
    if (!(_ratio > 0)) {
        _ratio = 0;
        return;
    }
    const double w = whiteBaseSize.width * _ratio, h = whiteBaseSize.height * _ratio;
    _whitebaseRect = gfx::Rect((width() - w) / 2, (height() - h) / 2, w, h);

    const gfx::Rect mount = KROBoxTemplate::getAllBoxMountArea(boxMountArea);
    _boxMountRect = gfx::Rect(mount.minX() * _ratio + _whitebaseRect.minX(), mount.minY() * _ratio + _whitebaseRect.minY(),
                              mount.width() * _ratio, mount.height() * _ratio);
    // Moves the mount area to the middle of the page. In the example above, a mount area 1500 wide
    // at page x 0 would start at view x 5; dx is 100, so it starts at 105. The boxes below need
    // the same shift to keep their places in it.
    const double dx = _whitebaseRect.midX() - _boxMountRect.midX();
    const double dy = _whitebaseRect.midY() - _boxMountRect.midY();
    _boxMountRect.origin.x += dx;
    _boxMountRect.origin.y += dy;

    const QVariantMap locates = KROBoxTemplate::getBoxLocates(boxInfo, boxMountArea, false, false);
    for (const QVariant& list : locates) {
        for (const QVariant& entry : list.toList()) {
            const QVariantMap box = entry.toMap();
            const gfx::Rect r = gfx::rectFromString(box.value(QStringLiteral("box_rect")).toString());
            BoxElement element;
            element.rect = gfx::Rect(r.minX() * _ratio + _whitebaseRect.minX() + dx,
                                     r.minY() * _ratio + _whitebaseRect.minY() + dy, r.width() * _ratio,
                                     r.height() * _ratio);
            element.degree = box.value(QStringLiteral("box_degree")).toDouble();
            _boxElementArray.push_back(element);
        }
    }
    update();
}

void BoxOutputView::paintEvent(QPaintEvent*)
{
    if (_whitebaseRect.isEmpty() || _ratio == 0)
        return;
    QPainter p(this);
    const QRect grey = boxViewQRect(_whitebaseRect).adjusted(-2, -2, 2, 2).toAlignedRect();
    p.fillRect(grey, QColor::fromRgbF(0.75, 0.75, 0.75));
    p.setPen(QPen(Qt::black, 1));
    // This frame lies just outside the grey area, so it must be drawn before the clip is set.
    p.drawRect(QRectF(grey).adjusted(-1.5, -1.5, 0.5, 0.5));
    p.setClipRect(grey);
    const QRect mount = boxViewQRect(_boxMountRect).toAlignedRect();
    p.fillRect(mount, Qt::white);
    p.drawRect(QRectF(mount).adjusted(-1.5, -1.5, 0.5, 0.5));
    for (const BoxElement& box : _boxElementArray) {
        const QRectF r = boxViewQRect(box.rect);
        p.save();
        // Turns the painter about the centre of the box, then moves back so that r can be drawn
        // unchanged. Without save and restore the angles would add up from box to box.
        p.translate(r.center());
        p.rotate(box.degree);
        p.translate(-r.center());
        if (!_boxImage.isNull())
            p.drawImage(r, _boxImage);
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawRect(r);
        p.restore();
    }
}

} // namespace lumora
