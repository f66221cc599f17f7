#pragma once

#include <QVariantMap>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumora {

// The payment controls of the order form's lower block and of the payment re-entry window:
// cash on delivery, credit card with number and expiry, or a convenience store from the
// settings' list. Radio tags 0 cash on delivery, 1 credit card, 2 convenience store; the codes of
// the payment dictionary are 1, 3, 2 (0 none). The card number is cleared by `clearCardData`
// once it is no longer needed and is never kept elsewhere.
class OrderPaymentPanel : public QWidget {
    Q_OBJECT
public:
    enum Incomplete { Complete = 0, CardNumberMissing = 13, ShopMissing = 14 };

    explicit OrderPaymentPanel(QWidget* parent = nullptr);

    // Radios, card field and pop-ups for a payment tag; any other tag turns every radio off.
    void setHideOfPaymentContoroller(qint64 tag);
    // The tag of the radio that is on, -1 for none.
    int paymentTag() const;
    void initCreditDatePop();
    // Fills the shop pop-up from the settings; item 0 stands for no choice.
    void fillShopPop();

    // "PAYMENT", "CARDNO", "EXPIRE_M", "EXPIRE_Y", "COMBINI".
    QVariantMap inputData() const;
    void setPaymentInfo(const QVariantMap& info);
    // The first payment check that fails, with the field selected (the caller shows the alert).
    Incomplete checkInput();
    void clearCardData();

    QRadioButton* codRadio() const { return codRdo_; }
    QLineEdit* cardNumberField() const { return creditCardNumTxt_; }
    QComboBox* shopPop() const { return csShopPop_; }

Q_SIGNALS:
    // A radio was chosen by the user.
    void paymentChosen(int tag);

private:
    QButtonGroup* group_ = nullptr;
    QRadioButton* codRdo_ = nullptr;
    QLabel* codDscLbl_ = nullptr;
    QRadioButton* creditRdo_ = nullptr;
    QLabel* creditCardNumLbl_ = nullptr;
    QLineEdit* creditCardNumTxt_ = nullptr;
    QLabel* creditExpireLbl_ = nullptr;
    QComboBox* creditExpireMonPop_ = nullptr;
    QComboBox* creditExpireYearPop_ = nullptr;
    QRadioButton* csRdo_ = nullptr;
    QLabel* csDscLbl_ = nullptr;
    QComboBox* csShopPop_ = nullptr;
};

} // namespace lumora
