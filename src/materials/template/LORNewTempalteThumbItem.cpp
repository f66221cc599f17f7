#include "materials/template/LORNewTempalteThumbItem.h"

#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QFileInfo>
#include <QWidget>

namespace lumora {

LORNewTempalteThumbItem::LORNewTempalteThumbItem() = default;

LORNewTempalteThumbItem::~LORNewTempalteThumbItem()
{
    // An item let go on a worker leaves its indicator to the grid, which owns it as a child.
    if (_indicator)
        _indicator->deleteLater();
}

void LORNewTempalteThumbItem::setTemplateGroupData(const std::shared_ptr<LORTemplateGroupData>& group)
{
    _templateData = group;
}

void LORNewTempalteThumbItem::setTemplateGroupCacheData(const std::shared_ptr<LORTemplateGroupCacheData>& cache)
{
    _templateCacheData = cache;
    // The file is only named: reading its attributes would touch a file that may not be there yet.
    _filePath = cache ? cache->thumbnailPath() : QString();
}

bool LORNewTempalteThumbItem::isMakeThumbnail() const
{
    std::lock_guard lock(madeLock_);
    return _isMakeThumbnail;
}

void LORNewTempalteThumbItem::setMakeThumbnailFlag(bool made)
{
    std::lock_guard lock(madeLock_);
    _isMakeThumbnail = made;
}

bool LORNewTempalteThumbItem::makeSmallThumbnailForced(bool force)
{
    if (!force && isMakeThumbnail())
        return false;
    if (_filePath.isEmpty() || !QFileInfo::exists(_filePath))
        return false;
    const QImage image = newSmallThumbnailImage();
    if (!image.isNull())
        _smallThumbCGImage = image;
    setMakeThumbnailFlag(true);
    return true;
}

void LORNewTempalteThumbItem::releaseIndicator()
{
    if (!_indicator)
        return;
    _indicator->hide();
    _indicator->deleteLater();
    _indicator = nullptr;
}

std::unique_ptr<BaseThumbnailItem> LORNewTempalteThumbItem::copy() const
{
    auto item = std::make_unique<LORNewTempalteThumbItem>();
    copyInto(*item);
    item->_templateData = _templateData ? _templateData->copy() : nullptr;
    item->_templateCacheData = _templateCacheData ? _templateCacheData->copy() : nullptr;
    return item;
}

void LORNewTempalteThumbItem::encodeWithCoder(KeyedArchiver& coder) const
{
    if (_templateData)
        coder.encodeObjectWith(QStringLiteral("_templateData"),
                               [this](KeyedArchiver& nested) { _templateData->encodeWithCoder(nested); });
    if (_templateCacheData)
        coder.encodeObjectWith(QStringLiteral("_templateCacheData"),
                               [this](KeyedArchiver& nested) { _templateCacheData->encodeWithCoder(nested); });
}

bool LORNewTempalteThumbItem::initWithCoder(const KeyedUnarchiver& coder)
{
    if (const KeyedUnarchiver* group = coder.decodeObject(QStringLiteral("_templateData")))
        _templateData = LORTemplateGroupData::initWithCoder(*group);
    if (const KeyedUnarchiver* cache = coder.decodeObject(QStringLiteral("_templateCacheData")))
        setTemplateGroupCacheData(LORTemplateGroupCacheData::initWithCoder(*cache));
    setMakeThumbnailFlag(false);
    return !coder.hasError();
}

} // namespace lumora
