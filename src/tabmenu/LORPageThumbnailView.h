#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/NotificationCenter.h"

#include <QHash>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora {

class KROPageObject;
class LORPageThumbnailItem;

// The grid of the album-pages pane: one cell per page of the open book, in page order, with the
// document name below and the page name as tool tip. Every page command is a notification to the
// book carrying the page indexes concerned (the pages under the open context menu, else the
// selected ones); the grid never changes a page itself. Pages are reordered by dragging them
// within the grid, and only among pages made from the same page document.
//
// A cell shows the page's stored thumbnail. On a dense screen a page painted in view is drawn
// again at its cell's device size, one page per pass of the event loop after the paint (a page
// drawing is far longer than a frame), and its item made anew when the page changes brings a new
// drawing.
class LORPageThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    explicit LORPageThumbnailView(QWidget* parent = nullptr);
    ~LORPageThumbnailView() override;

    QString draggingType() const override { return kPageThumbnailDragging; }
    std::unique_ptr<BaseThumbnailItem> newDecodedThumbnailItem() const override;

    // --- building ---
    void createAllPageImageMaking(const std::vector<KROPageObject*>* pages);
    void makePageImageArray(const std::vector<KROPageObject*>& pages);
    qint64 createThumbnailItemWithPageObj(KROPageObject* page, qint64 index);
    qint64 replaceThumbnailItemWithPageObj(KROPageObject* page, qint64 index);
    void createPageImageMaking(KROPageObject* page);
    void updateThumbnailIndex();

    // --- page commands ---
    void apply() override;
    void copyPage();
    void pastePage();
    void copyGuideline();
    void pasteGuideline();
    void clearPage();
    void exportPageData();
    void replacePageData();
    void replaceJpegData();
    void closePage();
    void exportJpegData();
    void exportFinishJpegData();
    void exportThumbJpegData();

    // How a page of the open book is found by its address (among the book's pages by default);
    // a page no longer in the book is not drawn again. Tests of pages without a book install
    // their own.
    using PageLookup = std::function<KROPageObject*(const void* page)>;
    void setPageLookup(PageLookup lookup) { pageLookup_ = std::move(lookup); }
    // True while pages painted in view wait to be drawn for the screen.
    bool isDrawingPages() const { return !pendingPages_.isEmpty(); }

    void setSelIndexArrayPtr(const QList<qint64>& indexes) override;
    QString infoString(const BaseThumbnailItem& item) const override;
    void makeToolTip() override {}

    // The page order after dragging the pages `dragged` (former indexes) to the insertion index:
    // entry i is the former index of the page at position i. Nothing when an index is out of
    // range or when the order of page file ids would change.
    static std::optional<QList<qint64>> reorderedIndexes(const QStringList& fileIds, const QList<qint64>& dragged,
                                                         qint64 insertion);
    // Reorders by a drop of those pages at the insertion index, one undo step of the page shown;
    // false when refused.
    bool concludeReorder(const QList<qint64>& dragged, qint64 insertion);
    // Puts the pages in that order (entry i: the former index of the page at position i) and lets
    // Undo on `undoPage` (none: no undo) put them back.
    void applyPageOrder(const QList<qint64>& order, KROPageObject* undoPage);

    // The context menu's items and their enabled states for the current right-click set.
    struct MenuState {
        bool copy = true, guideCopy = true, paste = true, guidePaste = true;
    };
    MenuState contextMenuState() const;
    // Builds the menu for the point; null beside every page.
    std::unique_ptr<QMenu> menuForPoint(const QPointF& point);

protected:
    void drawThumbnailNeedsFlush(QPainter& p, BaseThumbnailItem& item) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::shared_ptr<LORPageThumbnailItem> newPageItem(KROPageObject* page, qint64 index) const;
    void postPageCommand(const char* name);
    void postExport(const char* name, bool finishArea);
    QVariantList indexList() const;
    // Draws the first waiting page of the list for its cell and asks for the next pass.
    void drawNextPageImage();

    PageLookup pageLookup_;
    // Items painted without a drawing for the screen, by address (never read through), and the
    // device size each was painted at.
    QHash<const LORPageThumbnailItem*, QSize> pendingPages_;
    bool pagePassQueued_ = false;
    // The pass waits while a progress window's worker may be editing the pages.
    bool passWaitsForWorkerRun_ = false;
    ObserverHandle workerRunsEnd_;
};

} // namespace lumora
