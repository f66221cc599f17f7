/*
 * Presets Latin-only hints, which the base class announces when focus arrives.
 */
#include "foundation/controls/NSAsciiTextField.h"

namespace lumora {

NSAsciiTextField::NSAsciiTextField(QWidget* parent) : NSTextInputSelectTextField(parent)
{
    setInputSourceRef(currentASCIICapableInputSource());
}

} // namespace lumora
