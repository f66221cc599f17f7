#include "materials/template/LORTemplateThumbnailItem.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QFileInfo>
#include <QWidget>

namespace lumora {

LORTemplateThumbnailItem::LORTemplateThumbnailItem() = default;

LORTemplateThumbnailItem::~LORTemplateThumbnailItem()
{
    if (_indicator)
        _indicator->deleteLater();
}

void LORTemplateThumbnailItem::setMaterialData(const std::shared_ptr<LORMaterialData>& material)
{
    _materialData = material ? std::make_shared<LORMaterialData>(*material) : nullptr;
}

void LORTemplateThumbnailItem::setMaterialCacheData(const std::shared_ptr<LORMaterialCacheData>& cache)
{
    _materialCacheData = cache ? std::make_shared<LORMaterialCacheData>(*cache) : nullptr;
    _filePath = _materialCacheData ? _materialCacheData->dataPath() : QString();
}

bool LORTemplateThumbnailItem::isMakeThumbnail() const
{
    std::lock_guard lock(madeLock_);
    return _isMakeThumbnail;
}

void LORTemplateThumbnailItem::setMakeThumbnailFlag(bool made)
{
    std::lock_guard lock(madeLock_);
    _isMakeThumbnail = made;
}

bool LORTemplateThumbnailItem::makeSmallThumbnailForced(bool force)
{
    if (!force && isMakeThumbnail())
        return false;
    const QString thumbnail = _materialCacheData ? _materialCacheData->thumbnailPath() : QString();
    if (thumbnail.isEmpty() || !QFileInfo::exists(thumbnail))
        return false;
    const QImage image = ThumbnailImageSource::newSmallThumbnail(thumbnail, _isUseOrientation, _readImageSizeVal, _colorSpaceRef);
    if (!image.isNull())
        _smallThumbCGImage = image;
    setMakeThumbnailFlag(true);
    return true;
}

void LORTemplateThumbnailItem::releaseIndicator()
{
    if (!_indicator)
        return;
    _indicator->hide();
    _indicator->deleteLater();
    _indicator = nullptr;
}

std::unique_ptr<BaseThumbnailItem> LORTemplateThumbnailItem::copy() const
{
    auto item = std::make_unique<LORTemplateThumbnailItem>();
    copyInto(*item);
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
    if (const KeyedUnarchiver* cache = coder.decodeObject(QStringLiteral("_materialCacheData")))
        setMaterialCacheData(LORMaterialCacheData::initWithCoder(*cache));
    setMakeThumbnailFlag(false);
    return !coder.hasError();
}

} // namespace lumora
