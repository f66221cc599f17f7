/*
 * Works out widget geometry for sorting and layout, from the sizes and positions the widgets
 * report at the time of the call.
 */
#include "foundation/extensions/WidgetExtensions.h"

#include <QWidget>

#include <algorithm>

namespace lumora {

ComparisonResult WidgetExtensions::comparePosition(const QWidget& receiver, const QWidget& other)
{
    const int a = receiver.x() + receiver.width();
    const int b = other.x() + other.width();
    // Right edges 300 and 200 give OrderedAscending.
    return a > b ? OrderedAscending : (a < b ? OrderedDescending : OrderedSame);
}

int WidgetExtensions::titleBarHeight(const QWidget& window)
{
    const QWidget* top = window.window();
    return std::max(0, top->geometry().top() - top->frameGeometry().top());
}

} // namespace lumora
