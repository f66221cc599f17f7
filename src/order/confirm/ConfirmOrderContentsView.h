#pragma once

#include <QVariantMap>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;

namespace lumora {

class OrderInfoManager;

// The price summary of the order confirmation: the optional-item rows above postage, charge,
// discount, subtotal, tax and total, on a background that grows with the books and the option
// rows. Positions are kept from the bottom of the view, as the background is stacked.
class ConfirmOrderContentsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 299;

    explicit ConfirmOrderContentsView(QWidget* parent = nullptr);
    ~ConfirmOrderContentsView() override;

    // From the order form: the registration reply and the form's input record.
    void setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData);
    // From the order wizard: the registration reply and the wizard's order.
    void setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order);
    // "inputOptInfo", "retOptSubitemCnt", "retOptInfo": the background and the option rows.
    void createOptionalItemsWithInfo(const QVariantMap& info);

    QLabel* postagePriceLbl() const { return p_priceLbl_; }
    QLabel* chargePriceLbl() const { return c_priceLbl_; }
    QLabel* discountPriceLbl() const { return d_priceLbl_; }
    QLabel* subtotalPriceLbl() const { return subt_priceLbl_; }
    QLabel* taxPriceLbl() const { return tax_priceLbl_; }
    QLabel* totalPriceLbl() const { return t_priceLbl_; }
    // Each option row: name, unit price, count, price.
    const std::vector<std::array<QLabel*, 4>>& optionRows() const { return optionCtrlSetArray_; }
    // Where option row k stands (its bottom edge, from the bottom of the background).
    int optionRowY(size_t k) const;
    QSize backgroundSize() const { return background_.size(); }

    // "1,234,567 円".
    static QString tripleDigitsNumber(qint64 value);
    // The background of that many books and option rows; null when a part is missing.
    static QImage background(int books, int options);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        int x, y, width, height; // y from the bottom of the background
    };
    void setAmount(QLabel* label, qint64 value, const QString& format = QStringLiteral("%1"));
    void relayout();

    QImage background_;
    QLabel* p_priceLbl_ = nullptr;
    QLabel* c_priceLbl_ = nullptr;
    QLabel* d_priceLbl_ = nullptr;
    QLabel* subt_priceLbl_ = nullptr;
    QLabel* tax_priceLbl_ = nullptr;
    QLabel* t_priceLbl_ = nullptr;
    std::vector<Placed> summary_;
    std::vector<std::array<QLabel*, 4>> optionCtrlSetArray_;
    std::vector<Placed> rows_;
};

} // namespace lumora
