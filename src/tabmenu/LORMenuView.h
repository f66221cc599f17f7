#pragma once

#include "foundation/controls/KROSliderWindowController.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/NotificationCenter.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QScrollBar;

namespace lumora {

class LORCategoryData;
class LORCategoryList;
class LORMaterialManager;
class LORTabMenuThumbnailView;
class MouseOverButton;
struct LORTabArrayController;

// The base of the seven tab panes: a header of seven tab buttons that switch the tab area, a row
// for the pane's own tools, the grid in a scroll area, and below it a status line and the pane's
// own horizontal scroller, used while the grid shows one long row. It also holds the size slider
// button and the commands all panes share (reveal the folder, list again, information windows,
// open with another application).
class LORMenuView : public QWidget, public LORThumbnailPaneHost, public KROSliderWindowController::Delegate {
    Q_OBJECT
public:
    static constexpr int kHeaderH = 26;
    static constexpr int kToolbarH = 30;
    static constexpr int kLineScroll = 50;

    // The pane owns the grid.
    LORMenuView(LORTabMenuThumbnailView* grid, QWidget* parent = nullptr);
    ~LORMenuView() override;

    qint64 viewType() const override { return _viewType; }
    void setViewType(qint64 type) { _viewType = type; }
    QString folderPath() const { return _folderPath; }
    // A new folder (an equal one changes nothing) is listed in the grid.
    void setFolderPath(const QString& path);
    LORTabMenuThumbnailView* thumbnailView() const { return _thumbnailView; }
    QScrollArea* scrollView() const { return _scrollView; }
    QScrollBar* scrollerHorizon() const override { return _scrollerHorizon; }
    void setAllowScrollerShow(bool allow) { _allowScrollerShow = allow; }
    bool isDraggingObj() const;
    void setTabArrayController(LORTabArrayController* controller) { _tabArrayController = controller; }
    LORTabArrayController* tabArrayController() const { return _tabArrayController; }

    // --- layout and scrolling ---
    void adjustScrollView();
    void horizonScrollUpdate() override;
    bool isHorizonScrollerNecessary() const;
    // The scroller's action (a QAbstractSlider::SliderAction).
    void horizontalScroll(int action);
    void updateWindowSize();
    virtual void adjustThumbnaiView();
    void setThumbRate(double rate);

    // --- tabs ---
    // Selects the tab, announces it ("DockingTabChanged", "OpenPane") and starts its downloads.
    void selectTab(qint64 index);
    void buttonChange(qint64 index);
    MouseOverButton* tabButton(int index) const { return _tabButtons[size_t(index)]; }

    // --- status line ---
    void waitTumbnail() override;
    void updateTumbnail() override;
    bool isUpdateNow() const { return _isUpdateNow; }
    QString statusText() const;

    // --- materials ---
    void runDownloadMaterialThread(qint64 tabType);
    static qint64 getDownloadType(qint64 tabType);
    // The run's material manager (the tab-menu manager's); none before the shell installs it.
    static LORMaterialManager* materialManager();

    // --- category and sort menus of the material panes ---
    // The category pop-up (separators are entries of their own) and the sort menu, built from the
    // material manager's lists. Lists are fetched off the main thread: the status line shows the
    // loading state until the grid has listed what arrived.
    virtual void makeCategory();
    virtual void remakeCategory() {}
    // A category entry chosen (its index in the pop-up): a new one is loaded; the entry is
    // checked and the scroller updated in any case.
    void selectCategory(int index);
    void selectOrder(int index);
    void sortButtonClicked();
    // Loads the category's list for the page value and order into the grid.
    void updateMaterialList(const std::shared_ptr<LORCategoryData>& category, const QString& nowPage,
                            const QString& order);
    void handleDidDeleteFavoriteListItem();
    // The page value the pane's lists are asked for ("" but for the design-board pane).
    virtual QString listPageFileId() const { return QStringLiteral(""); }
    QComboBox* categoryListPopUp() const { return _categoryListPopUp; }
    MouseOverButton* sortButton() const { return _sortButton; }
    QMenu* sortMenu() const { return _sortMenu; }
    // The category record of a pop-up entry; null for separators and beyond the end.
    std::shared_ptr<LORCategoryData> categoryAt(int index) const;
    QString orderAt(int index) const;
    qint64 selectCategoryIndex() const { return _selectCategoryIndex; }
    qint64 sortIndex() const { return _sortIndex; }
    // True while a list is being fetched for this pane.
    bool isFetchingList() const;
    // True while the pane waits for a list from the service: one it fetches, or its kind's
    // category list that the refresh after a book opens asks for. The status line says
    // "Loading…" meanwhile instead of a count.
    bool isAwaitingList() const;

    // --- size slider ---
    void openThumbnailSliderWnd();
    void movedThumbnailSlider(KROSlider* slider) override;
    // Takes a slider value (0 to 100) for tab i: the entry's rate and the grid's.
    void selectThumbnailRate(double value, qint64 index);
    // rate = value / 100 + 0.5, kept within 0.5 to 1.5.
    static double rateOfSliderValue(double value);

    // --- commands shared by the panes ---
    void updateFolder();
    void deleteSelectedFile();
    void openProperty();
    void openReferenceFolder();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The row for the pane's own controls, between the header and the grid.
    QHBoxLayout* toolRow() const { return _toolRow; }
    QHBoxLayout* headerRow() const { return _headerRow; }
    MouseOverButton* sliderButton() const { return _thumbnailSliderBtn; }
    QLabel* statusLabel() const { return _statusLabel; }
    // A button with the named images (base, "_pus", "_ovr", "_dis"), drawn from a label when the
    // shared data folder lacks them.
    static MouseOverButton* makeImageButton(const QString& baseName, const QString& label, QWidget* parent);
    // Makes the category pop-up and the sort button (children of `parent`) and observes
    // "CategoryListDidUpdate"; the material panes place them.
    void createCategoryControls(QWidget* parent);
    // Fills the pop-up from category records (null for a separator) and checks nothing.
    void setCategoryEntries(const std::vector<std::shared_ptr<LORCategoryData>>& entries);
    void checkCategoryEntry(int index);
    // The category pop-up's entries: the first category, then, when there are more, the
    // favourites (and the user's own files with `withUserEntry`) between separators, then the
    // other categories that `present` names (all of them when it is null or empty).
    static std::vector<std::shared_ptr<LORCategoryData>> categoryMenuEntries(const LORCategoryList& categories,
                                                                             const QSet<QString>* present,
                                                                             bool withUserEntry);
    // The same for the kind's category list this run holds; none without one.
    static std::vector<std::shared_ptr<LORCategoryData>> categoryMenuEntries(qint64 kind, const QSet<QString>* present,
                                                                             bool withUserEntry);
    // The categories that have materials in the kind's whole list for the page value and order
    // (the list is built from what the run holds; fetch it first).
    static QSet<QString> categoriesInWholeList(qint64 kind, const QString& order, const QString& nowPage);
    // Fills the sort menu from the category list's orders (ids by integer value).
    void fillSortMenu(const QVariantMap& orders);
    // Fetches the lists of the requests this run does not hold yet on a worker, then runs `then`
    // on the main thread (at once when nothing is missing). A newer fetch outdates an older one.
    // The requests are (category id, order) pairs for one page value.
    void fetchListsThen(qint64 kind, const QString& nowPage, const QList<std::pair<QString, QString>>& requests,
                        std::function<void()> then);
    // Loads a list after its fetch: the manager builds it, the grid shows it.
    void loadFetchedList(qint64 kind, const QString& categoryID, const QString& nowPage, const QString& order);
    // Outdates every fetch and waits for their workers (before the pane goes).
    void endListFetches();

    std::vector<std::shared_ptr<LORCategoryData>> _categoryEntries;
    qint64 _selectCategoryIndex = 0;
    qint64 _sortIndex = 0;

    qint64 _viewType = 0;
    QString _folderPath = QStringLiteral("");
    LORTabMenuThumbnailView* _thumbnailView = nullptr;
    LORTabArrayController* _tabArrayController = nullptr;

private:
    void handleDockingTabChanged();

    QScrollArea* _scrollView = nullptr;
    QScrollBar* _scrollerHorizon = nullptr;
    QLabel* _statusLabel = nullptr;
    QHBoxLayout* _headerRow = nullptr;
    QHBoxLayout* _toolRow = nullptr;
    std::array<MouseOverButton*, 7> _tabButtons{};
    MouseOverButton* _thumbnailSliderBtn = nullptr;
    bool _allowScrollerShow = true;
    bool _isUpdateNow = false;
    bool _syncingScroller = false;
    std::vector<ObserverHandle> _observers;
    QComboBox* _categoryListPopUp = nullptr;
    MouseOverButton* _sortButton = nullptr;
    QMenu* _sortMenu = nullptr;
    bool _fillingCategories = false;
    struct FetchState;
    std::shared_ptr<FetchState> fetchState_;
};

} // namespace lumora
