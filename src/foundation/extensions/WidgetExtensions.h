#pragma once

#include "foundation/extensions/StringExtensions.h"

#include <QPointF>

class QWidget;

namespace lumora {

// Operations added to views and windows.
struct WidgetExtensions {
    // Right edges (x + width) compared: the larger right edge sorts first.
    static ComparisonResult comparePosition(const QWidget& receiver, const QWidget& other);
    // The height the window system adds above the window's content (0 before it is shown or
    // without decorations).
    static int titleBarHeight(const QWidget& window);

    // The one conversion for views that count upwards as the platform does (the colour palette
    // and bar): between a y-up row or point and the widget's top-down pixels. Each is its own
    // inverse, so it converts either way.
    static int yUpRow(int row, int height) { return height - 1 - row; }
    static QPointF yUpPoint(const QPointF& point, double height) { return {point.x(), height - point.y()}; }
};

} // namespace lumora
