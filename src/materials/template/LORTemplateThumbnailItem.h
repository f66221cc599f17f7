#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "materials/data/LORQueueData.h"

#include <QPointer>

#include <memory>
#include <mutex>

class QWidget;

namespace lumora {

class LORMaterialCacheData;
class LORMaterialData;

// One book template of the print service in the template selection window's grid: the template
// as the service lists it and its local files (copies of both), a busy indicator until the small
// thumbnail is made, and the made flag under the item's own lock. The item's file is the
// template's data file; its small image comes from the cached thumbnail.
class LORTemplateThumbnailItem : public BaseThumbnailItem, public LORQueueData {
public:
    LORTemplateThumbnailItem();
    ~LORTemplateThumbnailItem() override;

    void setMaterialData(const std::shared_ptr<LORMaterialData>& material);
    std::shared_ptr<LORMaterialData> materialData() const { return _materialData; }
    void setMaterialCacheData(const std::shared_ptr<LORMaterialCacheData>& cache);
    std::shared_ptr<LORMaterialCacheData> materialCacheData() const { return _materialCacheData; }

    QString dataID() const override { return fileName(); }
    bool isMakeThumbnail() const;
    void setMakeThumbnailFlag(bool made);
    // From the cache record's thumbnail: nothing while the file is missing; marked made also when
    // it cannot be read (the old image stays). True when marked made.
    bool makeSmallThumbnailForced(bool force);

    QWidget* indicator() const { return _indicator.data(); }
    void setIndicator(QWidget* indicator) { _indicator = indicator; }
    void releaseIndicator();

    std::unique_ptr<BaseThumbnailItem> copy() const override;
    // The two records alone, under "_materialData" and "_materialCacheData".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<LORMaterialData> _materialData;
    std::shared_ptr<LORMaterialCacheData> _materialCacheData;
    mutable std::mutex madeLock_;
    bool _isMakeThumbnail = false;
    QPointer<QWidget> _indicator;
};

} // namespace lumora
