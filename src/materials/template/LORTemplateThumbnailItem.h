#pragma once

#include "materials/template/LORTemplateBaseItem.h"

#include <memory>

namespace lumora {

class LORMaterialCacheData;
class LORMaterialData;

// One book template of the print service in the template selection window's grid: the template
// as the service lists it and its local files (copies of both). The item's file is the template's
// data file (its name the queue identity); its small image comes from the cached thumbnail.
class LORTemplateThumbnailItem : public LORTemplateBaseItem {
public:

    void setMaterialData(const std::shared_ptr<LORMaterialData>& material);
    std::shared_ptr<LORMaterialData> materialData() const { return _materialData; }
    void setMaterialCacheData(const std::shared_ptr<LORMaterialCacheData>& cache);
    std::shared_ptr<LORMaterialCacheData> materialCacheData() const { return _materialCacheData; }

    // The cache record's thumbnail, the material, its name and its tool tip.
    QString thumbnailFilePath() const override;
    std::shared_ptr<LORQueueData> serviceRecord() const override;
    QString failureKey() const override;
    QString recordToolTip() const override;

    std::unique_ptr<BaseThumbnailItem> copy() const override;
    // The two records alone, under "_materialData" and "_materialCacheData".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<LORMaterialData> _materialData;
    std::shared_ptr<LORMaterialCacheData> _materialCacheData;
};

} // namespace lumora
