/*
 * Stretches the image it holds over its whole area, without keeping the proportions, and paints
 * nothing while it has none.
 */
#include "editor/KROBoxOpeImageView.h"

#include <QPainter>

namespace lumora {

KROBoxOpeImageView::KROBoxOpeImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void KROBoxOpeImageView::setImage(const QImage& image)
{
    // Equal cache keys mean the same image contents, so setting the same image again costs no
    // repaint.
    if (image.cacheKey() == _image.cacheKey())
        return;
    _image = image;
    update();
}

void KROBoxOpeImageView::paintEvent(QPaintEvent*)
{
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), _image);
}

} // namespace lumora
