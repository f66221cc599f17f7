#pragma once

#include <QVariantMap>
#include <QWidget>

namespace lumora {

class ConfirmOrderView;
class OrderInfoManager;

// The wizard's fifth step: the order's confirmation before it is placed, shown by the shared
// confirmation view (books, prices, addressee, delivery, amounts). The wizard's own buttons
// lead on, so the view's buttons are hidden; every operation forwards to the view.
class OrderStep5Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep5Controller(QWidget* parent = nullptr);

    // The registration reply and the order, when the order was registered on the way from step 4.
    void setOrderAndPostInfo(const QVariantMap& registration, const OrderInfoManager* order);
    void setOrderData(const QVariantMap& data);
    QVariantMap orderData() const;
    // The amounts of a changed payment ("fee", "chargePrice") against the registration reply.
    void setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData);
    void setIsRetryFlag(bool on) { _isRetry = on; }

    ConfirmOrderView* confirmOrderView() const { return _confirmOrderView; }

private:
    void makeView();

    ConfirmOrderView* _confirmOrderView = nullptr;
    bool filled_ = false;
    bool _isRetry = false;
};

} // namespace lumora
