#pragma once

#include "foundation/controls/NSTextInputSelectTextField.h"

namespace lumora {

// A text field for ASCII input: preset to the Latin-only keyboard input.
class NSAsciiTextField : public NSTextInputSelectTextField {
    Q_OBJECT
public:
    explicit NSAsciiTextField(QWidget* parent = nullptr);

    // The hints that stand for the current ASCII-capable keyboard input source.
    static Qt::InputMethodHints currentASCIICapableInputSource()
    {
        return Qt::ImhLatinOnly | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
    }
};

} // namespace lumora
