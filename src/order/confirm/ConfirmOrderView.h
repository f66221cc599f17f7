#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace lumora {

class ConfirmOrderContentsView;
class KROOutputPage;
class OrderInfoManager;

// The order confirmation's contents: up to five book tables, the addressee, the delivery line
// and the price summary, filled from the order form or from the order wizard; OK executes the
// order (the order number, the order-form PDF written and uploaded through the order progress
// window, the book data registered). The modal result goes to the window through `endModal`:
// 1 executed (or OK on a retry), 0 cancelled or the PDF not made, -1 refused or the run
// cancelled.
class ConfirmOrderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBookTables = 5;

    explicit ConfirmOrderView(QWidget* parent = nullptr);
    ~ConfirmOrderView() override;

    // From the order form: the registration reply and its input record ("inputInfo1" with
    // "productName" and "COPYCOUNT"; "inputInfo2" with "itemInfo", "payInfo", "destInfo",
    // "orderInfo", "optionInfo"). Nothing happens when either is missing.
    void setOrderAndPostInfo(const QVariantMap& reply, const QVariantMap& inputData);
    // From the order wizard: the registration reply and the wizard's order.
    void setOrderAndPostInfo2(const QVariantMap& reply, const OrderInfoManager* order);
    // The settlement's "fee" and "chargePrice" with the registration reply.
    void setSettlingInfo(const QVariantMap& settling, const QVariantMap& priceData);
    void setOrderData(const QVariantMap& data) { orderData_ = data; }
    QVariantMap orderData() const { return orderData_; }

    void pushOk(bool retry);
    void pushCancel();
    // The rows of book table i (0 to 4): "name", "unit_price", "num", "price".
    const QVariantList& rows(int table) const { return rowLists_[size_t(table)]; }
    QString addresseeName() const;
    QString addresseeTel() const;
    QString addresseeAddress() const;
    QString deliveryLine() const;
    ConfirmOrderContentsView* contentsView() const { return contentsView_; }
    QPushButton* okButton() const { return okBtn_; }
    QPushButton* cancelButton() const { return cancelBtn_; }
    // Where the order-form PDF of the last execution was written (deleted after the upload).
    QString saveFileName() const { return saveFileName_; }

    std::function<void(int)> endModal;

    static QString tripleDigitsNumber(qint64 value);

private:
    bool setXmlDefine();
    bool setOrderFormDefine();
    void setTmpData();
    void fillAddressee(const QVariantMap& orderer, const QVariantMap& destination, bool toDestination,
                       const QVariantMap& reply);
    void insertRow(int table, const QVariantMap& row);
    void refreshTable(int table);
    // The order panel takes the height its tables and summary need; the scroll view shows it.
    void fitOrderView();
    void finish(int code);

    std::array<QVariantList, kBookTables> rowLists_;
    std::array<QTableWidget*, kBookTables> tables_{};
    QLabel* usernameLbl_ = nullptr;
    QLabel* usertelLbl_ = nullptr;
    QLabel* useraddressLbl_ = nullptr;
    QLabel* deliveryDateLbl_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    ConfirmOrderContentsView* contentsView_ = nullptr;
    std::vector<std::shared_ptr<KROOutputPage>> pageArray_;
    QStringList xmlDefineArray_;
    QVariantList orderFormDefineArray_;
    QVariantList pdfFontArray_;
    QVariantMap orderData_;
    QString saveFileName_;
    bool tmpValuesSet_ = false;
};

} // namespace lumora
