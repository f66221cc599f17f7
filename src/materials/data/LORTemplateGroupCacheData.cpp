#include "materials/data/LORTemplateGroupCacheData.h"

#include "materials/data/LORMaterialCacheData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void LORTemplateGroupCacheData::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(thumbnailPath_, QStringLiteral("_thumbnailPath"));
    coder.encodeString(listChecksum_, QStringLiteral("_listChecksum"));
    coder.encodeString(detailChecksum_, QStringLiteral("_detailChecksum"));
    coder.encodeVariant(detailInfoDict_, QStringLiteral("_detailInfoDict"));
    coder.encodeString(dataPath_, QStringLiteral("_dataPath"));
    coder.encodeString(dataChecksum_, QStringLiteral("_dataChecksum"));
}

std::shared_ptr<LORTemplateGroupCacheData> LORTemplateGroupCacheData::initWithCoder(const KeyedUnarchiver& coder)
{
    auto data = std::make_shared<LORTemplateGroupCacheData>();
    data->thumbnailPath_ = coder.decodeString(QStringLiteral("_thumbnailPath"));
    data->listChecksum_ = coder.decodeString(QStringLiteral("_listChecksum"));
    data->detailChecksum_ = coder.decodeString(QStringLiteral("_detailChecksum"));
    data->detailInfoDict_ = coder.decodeVariant(QStringLiteral("_detailInfoDict")).toMap();
    data->dataPath_ = coder.decodeString(QStringLiteral("_dataPath"));
    data->dataChecksum_ = coder.decodeString(QStringLiteral("_dataChecksum"));
    return data;
}

QVariantMap LORTemplateGroupCacheData::cacheDatadictionary() const
{
    QVariantMap dic;
    const auto put = [&dic](const char* key, const QString& value) {
        if (!value.isEmpty())
            dic.insert(QLatin1String(key), value);
    };
    put(kThumbnailPathKey, thumbnailPath_);
    put(kListChecksumKey, listChecksum_);
    put(kDetailChecksumKey, detailChecksum_);
    if (!detailInfoDict_.isEmpty())
        dic.insert(QLatin1String(kDetailInfoKey), detailInfoDict_);
    put(kDataPathKey, dataPath_);
    put(kDataChecksumKey, dataChecksum_);
    return dic;
}

std::shared_ptr<LORTemplateGroupCacheData>
LORTemplateGroupCacheData::templateGroupCacheDataFromDic(const QVariant& dictionary)
{
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap dic = dictionary.toMap();
    auto data = std::make_shared<LORTemplateGroupCacheData>();
    data->thumbnailPath_ = dic.value(QLatin1String(kThumbnailPathKey)).toString();
    data->listChecksum_ = dic.value(QLatin1String(kListChecksumKey)).toString();
    data->detailChecksum_ = dic.value(QLatin1String(kDetailChecksumKey)).toString();
    data->detailInfoDict_ = dic.value(QLatin1String(kDetailInfoKey)).toMap();
    data->dataPath_ = dic.value(QLatin1String(kDataPathKey)).toString();
    data->dataChecksum_ = dic.value(QLatin1String(kDataChecksumKey)).toString();
    return data;
}

QString LORTemplateGroupCacheData::thumbnailFolder() const { return materialPathFolder(thumbnailPath_); }
QString LORTemplateGroupCacheData::thumbnailFileName() const { return materialPathFileName(thumbnailPath_); }
QString LORTemplateGroupCacheData::dataFolder() const { return materialPathFolder(dataPath_); }
QString LORTemplateGroupCacheData::dataFileName() const { return materialPathFileName(dataPath_); }

} // namespace lumora
