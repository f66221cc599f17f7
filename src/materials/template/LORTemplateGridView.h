#pragma once

#include "foundation/thumbnails/BaseThumbnailView.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumora {

class LORQueue;
class LORTemplateBaseItem;

// What the two template grids share (the template selection window's and the product choice's
// group step): a queue of small images to make, the cells on screen first; the service records
// whose thumbnail fetch failed (not asked for again until the next listing); the cell drawing that
// queues the visible cells with the grid's own queue or the service's; and the tool tips of the
// cells on screen. A grid names its service queue, its error picture and how its items are listed.
class LORTemplateGridView : public BaseThumbnailView {
    Q_OBJECT
public:
    explicit LORTemplateGridView(QWidget* parent = nullptr);
    ~LORTemplateGridView() override;

    void setErrDataID(const QString& dataID);
    bool isErrData(const QString& dataID) const;
    void resetErrDataID();

    LORQueue& drawItemQueue() const { return *drawItemQueue_; }
    // Where the tool tips lie and what they say (after makeToolTip).
    const QList<QPair<QRect, QString>>& toolTips() const { return toolTips_; }
    void makeToolTip() override;

protected:
    // The service's queue of thumbnails to fetch; null without a manager.
    virtual std::shared_ptr<LORQueue> serviceQueue() const = 0;
    // The picture of a cell whose thumbnail is not there, for a screen of that ratio.
    virtual QImage errorThumbnail(qreal ratio) const = 0;

    void thumbnailPassAfterListing(const std::function<bool()>& cancelled) override;
    void thumbnailRatioChanged() override;
    void drawByDrawRect(QPainter& p, const QRectF& rect) override;
    bool event(QEvent* event) override;

    // --- listing (on the base's listing thread) ---
    // Empties both queues, the failures and the grid; `onMain` runs on the main thread with it.
    void clearForListing(const std::function<void()>& onMain);
    // Makes an item per record with `fill` (records first, its error picture, queued); false when
    // the listing was cancelled. Out of memory stops with the alert and keeps what was made.
    template <class Item, class Records, class Fill>
    bool makeListedItems(const Records& records, quint64 request, qint64& counter,
                         std::vector<std::shared_ptr<LORTemplateBaseItem>>& made, Fill fill);
    // The made items join the grid on the main thread, where its arrays are read without a lock;
    // `underLock` runs there under the array lock before the view array is made, `after` after it.
    void attachListed(const std::vector<std::shared_ptr<LORTemplateBaseItem>>& made,
                      const std::function<void()>& underLock, const std::function<void()>& after);
    // Marks the fetch of the record with that failure key ended and redraws its cells; a failed
    // fetch marks the cells made when `showErrorOnFailure`, so they draw the error picture.
    void redrawFetched(const QString& key, bool success, bool showErrorOnFailure);

    // A cell without a tool tip ends the assignment (else it is only skipped).
    bool stopToolTipsAtUntipped_ = false;
    // A tool-tip event outside every tip goes on to the parent.
    bool untippedToolTipToParent_ = false;

private:
    void queueItem(const std::shared_ptr<LORTemplateBaseItem>& item);

    std::unique_ptr<LORQueue> drawItemQueue_;
    mutable std::mutex errLock_;
    QStringList arrayErrDataID_;
    QList<QPair<QRect, QString>> toolTips_;
    QRectF lastDrawRect_;
};

template <class Item, class Records, class Fill>
bool LORTemplateGridView::makeListedItems(const Records& records, quint64 request, qint64& counter,
                                          std::vector<std::shared_ptr<LORTemplateBaseItem>>& made, Fill fill)
{
    counter = 0;
    for (const auto& record : records) {
        if (listingCancelled(request))
            return false;
        const std::shared_ptr<Item> item = newListedItem<Item>();
        if (!item)
            break;
        fill(*item, record);
        item->setSmallThumbCGImage(errorThumbnail(thumbnailRatio()));
        queueItem(item);
        made.push_back(item);
        ++counter;
    }
    return !listingCancelled(request);
}

} // namespace lumora
