#include "materials/data/LORMaterialCacheData.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

QString materialPathFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString(QLatin1String(""));
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString materialPathFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::copy() const
{
    return std::make_shared<LORMaterialCacheData>(*this);
}

void LORMaterialCacheData::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(thumbnailPath_, QStringLiteral("_thumbnailPath"));
    coder.encodeString(dataPath_, QStringLiteral("_dataPath"));
    coder.encodeString(checksum_, QStringLiteral("_checksum"));
    coder.encodeString(titlePath_, QStringLiteral("_titlePath"));
    coder.encodeVariant(pageThumbPathDic_, QStringLiteral("_pageThumbPathDic"));
}

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::initWithCoder(const KeyedUnarchiver& coder)
{
    auto data = std::make_shared<LORMaterialCacheData>();
    data->thumbnailPath_ = coder.decodeString(QStringLiteral("_thumbnailPath"));
    data->dataPath_ = coder.decodeString(QStringLiteral("_dataPath"));
    data->checksum_ = coder.decodeString(QStringLiteral("_checksum"));
    data->titlePath_ = coder.decodeString(QStringLiteral("_titlePath"));
    data->pageThumbPathDic_ = coder.decodeVariant(QStringLiteral("_pageThumbPathDic")).toMap();
    return data;
}

QVariantMap LORMaterialCacheData::cacheDatadictionary() const
{
    QVariantMap dic;
    if (!thumbnailPath_.isEmpty())
        dic.insert(QLatin1String(kThumbnailPathKey), thumbnailPath_);
    if (!dataPath_.isEmpty())
        dic.insert(QLatin1String(kDataPathKey), dataPath_);
    if (!checksum_.isEmpty())
        dic.insert(QLatin1String(kChecksumKey), checksum_);
    if (!titlePath_.isEmpty())
        dic.insert(QLatin1String(kTitlePathKey), titlePath_);
    if (!pageThumbPathDic_.isEmpty())
        dic.insert(QLatin1String(kPageThumbPathKey), pageThumbPathDic_);
    return dic;
}

std::shared_ptr<LORMaterialCacheData> LORMaterialCacheData::materialCacheDataFromDic(const QVariant& dictionary)
{
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap dic = dictionary.toMap();
    auto data = std::make_shared<LORMaterialCacheData>();
    data->thumbnailPath_ = dic.value(QLatin1String(kThumbnailPathKey)).toString();
    data->dataPath_ = dic.value(QLatin1String(kDataPathKey)).toString();
    data->checksum_ = dic.value(QLatin1String(kChecksumKey)).toString();
    data->titlePath_ = dic.value(QLatin1String(kTitlePathKey)).toString();
    data->pageThumbPathDic_ = dic.value(QLatin1String(kPageThumbPathKey)).toMap();
    return data;
}

QString LORMaterialCacheData::thumbnailFolder() const { return materialPathFolder(thumbnailPath_); }
QString LORMaterialCacheData::thumbnailFileName() const { return materialPathFileName(thumbnailPath_); }
QString LORMaterialCacheData::dataFolder() const { return materialPathFolder(dataPath_); }
QString LORMaterialCacheData::dataFileName() const { return materialPathFileName(dataPath_); }

} // namespace lumora
