/*
 * Sets the chosen input-method hints on each focus gain, before QLineEdit's own handling; an unset
 * source changes nothing.
 */
#include "foundation/controls/NSTextInputSelectTextField.h"

namespace lumora {

NSTextInputSelectTextField::NSTextInputSelectTextField(QWidget* parent) : QLineEdit(parent) {}

void NSTextInputSelectTextField::focusInEvent(QFocusEvent* event)
{
    if (inputSourceRef_)
        setInputMethodHints(*inputSourceRef_);
    QLineEdit::focusInEvent(event);
}

} // namespace lumora
