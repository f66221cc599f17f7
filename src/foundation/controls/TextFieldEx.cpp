/*
 * A label whose width limit acts in setFrame() alone; setMaxWidth() stores the limit and resizes
 * nothing.
 */
#include "foundation/controls/TextFieldEx.h"

#include <QFontMetricsF>

namespace lumora {

TextFieldEx::TextFieldEx(QWidget* parent) : QLabel(parent) {}

TextFieldEx::TextFieldEx(const QRect& frame, QWidget* parent) : QLabel(parent)
{
    setGeometry(frame);
    maxWidth_ = frame.width();
}

void TextFieldEx::setFrame(const QRect& frame)
{
    QRect r = frame;
    // The cast is reached only when the limit is below an int width, so the huge default is never
    // converted.
    if (r.width() > maxWidth_)
        r.setWidth(int(maxWidth_));
    setGeometry(r);
}

QSizeF TextFieldEx::getTextSize() const
{
    if (text().isEmpty())
        return {0.0, 0.0};
    return QFontMetricsF(font()).size(0, text());
}

} // namespace lumora
