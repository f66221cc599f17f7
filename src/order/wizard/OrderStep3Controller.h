#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lumora {

class OrderAddressFields;

// The wizard's third step: the orderer (names, post code, three address lines, phone, birth
// date, sex, mail address) with the mail-delivery and other-address boxes. Prefilled from the
// stored order information and the account's user id; checked before Next.
class OrderStep3Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep3Controller(QWidget* parent = nullptr);

    bool checkStep3Value();
    QVariantMap inputAddressData() const;
    bool isOtherAddress() const;
    void setMailType(qint64 type);
    void initBirthDatePop();
    void setDayByYear(qint64 year, qint64 month);
    void setDatePop();
    void checkPListData();
    bool isPostCodeCorrect() const;

    OrderAddressFields* fields() const { return fields_; }
    QComboBox* _birthdayYearPop = nullptr;
    QComboBox* _birthdayMonPop = nullptr;
    QComboBox* _birthdayDayPop = nullptr;
    QRadioButton* _sexMale = nullptr;
    QRadioButton* _sexFemale = nullptr;
    QLineEdit* _mailTxt = nullptr;
    QCheckBox* _mailDeliveryChk = nullptr;
    QCheckBox* _postOtherAddressChk = nullptr;

private:
    OrderAddressFields* fields_ = nullptr;
    QString _previousPostCode;
};

} // namespace lumora
