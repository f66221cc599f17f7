/*
 * Joins a template group's service record with the record of its local files in one grid item. The
 * cache record also supplies the path the small image is read from. Copying and archiving carry
 * both records but not the made state, so a restored item has its image read again.
 */
#include "materials/template/LORNewTempalteThumbItem.h"

#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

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

std::shared_ptr<LORQueueData> LORNewTempalteThumbItem::serviceRecord() const { return _templateData; }

// An item without a group answers an empty key, which the grid's redrawFetched skips.
QString LORNewTempalteThumbItem::failureKey() const { return _templateData ? _templateData->groupID() : QString(); }

QString LORNewTempalteThumbItem::recordToolTip() const { return _templateData ? _templateData->toolTip() : QString(); }

std::unique_ptr<BaseThumbnailItem> LORNewTempalteThumbItem::copy() const
{
    auto item = std::make_unique<LORNewTempalteThumbItem>();
    copyInto(*item);
    // The records are copied too, so the two items share neither of them.
    item->_templateData = _templateData ? _templateData->copy() : nullptr;
    item->_templateCacheData = _templateCacheData ? _templateCacheData->copy() : nullptr;
    return item;
}

void LORNewTempalteThumbItem::encodeWithCoder(KeyedArchiver& coder) const
{
    // A missing record writes no key, and decoding then leaves that field untouched.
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
    // The setter derives the file path again, since the path has no key of its own in the archive.
    if (const KeyedUnarchiver* cache = coder.decodeObject(QStringLiteral("_templateCacheData")))
        setTemplateGroupCacheData(LORTemplateGroupCacheData::initWithCoder(*cache));
    // The archive holds no small image, so the item must not be drawn as ready.
    setMakeThumbnailFlag(false);
    return !coder.hasError();
}

} // namespace lumora
