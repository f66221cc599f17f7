/*
 * Puts a message, the payment panel and the Cancel and OK buttons into one column and passes calls
 * on to the panel. Payment data enters through `setPaymentInfo` and leaves through `inputData`;
 * the panel holds it and the view keeps no copy. The buttons are left unconnected here, so whoever
 * owns the view connects them and decides when to check, read or clear the entry.
 */
#include "order/form/paymentOrderView.h"

#include "order/form/OrderFormSupport.h"
#include "order/form/OrderPaymentPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

using orderform::text;

paymentOrderView::paymentOrderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentOrderView"));
    msgText_ = new QLabel(text("STR_ORDER_PAYMENT_WIN_MSG"), this);
    msgText_->setObjectName(QStringLiteral("msgText"));
    msgText_->setWordWrap(true);
    panel_ = new OrderPaymentPanel(this);
    okBtn_ = new QPushButton(text("STR_ORDER_PAYMENT_OK_BTN"), this);
    okBtn_->setObjectName(QStringLiteral("okBtn"));
    // Lets the Enter key press OK when the view sits in a dialog.
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(text("STR_ORDER_PAYMENT_CANCEL_BTN"), this);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(msgText_);
    layout->addSpacing(8);
    layout->addWidget(panel_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void paymentOrderView::setPaymentInfo(const QVariantMap& info) { panel_->setPaymentInfo(info); }

bool paymentOrderView::checkInputData()
{
    // Each missing case shows its alert before returning false, so the caller needs no message of
    // its own. A new result of `checkInput` needs a case here, or it passes as complete.
    switch (panel_->checkInput()) {
    case OrderPaymentPanel::CardNumberMissing:
        orderform::showInputError(text("STR_ORDER_INPUT_CREDIT_CARDNUM_LBL"));
        return false;
    case OrderPaymentPanel::ShopMissing:
        orderform::showInputError(text("STR_ORDER_INPUT_CS_LBL"));
        return false;
    case OrderPaymentPanel::Complete:
        break;
    }
    return true;
}

QVariantMap paymentOrderView::inputData() const { return panel_->inputData(); }

bool paymentOrderView::windowShouldClose() { return orderform::confirmClose(); }

void paymentOrderView::clearCardData() { panel_->clearCardData(); }

} // namespace lumora
