#pragma once

#include <QDialog>
#include <QVariantList>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace lumora {

class KROPageObject;
class PageDeleteThumbnailView;

// The page-delete sheet of a book conversion to a product with fewer pages of one page
// document: the user ticks exactly the number of surplus pages among those that may be dropped.
// The modal run ends with 1 after OK (available only at the exact count) and 0 after Cancel or
// closing; checkPageArray then gives the ticked page indexes in ascending order.
class PageDeleteWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PageDeleteWindowController(QWidget* parent = nullptr);
    ~PageDeleteWindowController() override;

    // Before the run: the count to choose, the choosable page indexes and the book's pages.
    void setNeedSelectPages(qint64 count) { _needSelectPages = count; }
    void setCanDeletePageArray(const QVariantList& indexes) { _canDeletePageArray = indexes; }
    void setPageArray(const std::vector<KROPageObject*>& pages) { _pageArray = pages; }

    // Loads the sheet (once) and runs it modally.
    int runModal();
    // The count rule: the guidance text, OK, and whether more boxes may be ticked.
    void updateNeedSelectPages();
    qint64 calcCheckPages() const;
    QVariantList checkPageArray() const;

    void clickOk();
    void clickCancel();

    PageDeleteThumbnailView* thumbnailView() const { return _thumbnailView; }
    QPushButton* okButton() const { return _okButton; }
    QPushButton* cancelButton() const { return _cancelButton; }
    QLabel* guidanceLabel() const { return _guidanceLabel; }
    // Builds the sheet's controls and fills the grid (the first runModal does it too).
    void awakeFromNib();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* _guidanceLabel = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QScrollArea* _scrollArea = nullptr;
    PageDeleteThumbnailView* _thumbnailView = nullptr;
    qint64 _needSelectPages = 0;
    std::vector<KROPageObject*> _pageArray;
    QVariantList _canDeletePageArray;
    bool _loaded = false;
    int _code = 0;
};

} // namespace lumora
