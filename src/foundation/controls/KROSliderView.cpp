/*
 * Paints one background picture over the whole widget and derives the window's outline from the
 * same drawing. paintEvent() and shapeRegion() share drawBackground(), so outline and picture
 * agree as long as both use the same size and direction. A caller that uses the region as a mask
 * must fetch it again after setReverse() or a resize.
 */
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

namespace {

void drawBackground(QPainter& painter, const QRect& rect, bool reverse)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!reverse) {
        // Mirrors the picture top to bottom: with a height of 48, y 0 lands on 48 and y 48 on 0.
        painter.translate(0, rect.height());
        painter.scale(1, -1);
    }
    painter.drawImage(QRectF(rect), KROSliderCell::namedImage(QStringLiteral("view_box_magnifier_bg")));
}

} // namespace

QRegion KROSliderView::shapeRegion() const
{
    if (width() <= 0 || height() <= 0)
        return {};
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter's scope closes before the pixels are read.
        QPainter painter(&image);
        drawBackground(painter, rect(), isReverse_);
    }
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(row[x]) < 128)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(row[x]) >= 128)
                ++x;
            // A row that ends in transparent pixels leaves start equal to x, and no empty
            // rectangle is added.
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

void KROSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBackground(painter, rect(), isReverse_);
}

} // namespace lumora
