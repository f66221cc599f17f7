/*
 * Stores and restores a template group's cache record in two forms, a keyed archive and a
 * property-list dictionary. One field table drives all four conversions, so a field added there
 * takes part in each of them.
 */
#include "materials/data/LORTemplateGroupCacheData.h"

#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORCacheRecordFields.h"

namespace lumora {

// Each row gives the dictionary key, the archive key and the member, with text members in the
// third place and the map member in the fourth after a null. Both keys are part of stored data, so
// renaming one loses the value in existing records. The count 6 also appears in the header and
// must change along with the rows.
const LORCacheRecordFields<LORTemplateGroupCacheData, 6>& LORTemplateGroupCacheData::fields()
{
    static const LORCacheRecordFields<LORTemplateGroupCacheData, 6> table{{
        {kThumbnailPathKey, "_thumbnailPath", &LORTemplateGroupCacheData::thumbnailPath_},
        {kListChecksumKey, "_listChecksum", &LORTemplateGroupCacheData::listChecksum_},
        {kDetailChecksumKey, "_detailChecksum", &LORTemplateGroupCacheData::detailChecksum_},
        {kDetailInfoKey, "_detailInfoDict", nullptr, &LORTemplateGroupCacheData::detailInfoDict_},
        {kDataPathKey, "_dataPath", &LORTemplateGroupCacheData::dataPath_},
        {kDataChecksumKey, "_dataChecksum", &LORTemplateGroupCacheData::dataChecksum_},
    }};
    return table;
}

void LORTemplateGroupCacheData::encodeWithCoder(KeyedArchiver& coder) const { encodeCacheRecord(*this, coder, fields()); }

std::shared_ptr<LORTemplateGroupCacheData> LORTemplateGroupCacheData::initWithCoder(const KeyedUnarchiver& coder)
{
    return decodeCacheRecord(coder, fields());
}

QVariantMap LORTemplateGroupCacheData::cacheDatadictionary() const { return cacheRecordDictionary(*this, fields()); }

std::shared_ptr<LORTemplateGroupCacheData>
LORTemplateGroupCacheData::templateGroupCacheDataFromDic(const QVariant& dictionary)
{
    return cacheRecordFromDictionary(dictionary, fields());
}

// Folder and file name are derived from the stored path on each call, so they cannot go stale when
// a setter changes it.
QString LORTemplateGroupCacheData::thumbnailFolder() const { return materialPathFolder(thumbnailPath_); }
QString LORTemplateGroupCacheData::thumbnailFileName() const { return materialPathFileName(thumbnailPath_); }
QString LORTemplateGroupCacheData::dataFolder() const { return materialPathFolder(dataPath_); }
QString LORTemplateGroupCacheData::dataFileName() const { return materialPathFileName(dataPath_); }

} // namespace lumora
