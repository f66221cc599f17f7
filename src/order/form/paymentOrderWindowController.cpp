/*
 * Runs the payment view as a modal dialog and turns its buttons, Escape and the close control into
 * end codes. The caller sets the payment, runs the dialog and, after code 1, calls `paymentInfo`
 * to collect the entry.
 */
#include "order/form/paymentOrderWindowController.h"

#include "order/form/OrderFormSupport.h"
#include "order/form/paymentOrderView.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

paymentOrderWindowController::paymentOrderWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("paymentOrderWindow"));
    setWindowTitle(orderform::text("STR_ORDER_PAYMENT_WIN_TITLE"));
    setModal(true);
    view_ = new paymentOrderView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_->okButton(), &QPushButton::clicked, this, &paymentOrderWindowController::pushOk);
    connect(view_->cancelButton(), &QPushButton::clicked, this, &paymentOrderWindowController::pushCancel);
    setMinimumWidth(460);
}

void paymentOrderWindowController::setPaymentInfo(const QVariantMap& info) { view_->setPaymentInfo(info); }

QVariantMap paymentOrderWindowController::paymentInfo()
{
    // The entry is copied before the panel is cleared, so a second call no longer finds the card
    // data.
    const QVariantMap info = view_->inputData();
    view_->clearCardData();
    return info;
}

void paymentOrderWindowController::pushOk()
{
    // An incomplete entry keeps the window open. On OK the card data stays, because `paymentInfo`
    // still has to read it.
    if (view_->checkInputData())
        done(1);
}

void paymentOrderWindowController::pushCancel()
{
    view_->clearCardData();
    done(0);
}

void paymentOrderWindowController::reject()
{
    // Escape asks like the close control.
    if (view_->windowShouldClose()) {
        view_->clearCardData();
        done(-1);
    }
}

void paymentOrderWindowController::closeEvent(QCloseEvent* event)
{
    // Refusing the event leaves the window open unless `reject` ends it through `done`.
    event->ignore();
    reject();
}

} // namespace lumora
