#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/NotificationCenter.h"

#include <QSet>
#include <QSizeF>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class LORBoxThumbnailItem;
struct BoxLayoutPage;

// The grid of the box-layout pane (grid type 2, drag type "BoxThumbnailDragging"). Each cell shows
// the layout's preview drawn for the active page instead of a picture thumbnail; the pane's flips
// and automatic relocation go to every item, and layouts leave the grid only by being dragged onto
// the page (a double click does nothing).
//
// In own-files mode it lists the user's layout folder: ".txt" files (any case) that hold a usable
// layout, subfolders when recursive, the "Favorite" folder last and without names already listed,
// and it shows only the layouts that fit the active page.
//
// Previews are made after each listing on the listing thread, on all cores, from a copy of the
// active page's box areas taken on the main thread; the shown list grows on the main thread as
// the previews finish, in list order.
class LORBoxThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    static inline const QString kBoxThumbnailDragging = QStringLiteral("BoxThumbnailDragging");

    explicit LORBoxThumbnailView(QWidget* parent = nullptr);
    ~LORBoxThumbnailView() override;

    qint64 activePageNum() const { return _activePageNum.load(); }
    void setActivePageNum(qint64 page) { _activePageNum.store(page); }
    // The items whose layout fits the active page, in list order.
    QList<std::shared_ptr<LORBoxThumbnailItem>> activePageThumbnailArray() const;

    // Flips every item (its preview maker chooses another preview) and redraws; no preview is
    // made again.
    void reverseVertical(bool on);
    void reverseHorizontal(bool on);
    // Copies "Box"/"Relocation" (or "Box"/"InterlockWithAspect") into every item.
    void setReArrangeBoxFlag();
    void setAspectRatioFlag();
    // Automatic relocation at load: the user default "Box"/"Relocation", else the system settings'
    // "BOX_" + language id, "AUTORELOCATION" (yes when missing); stored in the configuration.
    static bool initialRelocation();
    static void storeInitialRelocation();

    // How the active page is found (the tab manager's pages by default); tests install their own.
    using PageProvider = std::function<std::optional<BoxLayoutPage>(qint64 pageNum)>;
    void setPageProvider(PageProvider provider) { pageProvider_ = std::move(provider); }

    QString draggingType() const override { return kBoxThumbnailDragging; }
    // A service layout the user has placed on a page is new no longer, in this start and the next
    // ones, whatever the service's list says.
    bool showsNewMark(const LORTabMenuThumbnailItem& item) const override;
    // The editor's word that a layout file was placed ("BoxLayoutPlaced", {"filePath"}).
    static inline const QString kPlacedNotification = QStringLiteral("BoxLayoutPlaced");
    // The user's layout files: ".txt" in any letter case. Service layouts' thumbnails are checked
    // as pictures, as in every material grid.
    bool isValidFile(const QString& path) const override;
    qint64 createThumbnailItem(const QString& path, qint64 index) override;
    std::unique_ptr<BaseThumbnailItem> newDecodedThumbnailItem() const override;
    // The current preview at most 160 pixels on its longer side; for a service layout whose file
    // is not here yet, its service thumbnail (the drop fetches the file). Null (no drag) without
    // either, or for a service layout whose thumbnail could not be had.
    QImage draggImage() const override;
    // A drag starts only from a layout with a picture to show.
    void prepareDragImage(const QPoint& pos) override;
    // A service layout's thumbnail download ended: besides the thumbnail, its layout file is read
    // again and previewed when it fits the active page.
    void setNeedDisplayThumbnail(const std::shared_ptr<const LORMaterialData>& material, bool success) override;
    // The download command: the fetched layouts are read and previewed at once.
    void download() override;

    // The cell rectangle of an item's preview (the base rectangle while it has none).
    QRectF previewRect(const QRectF& cell, const LORBoxThumbnailItem& item) const;
    // Layouts reach the page only by dragging: a double click applies nothing. It fetches the
    // selected service layouts whose files are not here yet, so that they can be dragged.
    void apply() override {}
    // Fetches (each under the download window) the selected service layouts whose files are not
    // here yet and previews them; false when one of them could not be fetched.
    bool fetchMissingLayouts();

protected:
    bool threadSub_BackgroundImageArray(const QString& path, bool isParent, quint64 request, qint64& counter,
                                        QStringList& visited) override;
    void thumbnailPassAfterListing(const std::function<bool()>& cancelled) override;
    // A service layout: its file is the cached layout file, read at once when it is there.
    std::shared_ptr<LORTabMenuThumbnailItem> createMaterialItem(
        const std::shared_ptr<LORMaterialData>& material, const std::shared_ptr<LORMaterialCacheData>& cache) override;
    // Layouts stay in the service's (or the folder's) order.
    bool keepsListOrder() const override { return true; }
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    // The previews are made again for the new ratio, besides the service thumbnails.
    void thumbnailRatioChanged() override;
    // A press as the base grid's, but it posts no "SelectThumbnail": only the selection change at
    // the release does.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void layoutPlaced(const QString& filePath);
    ObserverHandle placedObserver_;
    void boxMouseDown(const QPointF& point, Qt::MouseButton button, int clickCount);
    struct PassState;
    bool listFolder(const QString& path, quint64 request, qint64& counter, QStringList& visited, bool favorites);
    std::optional<BoxLayoutPage> activePage() const;
    void publish(const std::shared_ptr<PassState>& state);
    QList<std::shared_ptr<LORBoxThumbnailItem>> boxItems() const;
    // Reads a service layout whose file arrived after the listing and previews it (main thread).
    void refreshServiceLayout(const std::shared_ptr<LORBoxThumbnailItem>& item);
    void scheduleRefresh(LORBoxThumbnailItem* item);

    std::atomic<qint64> _activePageNum{-1};
    QList<std::shared_ptr<LORBoxThumbnailItem>> _activePageBoxTemplateArray;
    std::atomic<quint64> passGeneration_{0};
    PageProvider pageProvider_;
    // Service layouts whose arrived file was read already in this listing.
    QSet<const void*> _refreshed;
};

} // namespace lumora
