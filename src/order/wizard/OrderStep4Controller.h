#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace lumora {

// The wizard's fourth step: payment (cash on delivery, credit card, convenience store), the
// delivery date and time the order server offers for the delivery post code, and coupon codes.
// The card number passes the mod-10 check, the expiry must not lie in the past, the security
// code field takes at most four digits. The security code is kept only in its field and in the
// payment dictionary until the order no longer needs it (`clearSecurityCode`).
class OrderStep4Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep4Controller(QWidget* parent = nullptr);
    ~OrderStep4Controller() override;

    void setOtherDelivery(bool on) { _bOtherDelivery = on; }
    void setAddress(const QVariantMap& data) { _addressData = data; }
    void setOtherAddress(const QVariantMap& data) { _addressOtherData = data; }
    void initCtrl();
    bool checkStep4Value();
    QVariantMap inputCreditDateData();
    void setRetryFlg(bool on) { _bOrderRetry = on; }
    bool retryFlg() const { return _bOrderRetry; }

    void pushPaymentRdoBtn(int tag);
    void selectDeliveryDatePop();
    void setDeliveryPopsWithReset(bool reset);
    void setDeliveryPopEnabled();
    void initCreditDatePop();
    // Drops the security code from the field and the filter's memory.
    void clearSecurityCode();

    // The mod-10 test of a 14- to 16-digit number (a 15-digit one with a leading "0").
    static bool isCardNumberValid(const QString& digits);
    static bool isDigit(const QString& text);

    QRadioButton* _codRdo = nullptr;
    QRadioButton* _creditRdo = nullptr;
    QRadioButton* _csRdo = nullptr;
    QLineEdit* _creditCardNumTxt = nullptr;
    QComboBox* _creditExpireMonPop = nullptr;
    QComboBox* _creditExpireYearPop = nullptr;
    QLineEdit* _creditSecurityCodeTxt = nullptr;
    QComboBox* _csShopPop = nullptr;
    QPlainTextEdit* _couponCodeTxt = nullptr;
    QComboBox* _deliveryDatePop = nullptr;
    QComboBox* _deliveryTimePop = nullptr;

private:
    void securityCodeEdited(const QString& text);
    void fillTimes(qsizetype entry);

    bool _bOtherDelivery = false;
    QVariantMap _addressData;
    QVariantMap _addressOtherData;
    std::optional<QVariantList> _deliveryInfoArray;
    bool _bOrderRetry = false;
    QString _tmpTextString;
};

} // namespace lumora
