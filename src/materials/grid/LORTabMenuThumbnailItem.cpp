/*
 * Joins a thumbnail cell's file path with private copies of its material and cache records. The
 * cache record can redirect both the item's file and the source of its picture, and
 * makeSmallThumbnailForced turns that source into the small image and then raises the made flag.
 * Copying and archiving extend the base class, with either record allowed to be absent. Only the
 * made flag is guarded by the lock here, not the records or the path.
 */
#include "materials/grid/LORTabMenuThumbnailItem.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QFileInfo>

namespace lumora {

LORTabMenuThumbnailItem::LORTabMenuThumbnailItem() = default;
LORTabMenuThumbnailItem::~LORTabMenuThumbnailItem() = default;

void LORTabMenuThumbnailItem::setMaterialData(const std::shared_ptr<const LORMaterialData>& material)
{
    _materialData = material ? std::shared_ptr<const LORMaterialData>(material->copy()) : nullptr;
}

void LORTabMenuThumbnailItem::setMaterialCacheData(const std::shared_ptr<const LORMaterialCacheData>& cache)
{
    _materialCacheData = cache ? std::shared_ptr<const LORMaterialCacheData>(cache->copy()) : nullptr;
    // A record without a material file, such as one that has just a thumbnail, leaves the earlier
    // path in place.
    if (_materialCacheData && !_materialCacheData->dataPath().isEmpty())
        _filePath = _materialCacheData->dataPath();
}

QString LORTabMenuThumbnailItem::materialName() const
{
    return _materialData ? _materialData->materialName() : QString();
}

QString LORTabMenuThumbnailItem::thumbnailSourcePath() const
{
    if (_materialCacheData && !_materialCacheData->thumbnailPath().isEmpty())
        return _materialCacheData->thumbnailPath();
    return _filePath;
}

void LORTabMenuThumbnailItem::setMakeThumbnailFlag(bool made)
{
    std::lock_guard lock(madeLock_);
    _isMakeThumbnail = made;
}

bool LORTabMenuThumbnailItem::isMakeThumbnail() const
{
    std::lock_guard lock(madeLock_);
    return _isMakeThumbnail;
}

void LORTabMenuThumbnailItem::makeSmallThumbnailForced(bool force)
{
    // The lock is held only for this check, not while the image is decoded, so readers of the flag
    // never wait for a decode.
    if (!force && isMakeThumbnail())
        return;
    const QString source = thumbnailSourcePath();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    // A file that cannot be decoded leaves the item without an image: drawn as the error picture.
    setSmallThumbCGImage(ThumbnailImageSource::newSmallThumbnail(source, _isUseOrientation, _readImageSizeVal,
                                                                  _colorSpaceRef));
    // The flag goes up after the image is stored. The grid reads "made, but no image" as a
    // failure, so the opposite order could briefly show the error picture for a good thumbnail.
    setMakeThumbnailFlag(true);
}

QVariantMap LORTabMenuThumbnailItem::applyInfo() const
{
    // Both keys carry the item's own path rather than the cache record's, so a plain file item
    // fills them too.
    QVariantMap info{{QStringLiteral("filePath"), _filePath}, {QStringLiteral("dataPath"), _filePath}};
    if (_materialData) {
        info.insert(QStringLiteral("materialName"), _materialData->materialName());
        info.insert(QStringLiteral("dataURL"), _materialData->dataURL());
        info.insert(QStringLiteral("checksum"), _materialData->checksum());
    }
    if (_materialCacheData)
        info.insert(QStringLiteral("thumbnailPath"), _materialCacheData->thumbnailPath());
    return info;
}

std::unique_ptr<BaseThumbnailItem> LORTabMenuThumbnailItem::copy() const
{
    auto result = std::make_unique<LORTabMenuThumbnailItem>();
    copyInto(*result);
    result->setMaterialData(_materialData);
    // Assigned directly instead of through setMaterialCacheData, which would also replace the
    // copy's file path with the record's. The made flag is not carried over, so a copy starts as
    // not yet made.
    result->_materialCacheData = _materialCacheData ? _materialCacheData->copy() : nullptr;
    return result;
}

void LORTabMenuThumbnailItem::encodeWithCoder(KeyedArchiver& coder) const
{
    BaseThumbnailItem::encodeWithCoder(coder);
    // A null record writes no key at all. On decoding, the missing key leaves the pointer as it
    // was, so a plain file item stays one.
    if (_materialData)
        coder.encodeObjectWith(QStringLiteral("_materialData"),
                               [this](KeyedArchiver& nested) { _materialData->encodeWithCoder(nested); });
    if (_materialCacheData)
        coder.encodeObjectWith(QStringLiteral("_materialCacheData"),
                               [this](KeyedArchiver& nested) { _materialCacheData->encodeWithCoder(nested); });
}

bool LORTabMenuThumbnailItem::initWithCoder(const KeyedUnarchiver& coder)
{
    if (!BaseThumbnailItem::initWithCoder(coder))
        return false;
    if (const KeyedUnarchiver* material = coder.decodeObject(QStringLiteral("_materialData")))
        _materialData = LORMaterialData::initWithCoder(*material);
    if (const KeyedUnarchiver* cache = coder.decodeObject(QStringLiteral("_materialCacheData")))
        _materialCacheData = LORMaterialCacheData::initWithCoder(*cache);
    // Asked last, so that an error the coder met while reading either record also fails the item.
    return !coder.hasError();
}

} // namespace lumora
