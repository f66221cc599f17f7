#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lumora {

class NumberSpinBox;
class OrderBookData;

// The content of one book tab of the wizard's first step: the book's project, type, cover,
// cover finish, finish, unit price by the product's price tiers, copies (1 to 200), total,
// purpose and club box, with Cancel and Preview. Tab i serves order album i.
class OrderSetp1BookController : public QWidget {
    Q_OBJECT
public:
    explicit OrderSetp1BookController(QWidget* parent = nullptr);
    ~OrderSetp1BookController() override;

    void setbookData(OrderBookData* book, const QString& key);
    OrderBookData* bookData() const { return _bookData; }
    void updateBookData();
    void inputBookData();
    bool checkProjectValue();
    void updatePrice();
    void setCoverPopupTitle();
    void setUserData(const QString& clientId, qint64 storeflg);
    void setTabIndex(qint64 index) { _tabIndex = index; }
    qint64 tabIndex() const { return _tabIndex; }
    void showErrorMsg(const QString& text);

    // The unit price of `copies` by the tiers ("Min", "Price"), 0 with fewer than two tiers.
    static qint64 unitPriceForCopies(const QVariantList& tiers, qint64 copies);

    // --- controls (tests drive them) ---
    QLabel* _projectValueLbl = nullptr;
    QLabel* _bookTypeValueLbl = nullptr;
    QLabel* _coverValueLbl = nullptr;
    QComboBox* _coverFinishPop = nullptr;
    QLabel* _finishValueLbl = nullptr;
    QLabel* _priceValueLbl = nullptr;
    NumberSpinBox* _bookNumStp = nullptr;
    QLabel* _totalValueLbl = nullptr;
    QComboBox* _purposePop = nullptr;
    QCheckBox* _clubLumoraChk = nullptr;
    QCheckBox* _storeBookChk = nullptr;
    QPushButton* _cancelBookBtn = nullptr;
    QPushButton* _previewBtn = nullptr;

Q_SIGNALS:
    void cancelRequested();
    void previewRequested();

private:
    qint64 _tabIndex = 0;
    OrderBookData* _bookData = nullptr;
    QString _BookAttributesKey = QStringLiteral("BookAttributes");
    QStringList _coverFinishCodeArray;
    QStringList _coverFinishValArray;
    qint64 _storeflg = 0;
    QString _userID;
};

} // namespace lumora
