/*
 * Runs the toolbar and lists of the box-layout pane around a LORBoxThumbnailView. Notifications
 * bring in the active page; a page from another page document rebuilds the category menu and
 * reloads the list, either from the service or from the user's folder. Which of the two applies
 * follows from the sort menu: makeCategory fills it when the service has categories and leaves it
 * empty otherwise. The toolbar buttons flip the previews, switch automatic relocation, or post the
 * selected layouts together with the current flip and relocation state. Controls are placed by
 * hand in one to three rows, so a change to their widths or to the menu has to be followed by
 * setToolBarFrame.
 */
#include "tabmenu/boxlayout/LORBoxView.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtils.h"
#include "materials/data/LORCategoryData.h"
#include "materials/data/LORCategoryList.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "services/KROConfigurationData.h"
#include "tabmenu/LORTabArrayController.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <numeric>

namespace lumora {

namespace {

// The configuration key, under kBox, of the automatic relocation switch that relocation() reads
// and reArrangeBox() writes.
constexpr long kRelocationKey = 3;
// Pixels kept free on the right, added to the slider's width when the toolbar rows are worked out.
constexpr int kMarginR = 8;
constexpr qint64 kBoxKind = 0;

// Accepts a page stored in the variant either as a KROPageObject* or as a plain void*. QVariant
// yields null for a type it doesn't hold, so the second form is tried when the first gives
// nothing, and null comes back when neither fits. The void* must have been made from a
// KROPageObject*, since the cast back can't check it.
KROPageObject* pageOf(const QVariant& value)
{
    if (auto* page = value.value<KROPageObject*>())
        return page;
    return static_cast<KROPageObject*>(value.value<void*>());
}

// Read from the configuration on each call instead of being kept in a member, so a change made
// elsewhere, such as in the options, is seen the next time.
bool relocation()
{
    return KROConfigurationData::sharedInstance().configurationBoolData(KROConfigurationData::kBox, kRelocationKey);
}

} // namespace

LORBoxView::LORBoxView(QWidget* parent) : LORMenuView(new LORBoxThumbnailView, parent)
{
    LORBoxThumbnailView* grid = boxThumbnailView();
    grid->setIsRecursive(true);
    grid->setUserDataFlag(true);
    grid->setQueueKey(LORMaterialManager::getMaterialInfoKey(kBoxKind));
    // Has to run before the relocation button is made below: it stores the starting value in the
    // configuration, and the button takes its checked state from there.
    LORBoxThumbnailView::storeInitialRelocation();

    _toolBar = new QWidget(this);
    _toolBar->setObjectName(QStringLiteral("boxToolBar"));
    createCategoryControls(_toolBar);
    categoryListPopUp()->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_CATEGORY")));
    sortButton()->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_THUMB_SORT")));
    _cancelButton = makeImageButton(QStringLiteral("no36_tabtool_btn_cancel"),
                                    localizedString(QStringLiteral("STR_TAB_BUTTON_CANCEL_BOX")), _toolBar);
    _cancelButton->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_CANCEL_BOX")));
    _hantenLeftRightButton =
        makeImageButton(QStringLiteral("tabtool_btn_rotelr"), localizedString(QStringLiteral("STR_TAB_BUTTON_LR")), _toolBar);
    _hantenLeftRightButton->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_LR")));
    _hantenLeftRightButton->setCheckable(true);
    _hantenTopBottomButton =
        makeImageButton(QStringLiteral("tabtool_btn_rotehf"), localizedString(QStringLiteral("STR_TAB_BUTTON_UD")), _toolBar);
    _hantenTopBottomButton->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_UD")));
    _hantenTopBottomButton->setCheckable(true);
    _aspectRatioButton = makeImageButton(QStringLiteral("tabtool_btn_relocation"),
                                         localizedString(QStringLiteral("STR_TAB_BUTTON_RELOCATION")), _toolBar);
    _aspectRatioButton->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_RELOCATION")));
    _aspectRatioButton->setCheckable(true);
    _aspectRatioButton->setChecked(relocation());
    _putInSquareButton = makeImageButton(QStringLiteral("tabtool_btn_apply"),
                                         localizedString(QStringLiteral("STR_TAB_BUTTON_APPLY_BOX")), _toolBar);
    _putInSquareButton->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_APPLY_BOX")));
    sliderButton()->setToolTip(localizedString(QStringLiteral("STR_MENU_B_P_THUMB_SIZE")));
    // The stretch of 1 gives the toolbar the spare width and leaves the slider at the right edge,
    // which is why setToolBarFrame subtracts the slider's width from what the buttons can use.
    toolRow()->addWidget(_toolBar, 1);
    toolRow()->addWidget(sliderButton(), 0, Qt::AlignTop);

    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { cancelBox(); });
    connect(_hantenLeftRightButton, &QAbstractButton::clicked, this, [this] { hantenLeftRight(); });
    connect(_hantenTopBottomButton, &QAbstractButton::clicked, this, [this] { hantenTopBottom(); });
    connect(_aspectRatioButton, &QAbstractButton::clicked, this, [this] { reArrangeBox(); });
    connect(_putInSquareButton, &QAbstractButton::clicked, this, [this] { apply(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Wraps work that needs no notification data so that it runs on the main thread: at once when
    // posted from there, otherwise queued. The queued form holds a QPointer because the pane may
    // be deleted before its turn comes, and then the work is dropped.
    const auto onMain = [this](std::function<void(LORBoxView*)> work) {
        return [this, work](const Notification&) {
            if (isMainThread()) {
                work(this);
                return;
            }
            runOnMainThread([self = QPointer<LORBoxView>(this), work] {
                if (self)
                    work(self);
            });
        };
    };
    // Registered without onMain, whose work receives the pane but not the notification; this
    // handler needs the userInfo.
    _boxObservers.emplace_back(center, center.addObserver(QStringLiteral("SetPageObject"), [this](const Notification& n) {
        setPageObjectNotification(n.userInfo);
    }));
    _boxObservers.emplace_back(center, center.addObserver(QStringLiteral("DeleteCurrentAlbum"),
                                                          onMain([](LORBoxView* pane) { pane->handleDeleteAlbum(); })));
    _boxObservers.emplace_back(center, center.addObserver(QStringLiteral("changeValueFromOption"), [this](const Notification& n) {
        handleChangeValueFromOption(n.userInfo);
    }));
    _boxObservers.emplace_back(center, center.addObserver(QStringLiteral("DockingBoxViewUpdateNotification"),
                                                          onMain([](LORBoxView* pane) { pane->dockingViewUpdateNotification(); })));
    _boxObservers.emplace_back(center, center.addObserver(QStringLiteral("FavoriteListDidDeleteItem"),
                                                          [this](const Notification&) { handleDidDeleteFavoriteListItem(); },
                                                          grid));

    // The user's layout folder, made when missing; without it the pane lists nothing.
    const QString folder = KROUtils::boxRootFolderPath();
    _folderPath = KROUtils::makeDirectory(folder) ? folder : QString();
    setToolBarFrame();
}

// Drops the observers while the pane is still whole, because their callbacks capture this and
// reach into its members and child widgets.
LORBoxView::~LORBoxView() { _boxObservers.clear(); }

LORBoxThumbnailView* LORBoxView::boxThumbnailView() const { return static_cast<LORBoxThumbnailView*>(_thumbnailView); }

// Kept as a text: the page itself may go with its book before the pane hears of it.
QString LORBoxView::getPageFileId() const { return _pageFileId; }

// ---- actions -----------------------------------------------------------------------------------

QVariantList LORBoxView::applyList() const
{
    QVariantList list;
    const LORBoxThumbnailView* grid = boxThumbnailView();
    // Read once, so all entries of one list carry the same relocation choice.
    const bool dispose = relocation();
    // The cast is needed because selIndexes() isn't const. An index outside the shown list, or an
    // item that is no box layout, is skipped, so the result can be shorter than the selection or
    // empty. An item without layout data still gets an entry, with an empty boxInfo map.
    for (qint64 index : const_cast<LORBoxThumbnailView*>(grid)->selIndexes()) {
        if (index < 0 || index >= grid->viewArray().size())
            continue;
        const auto* item = dynamic_cast<const LORBoxThumbnailItem*>(grid->viewArray()[index].get());
        if (!item)
            continue;
        list.append(QVariantMap{{QStringLiteral("filepath"), item->filePath()},
                                {QStringLiteral("dispose"), dispose},
                                {QStringLiteral("reverseLR"), _isHantenLeftRight},
                                {QStringLiteral("reverseTB"), _isHantenTopBottom},
                                {QStringLiteral("boxInfo"), item->boxInfoDic().value_or(QVariantMap())}});
    }
    return list;
}

// The toolbar's way of placing layouts; the grid's own apply() is empty. With nothing selected, no
// notification is posted.
void LORBoxView::apply()
{
    if (boxThumbnailView()->selectCount() == 0)
        return;
    // A layout of the service that is not here yet is fetched first, so that what is posted
    // carries its layout.
    boxThumbnailView()->fetchMissingLayouts();
    NotificationCenter::defaultCenter().post(QStringLiteral("ApplyBoxNotification"), applyList());
}

void LORBoxView::cancelBox() { NotificationCenter::defaultCenter().post(QStringLiteral("CancelBoxNotification")); }

void LORBoxView::reArrangeBox()
{
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    // The configuration is written first because both following lines depend on it: the button
    // shows the stored value, and the grid copies the flag from the configuration into its items.
    // setChecked emits no clicked signal, so this doesn't call itself again.
    data.setConfigurationBoolData(!relocation(), KROConfigurationData::kBox, kRelocationKey);
    _aspectRatioButton->setChecked(relocation());
    boxThumbnailView()->setReArrangeBoxFlag();
}

void LORBoxView::hantenLeftRight()
{
    // The member flag is the truth, and the button and the previews are set from it. applyList()
    // sends the same flag as reverseLR, so the placed layout is flipped like the preview shown.
    _isHantenLeftRight = !_isHantenLeftRight;
    _hantenLeftRightButton->setChecked(_isHantenLeftRight);
    boxThumbnailView()->reverseHorizontal(_isHantenLeftRight);
}

void LORBoxView::hantenTopBottom()
{
    _isHantenTopBottom = !_isHantenTopBottom;
    _hantenTopBottomButton->setChecked(_isHantenTopBottom);
    boxThumbnailView()->reverseVertical(_isHantenTopBottom);
}

// ---- following the page ------------------------------------------------------------------------

void LORBoxView::setPageObjectNotification(const QVariantMap& userInfo)
{
    KROPageObject* page = pageOf(userInfo.value(QStringLiteral("page")));
    if (!page)
        return;
    // Set before the early return below: another page of the same document keeps the list, but the
    // grid must still know which page is active.
    boxThumbnailView()->setActivePageNum(page->getPageNum());
    const QString previous = _pageFileId;
    // Tells a first page from a repeated one. With no page before, the stored id is empty, and a
    // new page whose id is also empty would otherwise pass for the same document and load nothing.
    const bool hadPage = _pageObject != nullptr;
    _pageObject = page;
    _pageFileId = page->getPageFileId();
    // Pages of one page document offer the same layouts.
    if (hadPage && previous == _pageFileId)
        return;
    if (!hasServiceCategories()) {
        reloadList();
        return;
    }
    remakeCategoryThen([this] {
        loadSelectedForPage();
        // The list is loaded in any case, but downloading starts only while this pane is the
        // selected tab.
        if (_tabArrayController && _tabArrayController->selectionIndex == _viewType)
            runDownloadMaterialThread(_viewType);
    });
}

void LORBoxView::handleDeleteAlbum()
{
    // The grid's page number goes back to -1, its starting value, before the list is made again.
    // Clearing _pageObject also makes the next page reload the lists, even if it has the same file
    // id.
    boxThumbnailView()->setActivePageNum(-1);
    _pageObject = nullptr;
    _pageFileId.clear();
    reloadList();
}

void LORBoxView::handleChangeValueFromOption(const QVariantMap& userInfo)
{
    const QVariantMap box = userInfo.value(QStringLiteral("kCategory_Box")).toMap();
    // One switched-on key is enough. The refresh covers the whole grid, so the loop ends after the
    // first hit instead of repeating it for each key; a key that is missing or false counts as no.
    for (const char* key : {"kBox_Relocation", "kBox_InterlockWithImages", "kBox_InterlockWithAspect", "kBox_IncludeSquare"})
        if (box.value(QLatin1String(key)).toBool()) {
            // Waits for the main thread, so the poster goes on only after the items and the button
            // have the new setting.
            runOnMainThreadAndWait([this] {
                boxThumbnailView()->setReArrangeBoxFlag();
                _aspectRatioButton->setChecked(relocation());
            });
            return;
        }
}

void LORBoxView::dockingViewUpdateNotification()
{
    updateFolder();
    makeCategory();
}

// Does nothing while the grid shows service layouts; those are loaded through
// loadSelectedForPage().
void LORBoxView::reloadList()
{
    if (boxThumbnailView()->isUserData())
        _thumbnailView->makeBackgroundImageArray(_folderPath, true);
}

// ---- categories --------------------------------------------------------------------------------

bool LORBoxView::hasServiceCategories() const { return sortMenu() && !sortMenu()->actions().isEmpty(); }

// Starts the menus afresh. Emptying the sort menu matters beyond its looks: hasServiceCategories()
// looks at its actions, so when the service has no categories, later page changes take the path of
// the user's folder.
void LORBoxView::makeCategory()
{
    setCategoryEntries({});
    _selectCategoryIndex = 0;
    sortMenu()->clear();
    _sortIndex = 0;
    LORMaterialManager* manager = materialManager();
    const auto categories = manager ? manager->getCategoryList(kBoxKind) : nullptr;
    if (!categories) {
        // The user's own layouts need no service.
        LORBoxThumbnailView* grid = boxThumbnailView();
        grid->setMaterialManager(manager);
        grid->setMaterialList(nullptr);
        grid->setUserDataFlag(true);
        reloadList();
        setToolBarFrame();
        return;
    }
    const auto entries = categoryMenuEntries(kBoxKind, nullptr, true);
    setCategoryEntries(entries);
    if (!entries.empty())
        checkCategoryEntry(0);
    // Comes before remakeCategoryThen, which reads the sort menu both to decide whether to ask the
    // service and to find the order to ask for.
    fillSortMenu(categories->orderDic());
    setToolBarFrame();
    // Without a page there is no file id to load lists for; setPageObjectNotification does the
    // loading when a page arrives.
    if (!_pageObject)
        return;
    remakeCategoryThen([this] {
        loadSelectedForPage();
        if (_tabArrayController && _tabArrayController->selectionIndex == _viewType)
            runDownloadMaterialThread(_viewType);
    });
}

void LORBoxView::loadSelectedForPage()
{
    if (const auto category = categoryAt(int(_selectCategoryIndex)))
        updateMaterialList(category, getPageFileId(), orderAt(int(_sortIndex)));
}

// Rebuilds the category menu for the current page, then runs the given work. With a page and
// service categories, the whole list is fetched first, so that the menu can be built from the
// categories present in it; otherwise the rebuild happens at once. The work is not run when there
// is no manager or no category list.
void LORBoxView::remakeCategoryThen(std::function<void()> then)
{
    // Position, page and order are noted now and captured by value, since the rebuild may run
    // after a fetch and itself resets the menu. currentIndex() is -1 for an empty menu, hence the
    // lower bound of 0.
    const int noted = std::max(0, categoryListPopUp()->currentIndex());
    const QString page = getPageFileId();
    const QString order = orderAt(int(_sortIndex));
    const bool askPresent = _pageObject && hasServiceCategories();
    const QString all = QString::fromLatin1(LORCategoryData::kAllCategoryID);
    const auto rebuild = [this, noted, page, order, askPresent, then] {
        // Worked out inside the callback, after the fetch, so that it sees the lists just fetched.
        const QSet<QString> present = askPresent ? categoriesInWholeList(kBoxKind, order, page) : QSet<QString>();
        LORMaterialManager* manager = materialManager();
        setCategoryEntries({});
        _selectCategoryIndex = 0;
        if (!manager || !manager->getCategoryList(kBoxKind))
            return;
        const auto entries = categoryMenuEntries(kBoxKind, &present, true);
        setCategoryEntries(entries);
        // The position chosen before stays chosen when the new menu still has it.
        if (noted < int(entries.size()) && categoryAt(noted)) {
            // With position 4 noted and a new menu of three entries, this branch is passed over
            // and entry 0 is checked, with _selectCategoryIndex left at 0. The index must agree
            // with the checked entry before the given work runs, as loadSelectedForPage() picks
            // the category by it.
            checkCategoryEntry(noted);
            _selectCategoryIndex = noted;
        } else if (categoryAt(0)) {
            checkCategoryEntry(0);
        }
        setToolBarFrame();
        if (then)
            then();
    };
    if (askPresent)
        fetchListsThen(kBoxKind, page, {{all, order}}, rebuild);
    else
        rebuild();
}

// ---- status and layout -------------------------------------------------------------------------

void LORBoxView::updateTumbnail()
{
    LORMenuView::updateTumbnail();
    qint64 listed = 0;
    {
        // The listing works on another thread, so the count is taken under the lock, held just for
        // this read and released before the text is set.
        std::lock_guard lock(_thumbnailView->imageArrayMutex());
        listed = _thumbnailView->thumbnailArray().size();
    }
    // The first number is the layouts listed, the second those shown; with 40 listed and 12 shown,
    // the text gets 40 and then 12.
    statusLabel()->setText(localizedString(QStringLiteral("STR_PAIN_BOX_STATUSBAR"))
                               .arg(listed)
                               .arg(_thumbnailView->viewArray().size()));
}

void LORBoxView::adjustThumbnaiView()
{
    _thumbnailView->setRelatedDispArg(true);
    setToolBarFrame();
    updateWindowSize();
}

void LORBoxView::resizeEvent(QResizeEvent* event)
{
    LORMenuView::resizeEvent(event);
    setToolBarFrame();
}

// Gives the number of toolbar rows. With a margin of 108, six buttons of 30 (180 together) and a
// menu of 120, a width below 288 gives 3, from 288 up to but not including 408 gives 2, and 408 or
// more gives 1.
int LORBoxView::toolBarLineCount(double width, double margin, const QList<double>& buttonWidths, double popupWidth)
{
    const double buttons = std::accumulate(buttonWidths.begin(), buttonWidths.end(), 0.0);
    if (width < margin + buttons)
        return 3;
    if (width < margin + buttons + popupWidth)
        return 2;
    return 1;
}

// The order here is the order on screen. When three rows are needed, setToolBarFrame splits the
// list after the third button, so moving an entry can also move it to another row.
QList<QWidget*> LORBoxView::toolBarButtons() const
{
    return {_cancelButton, _hantenLeftRightButton, _hantenTopBottomButton, _aspectRatioButton, _putInSquareButton,
            sortButton()};
}

void LORBoxView::setToolBarFrame()
{
    const QList<QWidget*> buttons = toolBarButtons();
    QList<double> widths;
    for (QWidget* button : buttons)
        widths << button->width();
    QComboBox* popupBox = categoryListPopUp();
    // The menu's natural width changes with its entries, so it is resized before its width is
    // measured; callers therefore set the entries first.
    popupBox->resize(popupBox->sizeHint().expandedTo(popupBox->minimumSize()));
    QWidget* category = popupBox;
    const double popup = category->width();
    _lineCount = toolBarLineCount(width(), kMarginR + sliderButton()->width(), widths, popup);
    // Rows of controls from x = 0, each keeping its size.
    QList<QList<QWidget*>> rows;
    switch (_lineCount) {
    case 3: rows = {{category}, buttons.mid(0, 3), buttons.mid(3)}; break;
    case 2: rows = {{category}, buttons}; break;
    default: rows = {QList<QWidget*>{category} + buttons}; break;
    }
    int y = 2;
    for (const QList<QWidget*>& row : rows) {
        int x = 0;
        for (QWidget* control : row) {
            // Centres the control in its row, whose usable height is kToolbarH less 2 pixels above
            // and 2 below. If kToolbarH were 30, a control 22 high in the first row would sit at 2
            // + (30 - 4 - 22) / 2 = 4, and in the second row at 34.
            control->move(x, y + (kToolbarH - 4 - control->height()) / 2);
            // A control of zero width takes no gap either, so it leaves no hole in the row.
            x += control->width() + (control->width() > 0 ? 4 : 0);
        }
        y += kToolbarH;
    }
    // The row's parent is given the full height for the chosen number of rows, so the toolbar
    // grows and shrinks as the pane is resized.
    if (QWidget* tools = toolRow()->parentWidget())
        tools->setFixedHeight(_lineCount * kToolbarH);
    _toolBar->setMinimumHeight(_lineCount * kToolbarH - 4);
}

} // namespace lumora
