// Material lists fetched off the main thread: the panes fetch a list on a worker, hand its file to
// the manager on the main thread, and only then build the list there.
#include "materials/data/LORMaterialManager.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORMaterialPaths.h"
#include "platform/AtomicFile.h"
#include "services/KROServiceQuery.h"

#include <QFileInfo>

namespace lumora {

LORMaterialManager::MaterialListRequest LORMaterialManager::materialListRequest(qint64 kind, const QString& categoryID,
                                                                                const QString& order,
                                                                                const QString& bookSizeID,
                                                                                const QString& nowPage)
{
    if (getMaterialInfoKey(kind).isEmpty() || categoryID == QLatin1String(LORCategoryData::kUserCategoryID))
        return {};
    const QString id = categoryID == QLatin1String(LORCategoryData::kFavoriteCategoryID)
                           ? QString::fromLatin1(LORCategoryData::kAllCategoryID)
                           : categoryID;
    const QString folder = LORMaterialPaths::materialListFolder(kind, id, order, bookSizeID, nowPage);
    if (folder.isEmpty())
        return {};
    return {getMaterialListLinkPath(kind, id, order, bookSizeID, nowPage),
            folder + QLatin1Char('/') + QLatin1String(LORMaterialPaths::kMaterialListFileName)};
}

bool LORMaterialManager::hasMaterialListFile(const QString& address) const
{
    const QString known = _materialListCachePathDic.value(address);
    return !known.isEmpty() && QFileInfo::exists(known);
}

bool LORMaterialManager::fetchMaterialList(const MaterialListRequest& request)
{
    if (request.address.isEmpty() || request.filePath.isEmpty())
        return false;
    // Only a 2xx reply becomes a list file: an error page is never taken for a list.
    const std::optional<QByteArray> body = KROServiceQuery::send(request.address);
    if (!body || !KROUtilsPaths::makeDirectoryFromFilePath(request.filePath))
        return false;
    return AtomicFile::write(request.filePath, *body);
}

void LORMaterialManager::setMaterialListFile(const QString& address, const QString& path)
{
    if (!address.isEmpty() && !path.isEmpty() && QFileInfo::exists(path))
        _materialListCachePathDic.insert(address, path);
}

} // namespace lumora
