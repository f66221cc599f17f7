/*
 * A push button that paints itself from three pictures picked by its state. The mouse handlers
 * keep two flags, _isMouseOver and _isMouseDown, and request a repaint. paintEvent then asks
 * stateImageNames for the names, loads the pictures and draws them, or a plain rounded shape if
 * one fails to load. Clicks still come from QAbstractButton, so each handler also calls the base
 * class.
 */
#include "output/preview/PreviewMouseOverButton.h"

#include "foundation/extensions/ImageExtensions.h"

#include <QMouseEvent>
#include <QPainter>

namespace lumora {

PreviewMouseOverButton::PreviewMouseOverButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

QStringList PreviewMouseOverButton::stateImageNames() const
{
    // The pointer-over pictures are the plain ones and the resting ones the "hov" ones.
    QString stem;
    // The order sets the priority: disabled wins over pressed, and pressed over hovered, so a flag
    // left set when the button is disabled does not show.
    if (!isEnabled())
        stem = QStringLiteral("preview_top_bt_dis_");
    else if (_isMouseDown)
        stem = QStringLiteral("preview_top_bt_pus_");
    else if (_isMouseOver)
        stem = QStringLiteral("preview_top_bt_");
    else
        stem = QStringLiteral("preview_top_bt_hov_");
    return {stem + QStringLiteral("left"), stem + QStringLiteral("center"), stem + QStringLiteral("right")};
}

QSize PreviewMouseOverButton::sizeHint() const
{
    // The 24 pixels are room beside the title for both ends together: a title 60 wide asks for 84
    // by 26.
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 26);
}

void PreviewMouseOverButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled()) {
        _isMouseOver = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void PreviewMouseOverButton::leaveEvent(QEvent* event)
{
    _isMouseOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PreviewMouseOverButton::mousePressEvent(QMouseEvent* event)
{
    _isMouseDown = true;
    update();
    QAbstractButton::mousePressEvent(event);
}

void PreviewMouseOverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first and emits clicked from in here, so click handlers still find
    // isMouseDown() true.
    QAbstractButton::mouseReleaseEvent(event);
    _isMouseDown = false;
    update();
}

void PreviewMouseOverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QStringList names = stateImageNames();
    const QImage left = ImageExtensions::imageNamed(names[0]);
    const QImage center = ImageExtensions::imageNamed(names[1]);
    const QImage right = ImageExtensions::imageNamed(names[2]);
    const int h = height();
    if (left.isNull() || center.isNull() || right.isNull()) {
        // Stand-in shades when the pictures are missing.
        const QColor shade = !isEnabled() ? QColor(70, 70, 70) : _isMouseDown ? QColor(20, 20, 20)
                             : _isMouseOver                     ? QColor(110, 110, 110)
                                                                : QColor(50, 50, 50);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(shade);
        p.setPen(QColor(140, 140, 140));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    } else {
        p.drawImage(QRect(0, 0, left.width(), h), left);
        p.drawImage(QRect(width() - right.width(), 0, right.width(), h), right);
        // The centre fills what the ends leave: at width 100 with ends of 8 each it starts at 8
        // and is 84 wide.
        p.drawImage(QRect(left.width(), 0, width() - left.width() - right.width(), h), center);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? Qt::white : QColor(150, 150, 150));
        const int th = fontMetrics().height();
        p.drawText(QRect(0, h / 2 - th / 2, width(), th), Qt::AlignHCenter | Qt::AlignVCenter, text());
    }
}

} // namespace lumora
