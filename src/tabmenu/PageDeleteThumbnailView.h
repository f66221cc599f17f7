#pragma once

#include "tabmenu/LORPageThumbnailView.h"

#include <QList>
#include <QVariantList>

#include <functional>
#include <vector>

class QCheckBox;

namespace lumora {

// The page grid of the page-delete sheet: only the pages that may be dropped, packed in page
// order, each with a check box below it. Pressing and releasing on one page ticks or unticks it
// as its box does; there is no selection, no dragging, no key command and no page context menu,
// so nothing can change the book while the sheet waits.
class PageDeleteThumbnailView : public LORPageThumbnailView {
    Q_OBJECT
public:
    explicit PageDeleteThumbnailView(QWidget* parent = nullptr);
    ~PageDeleteThumbnailView() override;

    // Two cells fill the frame's width and two its height, with the name line below each.
    void setSheetFrame(const QSize& frame);
    void setCanDeletePageArray(const QVariantList& indexes);
    // One item per choosable page and one check box per page of the book (box i for page i).
    void createPageDeleteThumbnail(const std::vector<KROPageObject*>& pages);
    const std::vector<QCheckBox*>& checkBoxArray() const { return _checkBoxArray; }
    // Whether another page may still be ticked: when not, only the ticked boxes stay enabled.
    void canAddDeletePage(bool flag);
    bool canAddDeletePageFlag() const { return _canAddDeletePage; }
    // Called after every tick; the sheet counts again.
    std::function<void()> clickDeleteCheckBox;
    // Moves each shown box under its page's picture.
    void placeCheckBoxes();
    bool performKeyEquivalent(QKeyEvent* event) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isChoosable(qint64 index) const;
    qint64 pageIndexAt(const QPointF& point) const;

    std::vector<QCheckBox*> _checkBoxArray;
    qint64 _selectIndex = -1;
    bool _canAddDeletePage = false;
    QVariantList _canDeletePageArray;
};

} // namespace lumora
