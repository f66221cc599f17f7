#include "editor/KRODropBox.h"

#include "foundation/extensions/ImageExtensions.h"
#include "foundation/utils/KROUtilsGeometry.h"
#include "platform/Strings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace lumora {

namespace {

// The page view's coordinates of a point of the unturned highlight (origin, size).
QTransform dropBoxTransform(gfx::Point origin, double angle)
{
    // rotatePoint turns by minus the angle in the usual sense; the highlight is drawn the other way
    // so that containsPoint's turn brings a point back into the unturned square.
    QTransform t;
    t.translate(origin.x, origin.y);
    t.rotate(angle);
    return t;
}

} // namespace

KRODropBox::KRODropBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _viewString = localizedString(QStringLiteral("STR_MENU_C_DROP"));
    _imageDrop = ImageExtensions::imageNamed(QStringLiteral("imgDrop"));
}

void KRODropBox::setRotate(double angle)
{
    while (angle < 0)
        angle += 360;
    while (angle >= 360)
        angle -= 360;
    _rotate = angle;
}

void KRODropBox::setFrame(const gfx::Rect& rect)
{
    const gfx::Point centre{rect.midX(), rect.midY()};
    _frameOrigin = KROUtilsGeometry::rotatePoint(rect.origin, -_rotate, centre);
    _frameSize = rect.size;
    const QRectF turned =
        dropBoxTransform(_frameOrigin, _rotate).mapRect(QRectF(0, 0, _frameSize.width, _frameSize.height));
    setGeometry(turned.toAlignedRect());
    update();
}

bool KRODropBox::containsPoint(gfx::Point point) const
{
    const gfx::Point p = KROUtilsGeometry::rotatePoint(point, _rotate, _frameOrigin);
    return p.x >= _frameOrigin.x && p.x <= _frameOrigin.x + _frameSize.width && p.y >= _frameOrigin.y &&
           p.y <= _frameOrigin.y + _frameSize.height;
}

void KRODropBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-x(), -y());
    painter.setTransform(dropBoxTransform(_frameOrigin, _rotate), true);
    const QRectF r(0, 0, _frameSize.width, _frameSize.height);
    if (!_imageDrop.isNull())
        painter.drawImage(r, _imageDrop);
    // The caption is centred; its height is measured in the small font, as the text is laid out.
    QFont small = font();
    small.setPointSizeF(11);
    const QRectF measured = QFontMetricsF(small).boundingRect(QRectF(0, 0, r.width() - 4, 1e6),
                                                              Qt::AlignHCenter | Qt::TextWordWrap, _viewString);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(12);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(r.x() + 2, r.y() + r.height() / 2 - measured.height() / 2 + 2, r.width() - 4, r.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _viewString);
}

} // namespace lumora
