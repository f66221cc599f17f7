/*
 * Presets the combo with NSAsciiTextField's hints, which the base class applies on each focus.
 */
#include "foundation/controls/NSAsciiCombobox.h"

#include "foundation/controls/NSAsciiTextField.h"

namespace lumora {

NSAsciiCombobox::NSAsciiCombobox(QWidget* parent) : NSTextInputSelectCombobox(parent)
{
    setInputSourceRef(NSAsciiTextField::currentASCIICapableInputSource());
}

} // namespace lumora
