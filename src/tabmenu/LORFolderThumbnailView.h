#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

namespace lumora {

class LORFolderView;

// The grid of the picture-folder pane: the RGB pictures of one folder, each with a badge telling
// how often the open book uses it, a tool tip with name, pixel size, date and file size. Apply
// (Return, double click) posts "ApplyImage" with the selected paths; a drag carries the paths; a
// folder dropped from the file manager becomes the pane's folder. Pictures are never deleted here.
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

protected:
    void listingWillStart() override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LORFolderView* folderPane() const;

    bool _isFileExtension = false;
};

} // namespace lumora
