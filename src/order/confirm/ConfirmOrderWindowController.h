#pragma once

#include <QDialog>
#include <QVariantMap>

namespace lumora {

class ConfirmOrderView;
class OrderInfoManager;

// The order confirmation window: its view, the retry flag, and the close question. The modal
// run ends with 1 (executed, or OK on a retry), 0 (cancelled) or -1 (closed after confirmation,
// refused or the print run cancelled).
class ConfirmOrderWindowController : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmOrderWindowController(QWidget* parent = nullptr);
    ~ConfirmOrderWindowController() override;

    ConfirmOrderView* confirmOrderView() const { return view_; }
    void setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData);
    void setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order);
    void setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData);
    void setOrderData(const QVariantMap& data);
    QVariantMap orderData() const;
    void setIsRetryFlag(bool retry) { isRetry_ = retry; }
    bool isRetry() const { return isRetry_; }
    void pushOk();
    // The modal run's result.
    int runModal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void endWith(int code);

    ConfirmOrderView* view_ = nullptr;
    bool isRetry_ = false;
    bool ending_ = false;
};

} // namespace lumora
