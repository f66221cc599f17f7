#pragma once

#include <QDialog>
#include <QVariantMap>

namespace lumora {

class paymentOrderView;

// The payment re-entry window: given the payment of an order, it lets the user choose it again
// and hands back a payment dictionary of the same form. End codes: 1 OK with a complete entry,
// 0 Cancel, -1 the close control after confirmation. The card number leaves the window once:
// `paymentInfo` clears it from the window, and every end other than OK clears it too.
class paymentOrderWindowController : public QDialog {
    Q_OBJECT
public:
    explicit paymentOrderWindowController(QWidget* parent = nullptr);

    void setPaymentInfo(const QVariantMap& info);
    QVariantMap paymentInfo();
    void pushOk();
    void pushCancel();
    paymentOrderView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    paymentOrderView* view_ = nullptr;
};

} // namespace lumora
