/*
 * Copies a material description and moves it to and from a keyed archive, with one key for each
 * stored field. The encoder and the decoder spell out the same keys separately, so a new or
 * renamed field must be changed in both, with matching value types. The index is left out of the
 * archive and is not kept by a copy.
 */
#include "materials/data/LORMaterialData.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

std::shared_ptr<LORMaterialData> LORMaterialData::copy() const
{
    // The copy constructor takes over the index too, so it is set back to 0 afterwards; the other
    // fields keep their values.
    auto other = std::make_shared<LORMaterialData>(*this);
    other->index_ = 0;
    return other;
}

void LORMaterialData::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(materialName_, QStringLiteral("_materialName"));
    coder.encodeBool(isActualData_, QStringLiteral("_isActualData"));
    coder.encodeString(categoryID_, QStringLiteral("_categoryID"));
    coder.encodeString(dataURL_, QStringLiteral("_dataURL"));
    coder.encodeString(thumbnailURL_, QStringLiteral("_thumbnailURL"));
    coder.encodeString(toolTip_, QStringLiteral("_toolTip"));
    coder.encodeString(checksum_, QStringLiteral("_checksum"));
    coder.encodeString(updateTime_, QStringLiteral("_updateTime"));
    coder.encodeBool(isNewly_, QStringLiteral("_isNewly"));
    coder.encodeString(titleURL_, QStringLiteral("_titleURL"));
    // The page dictionary is stored as a variant, so the decoder has to turn it back into a map.
    coder.encodeVariant(pageThumbURLDic_, QStringLiteral("_pageThumbURLDic"));
    coder.encodeString(bookProduct_, QStringLiteral("_bookProduct"));
    coder.encodeString(bookName_, QStringLiteral("_bookName"));
    // Written as a 64-bit integer, unlike the price and the current page, which are texts;
    // decodeInt64 must stay its counterpart.
    coder.encodeInt64(bookPageNum_, QStringLiteral("_bookPageNum"));
    coder.encodeString(bookPrice_, QStringLiteral("_bookPrice"));
    coder.encodeString(bookMessage_, QStringLiteral("_bookMessage"));
    coder.encodeString(bookItemCode_, QStringLiteral("_bookItemCode"));
    coder.encodeString(nowPage_, QStringLiteral("_nowPage"));
}

std::shared_ptr<LORMaterialData> LORMaterialData::initWithCoder(const KeyedUnarchiver& coder)
{
    // Decoding fills a newly made object, so the index, which has no key, keeps the value the
    // constructor gives it.
    auto data = std::make_shared<LORMaterialData>();
    data->materialName_ = coder.decodeString(QStringLiteral("_materialName"));
    data->isActualData_ = coder.decodeBool(QStringLiteral("_isActualData"));
    data->categoryID_ = coder.decodeString(QStringLiteral("_categoryID"));
    data->dataURL_ = coder.decodeString(QStringLiteral("_dataURL"));
    data->thumbnailURL_ = coder.decodeString(QStringLiteral("_thumbnailURL"));
    data->toolTip_ = coder.decodeString(QStringLiteral("_toolTip"));
    data->checksum_ = coder.decodeString(QStringLiteral("_checksum"));
    data->updateTime_ = coder.decodeString(QStringLiteral("_updateTime"));
    data->isNewly_ = coder.decodeBool(QStringLiteral("_isNewly"));
    data->titleURL_ = coder.decodeString(QStringLiteral("_titleURL"));
    // toMap gives an empty map when the decoded value is invalid or not a map, so such an archive
    // yields a material without page previews.
    data->pageThumbURLDic_ = coder.decodeVariant(QStringLiteral("_pageThumbURLDic")).toMap();
    data->bookProduct_ = coder.decodeString(QStringLiteral("_bookProduct"));
    data->bookName_ = coder.decodeString(QStringLiteral("_bookName"));
    data->bookPageNum_ = coder.decodeInt64(QStringLiteral("_bookPageNum"));
    data->bookPrice_ = coder.decodeString(QStringLiteral("_bookPrice"));
    data->bookMessage_ = coder.decodeString(QStringLiteral("_bookMessage"));
    data->bookItemCode_ = coder.decodeString(QStringLiteral("_bookItemCode"));
    data->nowPage_ = coder.decodeString(QStringLiteral("_nowPage"));
    return data;
}

} // namespace lumora
