/*
 * Builds the favourites and own-files entries from a localized name, a fixed identifier and an
 * empty parent. Each call makes a new object, so changing one result does not affect the entry
 * another caller holds.
 */
#include "materials/data/LORCategoryData.h"

#include "platform/Strings.h"

namespace lumora {

namespace {

std::shared_ptr<LORCategoryData> fixedCategory(const char* nameKey, const char* id)
{
    auto data = std::make_shared<LORCategoryData>();
    data->setCategoryName(localizedString(QString::fromLatin1(nameKey)));
    data->setCategoryID(QString::fromLatin1(id));
    data->setParentID(QStringLiteral(""));
    return data;
}

} // namespace

std::shared_ptr<LORCategoryData> LORCategoryData::favoriteData()
{
    return fixedCategory("STR_MATERIAL_CATEGORY_FAVORITE", kFavoriteCategoryID);
}

std::shared_ptr<LORCategoryData> LORCategoryData::userData()
{
    return fixedCategory("STR_MATERIAL_CATEGORY_USER", kUserCategoryID);
}

} // namespace lumora
