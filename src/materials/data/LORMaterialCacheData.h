#pragma once

#include "materials/data/LORCacheRecordField.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// Where the local copies of one material lie (thumbnail, material file, and for templates the
// title image and page previews) and the service's checksum they were made for. Its dictionary
// form is the value of an entry of the cache and favourites property lists; a key is there only
// when its field is set.
class LORMaterialCacheData {
public:
    // Dictionary form keys.
    static constexpr const char* kThumbnailPathKey = "thumbnailPath";
    static constexpr const char* kDataPathKey = "dataPath";
    static constexpr const char* kChecksumKey = "checksum";
    static constexpr const char* kTitlePathKey = "titlePath";
    static constexpr const char* kPageThumbPathKey = "pageThumbPath";

    std::shared_ptr<LORMaterialCacheData> copy() const;
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::shared_ptr<LORMaterialCacheData> initWithCoder(const KeyedUnarchiver& coder);

    QVariantMap cacheDatadictionary() const;
    // Null for no dictionary (an invalid or non-map value).
    static std::shared_ptr<LORMaterialCacheData> materialCacheDataFromDic(const QVariant& dictionary);

    const QString& thumbnailPath() const { return thumbnailPath_; }
    const QString& dataPath() const { return dataPath_; }
    const QString& checksum() const { return checksum_; }
    const QString& titlePath() const { return titlePath_; }
    // Page number text -> local path of the page preview.
    const QVariantMap& pageThumbPathDic() const { return pageThumbPathDic_; }
    void setThumbnailPath(const QString& value) { thumbnailPath_ = value; }
    void setDataPath(const QString& value) { dataPath_ = value; }
    void setChecksum(const QString& value) { checksum_ = value; }
    void setTitlePath(const QString& value) { titlePath_ = value; }
    void setPageThumbPathDic(const QVariantMap& value) { pageThumbPathDic_ = value; }

    // The thumbnail path without, and with only, its last component; the same for the data path.
    QString thumbnailFolder() const;
    QString thumbnailFileName() const;
    QString dataFolder() const;
    QString dataFileName() const;

private:
    static const LORCacheRecordFields<LORMaterialCacheData, 5>& fields();

    QString thumbnailPath_;
    QString dataPath_;
    QString checksum_;
    QString titlePath_;
    QVariantMap pageThumbPathDic_;
};

// The folder part and the last component of a path ("" and the path for one without "/").
QString materialPathFolder(const QString& path);
QString materialPathFileName(const QString& path);

} // namespace lumora
