#pragma once

#include "foundation/controls/NSTextInputSelectCombobox.h"

namespace lumora {

// A combo box for ASCII input: preset to the Latin-only keyboard input.
class NSAsciiCombobox : public NSTextInputSelectCombobox {
    Q_OBJECT
public:
    explicit NSAsciiCombobox(QWidget* parent = nullptr);
};

} // namespace lumora
