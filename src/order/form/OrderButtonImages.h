#pragma once

#include <QSize>

namespace lumora {

class MouseOverButton;

// The order windows' buttons: the three-part "subwin_btn" pictures (normal, pressed, pointer
// over) made at the button's size, with the title drawn by the button.
void setOrderButtonImages(MouseOverButton* button, const QSize& size);

} // namespace lumora
