#include "foundation/controls/KROSliderView.h"

#include "foundation/controls/KROSliderCell.h"

#include <QPainter>

namespace lumora {

KROSliderView::KROSliderView(QWidget* parent) : QWidget(parent) {}

void KROSliderView::setReverse(bool reverse)
{
    isReverse_ = reverse;
    update();
}

void KROSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!isReverse_) {
        painter.translate(0, height());
        painter.scale(1, -1);
    }
    painter.drawImage(QRectF(rect()), KROSliderCell::namedImage(QStringLiteral("view_box_magnifier_bg")));
}

} // namespace lumora
