#pragma once

#include "platform/NotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace lumora {

class MouseOverButton;
class NumberSpinBox;

// The order form's fixed header: product, number of copies (1 to 9999), the total price by the
// product's price tiers plus the optional items, the coupon code, OK and delete.
class InputOrderView : public QWidget {
    Q_OBJECT
public:
    explicit InputOrderView(QWidget* parent = nullptr);

    // "COPYCOUNT", "COUPONCD", "productName", "total".
    QVariantMap inputData() const;
    void updatePrice();
    void handleNumberSpinChanged();

    // The total of `copies` at the tier prices plus the option subtotal, in 64 bits; nothing
    // when the chosen tier has no price and no option is chosen ("--円").
    static std::optional<qint64> totalPrice(const QVariantList& tiers, qint64 copies, qint64 optionSubtotal);
    // The "ProductPriceArray" of the chosen product in the book attributes.
    static QVariantList priceTiers();

    MouseOverButton* okButton() const { return _okBtn; }
    MouseOverButton* deleteButton() const { return _deleteBtn; }
    NumberSpinBox* bookNumStepper() const { return _bookNumStp; }
    QLineEdit* couponField() const { return _couponCodeTxt; }
    QLabel* totalLabel() const { return _totalLbl; }
    quint64 optionSubTotal() const { return _optionSubTotal; }

private:
    void couponFirstResponder(const Notification& notification);

    MouseOverButton* _okBtn = nullptr;
    MouseOverButton* _deleteBtn = nullptr;
    QLabel* _productLbl = nullptr;
    QLabel* _productNameLbl = nullptr;
    QLabel* _bookNumLbl = nullptr;
    NumberSpinBox* _bookNumStp = nullptr;
    QLabel* _priceLbl = nullptr;
    QLabel* _totalLbl = nullptr;
    QLabel* _couponCodeLbl = nullptr;
    QLineEdit* _couponCodeTxt = nullptr;
    quint64 _optionSubTotal = 0;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
