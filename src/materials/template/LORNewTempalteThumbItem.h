#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "materials/data/LORQueueData.h"

#include <QPointer>

#include <memory>
#include <mutex>

class QWidget;

namespace lumora {

class LORTemplateGroupCacheData;
class LORTemplateGroupData;

// One template group in the new-book wizard's group grid: the group as the service lists it, the
// group's local files (its thumbnail is the item's file), a busy indicator shown until the small
// thumbnail is made, and the made flag. The flag is read by the draw thread, the manager's
// download thread and the main thread, hence its own lock. The queue identity is the thumbnail's
// file name.
class LORNewTempalteThumbItem : public BaseThumbnailItem, public LORQueueData {
public:
    LORNewTempalteThumbItem();
    ~LORNewTempalteThumbItem() override;

    // The records are kept as given, not copied.
    void setTemplateGroupData(const std::shared_ptr<LORTemplateGroupData>& group);
    std::shared_ptr<LORTemplateGroupData> templateGroupData() const { return _templateData; }
    // Also makes the cache record's thumbnail path the item's file.
    void setTemplateGroupCacheData(const std::shared_ptr<LORTemplateGroupCacheData>& cache);
    std::shared_ptr<LORTemplateGroupCacheData> templateGroupCacheData() const { return _templateCacheData; }

    QString dataID() const override { return fileName(); }

    bool isMakeThumbnail() const;
    void setMakeThumbnailFlag(bool made);
    // Unless made already (force makes it again): reads the cached thumbnail into the small image
    // and marks the item made, also when the file cannot be read (the old image stays). Nothing
    // while the file is missing, so a later pass tries again. True when the item was marked made.
    bool makeSmallThumbnailForced(bool force);

    // The busy indicator, created and released on the main thread by the grid that shows it.
    QWidget* indicator() const { return _indicator.data(); }
    void setIndicator(QWidget* indicator) { _indicator = indicator; }
    // Hides, stops and removes the indicator; the item has none afterwards. Main thread.
    void releaseIndicator();

    // A fresh item (no indicator, not made) with the base fields and copies of both records.
    std::unique_ptr<BaseThumbnailItem> copy() const override;
    // The two records alone, under "_templateData" and "_templateCacheData".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<LORTemplateGroupData> _templateData;
    std::shared_ptr<LORTemplateGroupCacheData> _templateCacheData;
    mutable std::mutex madeLock_;
    bool _isMakeThumbnail = false;
    QPointer<QWidget> _indicator;
};

} // namespace lumora
