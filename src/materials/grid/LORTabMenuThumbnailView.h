#pragma once

#include "foundation/thumbnails/BaseThumbnailView.h"

#include <QImage>
#include <QStringList>

namespace lumora {

class LORThumbnailPaneHost;

// The grid inside every tab-menu pane, on the shared thumbnail grid. It draws each cell's small
// thumbnail, or the shared loading picture while there is none, under a name line scaled with the
// size rate, keeps its pane's status line and scroller in step with each listing, and lists only
// RGB pictures. The picture-folder and album-page grids and the grids of the user's own files
// build on it.
class LORTabMenuThumbnailView : public BaseThumbnailView {
    Q_OBJECT
public:
    explicit LORTabMenuThumbnailView(QWidget* parent = nullptr);
    ~LORTabMenuThumbnailView() override;

    // The pane around the grid's scroll area, null when there is none.
    LORThumbnailPaneHost* paneHost() const;

    // Own-files mode: the grid lists the pane's folder as plain pictures.
    void setUserDataFlag(bool userData) { _userData = userData; }
    bool isUserData() const { return _userData; }
    qint64 thumbnailSizeIndex() const { return _thumbnailSizeIndex; }
    void setThumbnailSizeIndex(qint64 index) { _thumbnailSizeIndex = index; }
    // A drag from this grid is under way.
    bool isDraggingObj() const { return isDragging(); }

    // An image file of a supported type whose pixels are 8-bit RGB.
    bool isValidFile(const QString& path) const override;
    qint64 createThumbnailItem(const QString& path, qint64 index) override;
    std::unique_ptr<BaseThumbnailItem> newDecodedThumbnailItem() const override;

    // The two pictures every grid shares, read once.
    static QImage loadingPicture();
    static QImage errorPicture();
    // The used-count badge of a count: "maisuu_num_1" to "maisuu_num_9", "maisuu_num_more" above.
    static QString usedCountImageName(qint64 count);
    static QImage usedCountImage(qint64 count);

    // The name line's rectangle in a cell (x, y, w, h) for the font's height.
    QRectF fileDrawArea(const QRectF& cell, double textHeight) const;

public Q_SLOTS:
    // Opens the selected files with the application of the sender's menu item ({"url"}).
    void openOtherApplication();
    // The desktop's information windows of the selected files.
    void openProperty();

protected:
    void listingWillStart() override;
    void listingDidEnd() override;
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void drawInfoString(QPainter& p, BaseThumbnailItem& item) override;
    void wheelEvent(QWheelEvent* event) override;

    // Draws `image` fitted into the rectangle with its proportions kept.
    static void drawFitted(QPainter& p, const QImage& image, const QRectF& rect);
    // The thumbnail rectangle of the item as the cells draw it (floor/ceil, moved above the name
    // line), and stores the unmoved one in the item.
    QRectF thumbnailDrawRect(BaseThumbnailItem& item) const;
    // Runs a call on the pane on the main thread, waiting; nothing without a pane.
    void onPane(void (LORThumbnailPaneHost::*call)());

    qint64 _thumbnailSizeIndex = 0;
    QStringList _toolTipStrings;
    bool _userData = false;
};

} // namespace lumora
