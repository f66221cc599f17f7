// The category and sort menus of the material panes and the loading of the chosen material list.
// Every list the service must be asked for is fetched on a worker; the menus and lists are built
// on the main thread from the fetched files.
#include "tabmenu/LORMenuView.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/StringExtensions.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "tabmenu/LORTabArrayController.h"
#include "tabmenu/LORTabMenuManager.h"

#include <QComboBox>
#include <QMenu>
#include <QSet>
#include <QStandardItemModel>

#include <algorithm>
#include <chrono>
#include <thread>

namespace lumora {

// The view holds this through a shared pointer, and so does each worker and its posted result, so
// the counters outlive whichever goes first. `request` is the number of the newest fetch, and a
// worker holding an older number gives up. `running` counts workers that have not yet finished.
// `ended` tells them that the pane is going.
struct LORMenuView::FetchState {
    std::atomic<quint64> request{0};
    std::atomic<int> running{0};
    std::atomic<bool> ended{false};
};

namespace {

// Takes the list by value so that the caller's keys stay untouched. The stable sort leaves IDs
// that compare as equal in the order they came in.
QStringList sortedIDs(QStringList ids)
{
    std::stable_sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return StringExtensions::compareCategoryID(a, b) == OrderedAscending;
    });
    return ids;
}

} // namespace

LORMaterialManager* LORMenuView::materialManager() { return LORTabMenuManager::sharedInstance().materialManager(); }

void LORMenuView::createCategoryControls(QWidget* parent)
{
    // Must be set before the first fetch. While it is null, fetchListsThen skips the fetching and
    // runs its continuation at once.
    fetchState_ = std::make_shared<FetchState>();
    _categoryListPopUp = new QComboBox(parent);
    _categoryListPopUp->setObjectName(QStringLiteral("categoryListPopUp"));
    _categoryListPopUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    _categoryListPopUp->setMinimumWidth(120);
    connect(_categoryListPopUp, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!_fillingCategories)
            selectCategory(index);
    });
    _sortButton = makeImageButton(QStringLiteral("thumsort_btn"), localizedString(QStringLiteral("STR_TAB_BUTTON_SORT")),
                                  parent);
    _sortButton->setObjectName(QStringLiteral("sortButton"));
    _sortMenu = new QMenu(this);
    connect(_sortButton, &QAbstractButton::clicked, this, [this] { sortButtonClicked(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A notification without a kind rebuilds whichever material pane is showing. One with a kind
    // rebuilds only if it matches the pane's own. The kind is copied out first, so the block needs
    // nothing from the notification itself.
    _observers.emplace_back(center, center.addObserver(QStringLiteral("CategoryListDidUpdate"), [this](const Notification& n) {
        // A refresh names the one kind it renewed: the other panes keep their choice.
        const QVariant kind = n.userInfo.value(QStringLiteral("kind"));
        // Widgets may be touched on the main thread only, so the rebuild is handed over to it. The
        // view type is read inside the block and is therefore the one valid when the block runs.
        runOnMainThreadAndWait([this, kind] {
            if (_viewType >= 2 && _viewType <= 6 && (!kind.isValid() || kind.toLongLong() == getDownloadType(_viewType)))
                makeCategory();
        });
    }));
    _observers.emplace_back(center, center.addObserver(QStringLiteral("CategoryListDidFail"), [this](const Notification& n) {
        // A failure posted without a kind reads as kind 0 here, unlike in the update handler
        // above, where a missing kind matches the material panes in general.
        const qint64 kind = n.userInfo.value(QStringLiteral("kind")).toLongLong();
        runOnMainThreadAndWait([this, kind] {
            // The list is not coming for now: the pane says what it holds.
            if (kind == getDownloadType(_viewType) && !_isUpdateNow)
                updateTumbnail();
        });
    }));
}

// Turns false once the workers have posted their results, which can be shortly before the main
// thread has used them.
bool LORMenuView::isFetchingList() const { return fetchState_ && fetchState_->running.load() > 0; }

bool LORMenuView::isAwaitingList() const
{
    if (isFetchingList())
        return true;
    // A negative kind means that the pane has no downloadable list, so it waits for nothing.
    // Otherwise the pane waits as long as the manager holds no category list but still expects
    // one.
    const qint64 kind = getDownloadType(_viewType);
    const LORMaterialManager* manager = materialManager();
    return kind >= 0 && manager && !manager->getCategoryList(kind) && manager->isAwaitingCategoryList(kind);
}

void LORMenuView::endListFetches()
{
    if (!fetchState_)
        return;
    // The flag must be raised before the wait: workers look at it between two fetches, and results
    // already posted look at it before they touch the view. A fetch in progress is not cut short,
    // so the wait can last as long as that one fetch.
    fetchState_->ended = true;
    // The workers only fetch and post: they never wait for this thread.
    while (fetchState_->running.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::shared_ptr<LORCategoryData> LORMenuView::categoryAt(int index) const
{
    // Null stands both for an index out of range and for a separator row, so callers need a single
    // test for "no category here".
    return index >= 0 && size_t(index) < _categoryEntries.size() ? _categoryEntries[size_t(index)] : nullptr;
}

// Returns the order ID that fillSortMenu stored in the action, not its label. An empty string
// means there is no such row, as before the menu is filled.
QString LORMenuView::orderAt(int index) const
{
    if (!_sortMenu || index < 0 || index >= _sortMenu->actions().size())
        return QString();
    return _sortMenu->actions().at(index)->data().toString();
}

void LORMenuView::setCategoryEntries(const std::vector<std::shared_ptr<LORCategoryData>>& entries)
{
    // Marks the changes below as the program's own, so that the popup's handler does not take them
    // for a choice by the user.
    _fillingCategories = true;
    _categoryListPopUp->clear();
    // Row numbers of the popup and positions in this vector must agree, since categoryAt looks up
    // one by the other. That is why separators are kept as null entries: a separator takes up a
    // row of its own in the combo box.
    _categoryEntries = entries;
    for (const auto& entry : entries) {
        if (entry)
            _categoryListPopUp->addItem(entry->categoryName(), entry->categoryID());
        else
            _categoryListPopUp->insertSeparator(_categoryListPopUp->count());
    }
    // A combo box selects its first item by itself when it is filled from empty. The choice is
    // cleared here and left to checkCategoryEntry.
    _categoryListPopUp->setCurrentIndex(-1);
    _fillingCategories = false;
}

void LORMenuView::checkCategoryEntry(int index)
{
    _fillingCategories = true;
    // An index that names no category, such as a separator's, clears the choice instead of showing
    // an empty row.
    _categoryListPopUp->setCurrentIndex(categoryAt(index) ? index : -1);
    _fillingCategories = false;
}

void LORMenuView::fillSortMenu(const QVariantMap& orders)
{
    _sortMenu->clear();
    // The old actions are gone, so an index kept from them would point into the wrong menu. The
    // first order becomes the current one.
    _sortIndex = 0;
    for (const QString& id : sortedIDs(orders.keys())) {
        QAction* action = _sortMenu->addAction(orders.value(id).toString());
        action->setCheckable(true);
        action->setData(id);
        // The action was just appended, so its position is the count less one: the third action
        // gets index 2. The captured number stays right because the menu is refilled as a whole.
        const int index = int(_sortMenu->actions().size()) - 1;
        connect(action, &QAction::triggered, this, [this, index] { selectOrder(index); });
    }
}

// ---- fetching ----------------------------------------------------------------------------------

void LORMenuView::fetchListsThen(qint64 kind, const QString& nowPage, const QList<std::pair<QString, QString>>& requests,
                                 std::function<void()> then)
{
    LORMaterialManager* manager = materialManager();
    // With nothing to fetch through, the continuation still runs, so callers get their menus and
    // lists built from whatever is there.
    if (!fetchState_ || !manager) {
        then();
        return;
    }
    // fetch_add returns the former value, so a counter at 4 gives this request number 5. The
    // number is taken before the test for missing lists: even a request that needs no fetch makes
    // older ones still under way drop their results.
    const quint64 request = fetchState_->request.fetch_add(1) + 1;
    QList<LORMaterialManager::MaterialListRequest> missing;
    for (const auto& [categoryID, order] : requests) {
        const auto wanted = LORMaterialManager::materialListRequest(kind, categoryID, order, QStringLiteral(""), nowPage);
        // Requests without an address and lists whose file is already held are left out, so a
        // repeated choice costs no new fetch.
        if (!wanted.address.isEmpty() && !manager->hasMaterialListFile(wanted.address))
            missing.append(wanted);
    }
    // Here the continuation runs before this method returns, while after a fetch it runs later
    // from the event loop. Callers must work with both.
    if (missing.isEmpty()) {
        then();
        return;
    }
    // The loading state until the lists are here and listed.
    waitTumbnail();
    const std::shared_ptr<FetchState> state = fetchState_;
    // Counted before the thread starts. If the worker counted itself, endListFetches could see
    // zero while a thread was about to begin.
    state->running.fetch_add(1);
    std::thread([state, request, missing, then = std::move(then), this] {
        QList<LORMaterialManager::MaterialListRequest> fetched;
        for (const auto& wanted : missing) {
            // Checked before each fetch, so a superseded request stops after the list it is on
            // instead of going through the rest.
            if (state->ended || state->request.load() != request)
                break;
            // A failed fetch is just not recorded. The continuation runs all the same and builds
            // the list without that file.
            if (LORMaterialManager::fetchMaterialList(wanted))
                fetched.append(wanted);
        }
        runOnMainThread([state, request, fetched, then, this] {
            // A pane that went, or a newer request, leaves this one unused.
            if (state->ended || state->request.load() != request)
                return;
            // The files are entered on the main thread and before the continuation, which builds
            // its lists through the same manager.
            if (LORMaterialManager* manager = materialManager())
                for (const auto& wanted : fetched)
                    manager->setMaterialListFile(wanted.address, wanted.filePath);
            then();
        });
        // Comes after the post, so once the count is zero no worker uses the view any more. What
        // is still queued checks the shared state first.
        state->running.fetch_sub(1);
    }).detach();
}

void LORMenuView::loadFetchedList(qint64 kind, const QString& categoryID, const QString& nowPage, const QString& order)
{
    LORMaterialManager* manager = materialManager();
    // The manager has to build the list before it is asked for it two steps below. Without a
    // manager the view is given a null list and shows no materials from an earlier choice.
    if (manager)
        manager->updateMaterialList(kind, categoryID, order, QStringLiteral(""), nowPage);
    _thumbnailView->setMaterialManager(manager);
    _thumbnailView->setMaterialList(manager ? manager->getMaterialList(kind) : nullptr);
    _thumbnailView->setUserDataFlag(categoryID == QLatin1String(LORCategoryData::kUserCategoryID));
    _thumbnailView->makeBackgroundImageArray(_folderPath, true);
}

// ---- menus -------------------------------------------------------------------------------------

std::vector<std::shared_ptr<LORCategoryData>> LORMenuView::categoryMenuEntries(const LORCategoryList& categories,
                                                                               const QSet<QString>* present,
                                                                               bool withUserEntry)
{
    // With IDs A, B and C, a present set of {C} and the user entry wanted, the rows are A,
    // separator, favourites, user, separator, C. B is dropped because no material uses it. With A
    // alone there is just the one row, without separators or favourites.
    std::vector<std::shared_ptr<LORCategoryData>> entries;
    const QStringList ids = sortedIDs(categories.categoryDataDic().keys());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto category = categories.categoryDataForKey(ids[i]);
        if (!category)
            continue;
        if (i == 0) {
            entries.push_back(category);
            if (ids.size() >= 2) {
                entries.push_back(nullptr);
                entries.push_back(LORCategoryData::favoriteData());
                if (withUserEntry)
                    entries.push_back(LORCategoryData::userData());
                entries.push_back(nullptr);
            }
        } else if (!present || present->isEmpty() || present->contains(ids[i])) {
            // A null or empty set means that nothing is known about the materials in use, so the
            // categories are listed unfiltered. The first category is added above without this
            // test.
            entries.push_back(category);
        }
    }
    return entries;
}

std::vector<std::shared_ptr<LORCategoryData>> LORMenuView::categoryMenuEntries(qint64 kind, const QSet<QString>* present,
                                                                               bool withUserEntry)
{
    LORMaterialManager* manager = materialManager();
    const auto categories = manager ? manager->getCategoryList(kind) : nullptr;
    return categories ? categoryMenuEntries(*categories, present, withUserEntry)
                      : std::vector<std::shared_ptr<LORCategoryData>>{};
}

QSet<QString> LORMenuView::categoriesInWholeList(qint64 kind, const QString& order, const QString& nowPage)
{
    QSet<QString> present;
    LORMaterialManager* manager = materialManager();
    if (!manager)
        return present;
    // This makes the whole list the manager's current one for the kind. A caller that shows
    // another category must load that list afterwards, as makeCategory does by way of
    // updateMaterialList.
    manager->updateMaterialList(kind, QString::fromLatin1(LORCategoryData::kAllCategoryID), order, QStringLiteral(""),
                                nowPage);
    if (const auto list = manager->getMaterialList(kind))
        for (const auto& material : list->materialDataDic())
            if (material)
                present.insert(material->categoryID());
    return present;
}

void LORMenuView::makeCategory()
{
    if (!_categoryListPopUp)
        return;
    const qint64 kind = getDownloadType(_viewType);
    // Menus and indexes are emptied before anything is fetched, so no row of the former pane can
    // be chosen while the new lists are on their way.
    setCategoryEntries({});
    _selectCategoryIndex = 0;
    _sortMenu->clear();
    _sortIndex = 0;
    LORMaterialManager* manager = materialManager();
    const std::shared_ptr<LORCategoryList> categories = manager ? manager->getCategoryList(kind) : nullptr;
    if (!categories) {
        // Raises the request number without starting a fetch. A list still being fetched for the
        // former pane is then dropped instead of filling the pane emptied below.
        if (fetchState_)
            fetchState_->request.fetch_add(1);
        _thumbnailView->setMaterialManager(manager);
        _thumbnailView->setMaterialList(nullptr);
        _thumbnailView->setUserDataFlag(false);
        _thumbnailView->makeBackgroundImageArray(QString(), true);
        return;
    }
    const QString all = QString::fromLatin1(LORCategoryData::kAllCategoryID);
    // The whole list comes first because it tells which categories have materials. The block keeps
    // the category list alive through its shared pointer, even if the manager has replaced it by
    // then.
    fetchListsThen(kind, QStringLiteral(""), {{all, QStringLiteral("")}}, [this, kind, categories] {
        const QSet<QString> used = categoriesInWholeList(kind, QStringLiteral(""), QStringLiteral(""));
        const auto entries = categoryMenuEntries(*categories, &used, true);
        setCategoryEntries(entries);
        if (!entries.empty())
            checkCategoryEntry(0);
        // Must come before orderAt(0), which reads the first order from this menu. The list is
        // then requested a second time, now with that order, and this later request is the one
        // that fills the grid.
        fillSortMenu(categories->orderDic());
        if (const auto first = categoryAt(0))
            updateMaterialList(first, QStringLiteral(""), orderAt(0));
        if (_tabArrayController && _tabArrayController->selectionIndex == _viewType)
            runDownloadMaterialThread(_viewType);
    });
}

void LORMenuView::updateMaterialList(const std::shared_ptr<LORCategoryData>& category, const QString& nowPage,
                                     const QString& order)
{
    const qint64 kind = getDownloadType(_viewType);
    if (kind < 0 || !category)
        return;
    // The ID is copied so that the later block does not depend on the category object or on the
    // popup rows, which may have been refilled meanwhile.
    const QString id = category->categoryID();
    fetchListsThen(kind, nowPage, {{id, order}}, [this, kind, id, nowPage, order] {
        loadFetchedList(kind, id, nowPage, order);
        // The thumbnails the list queued are fetched while the pane shows.
        if (_tabArrayController && _tabArrayController->selectionIndex == _viewType)
            runDownloadMaterialThread(_viewType);
    });
}

void LORMenuView::selectCategory(int index)
{
    const auto category = categoryAt(index);
    // A separator has no category, so choosing one changes neither the list nor the current index.
    if (!category)
        return;
    // Choosing the current category again loads nothing. A new category keeps the chosen sort
    // order, since the sort index is left alone.
    if (index != _selectCategoryIndex) {
        _selectCategoryIndex = index;
        updateMaterialList(category, listPageFileId(), orderAt(int(_sortIndex)));
        runDownloadMaterialThread(_viewType);
    }
    checkCategoryEntry(index);
    horizonScrollUpdate();
}

void LORMenuView::sortButtonClicked()
{
    if (!_sortMenu || _sortMenu->actions().isEmpty())
        return;
    // The marks are set anew from the sort index at each opening, so exactly the current order
    // shows as checked.
    for (int i = 0; i < _sortMenu->actions().size(); ++i)
        _sortMenu->actions().at(i)->setChecked(i == _sortIndex);
    _sortMenu->popup(_sortButton->mapToGlobal(QPoint(0, _sortButton->height() + 2)));
}

void LORMenuView::selectOrder(int index)
{
    if (!_sortMenu || index < 0 || index >= _sortMenu->actions().size())
        return;
    if (_sortIndex >= 0 && _sortIndex < _sortMenu->actions().size())
        _sortMenu->actions().at(int(_sortIndex))->setChecked(false);
    // A checkable action flips its own mark when clicked, so choosing the current order again
    // would leave it unchecked. The mark is restored here, before the early return for an
    // unchanged order.
    _sortMenu->actions().at(index)->setChecked(true);
    if (index == _sortIndex)
        return;
    _sortIndex = index;
    if (const auto category = categoryAt(int(_selectCategoryIndex)))
        updateMaterialList(category, listPageFileId(), orderAt(index));
    runDownloadMaterialThread(_viewType);
}

void LORMenuView::handleDidDeleteFavoriteListItem()
{
    // Loads the favourites again under the current sort order. The chosen row of the category
    // popup is not changed.
    updateMaterialList(LORCategoryData::favoriteData(), listPageFileId(), orderAt(int(_sortIndex)));
    runDownloadMaterialThread(_viewType);
    horizonScrollUpdate();
}

} // namespace lumora
