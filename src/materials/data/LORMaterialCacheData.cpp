/*
 * Describes a material's cache record as one field table and hands it to the shared record
 * templates, which produce and read the archive and dictionary forms. The folder and file name
 * getters split the stored paths as plain text and never look at the disk.
 */
#include "materials/data/LORMaterialCacheData.h"

#include "materials/data/LORCacheRecordFields.h"

namespace lumora {

QString materialPathFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString(QLatin1String(""));
    // A slash in first place is the root and is kept: "/b.png" gives "/", while "/a/b.png" gives
    // "/a".
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString materialPathFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path that ends in a slash has an empty file name: "/a/" gives "".
    return slash < 0 ? path : path.mid(slash + 1);
}

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::copy() const
{
    return std::make_shared<LORMaterialCacheData>(*this);
}

const LORCacheRecordFields<LORMaterialCacheData, 5>& LORMaterialCacheData::fields()
{
    // Built once, on first use. Stored records are found by these keys, so changing one makes
    // existing values read as empty. The page preview row passes nullptr for the text pointer,
    // which is how the templates know to use the map.
    static const LORCacheRecordFields<LORMaterialCacheData, 5> table{{
        {kThumbnailPathKey, "_thumbnailPath", &LORMaterialCacheData::thumbnailPath_},
        {kDataPathKey, "_dataPath", &LORMaterialCacheData::dataPath_},
        {kChecksumKey, "_checksum", &LORMaterialCacheData::checksum_},
        {kTitlePathKey, "_titlePath", &LORMaterialCacheData::titlePath_},
        {kPageThumbPathKey, "_pageThumbPathDic", nullptr, &LORMaterialCacheData::pageThumbPathDic_},
    }};
    return table;
}

void LORMaterialCacheData::encodeWithCoder(KeyedArchiver& coder) const { encodeCacheRecord(*this, coder, fields()); }

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::initWithCoder(const KeyedUnarchiver& coder)
{
    return decodeCacheRecord(coder, fields());
}

QVariantMap LORMaterialCacheData::cacheDatadictionary() const { return cacheRecordDictionary(*this, fields()); }

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::materialCacheDataFromDic(const QVariant& dictionary)
{
    return cacheRecordFromDictionary(dictionary, fields());
}

QString LORMaterialCacheData::thumbnailFolder() const { return materialPathFolder(thumbnailPath_); }
QString LORMaterialCacheData::thumbnailFileName() const { return materialPathFileName(thumbnailPath_); }
QString LORMaterialCacheData::dataFolder() const { return materialPathFolder(dataPath_); }
QString LORMaterialCacheData::dataFileName() const { return materialPathFileName(dataPath_); }

} // namespace lumora
