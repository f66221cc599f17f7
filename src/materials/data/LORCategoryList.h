#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class LORCategoryData;

// What the service offers for one material kind: its categories by identifier, the sort orders of
// its lists (identifier -> name) and, for templates only, the book sizes (identifier -> name).
class LORCategoryList {
public:
    using CategoryDic = QMap<QString, std::shared_ptr<LORCategoryData>>;

    const CategoryDic& categoryDataDic() const { return categoryDataDic_; }
    const QVariantMap& bookSizeDic() const { return bookSizeDic_; }
    const QVariantMap& orderDic() const { return orderDic_; }
    void setCategoryDataDic(const CategoryDic& dic) { categoryDataDic_ = dic; }
    void setBookSizeDic(const QVariantMap& dic) { bookSizeDic_ = dic; }
    void setOrderDic(const QVariantMap& dic) { orderDic_ = dic; }

    // The category of that identifier; null when the list has none.
    std::shared_ptr<LORCategoryData> categoryDataForKey(const QString& categoryID) const;
    void resetCategryData();

private:
    CategoryDic categoryDataDic_;
    QVariantMap bookSizeDic_;
    QVariantMap orderDic_;
};

} // namespace lumora
