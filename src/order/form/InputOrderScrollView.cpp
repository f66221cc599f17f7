/*
 * Shows the form's body at the size the body sets itself and reports its scrolling to listeners.
 */
#include "order/form/InputOrderScrollView.h"

#include "platform/NotificationCenter.h"

namespace lumora {

InputOrderScrollView::InputOrderScrollView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("InputOrderScrollView"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
}

// Qt also calls this when code moves the scroll bar, so listeners hear of those scrolls too.
void InputOrderScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    NotificationCenter::defaultCenter().post(QStringLiteral("InnerViewScrolled"), {}, {}, this);
}

} // namespace lumora
