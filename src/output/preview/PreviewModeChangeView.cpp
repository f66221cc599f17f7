/*
 * Paints the bar from three pictures, all stretched to the widget's height, or as one dark grey
 * fill when even one of them is null.
 */
#include "output/preview/PreviewModeChangeView.h"

#include "foundation/extensions/ImageExtensions.h"

#include <QPainter>

namespace lumora {

void PreviewModeChangeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage left = ImageExtensions::imageNamed(QStringLiteral("preview_top_bg_left"));
    const QImage right = ImageExtensions::imageNamed(QStringLiteral("preview_top_bg_right"));
    const QImage center = ImageExtensions::imageNamed(QStringLiteral("preview_top_bg_center"));
    if (left.isNull() || right.isNull() || center.isNull()) {
        p.fillRect(rect(), QColor(40, 40, 40, 220)); // stand-in when the pictures are missing
        return;
    }
    const int h = height();
    p.drawImage(QRect(0, 0, left.width(), h), left);
    p.drawImage(QRect(width() - right.width(), 0, right.width(), h), right);
    // The centre takes what the ends leave: a bar 500 wide with ends of 20 gives it 460, starting
    // at 20.
    p.drawImage(QRect(left.width(), 0, width() - left.width() - right.width(), h), center);
}

} // namespace lumora
