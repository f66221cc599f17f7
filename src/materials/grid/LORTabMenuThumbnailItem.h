#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"

#include <mutex>

namespace lumora {

// The item of every tab-menu grid. A plain file item (the picture folder, the user's own files)
// has a path only and behaves as the base item; the made flag tells whether the small thumbnail
// was tried (successfully or not), so a pass never decodes the same file twice. The flag is read
// by the draw thread, the download thread and the main thread, hence its own lock.
class LORTabMenuThumbnailItem : public BaseThumbnailItem {
public:
    LORTabMenuThumbnailItem();
    ~LORTabMenuThumbnailItem() override;

    void setMakeThumbnailFlag(bool made);
    bool isMakeThumbnail() const;

    // The queue identity: two items with the same file name are one entry.
    QString dataID() const { return fileName(); }

    // Makes the small thumbnail unless it was made already (force makes it again). Nothing
    // happens while the file is missing, so a later pass can try again.
    void makeSmallThumbnailForced(bool force);

    std::unique_ptr<BaseThumbnailItem> copy() const override;

private:
    mutable std::mutex madeLock_;
    bool _isMakeThumbnail = false;
};

} // namespace lumora
