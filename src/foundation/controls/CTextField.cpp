/*
 * Consumes Escape, action set or not, so a surrounding dialog does not close on it; other keys
 * edit normally.
 */
#include "foundation/controls/CTextField.h"

#include <QKeyEvent>

namespace lumora {

CTextField::CTextField(QWidget* parent) : QLineEdit(parent) {}

void CTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (action_)
            action_(this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace lumora
