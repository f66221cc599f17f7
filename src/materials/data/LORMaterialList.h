#pragma once

#include <QMap>
#include <QString>

#include <memory>

namespace lumora {

class LORMaterialData;

// The materials of one kind (one category's list), or the favourites of one kind, by material
// name. The records are shared; a copy holds a new dictionary of the same records.
class LORMaterialList {
public:
    using MaterialDic = QMap<QString, std::shared_ptr<LORMaterialData>>;

    std::shared_ptr<LORMaterialList> copy() const { return std::make_shared<LORMaterialList>(*this); }

    bool isFavorite() const { return isFavorite_; }
    void setFavoriteFrag(bool favorite) { isFavorite_ = favorite; }
    const MaterialDic& materialDataDic() const { return materialDataDic_; }
    void setMaterialDataDic(const MaterialDic& dic) { materialDataDic_ = dic; }
    // The record of a material name; null when the list has none.
    std::shared_ptr<LORMaterialData> materialDataForKey(const QString& materialName) const
    {
        return materialDataDic_.value(materialName);
    }
    void resetMateriallist() { materialDataDic_.clear(); }

private:
    bool isFavorite_ = false;
    MaterialDic materialDataDic_;
};

} // namespace lumora
