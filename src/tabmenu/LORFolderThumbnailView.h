#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <mutex>

namespace lumora {

class LORFolderView;

// The grid of the picture-folder pane: the RGB pictures of one folder, each with a badge telling
// how often the open book uses it, a tool tip with name, pixel size, date and file size. Apply
// (Return, double click) posts "ApplyImage" with the selected paths; a drag carries the paths; a
// folder dropped from the file manager becomes the pane's folder. Pictures are never deleted here.
//
// However large the folder, the grid holds the small thumbnails of the visible cells and of at
// most kKeptThumbnails cells nearest to them: the others are let go as the view moves on and made
// again, visible cells first, when they come back into view. The badges are counted from one walk
// of the book per drawing pass, so they follow every change of the book, undo included.
class LORFolderThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    static inline const QString kFolderThumbnailDragging = QStringLiteral("FolderThumbnailDragging");

    explicit LORFolderThumbnailView(QWidget* parent = nullptr);
    ~LORFolderThumbnailView() override;

    QString draggingType() const override { return kFolderThumbnailDragging; }
    QString infoString(const BaseThumbnailItem& item) const override;
    void apply() override;
    void deleteSelectedFile() override {}
    void makeToolTip() override;
    // Re-reads "FileExtension" and rebuilds the tool tips.
    void handleChangeValueFromShow();
    bool isFileExtension() const { return _isFileExtension; }

    // The tool tip of an item.
    QString toolTipText(const BaseThumbnailItem& item) const;
    // Where the badge of that size goes for the item's thumbnail rectangle and rotation.
    QRectF badgeRect(const BaseThumbnailItem& item, const QSizeF& badgeSize) const;
    // How often the open book uses the item's picture.
    qint64 usedCount(const BaseThumbnailItem& item) const;
    // The folder a drop of these paths opens; empty when the first is no folder.
    static QString droppedFolder(const QStringList& paths);

    // Small thumbnails kept beyond those of the visible cells.
    static constexpr qsizetype kKeptThumbnails = 200;
    // The small thumbnails held now.
    qsizetype heldThumbnailCount();
    // True while thumbnails of cells brought into view are being made.
    bool isMakingKeptThumbnails() const { return makers_.load() > 0; }
    // A picture file by name; its colour model is checked when its item is made, from the same
    // read of the file that gives the item its properties.
    bool isValidFile(const QString& path) const override;
    qint64 createThumbnailItem(const QString& path, qint64 index) override;

protected:
    void listingWillStart() override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void drawByDrawRect(QPainter& p, const QRectF& rect) override;
    void thumbnailPassAfterListing(const std::function<bool()>& cancelled) override;
    void thumbnailRatioChanged() override { keepThumbnailsInView(); }
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LORFolderView* folderPane() const;
    // The cells whose thumbnails are kept: the visible ones, then outward from them. Main thread.
    QList<qint64> keptIndexes() const;
    // The item of the first cell meeting the rectangle; none when no cell does.
    const BaseThumbnailItem* firstShownItem(const QRectF& visible) const;
    // Lets go of the thumbnails beyond the kept cells and queues the missing ones, which a new
    // worker makes when `startMaking` and none runs. Main thread.
    void keepThumbnailsInView(bool startMaking = true);
    // Makes the thumbnails of `wanted_` on all cores, in its order, until it is empty or `stop`.
    void makeWantedThumbnails(const std::function<bool()>& stop);

    bool _isFileExtension = false;
    // Uses of each picture in the book, counted for the drawing pass under way.
    QHash<QString, qint64> uses_;
    // Lock order: the grid's array lock, then this one.
    std::mutex wantedMutex_;
    ItemArray wanted_;
    QSet<const BaseThumbnailItem*> keptItems_;
    std::atomic<int> makers_{0};
    std::atomic<bool> closing_{false};
    bool keepQueued_ = false;
    QRectF keptRect_;
    qsizetype keptCount_ = -1;
    const BaseThumbnailItem* keptFirst_ = nullptr;
};

} // namespace lumora
