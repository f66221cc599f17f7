/*
 * Holds one book template of the selection grid as two records of its own: the material as the
 * service lists it and the cache record with the local paths. The setters copy what they are
 * given, and the item's file path follows the cache record. Copying and archiving work from these
 * two records, and the string getters answer from them, with an empty string when the record is
 * absent.
 */
#include "materials/template/LORTemplateThumbnailItem.h"

#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void LORTemplateThumbnailItem::setMaterialData(const std::shared_ptr<LORMaterialData>& material)
{
    _materialData = material ? std::make_shared<LORMaterialData>(*material) : nullptr;
}

void LORTemplateThumbnailItem::setMaterialCacheData(const std::shared_ptr<LORMaterialCacheData>& cache)
{
    // _filePath is derived here, so a new cache record has to come in through this setter; null
    // clears both the record and the path.
    _materialCacheData = cache ? std::make_shared<LORMaterialCacheData>(*cache) : nullptr;
    _filePath = _materialCacheData ? _materialCacheData->dataPath() : QString();
}

QString LORTemplateThumbnailItem::thumbnailFilePath() const
{
    return _materialCacheData ? _materialCacheData->thumbnailPath() : QString();
}

std::shared_ptr<LORQueueData> LORTemplateThumbnailItem::serviceRecord() const { return _materialData; }

QString LORTemplateThumbnailItem::failureKey() const { return _materialData ? _materialData->dataID() : QString(); }

QString LORTemplateThumbnailItem::recordToolTip() const { return _materialData ? _materialData->toolTip() : QString(); }

std::unique_ptr<BaseThumbnailItem> LORTemplateThumbnailItem::copy() const
{
    auto item = std::make_unique<LORTemplateThumbnailItem>();
    copyInto(*item);
    // The setters copy once more, so the new item shares neither record with this one.
    item->setMaterialData(_materialData);
    item->setMaterialCacheData(_materialCacheData);
    return item;
}

void LORTemplateThumbnailItem::encodeWithCoder(KeyedArchiver& coder) const
{
    if (_materialData)
        coder.encodeObjectWith(QStringLiteral("_materialData"),
                               [this](KeyedArchiver& nested) { _materialData->encodeWithCoder(nested); });
    if (_materialCacheData)
        coder.encodeObjectWith(QStringLiteral("_materialCacheData"),
                               [this](KeyedArchiver& nested) { _materialCacheData->encodeWithCoder(nested); });
}

bool LORTemplateThumbnailItem::initWithCoder(const KeyedUnarchiver& coder)
{
    if (const KeyedUnarchiver* material = coder.decodeObject(QStringLiteral("_materialData")))
        _materialData = LORMaterialData::initWithCoder(*material);
    // Unlike the material above, this goes through the setter, because the file path is not
    // archived and has to be derived again from the cache record.
    if (const KeyedUnarchiver* cache = coder.decodeObject(QStringLiteral("_materialCacheData")))
        setMaterialCacheData(LORMaterialCacheData::initWithCoder(*cache));
    setMakeThumbnailFlag(false);
    return !coder.hasError();
}

} // namespace lumora
