#pragma once

#include "materials/data/LORCacheRecordField.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// Where the local copies of one template group lie and their checksums: the group's thumbnail
// with the list checksum it was fetched for, and what the new-book wizard caches (the group's
// details with their checksum, the template data file with its checksum). Its dictionary form,
// an entry of the template-group cache property list, stores the details under "detailInfo".
class LORTemplateGroupCacheData {
public:
    static constexpr const char* kThumbnailPathKey = "thumbnailPath";
    static constexpr const char* kListChecksumKey = "listChecksum";
    static constexpr const char* kDetailChecksumKey = "detailChecksum";
    static constexpr const char* kDetailInfoKey = "detailInfo";
    static constexpr const char* kDataPathKey = "dataPath";
    static constexpr const char* kDataChecksumKey = "dataChecksum";

    std::shared_ptr<LORTemplateGroupCacheData> copy() const
    {
        return std::make_shared<LORTemplateGroupCacheData>(*this);
    }
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::shared_ptr<LORTemplateGroupCacheData> initWithCoder(const KeyedUnarchiver& coder);

    QVariantMap cacheDatadictionary() const;
    // Null for no dictionary.
    static std::shared_ptr<LORTemplateGroupCacheData> templateGroupCacheDataFromDic(const QVariant& dictionary);

    const QString& thumbnailPath() const { return thumbnailPath_; }
    const QString& listChecksum() const { return listChecksum_; }
    const QString& detailChecksum() const { return detailChecksum_; }
    const QVariantMap& detailInfoDict() const { return detailInfoDict_; }
    const QString& dataPath() const { return dataPath_; }
    const QString& dataChecksum() const { return dataChecksum_; }
    void setThumbnailPath(const QString& value) { thumbnailPath_ = value; }
    void setListChecksum(const QString& value) { listChecksum_ = value; }
    void setDetailChecksum(const QString& value) { detailChecksum_ = value; }
    void setDetailInfoDict(const QVariantMap& value) { detailInfoDict_ = value; }
    void setDataPath(const QString& value) { dataPath_ = value; }
    void setDataChecksum(const QString& value) { dataChecksum_ = value; }

    QString thumbnailFolder() const;
    QString thumbnailFileName() const;
    QString dataFolder() const;
    QString dataFileName() const;

private:
    static const LORCacheRecordFields<LORTemplateGroupCacheData, 6>& fields();

    QString thumbnailPath_;
    QString listChecksum_;
    QString detailChecksum_;
    QVariantMap detailInfoDict_;
    QString dataPath_;
    QString dataChecksum_;
};

} // namespace lumora
