#pragma once

#include <QString>

namespace lumora {

// One book of an order as chosen on the wizard's first step: the names and prices shown, the
// copies, the purpose, the club and store flags, and the attributes that select its cover
// finishes. A new record has one copy, purpose 0, both flags off and no texts.
class OrderBookData {
public:
    QString projectPath() const { return _projectPath; }
    void setProjectPath(const QString& value) { _projectPath = value; }
    QString projectName() const { return _projectName; }
    void setProjectName(const QString& value) { _projectName = value; }
    QString typeName() const { return _typeName; }
    void setTypeName(const QString& value) { _typeName = value; }
    QString coverName() const { return _coverName; }
    void setCoverName(const QString& value) { _coverName = value; }
    QString finishName() const { return _finishName; }
    void setFinishName(const QString& value) { _finishName = value; }
    QString unitPrice() const { return _unitPrice; }
    void setUnitPrice(const QString& value) { _unitPrice = value; }
    QString totalPrice() const { return _totalPrice; }
    void setTotalPrice(const QString& value) { _totalPrice = value; }
    QString productCode() const { return _productCode; }
    void setProductCode(const QString& value) { _productCode = value; }
    QString bookTypeKey() const { return _bookTypeKey; }
    void setBookTypeKey(const QString& value) { _bookTypeKey = value; }
    QString sizeKey() const { return _sizeKey; }
    void setSizeKey(const QString& value) { _sizeKey = value; }
    QString pageKey() const { return _pageKey; }
    void setPageKey(const QString& value) { _pageKey = value; }
    QString coverFinishCode() const { return _coverFinishCode; }
    void setCoverFinishCode(const QString& value) { _coverFinishCode = value; }

    qint64 bookNum() const { return _bookNum; }
    void setBookNum(qint64 value) { _bookNum = value; }
    qint64 purposeNum() const { return _purpose; }
    void setPurpose(qint64 value) { _purpose = value; }
    bool galleryFlg() const { return _bGallery; }
    void setGallery(bool value) { _bGallery = value; }
    bool storesFlg() const { return _bStores; }
    void setStores(bool value) { _bStores = value; }

private:
    QString _projectPath;
    QString _projectName;
    QString _typeName;
    QString _coverName;
    QString _finishName;
    QString _unitPrice;
    qint64 _bookNum = 1;
    QString _totalPrice;
    qint64 _purpose = 0;
    bool _bGallery = false;
    bool _bStores = false;
    QString _productCode;
    QString _bookTypeKey;
    QString _sizeKey;
    QString _pageKey;
    QString _coverFinishCode;
};

} // namespace lumora
