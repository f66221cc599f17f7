#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;

namespace lumora {

class OrderInfoManager;

// The wizard's fifth step: the confirmation of the registered order before it is placed: the
// books with their copies and the amounts the order server answered to the registration.
class OrderStep5Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep5Controller(QWidget* parent = nullptr);

    void setOrderAndPostInfo(const QVariantMap& registration, const OrderInfoManager* order);
    void setIsRetryFlag(bool on) { _isRetry = on; }
    QString shownText() const;

private:
    QLabel* summary_ = nullptr;
    bool _isRetry = false;
};

} // namespace lumora
