#pragma once

#include "tabmenu/LORMaterialView.h"

#include <optional>

namespace lumora {

// The design-board pane (tab 6). A design board replaces the whole current page, and its lists
// are asked for per page document: the pane follows the page the editor shows and passes that
// page's page file id with every list request; it reloads only when the page file id changes.
// Its category menu has no own-files entry, and keeps only the categories the page's list uses.
class LORDesignBoardView : public LORMaterialView {
    Q_OBJECT
public:
    explicit LORDesignBoardView(QWidget* parent = nullptr);
    ~LORDesignBoardView() override;

    // The current page's page file id; none without a page.
    std::optional<QString> getPageFileIdOfPage() const { return _pageFileId; }
    QString getPageFileId() const override { return _pageFileId.value_or(QString()); }
    QString listPageFileId() const override { return getPageFileId(); }

    void makeCategory() override;
    void remakeCategory() override { remakeCategoryThen({}); }
    // "SetPageObject": the page now shown (its page file id).
    void setPageObject(const std::optional<QString>& pageFileId);
    // "DeleteCurrentAlbum": the page is forgotten, nothing else.
    void handleDeleteAlbum() { _pageFileId.reset(); }

private:
    // Rebuilds the menu with the categories the page's list uses, re-selects the position chosen
    // before (when the new menu is long enough) and then runs `then` on the main thread.
    void remakeCategoryThen(std::function<void()> then);
    void loadSelectedForPage();

    std::optional<QString> _pageFileId;
    std::vector<ObserverHandle> _paneObservers;
};

} // namespace lumora
