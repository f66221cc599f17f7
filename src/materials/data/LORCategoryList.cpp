/*
 * Looks categories up by identifier and empties all three dictionaries together, so no book sizes
 * or orders outlive their categories.
 */
#include "materials/data/LORCategoryList.h"

#include "materials/data/LORCategoryData.h"

namespace lumora {

std::shared_ptr<LORCategoryData> LORCategoryList::categoryDataForKey(const QString& categoryID) const
{
    return categoryDataDic_.value(categoryID);
}

void LORCategoryList::resetCategryData()
{
    categoryDataDic_.clear();
    bookSizeDic_.clear();
    orderDic_.clear();
}

} // namespace lumora
