/*
 * Turns a line edit's focus change into a notification, posted before the base class handles the
 * event.
 */
#include "order/form/InputOrderTextField.h"

#include "platform/NotificationCenter.h"

namespace lumora {

InputOrderTextField::InputOrderTextField(QWidget* parent) : QLineEdit(parent) {}

void InputOrderTextField::focusInEvent(QFocusEvent* event)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("InputOrderTextField"), {}, {}, this);
    QLineEdit::focusInEvent(event);
}

} // namespace lumora
