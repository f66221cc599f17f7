/*
 * Keeps the design-board menus and list in step with the page being edited. "SetPageObject" brings
 * a page file id to setPageObject(), which rebuilds the category menu through remakeCategoryThen()
 * and then loads the selected category for that page. makeCategory() sets the menus up from
 * scratch and joins the same path if a page is already known. A filled sort menu is the sign that
 * this set-up has happened, so a page announced earlier is only remembered.
 */
#include "tabmenu/LORDesignBoardView.h"

#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "tabmenu/LORDesignShapeThumbnailView.h"
#include "tabmenu/LORTabArrayController.h"

#include <QComboBox>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace lumora {

namespace {

// The number under which the material manager is asked for design boards; it is separate from the
// grid's type, which is 6.
constexpr qint64 kDesignBoardKind = 4;

} // namespace

// Both observers hand their work to the main thread and wait for it, since the handlers touch the
// pane's state and a notification may be posted elsewhere.
LORDesignBoardView::LORDesignBoardView(QWidget* parent)
    : LORMaterialView(new LORDesignShapeThumbnailView, QString(), false, parent)
{
    setToolTipKeys("STR_MENU_DSH_P_CATEGORY", nullptr, "STR_MENU_DSH_P_THUMB_SIZE", "STR_MENU_DSH_P_THUMB_SORT");
    NotificationCenter& center = NotificationCenter::defaultCenter();
    _paneObservers.emplace_back(center, center.addObserver(QStringLiteral("SetPageObject"), [this](const Notification& n) {
        // The editing view announces its page as a plain pointer.
        const auto* page = static_cast<const KROPageObject*>(n.userInfo.value(QStringLiteral("page")).value<void*>());
        // Only the id is copied out while the notification runs; the page pointer isn't kept. A
        // null page becomes "no page", which is different from an empty id.
        const std::optional<QString> id = page ? std::optional<QString>(page->getPageFileId()) : std::nullopt;
        runOnMainThreadAndWait([this, id] { setPageObject(id); });
    }));
    _paneObservers.emplace_back(center, center.addObserver(QStringLiteral("DeleteCurrentAlbum"), [this](const Notification&) {
        runOnMainThreadAndWait([this] { handleDeleteAlbum(); });
    }));
}

// The observers go first, so no notification reaches the pane while the rest of it is being
// destroyed.
LORDesignBoardView::~LORDesignBoardView() { _paneObservers.clear(); }

// Without categories the grid is emptied and the sort menu stays empty, so later page changes
// don't try to load anything.
void LORDesignBoardView::makeCategory()
{
    setCategoryEntries({});
    _selectCategoryIndex = 0;
    sortMenu()->clear();
    _sortIndex = 0;
    LORMaterialManager* manager = materialManager();
    const auto categories = manager ? manager->getCategoryList(kDesignBoardKind) : nullptr;
    if (!categories) {
        _thumbnailView->setMaterialManager(manager);
        _thumbnailView->setMaterialList(nullptr);
        _thumbnailView->makeBackgroundImageArray(QString(), true);
        return;
    }
    // The null set asks for the menu without a page's filter; the filtered one replaces it below
    // when a page is known.
    const auto entries = categoryMenuEntries(kDesignBoardKind, nullptr, false);
    setCategoryEntries(entries);
    if (!entries.empty())
        checkCategoryEntry(0);
    // Must come before remakeCategoryThen(), which asks for the page's list only when the sort
    // menu has entries and takes the order from it.
    fillSortMenu(categories->orderDic());
    if (_pageFileId)
        remakeCategoryThen([this] { loadSelectedForPage(); });
}

void LORDesignBoardView::loadSelectedForPage()
{
    if (const auto category = categoryAt(int(_selectCategoryIndex)))
        updateMaterialList(category, getPageFileId(), orderAt(int(_sortIndex)));
}

// The choices are copied now because `rebuild` may run only after a fetch, when the menus or the
// page may have changed. If the category list is gone by then, the menu is left empty and `then`
// isn't run.
void LORDesignBoardView::remakeCategoryThen(std::function<void()> then)
{
    // An empty combo box reports -1, which counts as the first position.
    const int noted = std::max(0, categoryListPopUp()->currentIndex());
    const QString page = getPageFileId();
    const QString order = orderAt(int(_sortIndex));
    const bool askPresent = _pageFileId.has_value() && !sortMenu()->actions().isEmpty();
    const QString all = QString::fromLatin1(LORCategoryData::kAllCategoryID);
    const auto rebuild = [this, noted, page, order, askPresent, then] {
        const QSet<QString> present = askPresent ? categoriesInWholeList(kDesignBoardKind, order, page) : QSet<QString>();
        LORMaterialManager* manager = materialManager();
        setCategoryEntries({});
        _selectCategoryIndex = 0;
        if (!manager || !manager->getCategoryList(kDesignBoardKind))
            return;
        const auto entries = categoryMenuEntries(kDesignBoardKind, &present, false);
        setCategoryEntries(entries);
        // The position chosen before stays chosen, and is the one remembered.
        if (noted < int(entries.size()) && categoryAt(noted)) {
            checkCategoryEntry(noted);
            _selectCategoryIndex = noted;
        }
        if (then)
            then();
    };
    // The used categories are worked out from the page's whole list, so that list has to arrive
    // before the menu can be rebuilt.
    if (askPresent)
        fetchListsThen(kDesignBoardKind, page, {{all, order}}, rebuild);
    else
        rebuild();
}

void LORDesignBoardView::setPageObject(const std::optional<QString>& pageFileId)
{
    // The new id is stored before the early returns, so makeCategory() finds it later. After the
    // page was forgotten there is no old id, and announcing the same page again reloads.
    const std::optional<QString> old = _pageFileId;
    _pageFileId = pageFileId;
    if (!pageFileId || sortMenu()->actions().isEmpty())
        return;
    // Pages of one page document share their list.
    if (old && *old == *pageFileId)
        return;
    remakeCategoryThen([this] {
        loadSelectedForPage();
        // Materials are downloaded only while this pane's tab is the selected one; otherwise just
        // the list is renewed.
        if (_tabArrayController && _tabArrayController->selectionIndex == _viewType)
            runDownloadMaterialThread(_viewType);
    });
}

} // namespace lumora
