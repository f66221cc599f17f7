#pragma once

#include "materials/template/LORTemplateBaseItem.h"

#include <memory>

namespace lumora {

class LORTemplateGroupCacheData;
class LORTemplateGroupData;

// One template group in the new-book wizard's group grid: the group as the service lists it and
// the group's local files (its thumbnail is the item's file, its name the queue identity).
class LORNewTempalteThumbItem : public LORTemplateBaseItem {
public:

    // The records are kept as given, not copied.
    void setTemplateGroupData(const std::shared_ptr<LORTemplateGroupData>& group);
    std::shared_ptr<LORTemplateGroupData> templateGroupData() const { return _templateData; }
    // Also makes the cache record's thumbnail path the item's file.
    void setTemplateGroupCacheData(const std::shared_ptr<LORTemplateGroupCacheData>& cache);
    std::shared_ptr<LORTemplateGroupCacheData> templateGroupCacheData() const { return _templateCacheData; }

    // The item's file, the group, its identifier (two groups may share a name) and its tool tip.
    QString thumbnailFilePath() const override { return _filePath; }
    std::shared_ptr<LORQueueData> serviceRecord() const override;
    QString failureKey() const override;
    QString recordToolTip() const override;

    // A fresh item (no indicator, not made) with the base fields and copies of both records.
    std::unique_ptr<BaseThumbnailItem> copy() const override;
    // The two records alone, under "_templateData" and "_templateCacheData".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<LORTemplateGroupData> _templateData;
    std::shared_ptr<LORTemplateGroupCacheData> _templateCacheData;
};

} // namespace lumora
