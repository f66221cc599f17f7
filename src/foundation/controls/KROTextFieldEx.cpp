/*
 * Lets the base class handle the mouse release first, then selects all text if the left button
 * came up.
 */
#include "foundation/controls/KROTextFieldEx.h"

#include <QMouseEvent>

namespace lumora {

KROTextFieldEx::KROTextFieldEx(QWidget* parent) : NSAsciiTextField(parent) {}

void KROTextFieldEx::mouseReleaseEvent(QMouseEvent* event)
{
    NSAsciiTextField::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        selectAll();
}

} // namespace lumora
