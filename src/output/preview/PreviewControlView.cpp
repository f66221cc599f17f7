/*
 * Paints the widget by stretching one named picture over its whole area, or a nearly opaque dark
 * grey fill when that picture is null.
 */
#include "output/preview/PreviewControlView.h"

#include "foundation/extensions/ImageExtensions.h"

#include <QPainter>

namespace lumora {

void PreviewControlView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage background = ImageExtensions::imageNamed(QStringLiteral("preview_btm_bg"));
    if (background.isNull())
        p.fillRect(rect(), QColor(40, 40, 40, 220)); // stand-in when the picture is missing
    else
        p.drawImage(QRectF(rect()), background);
}

} // namespace lumora
