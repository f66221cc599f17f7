#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;

namespace lumora {

class OrderOptionalItem;

// The wizard's second step: the optional items the order server offers ("GET_OPTIONS"), one row
// each in ascending "optSortNo" with a count pop-up from 0 to "optMaxCopyCnt", and their
// subtotal. No reply, or a refusal, leaves the page without rows.
class OrderStep2Controller : public QWidget {
    Q_OBJECT
public:
    explicit OrderStep2Controller(QWidget* parent = nullptr);
    ~OrderStep2Controller() override;

    void createOptionalItems();
    void changeOptionSubtotal();
    QVariantMap inputOptionData() const;
    qint64 subtotal() const;

    const std::vector<std::unique_ptr<OrderOptionalItem>>& optionalItems() const { return _optionalItemArray; }
    QLabel* subtotalLabel() const { return _optSubtotalValueLbl; }

private:
    std::vector<std::unique_ptr<OrderOptionalItem>> _optionalItemArray;
    QVariantList _optionalInfoArray;
    QString _optDefaultImgUrl;
    QGridLayout* rows_ = nullptr;
    QLabel* _optSubtotalValueLbl = nullptr;
};

} // namespace lumora
