/*
 * Draws a rounded plate and lays one line of text over it, centred in height.
 */
#include "app/infobar/BookChangeImageView.h"

#include <QLabel>
#include <QPainter>

namespace lumora {

BookChangeImageView::BookChangeImageView(QWidget* parent) : QWidget(parent)
{
    text_ = new QLabel(this);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    text_->setPalette(palette);
    resize(100, 24);
}

void BookChangeImageView::updateAlbumInfo(const QString& text)
{
    text_->setText(text);
    update();
}

void BookChangeImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = text_->sizeHint().height();
    // At the starting width of 100 the text gets 100 - 10 - 24 = 66 pixels; under 34 it gets 0,
    // not a negative width.
    text_->setGeometry(kEndWidth, (height() - h) / 2, std::max(0, width() - kEndWidth - kRightReserve), h);
}

void BookChangeImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xc0, 0xc4, 0xca));
    p.setBrush(QColor(0xf4, 0xf5, 0xf7));
    // The half-pixel inset puts the one-pixel outline on whole pixels and inside the widget.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), kEndWidth, kEndWidth);
}

} // namespace lumora
