#pragma once

class QMessageBox;

namespace lumora {

// Message boxes size themselves to their texts, not to their window title, which the window's
// title bar then cuts off. This widens a box so its whole title shows there, up to most of the
// screen's width; call it once the title is set, before the box is shown.
class AlertTitleWidth {
public:
    // Idempotent: a box already fitted is left as it is.
    static void fitTitle(QMessageBox& box);
    // Fits every message box of the application as it is shown, wherever it was made; once
    // per application.
    static void fitEveryBoxWhenShown();
    // The width a box needs for its title, in the box's own units.
    static int widthForTitle(const QMessageBox& box);
};

} // namespace lumora
