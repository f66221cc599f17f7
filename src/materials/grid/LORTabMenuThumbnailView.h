#pragma once

#include "foundation/thumbnails/BaseThumbnailView.h"
#include "materials/data/LORQueue.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <atomic>
#include <optional>
#include <memory>
#include <mutex>

class QMenu;

namespace lumora {

class LORMaterialCacheData;
class LORMaterialData;
class LORMaterialList;
class LORMaterialManager;
class LORTabMenuThumbnailItem;
class LORThumbnailPaneHost;

// The grid inside every tab-menu pane, on the shared thumbnail grid. It draws each cell's small
// thumbnail, or the shared loading picture while there is none, under a name line scaled with the
// size rate, keeps its pane's status line and scroller in step with each listing, and lists only
// RGB pictures. The picture-folder and album-page grids and the grids of the user's own files
// build on it.
//
// A grid with a kind key (a material pane's grid) lists the material list its pane chose instead
// of a folder: materials in the list's order, favourites in the order of the kind's complete list
// (ties by name). Thumbnails already on disk are made on a draw thread of the grid's own (outside
// the listing lock), those still missing are fetched by the material manager's worker; every
// drawing pass puts the visible cells first in both queues. A material whose thumbnail could not
// be had goes on the error list until the next listing and shows the error picture. In own-files
// mode (the pane's category "-2") the grid lists its pane's folder as plain pictures.
class LORTabMenuThumbnailView : public BaseThumbnailView {
    Q_OBJECT
public:
    explicit LORTabMenuThumbnailView(QWidget* parent = nullptr);
    ~LORTabMenuThumbnailView() override;

    // The pane around the grid's scroll area, null when there is none.
    LORThumbnailPaneHost* paneHost() const;

    // Own-files mode: the grid lists the pane's folder as plain pictures.
    void setUserDataFlag(bool userData) { _userData = userData; }
    bool isUserData() const { return _userData.load(); }
    qint64 thumbnailSizeIndex() const { return _thumbnailSizeIndex; }
    void setThumbnailSizeIndex(qint64 index) { _thumbnailSizeIndex = index; }
    // A drag from this grid is under way.
    bool isDraggingObj() const { return isDragging(); }

    // --- materials ---
    // A copy of the list the next listing shows (none: an empty grid). Main thread.
    void setMaterialList(const std::shared_ptr<const LORMaterialList>& list);
    std::shared_ptr<const LORMaterialList> materialList() const;
    bool isFavoriteList() const;
    // "Box", "Illust", "Mask", "Board" or "DesignBoard": names the manager's queue of the kind.
    void setQueueKey(const QString& key) { _queueKey = key; }
    QString queueKey() const { return _queueKey; }
    // The manager whose queues, complete lists and favourites the grid uses; none in a grid that
    // shows no materials.
    void setMaterialManager(LORMaterialManager* manager) { _materialManager = manager; }
    LORMaterialManager* materialManager() const { return _materialManager.load(); }
    // True while the grid lists materials (a kind key and not own-files mode).
    bool listsMaterials() const { return !_queueKey.isEmpty() && !_userData; }

    // The manager's thumbnail download of that material ended (any thread, several at once).
    virtual void setNeedDisplayThumbnail(const std::shared_ptr<const LORMaterialData>& material, bool success);
    void waitStopMakeAndDrawThumbnail();
    // Ends the listing and draw threads. Both call this grid's overrides, so every grid class
    // calls it in its own destructor, before any part of the grid goes.
    void stopWorkers();
    bool isDrawThreadRunning() const { return _drawThreadRunning.load(); }
    LORQueue& drawItemQueue() { return _drawItemQueue; }
    // The error list, under its own lock.
    void setErrDataID(const QString& dataID);
    bool isErrData(const QString& dataID) const;
    void clearErrDataID(const QString& dataID);
    void resetErrDataID();

    // The place of a material in a kind's complete-list file: the index of the first "item" whose
    // first "name" is the name; -1 for a missing or foreign file or an unknown name.
    static qint64 getFavoriteSortIndex(const QString& listFile, const QString& fileName);
    // The complete-list key of a pane: "0"/"4" followed by the page file id for box layouts and
    // design boards, "1", "2", "3" for the others; "" for other view types.
    static QString sortListKey(qint64 viewType, const QString& pageFileId);

    // An image file of a supported type whose pixels are 8-bit RGB.
    bool isValidFile(const QString& path) const override;
    qint64 createThumbnailItem(const QString& path, qint64 index) override;
    std::unique_ptr<BaseThumbnailItem> newDecodedThumbnailItem() const override;

    // The two pictures every grid shares, read once; without their files drawn once per device
    // pixel ratio, on that many pixels.
    static QImage loadingPicture(qreal ratio = 1);
    static QImage errorPicture(qreal ratio = 1);
    // The used-count badge of a count: "maisuu_num_1" to "maisuu_num_9", "maisuu_num_more" above;
    // without the picture drawn for the ratio.
    static QString usedCountImageName(qint64 count);
    static QImage usedCountImage(qint64 count, qreal ratio = 1);

    // The name line's rectangle in a cell (x, y, w, h) for the font's height.
    QRectF fileDrawArea(const QRectF& cell, double textHeight) const;
    // True when the current item may be dragged (made, not in error, its file there).
    bool canDragCurrentItem() const;
    // The material's tip text of the item under a grid point ("" for none).
    QString toolTipAt(const QPointF& point) const;

    // --- commands ---
    // The context menu for a click at a grid point; null when none is shown. The caller owns it.
    QMenu* menuForEvent(const QPointF& point, bool mouseDown);
    // Context-menu enabling of the three commands for the current selection.
    bool canAddSelectedToFavorites() const;
    bool canDownloadSelected() const;
    bool canDeleteSelected() const;
    void addSelectedFileToFavorites();
    virtual void download();
    void deleteSelectedFile() override;
    bool performKeyEquivalent(QKeyEvent* event) override;
    void prepareDragImage(const QPoint& pos) override;
    void makeToolTip() override;

    // Whether an item's material shows the new mark: the service's "newly", unless a grid knows
    // better.
    virtual bool showsNewMark(const LORTabMenuThumbnailItem& item) const;

public Q_SLOTS:
    // Opens the selected files with the application of the sender's menu item ({"url"}).
    void openOtherApplication();
    // The desktop's information windows of the selected files.
    void openProperty();

protected:
    // What an apply posts for the selected materials (each item's `applyInfo()`); none when
    // nothing is selected.
    std::optional<QVariantList> selectedApplyInfo() const;

    void listingWillStart() override;
    void listingDidEnd() override;
    bool threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request, qint64& counter,
                                        QStringList& visited) override;
    void thumbnailPassAfterListing(const std::function<bool()>& cancelled) override;
    void thumbnailRatioChanged() override;
    void drawByDrawRect(QPainter& p, const QRectF& rect) override;
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

    // True for the grids that show materials in their list's order (never re-sorted by name).
    virtual bool keepsListOrder() const { return false; }
    // The item of a listed material with its records (the box-layout grid makes its own).
    virtual std::shared_ptr<LORTabMenuThumbnailItem> createMaterialItem(
        const std::shared_ptr<LORMaterialData>& material, const std::shared_ptr<LORMaterialCacheData>& cache);
    // The removal question; true to remove. Tests answer it themselves.
    virtual bool confirmRemoveFavorites();
    // A favourites list that could not be written: the user is told, the old list stays.
    virtual void showFavoritesWriteFailed();
    // Draws the item's "new" mark over its thumbnail.
    void drawNewIcon(QPainter& p, BaseThumbnailItem& item);

    // Draws `image` fitted into the rectangle with its proportions kept.
    static void drawFitted(QPainter& p, const QImage& image, const QRectF& rect);
    // The thumbnail rectangle of the item as the cells draw it (floor/ceil, moved above the name
    // line), and stores the unmoved one in the item.
    QRectF thumbnailDrawRect(BaseThumbnailItem& item) const;
    // Runs a call on the pane on the main thread, waiting; nothing without a pane.
    void onPane(void (LORThumbnailPaneHost::*call)());

    qint64 _thumbnailSizeIndex = 0;
    QStringList _toolTipStrings;
    // Set on the main thread, read by the listing and draw threads.
    std::atomic<bool> _userData{false};

private:
    bool listMaterials(bool isParent, quint64 request);
    void startDrawThread();
    void makeAndDrawThumbnail();
    // Makes an item's small thumbnail (under the array lock when it stores it).
    void makeItemThumbnail(LORTabMenuThumbnailItem& item, bool force);
    // Favourites add and remove: the new list is handed to the manager only when its file was
    // written.
    bool replaceFavorites(bool add);
    QList<std::shared_ptr<LORTabMenuThumbnailItem>> selectedMaterialItems() const;
    bool scrollKeyHorizontally(int key);
    void bringCurrentIntoView();

    mutable std::mutex listMutex_;
    std::shared_ptr<const LORMaterialList> _materialList;
    QString _queueKey;
    std::atomic<LORMaterialManager*> _materialManager{nullptr};
    LORQueue _drawItemQueue;
    std::atomic<bool> _drawThreadRunning{false};
    std::atomic<bool> _makingAndDrawThumbnailThreadCancelled{false};
    mutable std::mutex errLock_;
    QStringList _arrayErrDataID;
    QRectF _prevVisibleRect;
};

} // namespace lumora
