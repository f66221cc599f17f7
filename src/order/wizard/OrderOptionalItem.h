#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QLabel;

namespace lumora {

// One row of the wizard's optional-item list: its controls (owned by the row's view) with the
// server's description of the item and the item picture's local file once downloaded.
class OrderOptionalItem {
public:
    OrderOptionalItem();
    ~OrderOptionalItem();
    QLabel* nameLbl() const;
    void setNameLbl(QLabel* label);
    QComboBox* numPop() const;
    void setNumPop(QComboBox* pop);
    QLabel* unitPriceLbl() const;
    void setUnitPriceLbl(QLabel* label);
    QVariantMap itemInfoDic() const { return _itemInfoDic; }
    void setItemInfoDic(const QVariantMap& info) { _itemInfoDic = info; }
    QString cachePath() const { return _cachePath; }
    void setCachePath(const QString& path) { _cachePath = path; }

    // The number ordered: the tag (item data) of the pop-up's chosen entry; 0 without one.
    qint64 numberOfOrderItem() const;

private:
    QPointer<QLabel> _nameLbl;
    QPointer<QComboBox> _numPop;
    QPointer<QLabel> _unitPriceLbl;
    QVariantMap _itemInfoDic;
    QString _cachePath;
};

} // namespace lumora
