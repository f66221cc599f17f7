#pragma once

#include <QString>

#include <memory>

namespace lumora {

// One material category of the print service: the name shown in the category menu, its
// identifier and its parent's ("" for none). "000" is every material of the kind, "-1" the
// favourites and "-2" the user's own files.
class LORCategoryData {
public:
    static constexpr const char* kAllCategoryID = "000";
    static constexpr const char* kFavoriteCategoryID = "-1";
    static constexpr const char* kUserCategoryID = "-2";

    // The favourites and own-files entries the panes add beside the service's categories.
    static std::shared_ptr<LORCategoryData> favoriteData();
    static std::shared_ptr<LORCategoryData> userData();

    const QString& categoryName() const { return categoryName_; }
    const QString& categoryID() const { return categoryID_; }
    const QString& parentID() const { return parentID_; }
    void setCategoryName(const QString& name) { categoryName_ = name; }
    void setCategoryID(const QString& id) { categoryID_ = id; }
    void setParentID(const QString& id) { parentID_ = id; }

private:
    QString categoryName_;
    QString categoryID_;
    QString parentID_;
};

} // namespace lumora
