// The tab-menu manager's part in materials: fetching the file of a material the page needs.
#include "tabmenu/LORTabMenuManager.h"

#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"

#include <QFileInfo>

namespace lumora {

namespace {

struct Wanted {
    QString dataURL;
    QString dataPath;
    QString checksum;
};

// The material of the lists shown now (or of the favourites) whose cached file is that path.
std::optional<Wanted> materialOfDataPath(const LORMaterialManager& manager, const QString& path)
{
    const QVariantMap entries = LORMaterialManager::cacheMaterialInfo();
    for (qint64 kind = 0; kind < LORMaterialKind::kTemplate; ++kind) {
        for (const auto& list : {manager.getMaterialList(kind), manager.getFavoriteMaterialList(kind)}) {
            if (!list)
                continue;
            for (const auto& material : list->materialDataDic()) {
                if (!material)
                    continue;
                const auto cache = LORMaterialManager::cacheDataFor(entries, kind, material->materialName());
                if (cache && cache->dataPath() == path)
                    return Wanted{material->dataURL(), cache->dataPath(), cache->checksum()};
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool LORTabMenuManager::downloadActualData(const QVariant& item)
{
    if (!_materialManager)
        return false;
    const QVariantMap info = item.toMap();
    const QString dataPath = info.value(QStringLiteral("dataPath"), info.value(QStringLiteral("filePath"))).toString();
    // The address and checksum are the listed material's, found by its cached file: an item
    // naming a path outside the material cache, or another address, fetches nothing.
    const std::optional<Wanted> wanted =
        dataPath.isEmpty() ? std::nullopt : materialOfDataPath(*_materialManager, dataPath);
    if (!wanted || wanted->dataURL.isEmpty())
        return false;
    return _materialManager->downloadActualData(wanted->dataURL, wanted->dataPath, wanted->checksum);
}

} // namespace lumora
