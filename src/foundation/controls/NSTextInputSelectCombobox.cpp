#include "foundation/controls/NSTextInputSelectCombobox.h"

#include <QLineEdit>

namespace lumora {

NSTextInputSelectCombobox::NSTextInputSelectCombobox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
}

void NSTextInputSelectCombobox::focusInEvent(QFocusEvent* event)
{
    if (inputSourceRef_) {
        // The combo answers input-method queries through its line edit; both carry the hints.
        setInputMethodHints(*inputSourceRef_);
        if (lineEdit())
            lineEdit()->setInputMethodHints(*inputSourceRef_);
    }
    QComboBox::focusInEvent(event);
}

} // namespace lumora
