/*
 * Fills the tool row of a folder pane and turns its buttons and pop-ups into changes of the shown
 * folder or of the grid's order. A folder change goes through reOpenFolder, which stores the path
 * and records it in tab entry 0; when it returns true, the caller rebuilds the folder pop-up. The
 * sort key and direction live in the grid: the handlers change them there and then call
 * executionSort, which redraws the order button and has the grid sort. The pop-up's rows and
 * _childFolderList share one index and must be filled together.
 */
#include "tabmenu/LORFolderView.h"

#include "foundation/controls/MouseOverButton.h"
#include "platform/Strings.h"
#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "tabmenu/LORFolderThumbnailView.h"
#include "tabmenu/LORTabArrayController.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORTabMenuServices.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>

namespace lumora {

namespace {

// The folder without its last component; the root stays the root.
QString parentFolder(const QString& folder)
{
    // Cleaning first removes a trailing slash, so the last slash found below is the one before the
    // last component: "/a/b/" becomes "/a/b" and gives "/a".
    const QString clean = QDir::cleanPath(folder);
    if (clean == QLatin1String("/"))
        return clean;
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return clean;
    // For "/a" the slash is at 0 and left(0) would give an empty path, so the root is spelled out.
    return slash == 0 ? QStringLiteral("/") : clean.left(slash);
}

QString lastComponent(const QString& folder)
{
    // fileName() is empty for a path that ends in a slash, hence the cleaning; the root still has
    // no name after it and is shown as "/".
    const QString clean = QDir::cleanPath(folder);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

} // namespace

LORFolderView::LORFolderView(QWidget* parent) : LORMenuView(new LORFolderThumbnailView, parent)
{
    QHBoxLayout* row = toolRow();
    _moveToParentFolderButton = makeImageButton(QStringLiteral("tabtool_btn_up"),
                                                localizedString(QStringLiteral("STR_TAB_BUTTON_PARENT")), this);
    _moveToChildFolderPopup = new QComboBox(this);
    _moveToChildFolderPopup->setObjectName(QStringLiteral("moveToChildFolderPopup"));
    _moveToChildFolderPopup->setMinimumWidth(180);
    _moveToChildFolderPopup->setToolTip(localizedString(QStringLiteral("STR_MENU_F_P_MOVE_CHILD_FOLDER")));
    _selectFolderButton = makeImageButton(QStringLiteral("tabtool_btn_open"),
                                          localizedString(QStringLiteral("STR_TAB_BUTTON_OPEN")), this);
    _selectFolderButton->setToolTip(localizedString(QStringLiteral("STR_MENU_F_P_OPEN_FOLDER")));
    _sortTypePopUp = new QComboBox(this);
    _sortTypePopUp->setObjectName(QStringLiteral("sortTypePopUp"));
    // The order of these keys fixes the indexes 0 to 2 that changeSortType checks and hands to the
    // grid as the sort key.
    for (const char* key : {"STR_MENU_F_SORT_TYPE_FILENAME", "STR_MENU_F_SORT_TYPE_FILESIZE", "STR_MENU_F_SORT_TYPE_DAY"})
        _sortTypePopUp->addItem(localizedString(QLatin1String(key)));
    _sortTypePopUp->setToolTip(localizedString(QStringLiteral("STR_MENU_F_P_FOLDER_SORT_TYPE")));
    _sortOrderButton = makeImageButton(QStringLiteral("tabtool_btn_sort"),
                                       localizedString(QStringLiteral("STR_TAB_BUTTON_SORT_UP")), this);
    _sortOrderButton->setToolTip(localizedString(QStringLiteral("STR_MENU_F_P_SORT_ASCENDING")));
    sliderButton()->setToolTip(localizedString(QStringLiteral("STR_MENU_F_P_THUMB_SIZE")));
    row->addWidget(_moveToParentFolderButton);
    row->addWidget(_moveToChildFolderPopup);
    row->addWidget(_selectFolderButton);
    row->addSpacing(12);
    row->addWidget(_sortTypePopUp);
    row->addWidget(_sortOrderButton);
    row->addStretch(1);
    row->addWidget(sliderButton());

    connect(_moveToParentFolderButton, &QAbstractButton::clicked, this, [this] { moveHigherFolder(); });
    connect(_selectFolderButton, &QAbstractButton::clicked, this, [this] { selectFolder(); });
    connect(_sortOrderButton, &QAbstractButton::clicked, this, [this] { changeSortOrder(); });
    // activated comes from the user's choice, not from setCurrentIndex, so refilling a pop-up
    // starts no folder change. It also comes when the current row is chosen again, which
    // changeSortType needs to reverse the order.
    connect(_moveToChildFolderPopup, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { moveLowerFolder(index); });
    connect(_sortTypePopUp, qOverload<int>(&QComboBox::activated), this, [this](int index) { changeSortType(index); });
}

LORFolderView::~LORFolderView() = default;

LORFolderThumbnailView* LORFolderView::folderThumbnailView() const
{
    return static_cast<LORFolderThumbnailView*>(_thumbnailView);
}

void LORFolderView::adjustThumbnaiView() { updateWindowSize(); }

bool LORFolderView::reOpenFolder(const QString& path)
{
    // Callers take false as nothing to refresh. With "/" shown, parentFolder gives "/" again and
    // moving up ends here.
    if (path == _folderPath)
        return false;
    setFolderPath(path);
    if (_tabArrayController) {
        // The entry is replaced as a whole, so the current thumbnail size rate goes in with the
        // path; setFolderPath must have run by now, since the entry is made from _folderPath.
        _tabArrayController->replaceEntry(0, LORTabArrayController::entry(0, _folderPath,
                                                                          _thumbnailView->thumbnailSizeRate()));
        if (LORTabMenuViewController* controller = LORTabMenuManager::sharedInstance().getDockingWindowController())
            controller->updateTabArrayController(0);
    }
    return true;
}

void LORFolderView::makeChildFolder()
{
    // While this is set the list and the pop-up may be out of step, and moveLowerFolder ignores
    // any index; each return below must clear it again.
    _fillingPopup = true;
    _childFolderList.clear();
    _moveToChildFolderPopup->clear();
    if (_folderPath.isEmpty()) {
        _fillingPopup = false;
        return;
    }
    const QString parent = parentFolder(_folderPath);
    // parentFolder returns a cleaned path, so it is compared with the cleaned folder; they are
    // equal at the root, which then gets no parent row.
    const bool hasParent = parent != QDir::cleanPath(_folderPath);
    if (hasParent) {
        _childFolderList.append(parent);
        _moveToChildFolderPopup->addItem(localizedString(QStringLiteral("STR_PAIN_FOLDER_MOVE")));
    }
    _childFolderList.append(_folderPath);
    _moveToChildFolderPopup->addItem(lastComponent(_folderPath));
    const QDir folder(_folderPath);
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Unsorted);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder.filePath(name);
        const QFileInfo info(path);
        if (info.exists() && info.isDir() && KROOpenSaveBaseNode::isEnableChild(path)) {
            _childFolderList.append(path);
            _moveToChildFolderPopup->addItem(name);
        }
    }
    // The shown folder is row 1 below a parent and row 0 without one: for "/a/b" with child "c"
    // the list is "/a", "/a/b", "/a/b/c" and row 1 is current.
    _moveToChildFolderPopup->setCurrentIndex(hasParent ? 1 : 0);
    _fillingPopup = false;
}

void LORFolderView::moveHigherFolder()
{
    if (reOpenFolder(parentFolder(_folderPath))) {
        makeChildFolder();
        updateTumbnail();
        horizonScrollUpdate();
    }
}

void LORFolderView::moveLowerFolder(int index)
{
    if (_fillingPopup || index < 0 || index >= _childFolderList.size())
        return;
    if (reOpenFolder(_childFolderList.at(index)))
        makeChildFolder();
}

void LORFolderView::selectFolder()
{
    LORTabMenuServices* services = LORTabMenuServices::instance();
    const QString path = services ? services->chooseFolder(_folderPath) : QString();
    if (path.isEmpty())
        return;
    if (reOpenFolder(path)) {
        makeChildFolder();
        updateTumbnail();
        horizonScrollUpdate();
    }
}

void LORFolderView::changeSortType(int index)
{
    if (index < 0 || index > 2)
        return;
    LORFolderThumbnailView* grid = folderThumbnailView();
    // Choosing the current key again reverses the order; choosing another keeps the direction and
    // changes the key.
    if (index == grid->sortedBy())
        grid->setIsAscending(!grid->isAscending());
    else
        grid->setSortedBy(index);
    _sortTypePopUp->setCurrentIndex(index);
    executionSort();
    grid->update();
}

void LORFolderView::changeSortOrder()
{
    LORFolderThumbnailView* grid = folderThumbnailView();
    grid->setIsAscending(!grid->isAscending());
    executionSort();
    _sortOrderButton->setToolTip(localizedString(grid->isAscending() ? QStringLiteral("STR_MENU_F_P_SORT_ASCENDING")
                                                                       : QStringLiteral("STR_MENU_F_P_SORT_DESCENDING")));
    grid->update();
}

void LORFolderView::executionSort()
{
    LORFolderThumbnailView* grid = folderThumbnailView();
    const QString base = grid->isAscending() ? QStringLiteral("tabtool_btn_sort") : QStringLiteral("tabtool_btn_sort2");
    const QString label = localizedString(grid->isAscending() ? QStringLiteral("STR_TAB_BUTTON_SORT_UP")
                                                               : QStringLiteral("STR_TAB_BUTTON_SORT_DOWN"));
    // This button is never shown: it only supplies the images and size for the new direction, and
    // having no parent it must be deleted here.
    MouseOverButton* faces = makeImageButton(base, label, nullptr);
    _sortOrderButton->setImage(faces->normalImage());
    _sortOrderButton->setNormalImage(faces->normalImage());
    _sortOrderButton->setAlternateImage(faces->alternateImage());
    _sortOrderButton->setMouseOverImage(faces->mouseOverImage());
    _sortOrderButton->setFixedSize(faces->normalImage().size());
    delete faces;
    grid->doSortIsNeedThumbnailMakeIsNeedThumbnailDraw(false, true, true);
}

} // namespace lumora
