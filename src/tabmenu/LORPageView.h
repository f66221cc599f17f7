#pragma once

#include "tabmenu/LORMenuView.h"

namespace lumora {

class LORPageThumbnailView;

// The album-pages pane (tab type 1): the book's pages in its grid, the copy and paste buttons, and
// the selection kept on the page the page editing view shows. Copy is enabled for exactly one
// selected page; paste follows whether the book holds a copied page.
class LORPageView : public LORMenuView {
    Q_OBJECT
public:
    explicit LORPageView(QWidget* parent = nullptr);
    ~LORPageView() override;

    LORPageThumbnailView* pageThumbnailView() const;
    MouseOverButton* copyButton() const { return _copyButton; }
    MouseOverButton* pasteButton() const { return _pasteButton; }

    void copyPage();
    void pastePage();
    void openPage();
    void changeCopyAndPasteButton();
    void setPageObjectNotification(const QVariantMap& userInfo);
    void adjustThumbnaiView() override;

private:
    MouseOverButton* _copyButton = nullptr;
    MouseOverButton* _pasteButton = nullptr;
    std::vector<ObserverHandle> _pageObservers;
};

} // namespace lumora
