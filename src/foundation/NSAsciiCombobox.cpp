/*
 * Gives each new combo box the ASCII-capable input source that NSAsciiTextField looks up.
 */
#include "foundation/NSAsciiCombobox.h"

#include "foundation/NSAsciiTextField.h"

namespace lumora {

NSAsciiCombobox::NSAsciiCombobox(QWidget* parent) : NSTextInputSelectCombobox(parent)
{
    setInputSourceRef(NSAsciiTextField::currentASCIICapableInputSource());
}

} // namespace lumora
