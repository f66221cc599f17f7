/*
 * Opens a service page when the mouse is released over the club explanation label, whose clicks
 * the block handles itself.
 */
#include "order/form/InputOrderInnerTopView.h"

#include "order/form/LOROrderLookups.h"

#include <QLabel>
#include <QMouseEvent>

namespace lumora {

InputOrderInnerTopView::InputOrderInnerTopView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InputOrderInnerTopView"));
}

void InputOrderInnerTopView::setClubLumoraExpLbl(QLabel* label)
{
    clubLumoraExpLbl_ = label;
    // The block takes the clicks, so the whole press and release reach it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InputOrderInnerTopView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void InputOrderInnerTopView::mouseReleaseEvent(QMouseEvent* event)
{
    // geometry() is in the parent's coordinates, so the label must be a direct child of this block
    // for the comparison to hold.
    if (clubLumoraExpLbl_ && clubLumoraExpLbl_->geometry().contains(event->position().toPoint()))
        LOROrderLookups::openLinkPage(QStringLiteral("4303"));
}

} // namespace lumora
