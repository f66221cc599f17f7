#pragma once

#include "foundation/thumbnails/BaseThumbnailView.h"

#include <functional>

namespace lumora {

// The thumbnail grid of the file dialogs. Its kind decides what a listing shows:
//   7   project files (and template projects when the dialog's display type is 0), 9 page-data
//       files, 11 template projects: each with the thumbnail of its first page, read from the
//       file; a file whose thumbnail is missing or damaged is left out;
//   8   PDF files, as their icons;
//   any other (0, 10, ...): pictures in RGB with 8 bits per component where the depth is known.
// Cells are 108 x 106 (thumbnails of 100 x 80 with 8 around them and an 18-high name line);
// thumbnails are fitted to 100 x 80 as they are read (on 100 x 80 times the device pixel ratio of
// the grid's screen, read again on a screen of another), so the grid holds only small images. A
// double-click on a selected item or Return accepts the dialog (setApplyHandler).
class KROOpenSaveThumbnailView : public BaseThumbnailView {
    Q_OBJECT
public:
    static constexpr double kThumbnailWidth = 100;
    static constexpr double kThumbnailHeight = 80;
    static constexpr double kAddSize = 8;
    static constexpr qint64 kInfoLineHeight = 18;

    explicit KROOpenSaveThumbnailView(QWidget* parent = nullptr);
    ~KROOpenSaveThumbnailView() override;

    bool isSelectable() const { return _isSelectable; }
    void setIsSelectable(bool selectable) { _isSelectable = selectable; }
    bool canInputDirectories() const { return _canInputDirectories; }
    void setCanInputDirectories(bool on) { _canInputDirectories = on; }
    qint64 displayType() const { return _displayType; }
    void setDisplayType(qint64 type) { _displayType = type; }
    void setApplyHandler(std::function<void()> handler) { _applyHandler = std::move(handler); }

    bool isValidFile(const QString& path) const override;
    void apply() override;
    qint64 createThumbnailItem(const QString& path, qint64 index) override;
    // Appends a page item with the image fitted into 100 x 80 (times thumbnailRatio() in pixels):
    // 0 when added, 1 when none could be made (after the memory alert) or the kind has no page
    // items.
    qint64 createThumbnailItemWithImage(const QImage& image, const QString& path, qint64 index);

    // Where an item's picture goes in its cell (before the name line is taken off): the picture
    // fitted into the cell's free area, small pictures enlarged; a wide one at the left margin and
    // centred vertically, any other centred horizontally on the bottom margin. Empty without a
    // picture.
    QRectF calcThumbnailRectThumbItem(const QRectF& cell, const BaseThumbnailItem& item) const;
    static QRectF thumbnailRectInCell(const QRectF& cell, const QSizeF& source, double addWidth, double addHeight,
                                      double infoHeight);
    // The file name, without its extension unless "ThumbnailsInfo"/"FileExtension" is on.
    QString infoString(const BaseThumbnailItem& item) const override;

protected:
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void thumbnailRatioChanged() override;

private:
    QSizeF sourceSize(const BaseThumbnailItem& item) const;
    // The page image fitted for the grid's ratio; null when it cannot be made.
    QImage fittedPage(const QImage& image) const;
    bool showsPages() const;

    bool _isSelectable = true;
    bool _canInputDirectories = false;
    qint64 _displayType = -1;
    std::function<void()> _applyHandler;
};

} // namespace lumora
