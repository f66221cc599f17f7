#pragma once

#include "output/preview/PreviewPageStrip.h"
#include "tabmenu/LORPageThumbnailView.h"

#include <QSizeF>

#include <functional>

namespace lumora {

class PreviewThumbnailItem;

// The page strip of the preview window: all pages of the book at once on black, in a grid that
// fills the page-list area exactly, each page fitted into the box of the book's largest page and
// its document name in white below it. A click selects a page and tells the window; the strip
// offers no context menu, takes no keys and starts no drags. Outside a pane: the grid's requests
// to a pane find none and are skipped.
class PreviewThumbnailView : public LORPageThumbnailView, public PreviewPageStrip {
    Q_OBJECT
public:
    explicit PreviewThumbnailView(QWidget* parent = nullptr);
    ~PreviewThumbnailView() override;

    // The grid for n pages in a W x H area: c columns (the least with c x c > n), r rows, the
    // margins (a twentieth of each cell) and the thumbnail size.
    struct Grid {
        qint64 columns = 0;
        qint64 rows = 0;
        double addWidth = 0;
        double addHeight = 0;
        QSizeF thumbnailSize;
    };
    static Grid gridFor(qint64 pageCount, const QSizeF& area, bool nameLine, double nameLineHeight);

    qint64 rows() const { return _yDisp; }
    QSizeF stripThumbnailSize() const { return _thumbnailSize; }
    double addWidth() const { return _addWidth; }
    double addHeight() const { return _addHeight; }
    // Where an item's page is drawn in its cell.
    QRectF imageRect(const QRectF& cell, const PreviewThumbnailItem& item) const;
    qint64 pageIndexAt(const QPointF& point) const;
    // A click at a strip point: the page hit becomes the selection (none beside every page, and
    // then nobody is told); true when a page was hit.
    bool clickAt(const QPointF& point);

    // --- PreviewPageStrip ---
    QWidget* stripWidget() override { return this; }
    void setThumbnailSizePageCount(const QSizeF& area, qint64 pageCount) override;
    void createPreviewThumbnail(const std::vector<KROPageObject*>& pages) override;
    void setSelectThumbnail(qint64 index) override;
    qint64 selectedPage() const override;
    void selectPage(int move) override;
    void relayout() override;
    void setPageClickHandler(std::function<void(qint64)> handler) override { clickHandler_ = std::move(handler); }

    bool performKeyEquivalent(QKeyEvent* event) override;
    QString infoString(const BaseThumbnailItem& item) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void drawPage(QPainter& p, PreviewThumbnailItem& item);
    void drawName(QPainter& p, PreviewThumbnailItem& item);
    void thumbnailRatioChanged() override;
    void selectOnly(qint64 index);

    qint64 _yDisp = 0;
    QSizeF bookSize_;
    // The pages shown, drawn again for a screen of another density.
    std::vector<KROPageObject*> pages_;
    std::function<void(qint64)> clickHandler_;
};

} // namespace lumora
