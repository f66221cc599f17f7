/*
 * Paints the bar and the knob of a slider from named images. Both drawing methods ask namedImage()
 * for their picture on every call; it prefers the one ImageExtensions finds and otherwise paints a
 * substitute in code. The background colour is the only state kept between calls: it starts as the
 * palette's button colour and is filled in under the bar image.
 */
#include "foundation/controls/KROSliderCell.h"

#include "foundation/extensions/ImageExtensions.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace lumora {

namespace {

// A name other than the three below gives a null image, and namedImage() passes that on to its
// caller.
QImage standInImage(const QString& name)
{
    if (name == QLatin1String("enlarge_slider_point")) {
        // Twice the 12 x 12 square that drawKnob() paints into, so the circle is scaled down
        // there.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        return image;
    }
    if (name == QLatin1String("enlarge_slider_bg")) {
        // The height of 7 equals the height drawBarInside() draws at, so the bar is stretched only
        // in width.
        QImage image(64, 7, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 140, 140));
        p.drawRoundedRect(QRectF(0, 1, 64, 5), 2.5, 2.5);
        return image;
    }
    if (name == QLatin1String("view_box_magnifier_bg")) {
        // A rounded box with a notch at the top middle pointing at the magnifier button.
        QImage image(160, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5, 8.5, 159, 39), 6, 6);
        QPainterPath notch;
        // The base of the notch at y 9 lies inside the box, which starts at 8.5, so the union has
        // one outline with no line between the two.
        notch.moveTo(72, 9);
        notch.lineTo(80, 0.5);
        notch.lineTo(88, 9);
        notch.closeSubpath();
        path = path.united(notch);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(QColor(222, 222, 222));
        p.drawPath(path);
        return image;
    }
    return {};
}

} // namespace

QImage KROSliderCell::namedImage(const QString& name)
{
    const QImage shipped = ImageExtensions::imageNamed(name);
    return shipped.isNull() ? standInImage(name) : shipped;
}

KROSliderCell::KROSliderCell() : bgColor_(QApplication::palette().color(QPalette::Button)) {}

void KROSliderCell::drawKnob(QPainter& painter, const QRectF& knobRect) const
{
    const QImage image = namedImage(QStringLiteral("enlarge_slider_point"));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(knobRect.x() + 2, knobRect.y() + 2, 12, 12), image);
}

void KROSliderCell::drawBarInside(QPainter& painter, const QRectF& barRect, bool flipped) const
{
    Q_UNUSED(flipped);
    painter.fillRect(barRect, bgColor_);
    const QImage image = namedImage(QStringLiteral("enlarge_slider_bg"));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // The image starts 5 from the left and ends 3 from the right: a bar 100 wide at x 0 shows it
    // from 5 to 97.
    painter.drawImage(QRectF(barRect.x() + 5, barRect.y() + 4, barRect.width() - 8, 7), image);
}

} // namespace lumora
