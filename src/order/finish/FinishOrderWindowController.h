#pragma once

#include "order/finish/LOROrderFinishedView.h"

#include <QDialog>

class QPushButton;

namespace lumora {

// The order form's order-finished message: the order number and, by payment, how to pay.
class FinishOrderView : public LOROrderFinishedView {
    Q_OBJECT
public:
    explicit FinishOrderView(QWidget* parent = nullptr);
    // The loader calls this view's functions: it ends before any part of the view goes.
    ~FinishOrderView() override { stopBannerLoader(); }
    // The settlement reply ("checkNo", "checkURL") and the order data ("payInfo", "orderNo"):
    // starts the banner loader and shows the message.
    void setShowString(const QVariantMap& settling, const QVariantMap& orderData);
    QPushButton* okBtn() const { return okBtn_; }

private:
    QPushButton* okBtn_ = nullptr;
};

// The order-finished window of the order form: 1 after its close button, -1 when closed.
class FinishOrderWindowController : public QDialog {
    Q_OBJECT
public:
    explicit FinishOrderWindowController(QWidget* parent = nullptr);
    FinishOrderView* finishOrderView() const { return view_; }
    void setShowString(const QVariantMap& settling, const QVariantMap& orderData)
    {
        view_->setShowString(settling, orderData);
    }

protected:
    void reject() override { done(-1); }

private:
    FinishOrderView* view_ = nullptr;
};

} // namespace lumora
