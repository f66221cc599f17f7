#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "materials/data/LORQueueData.h"

#include <QVariantMap>

#include <memory>
#include <mutex>

namespace lumora {

class LORMaterialCacheData;
class LORMaterialData;

// The item of every tab-menu grid. A material item holds the material as the service lists it and
// the record of its local files (thumbnail, material file, checksum); its file is the material
// file, its picture the cached thumbnail. A plain file item (the picture folder, the user's own
// files) has a path only and behaves as the base item. Both records are copies, so a grid never
// shares a record with the material manager's lists. The made flag tells whether the small
// thumbnail was tried (successfully or not); the draw thread, the download thread and the main
// thread all read it, hence its own lock.
class LORTabMenuThumbnailItem : public BaseThumbnailItem, public LORQueueData {
public:
    LORTabMenuThumbnailItem();
    ~LORTabMenuThumbnailItem() override;

    // --- records ---
    void setMaterialData(const std::shared_ptr<const LORMaterialData>& material);
    std::shared_ptr<const LORMaterialData> materialData() const { return _materialData; }
    // A cache record with a material file makes that file the item's file.
    void setMaterialCacheData(const std::shared_ptr<const LORMaterialCacheData>& cache);
    std::shared_ptr<const LORMaterialCacheData> materialCacheData() const { return _materialCacheData; }
    // The material's name ("" for a plain file item).
    QString materialName() const;
    // The cached thumbnail for a material item with a cache record, else the item's own file.
    QString thumbnailSourcePath() const;

    void setMakeThumbnailFlag(bool made);
    bool isMakeThumbnail() const;

    // The queue identity: two items with the same file name are one entry.
    QString dataID() const override { return fileName(); }

    // Makes the small thumbnail unless it was made already (force makes it again). Nothing
    // happens while the file is missing, so a later pass or a finished download can try again.
    void makeSmallThumbnailForced(bool force);

    // What the page editing view reads of an applied item: "filePath" and "dataPath" (the
    // material file), and for a material "materialName", "dataURL", "checksum", "thumbnailPath".
    QVariantMap applyInfo() const;

    std::unique_ptr<BaseThumbnailItem> copy() const override;
    // The base keys, then the records under "_materialData" and "_materialCacheData". A decoded
    // item starts with its made flag off.
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<const LORMaterialData> _materialData;
    std::shared_ptr<const LORMaterialCacheData> _materialCacheData;
    mutable std::mutex madeLock_;
    bool _isMakeThumbnail = false;
};

} // namespace lumora
