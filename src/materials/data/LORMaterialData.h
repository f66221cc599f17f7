#pragma once

#include "materials/data/LORQueueData.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// One material as the print service lists it (an "item" of a material list): known everywhere by
// its material name, the file name with its extension. Templates add a title image, page previews
// and their book information. Records are shared between lists, queues and grid items; `index`
// (the position in the service's list) is neither copied nor archived.
class LORMaterialData : public LORQueueData {
public:
    QString dataID() const override { return materialName_; }

    // A new record with the same values; its index is 0.
    std::shared_ptr<LORMaterialData> copy() const;
    // Keyed archive under "_materialName", "_isActualData", ... "_nowPage".
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::shared_ptr<LORMaterialData> initWithCoder(const KeyedUnarchiver& coder);

    const QString& materialName() const { return materialName_; }
    bool isActualData() const { return isActualData_; }
    const QString& categoryID() const { return categoryID_; }
    const QString& thumbnailURL() const { return thumbnailURL_; }
    const QString& dataURL() const { return dataURL_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& checksum() const { return checksum_; }
    const QString& updateTime() const { return updateTime_; }
    bool isNewly() const { return isNewly_; }
    const QString& titleURL() const { return titleURL_; }
    // Page number text -> address of the page preview.
    const QVariantMap& pageThumbURLDic() const { return pageThumbURLDic_; }
    const QString& bookProduct() const { return bookProduct_; }
    const QString& bookName() const { return bookName_; }
    qint64 bookPageNum() const { return bookPageNum_; }
    const QString& bookPrice() const { return bookPrice_; }
    const QString& bookMessage() const { return bookMessage_; }
    const QString& bookItemCode() const { return bookItemCode_; }
    // The page value the list was asked for (box layouts and design boards only).
    const QString& nowPage() const { return nowPage_; }
    qint64 index() const { return index_; }

    void setMaterialName(const QString& value) { materialName_ = value; }
    void setIsActualData(bool value) { isActualData_ = value; }
    void setCategoryID(const QString& value) { categoryID_ = value; }
    void setThumbnailURL(const QString& value) { thumbnailURL_ = value; }
    void setDataURL(const QString& value) { dataURL_ = value; }
    void setToolTip(const QString& value) { toolTip_ = value; }
    void setChecksum(const QString& value) { checksum_ = value; }
    void setUpdateTime(const QString& value) { updateTime_ = value; }
    void setIsNewly(bool value) { isNewly_ = value; }
    void setTitleURL(const QString& value) { titleURL_ = value; }
    void setPageThumbURLDic(const QVariantMap& value) { pageThumbURLDic_ = value; }
    void setBookProduct(const QString& value) { bookProduct_ = value; }
    void setBookName(const QString& value) { bookName_ = value; }
    void setBookPageNum(qint64 value) { bookPageNum_ = value; }
    void setBookPrice(const QString& value) { bookPrice_ = value; }
    void setBookMessage(const QString& value) { bookMessage_ = value; }
    void setBookItemCode(const QString& value) { bookItemCode_ = value; }
    void setNowPage(const QString& value) { nowPage_ = value; }
    void setIndex(qint64 value) { index_ = value; }

private:
    QString materialName_;
    bool isActualData_ = false;
    QString categoryID_;
    QString thumbnailURL_;
    QString dataURL_;
    QString toolTip_;
    QString checksum_;
    QString updateTime_;
    bool isNewly_ = false;
    QString titleURL_;
    QVariantMap pageThumbURLDic_;
    QString bookProduct_;
    QString bookName_;
    qint64 bookPageNum_ = 0;
    QString bookPrice_;
    QString bookMessage_;
    QString bookItemCode_;
    QString nowPage_;
    qint64 index_ = 0;
};

} // namespace lumora
