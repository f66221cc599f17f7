#pragma once

#include "foundation/extensions/StringExtensions.h"

class QWidget;

namespace lumora {

// Operations added to views and windows.
struct WidgetExtensions {
    // Right edges (x + width) compared: the larger right edge sorts first.
    static ComparisonResult comparePosition(const QWidget& receiver, const QWidget& other);
    // The height the window system adds above the window's content (0 before it is shown or
    // without decorations).
    static int titleBarHeight(const QWidget& window);
};

} // namespace lumora
