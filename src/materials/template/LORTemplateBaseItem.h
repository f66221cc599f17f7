#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "materials/data/LORQueueData.h"

#include <QPointer>

#include <memory>
#include <mutex>

class QPainter;
class QRectF;
class QWidget;

namespace lumora {

// What the two template items share: the made flag, read by the draw thread, a download thread
// and the main thread (hence its own lock), the busy indicator shown until the small thumbnail is
// made, and the queue identity (the item's file name).
class LORTemplateBaseItem : public BaseThumbnailItem, public LORQueueData {
public:
    LORTemplateBaseItem() = default;
    ~LORTemplateBaseItem() override;

    QString dataID() const override { return fileName(); }
    bool isMakeThumbnail() const;
    void setMakeThumbnailFlag(bool made);

    // Created and released on the main thread by the grid that shows the item.
    QWidget* indicator() const { return _indicator.data(); }
    void setIndicator(QWidget* indicator) { _indicator = indicator; }
    // Hides and removes the indicator; the item has none afterwards. Main thread.
    void releaseIndicator();
    // Gives the item a busy indicator, a hidden child of the grid `parent`. Main thread.
    void attachIndicator(QWidget* parent);
    // Draws the made small thumbnail turned by the item's rotation into `imageRect` on the
    // pixels of a device of that ratio (dropping the indicator), or, while it is not made, shows
    // the indicator in the middle of its cell.
    void drawThumbnailOrIndicator(QPainter& p, const QRectF& imageRect, qreal ratio = 1);

    // --- what the item shows of its records ---
    // The cached thumbnail its small image is read from; empty without one.
    virtual QString thumbnailFilePath() const = 0;
    // The service record whose thumbnail is fetched for the item; null without one.
    virtual std::shared_ptr<LORQueueData> serviceRecord() const = 0;
    // What a failed fetch is remembered by; empty without a record.
    virtual QString failureKey() const = 0;
    virtual QString recordToolTip() const = 0;

    // From the cached thumbnail (makeSmallThumbnailFrom).
    bool makeSmallThumbnailForced(bool force, qreal ratio = 1)
    {
        return makeSmallThumbnailFrom(thumbnailFilePath(), force, ratio);
    }

protected:
    // Reads `thumbnail` into the small image for a screen of device pixel ratio `ratio` unless
    // made already for that ratio (force makes it again) and marks the item made, also when the
    // file cannot be read (the old image stays). Nothing while the file is missing. True when the
    // item was marked made.
    bool makeSmallThumbnailFrom(const QString& thumbnail, bool force, qreal ratio = 1);

private:
    mutable std::mutex madeLock_;
    bool _isMakeThumbnail = false;
    QPointer<QWidget> _indicator;
};

} // namespace lumora
