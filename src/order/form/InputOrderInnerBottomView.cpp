#include "order/form/InputOrderInnerBottomView.h"

#include "order/form/LOROrderLookups.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QMouseEvent>

namespace lumora {

namespace {

QRect inBlock(const QWidget* block, const QLabel* label)
{
    return QRect(label->mapTo(block, QPoint(0, 0)), label->size());
}

} // namespace

InputOrderInnerBottomView::InputOrderInnerBottomView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InputOrderInnerBottomView"));
    setMouseTracking(true);
}

void InputOrderInnerBottomView::addLinkLblRect(const QRect& rect) { linkLblRectArray_.append(rect); }

void InputOrderInnerBottomView::setOptDscLinkLbl(QLabel* label)
{
    optDscLinkLbl_ = label;
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InputOrderInnerBottomView::clickAt(const QPoint& point)
{
    if (optDscLinkLbl_ && inBlock(this, optDscLinkLbl_).contains(point)) {
        LOROrderLookups::openLinkPage(QStringLiteral("4306"));
        return;
    }
    for (qsizetype i = 0; i < linkLblRectArray_.size(); ++i) {
        if (!linkLblRectArray_[i].isEmpty() && linkLblRectArray_[i].contains(point)) {
            NotificationCenter::defaultCenter().post(QStringLiteral("InputOrderUpdateImage"), {},
                                                     {{QStringLiteral("InputOrderImageIndexKey"), qint64(i)}}, this);
            return;
        }
    }
}

void InputOrderInnerBottomView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void InputOrderInnerBottomView::mouseReleaseEvent(QMouseEvent* event) { clickAt(event->position().toPoint()); }

void InputOrderInnerBottomView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over every link.
    const QPoint point = event->position().toPoint();
    bool overLink = optDscLinkLbl_ && inBlock(this, optDscLinkLbl_).contains(point);
    for (const QRect& rect : linkLblRectArray_)
        overLink = overLink || (!rect.isEmpty() && rect.contains(point));
    if (overLink)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

} // namespace lumora
