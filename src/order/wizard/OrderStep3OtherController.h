#pragma once

#include <QVariantMap>
#include <QWidget>

namespace lumora {

class OrderAddressFields;

// Step 3b: the other delivery address, without birth date, sex and mail.
class OrderStep3OtherController : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep3OtherController(QWidget* parent = nullptr);

    bool checkStep3OtherValue();
    QVariantMap inputOtherAddressData() const;
    OrderAddressFields* fields() const { return fields_; }

private:
    OrderAddressFields* fields_ = nullptr;
};

} // namespace lumora
