/*
 * Runs the order confirmation as a modal dialog around one ConfirmOrderView and turns the way it
 * ends into the number runModal returns. The setters hand the order's data on to the view, so they
 * come before runModal, which blocks until the dialog ends. The view reports its result through
 * endModal, which leads to endWith; closing the window goes through reject, which asks first.
 */
#include "order/confirm/ConfirmOrderWindowController.h"

#include "order/confirm/ConfirmOrderView.h"
#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

} // namespace

ConfirmOrderWindowController::ConfirmOrderWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmOrderWindowController"));
    setWindowTitle(text("STR_ORDER_CONFIRM_WIN_TITLE"));
    auto* layout = new QVBoxLayout(this);
    view_ = new ConfirmOrderView(this);
    layout->addWidget(view_);
    view_->endModal = [this](int code) { endWith(code); };
    connect(view_->okButton(), &QPushButton::clicked, this, &ConfirmOrderWindowController::pushOk);
    resize(640, 760);
}

ConfirmOrderWindowController::~ConfirmOrderWindowController() = default;

void ConfirmOrderWindowController::setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData)
{
    view_->setOrderAndPostInfo(reply, inputData);
}

void ConfirmOrderWindowController::setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order)
{
    view_->setOrderAndPostInfo2(reply, order);
}

void ConfirmOrderWindowController::setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData)
{
    view_->setSettlingInfo(settling, priceData);
}

void ConfirmOrderWindowController::setOrderData(const QVariantMap& data) { view_->setOrderData(data); }

QVariantMap ConfirmOrderWindowController::orderData() const { return view_->orderData(); }

void ConfirmOrderWindowController::pushOk()
{
    // On a retry nothing is executed here: OK just ends the run with 1. Otherwise the view does
    // the work and its code comes back through endModal.
    if (isRetry_) {
        endWith(1);
        return;
    }
    view_->pushOk(false);
}

int ConfirmOrderWindowController::runModal() { return exec(); }

void ConfirmOrderWindowController::endWith(int code)
{
    // While done runs, a close event or a reject goes straight to QDialog, so the closing question
    // is not asked once the code is settled.
    ending_ = true;
    done(code);
    ending_ = false;
}

void ConfirmOrderWindowController::closeEvent(QCloseEvent* event)
{
    if (ending_) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open during the question; reject then closes it or
    // leaves it.
    event->ignore();
    reject();
}

// The close box and Escape ask first: the default button ends with -1, the other stays.
void ConfirmOrderWindowController::reject()
{
    if (ending_) {
        QDialog::reject();
        return;
    }
    // QDialog's own reject would give 0, the code for a cancelled order, so a confirmed close ends
    // with -1 through endWith.
    if (LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), text("STR_ORDER_CLOSE_ERR"),
                               {text("STR_ORDER_CLOSE_ERR_OK_BTN"), text("STR_ORDER_CLOSE_ERR_CANCEL_BTN")}})
        == 0)
        endWith(-1);
}

} // namespace lumora
