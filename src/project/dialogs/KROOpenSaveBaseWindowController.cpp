/*
 * Runs the window shared by the file dialogs: sidebar, folder tree, thumbnails, path bar and name
 * field. The constructor builds the widgets, runModal() adds the one-time set-up and waits, and
 * endModal() closes with a code. Both trees get their rows from the outlineView methods here,
 * which tell them apart by the view pointer. A sidebar selection changes the folder and a tree
 * selection goes to selectItem(). While _quietSelection is set, selection changes made by the code
 * itself are ignored.
 */
#include "project/dialogs/KROOpenSaveBaseWindowController.h"

#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "project/dialogs/KROOpenSaveImageAndTextCell.h"
#include "project/dialogs/KROOpenSaveOutLineView.h"
#include "project/dialogs/KROOpenSaveOutlineModel.h"
#include "project/dialogs/KROOpenSavePathControl.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"
#include "project/dialogs/KROOpenSaveVolumes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

namespace {

constexpr int kSelectDefaultDelayMs = 100;
// The sidebar's grey (232/255 in each channel).
const QColor kSidebarBackground = QColor::fromRgbF(0.9098f, 0.9098f, 0.9098f, 1.0f);

QColor disabledControlTextColor() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

QFont systemFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

KROOpenSaveBaseWindowController::KROOpenSaveBaseWindowController(QWidget* parent) : QDialog(parent)
{
    buildWindow();
}

KROOpenSaveBaseWindowController::~KROOpenSaveBaseWindowController() { shutDown(); }

// May run before the destructor, which calls it again; the flag turns the second call into
// nothing. Observers go first, so no notification reaches a half detached window.
void KROOpenSaveBaseWindowController::shutDown()
{
    if (_shutDown)
        return;
    _shutDown = true;
    _selectThumbnailObserver.reset();
    _updateOutlineObserver.reset();
    _selectDefaultTimer->stop();
    // Models and views are child objects that Qt deletes after this destructor has run. A model
    // still holding its data source could then ask for rows from members that are gone.
    _shortcutModel->setDataSource(nullptr);
    _outlineModel->setDataSource(nullptr);
    // The handler captures `this`, so it is dropped along with the other links.
    _thumbnailView->setApplyHandler({});
    _thumbnailView->stopThumbnailThreads();
}

// The order matters in three places: the views exist before the models that serve them, the models
// are set before the selection signals are connected, and the timer exists before anything can
// call selectDefaultPath() or shutDown().
void KROOpenSaveBaseWindowController::buildWindow()
{
    setModal(true);
    resize(900, 560);
    auto* column = new QVBoxLayout(this);

    auto* panes = new QSplitter(Qt::Horizontal, this);
    _shortcutOutlineView = new QTreeView(panes);
    _shortcutOutlineView->setObjectName(QStringLiteral("shortcutOutlineView"));
    _shortcutOutlineView->setHeaderHidden(true);
    _shortcutOutlineView->setRootIsDecorated(false);
    _shortcutOutlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    _shortcutOutlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _outlineView = new KROOpenSaveOutLineView(panes);
    _outlineView->setObjectName(QStringLiteral("outlineView"));
    _thumbnailScroll = new QScrollArea(panes);
    _thumbnailView = new KROOpenSaveThumbnailView;
    _thumbnailView->setObjectName(QStringLiteral("thumbnailView"));
    // The view was made without a parent; the scroll area takes ownership of it here.
    _thumbnailScroll->setWidget(_thumbnailView);
    // The thumbnail view keeps its own size and scrolls; it is not stretched to the pane.
    _thumbnailScroll->setWidgetResizable(false);
    panes->addWidget(_shortcutOutlineView);
    panes->addWidget(_outlineView);
    panes->addWidget(_thumbnailScroll);
    // The splitter scales these to the width it gets, here 880 in sum. Only the third pane has a
    // stretch factor, so extra width on resizing goes to the thumbnails.
    panes->setSizes({170, 240, 470});
    panes->setStretchFactor(2, 1);
    column->addWidget(panes, 1);

    _pathControll = new KROOpenSavePathControl(this);
    _pathControll->setObjectName(QStringLiteral("pathControll"));
    column->addWidget(_pathControll);

    auto* nameRow = new QHBoxLayout;
    _nameLabel = new QLabel(this);
    _nameTF = new KROOpenSaveTextField(this);
    _nameTF->setObjectName(QStringLiteral("nameTF"));
    nameRow->addWidget(_nameLabel);
    nameRow->addWidget(_nameTF, 1);
    column->addLayout(nameRow);

    _optionsLayout = new QVBoxLayout;
    column->addLayout(_optionsLayout);

    _buttonsLayout = new QHBoxLayout;
    _buttonsLayout->addStretch(1);
    _cancelButton = new QPushButton(this);
    _cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // An auto-default button becomes the default one when it has the focus; switched off, Return
    // does not move from OK to Cancel that way.
    _cancelButton->setAutoDefault(false);
    _okButton = new QPushButton(this);
    _okButton->setObjectName(QStringLiteral("okButton"));
    _okButton->setDefault(true);
    _buttonsLayout->addWidget(_cancelButton);
    _buttonsLayout->addWidget(_okButton);
    column->addLayout(_buttonsLayout);

    _shortcutModel = new KROOpenSaveOutlineModel(this, this);
    _shortcutModel->setView(_shortcutOutlineView);
    _shortcutOutlineView->setModel(_shortcutModel);
    _outlineModel = new KROOpenSaveOutlineModel(this, this);
    _outlineModel->setView(_outlineView);
    _outlineView->setModel(_outlineModel);
    // setModel() gives a view a new selection model, so these connections must follow it, and a
    // later setModel() would need them made again.
    connect(_shortcutOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(_shortcutOutlineView); });
    connect(_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(_outlineView); });

    _outlineView->setAlertHandler([this](const KROOpenSaveAlert& alert) { return runAlert(alert); });
    _outlineView->setFolderMadeHandler([this](const QString& folder) { updateOutlineViewWithPath(folder); });
    _thumbnailView->setApplyHandler([this] { clickOkButton(); });
    connect(_okButton, &QPushButton::clicked, this, [this] { clickOkButton(); });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { clickCancelButton(); });
    // textEdited reports only what the user types; a name set with setText() does not come through
    // here.
    connect(_nameTF, &QLineEdit::textEdited, this, [this](const QString& text) { controlTextDidChange(text); });
    connect(_pathControll, &KROOpenSavePathControl::componentClicked, this,
            [this](const QString& path) { changeFolderFromPathControl(path); });

    // outlineViewObjectValueForItem() dereferences the text font, the select colour and both group
    // values without a test, so these four must stay set.
    _textAttribute = {systemFont(12, true), std::nullopt};
    _selectAttribute = {std::nullopt, disabledControlTextColor()};
    _groupAttribute = {systemFont(11, true), disabledControlTextColor()};

    _selectDefaultTimer = new QTimer(this);
    _selectDefaultTimer->setSingleShot(true);
    connect(_selectDefaultTimer, &QTimer::timeout, this, [this] { selectDefaultPathNow(); });

    static QFileIconProvider provider;
    _folderImage = QIcon(provider.icon(QFileIconProvider::Folder).pixmap(16, 16));
    // The icon theme may have no such icon, leaving this null; makeChildrenArray() then keeps the
    // icon the path already has.
    _desktopImage = QIcon::fromTheme(QStringLiteral("user-desktop"));
}

// ---- Paths ---------------------------------------------------------------------------------------

QString KROOpenSaveBaseWindowController::folderOf(const QString& path)
{
    // "/x/a.tif" gives "/x", "/a.tif" gives "/" and "a.tif", having no folder, gives an empty
    // string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString KROOpenSaveBaseWindowController::lastComponentOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString KROOpenSaveBaseWindowController::joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString KROOpenSaveBaseWindowController::withoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must stand after the first character of the name, so a hidden file keeps its name.
    // "/x/a.tif" has slash 2 and dot 4, and 4 > 3 cuts it to "/x/a"; "/x/.rc" has dot 3 and stays
    // whole.
    return dot > slash + 1 ? path.left(dot) : path;
}

bool KROOpenSaveBaseWindowController::hasSuffix(const QString& path, const QString& suffix)
{
    const QString base = withoutExtension(path);
    // The suffix is expected with its dot: for "/x/a.tif" the base has 4 characters, mid(5) gives
    // "tif", and ".tif" is compared. A path without extension compares as "." alone.
    const QString extension = base.size() < path.size() ? path.mid(base.size() + 1) : QString();
    return (QLatin1Char('.') + extension).compare(suffix, Qt::CaseInsensitive) == 0;
}

void KROOpenSaveBaseWindowController::setDefaultFilePath(const QString& path)
{
    // An empty path keeps the earlier defaults. Otherwise the three values are set together, so
    // folder and file name belong to the same full path.
    if (path.isEmpty())
        return;
    _fullPath = path;
    _defaultPath = folderOf(path);
    _defaultFileName = lastComponentOf(path);
}

void KROOpenSaveBaseWindowController::setFullPath(const QString& path)
{
    // Only a null string is ignored; an empty one that is not null clears the path. The default
    // folder and file name are left alone.
    if (!path.isNull())
        _fullPath = path;
}

// ---- Modal run -----------------------------------------------------------------------------------

void KROOpenSaveBaseWindowController::awakeFromNib()
{
    // Set-up waits for the first runModal() and is not repeated when the same dialog runs again.
    if (_awake)
        return;
    _awake = true;
    setupWindow();
}

int KROOpenSaveBaseWindowController::runModal()
{
    awakeFromNib();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // A code left from an earlier run would make closeEvent() think this run had already ended and
    // skip endModal(0).
    _modalEndCode.reset();
    return exec();
}

void KROOpenSaveBaseWindowController::endModal(int code)
{
    _thumbnailView->stopThumbnailThreads();
    // Stored before done(), so a close event caused by ending the dialog finds a code and does not
    // end it again with 0.
    _modalEndCode = code;
    done(code);
}

void KROOpenSaveBaseWindowController::clickCancelButton() { endModal(0); }

// QDialog calls this for the Escape key; going through Cancel makes that path stop the thumbnail
// threads too.
void KROOpenSaveBaseWindowController::reject() { clickCancelButton(); }

void KROOpenSaveBaseWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the window by its frame counts as Cancel, unless a code has already been given.
    if (!_modalEndCode)
        endModal(0);
    event->accept();
}

// Gives true when the default button was clicked. For a question, the alternate button and Escape
// give false, so callers can treat false as "do not go on".
bool KROOpenSaveBaseWindowController::runAlert(const KROOpenSaveAlert& alert)
{
    QMessageBox box(QMessageBox::Warning, QString(), localizedString(alert.title), QMessageBox::NoButton, this);
    if (!alert.message.isEmpty())
        box.setInformativeText(localizedString(alert.message));
    QPushButton* first = box.addButton(localizedString(alert.defaultButton), QMessageBox::AcceptRole);
    if (alert.isQuestion())
        box.addButton(localizedString(alert.alternateButton), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.exec();
    return box.clickedButton() == first;
}

// ---- Set-up --------------------------------------------------------------------------------------

void KROOpenSaveBaseWindowController::setupPanes(bool greySidebar)
{
    if (greySidebar) {
        QPalette sidebar = _shortcutOutlineView->palette();
        sidebar.setColor(QPalette::Base, kSidebarBackground);
        _shortcutOutlineView->setPalette(sidebar);
    }
    // A view does not own its delegate, so each one gets its view as parent and is deleted with
    // it.
    _shortcutOutlineView->setItemDelegate(new KROOpenSaveImageAndTextCell(true, _shortcutOutlineView));
    _outlineView->setItemDelegate(new KROOpenSaveImageAndTextCell(false, _outlineView));

    // The column grows to its longest name and the last section is not stretched, so long names
    // are reached by scrolling sideways.
    _outlineView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _outlineView->header()->setStretchLastSection(false);
}

void KROOpenSaveBaseWindowController::startObserving()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callbacks hold a guarded pointer, which turns null when the dialog is destroyed, so a
    // late notification finds nothing to call.
    const QPointer<KROOpenSaveBaseWindowController> self(this);
    _selectThumbnailObserver = ObserverHandle(
        center, center.addObserver(BaseThumbnailView::kSelectThumbnail, [self](const Notification& n) {
            QObject* sender = n.object.value<QObject*>();
            // The tests sit inside the closure because it may run later, queued for the main
            // thread, when the dialog may be gone. Comparing the sender keeps notices of other
            // thumbnail views out.
            const auto apply = [self, sender] {
                if (self && sender && qobject_cast<KROOpenSaveThumbnailView*>(sender) == self->_thumbnailView)
                    self->handleSelectThumbnail();
            };
            if (isMainThread())
                apply();
            else
                runOnMainThread(apply);
        }));
    _updateOutlineObserver = ObserverHandle(
        center, center.addObserver(KROOpenSaveTextField::kUpdateOutlineViewNotification, [self](const Notification& n) {
            // Unlike the thumbnail notice, one posted from another thread is dropped here and not
            // passed on.
            if (self && isMainThread())
                self->updateOutlineViewNotification(n.object.toString());
        }));
}

// ---- Sidebar -------------------------------------------------------------------------------------

void KROOpenSaveBaseWindowController::populateOutlineContents()
{
    _shortcutOutlineView->hide();
    // This points at a node of the old contents, so it is cleared before they are released;
    // otherwise an empty selection could bring back a deleted node.
    _lastShortcutNode = nullptr;
    _shortcutContents.clear();
    addDevicesSection();
    addPlacesSection();
    _shortcutModel->reloadData();
    // The view draws no expand arrows at the top level, so the sections have to be opened here for
    // their entries to show.
    _shortcutOutlineView->expandAll();
    for (const NodePtr& section : _shortcutContents) {
        bool found = false;
        for (const NodePtr& entry : section->children()) {
            if (entry->urlString() == _defaultPath) {
                // Selected as the user would: the folder changes to it.
                _shortcutOutlineView->setCurrentIndex(_shortcutModel->indexOfNode(entry.get()));
                found = true;
                break;
            }
        }
        // Leaves the outer loop too: a path listed under both sections is selected once, in the
        // first of them.
        if (found)
            break;
    }
    _shortcutOutlineView->show();
}

void KROOpenSaveBaseWindowController::addDevicesSection()
{
    addFolderChild(localizedString(QStringLiteral("STR_FILE_SAVE_DEVICES")), KROOpenSaveVolumes::mountedLocalVolumePaths());
}

void KROOpenSaveBaseWindowController::addPlacesSection()
{
    addFolderChild(localizedString(QStringLiteral("STR_FILE_SAVE_PLACES")),
                   {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                    QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)});
}

void KROOpenSaveBaseWindowController::addFolderChild(const QString& title, const QStringList& paths)
{
    NodePtr section = std::make_shared<Node>();
    section->setNodeTitle(title);
    // A section has no path, so the title doubles as its relative name. It never calls setURL()
    // and so has no icon, which isSpecialGroup() relies on.
    section->setRelative(title);
    KROOpenSaveBaseNode::NodeList entries = makeChildrenArray(paths);
    // The parent pointer does not own; the section is kept alive by _shortcutContents.
    for (const NodePtr& entry : entries)
        entry->setParent(section.get());
    // Having a child list, even an empty one, is what makes the heading expandable in
    // outlineViewIsItemExpandable().
    section->setChildren(entries);
    _shortcutContents.append(section);
}

KROOpenSaveBaseNode::NodeList KROOpenSaveBaseWindowController::makeChildrenArray(const QStringList& paths) const
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    KROOpenSaveBaseNode::NodeList nodes;
    for (const QString& path : paths) {
        NodePtr leaf = Node::initLeaf();
        leaf->setURL(path);
        QString title = Node::displayName(path);
        // A volume is called by its label where it has one.
        const QStorageInfo volume(path);
        // Only the mount point itself takes the volume's label. A home folder on the same volume
        // has another root path and keeps its folder name.
        if (volume.isValid() && volume.rootPath() == path && !volume.name().isEmpty())
            title = volume.name();
        leaf->setNodeTitle(title);
        leaf->setRelative(lastComponentOf(path));
        if (path == desktop && !_desktopImage.isNull())
            leaf->setNodeIcon(_desktopImage);
        nodes.append(leaf);
    }
    return nodes;
}

// Both tests are needed: a folder that happens to bear a heading's title has an icon, and an entry
// without an icon has another title. The titles are compared as localized text.
bool KROOpenSaveBaseWindowController::isSpecialGroup(Node* node) const
{
    if (!node || !node->nodeIcon().isNull())
        return false;
    const QString title = node->nodeTitle();
    return title.compare(localizedString(QStringLiteral("STR_FILE_SAVE_DEVICES")), Qt::CaseInsensitive) == 0 ||
           title.compare(localizedString(QStringLiteral("STR_FILE_SAVE_PLACES")), Qt::CaseInsensitive) == 0;
}

int KROOpenSaveBaseWindowController::selectedShortcutRow() const
{
    const Node* selected = selectedShortcutNode();
    if (!selected)
        return -1;
    // Counts headings and entries as if each section were open. With two devices, the first
    // heading is row 0, the devices are 1 and 2, and the second heading is 3.
    int row = 0;
    for (const NodePtr& section : _shortcutContents) {
        if (section.get() == selected)
            return row;
        ++row;
        for (const NodePtr& entry : section->children()) {
            if (entry.get() == selected)
                return row;
            ++row;
        }
    }
    return -1;
}

KROOpenSaveBaseNode* KROOpenSaveBaseWindowController::selectedShortcutNode() const
{
    const QModelIndexList rows = _shortcutOutlineView->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : KROOpenSaveOutlineModel::nodeAt(rows.first());
}

// ---- Folder tree ---------------------------------------------------------------------------------

bool KROOpenSaveBaseWindowController::isBoldText(Node* node) const
{
    if (!node)
        return false;
    // The answer is kept in the node, because font and colour are asked for again and again while
    // painting. Files added later do not change it until the node is rebuilt.
    if (node->boldStatus() != Node::kBoldUndecided)
        return node->boldStatus() == Node::kBoldBold;
    const QString path = node->urlString();
    bool bold = false;
    // A path that isOnFixedVolume() refuses is not listed at all and counts as normal text.
    if (QFileInfo(path).isDir() && KROOpenSaveVolumes::isOnFixedVolume(path)) {
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // Stops at the first entry the thumbnail view accepts, and looks only directly in the
        // folder, not below it.
        bold = std::any_of(names.begin(), names.end(), [&](const QString& name) {
            return _thumbnailView->isValidFile(path + QLatin1Char('/') + name);
        });
    }
    node->setBoldStatus(bold ? Node::kBoldBold : Node::kBoldNormal);
    return bold;
}

void KROOpenSaveBaseWindowController::updateOutlineViewWithPath(const QString& folder)
{
    // The order is fixed: the new root is set, the old list released and the new one built before
    // the model reloads its rows. Selection changes during the reload do not reach selectItem().
    _quietSelection = true;
    Node::setRootDirectory(folder);
    Node::releaseRootItems();
    Node::numberOfRootItem();
    _outlineModel->reloadData();
    _quietSelection = false;
}

// Starting a running timer begins the delay again, so several calls in a row lead to one selection
// 100 ms after the last.
void KROOpenSaveBaseWindowController::selectDefaultPath() { _selectDefaultTimer->start(kSelectDefaultDelayMs); }

void KROOpenSaveBaseWindowController::selectDefaultPathNow()
{
    // The default folder itself, never a folder inside it that happens to share its name.
    const qint64 count = Node::numberOfRootItem();
    // Only top-level rows are compared, by full path. When the default folder is not among them,
    // the selection stays as it is.
    for (qint64 i = 0; i < count; ++i) {
        NodePtr node = Node::rootItemOfIndex(i);
        if (node && node->urlString() == _defaultPath) {
            selectItem(node.get());
            _outlineView->scrollTo(_outlineModel->indexOfNode(node.get()), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

// Not a silent test: a failure shows the alert before false comes back, so callers need not report
// it again.
bool KROOpenSaveBaseWindowController::isFolderExistsAtPath(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    runAlert(KROOpenSaveAlert::invalidFolder());
    return false;
}

void KROOpenSaveBaseWindowController::changeFolderFromPathControl(const QString& componentPath)
{
    if (componentPath.isEmpty())
        return;
    changeOutlineView(componentPath);
    // Cleared without notice, so the change of folder is not followed by a second reaction to the
    // tree's selection.
    deselectTreeQuietly();
}

KROOpenSaveBaseNode* KROOpenSaveBaseWindowController::selectedTreeNode() const
{
    const QModelIndexList rows = _outlineView->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : KROOpenSaveOutlineModel::nodeAt(rows.first());
}

void KROOpenSaveBaseWindowController::selectTreeRowQuietly(Node* node)
{
    const QModelIndex index = _outlineModel->indexOfNode(node);
    _quietSelection = true;
    // A node the model does not know, or a null one, clears the selection, so no unrelated row
    // stays marked.
    if (index.isValid()) {
        _outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        _outlineView->clearSelection();
    }
    _quietSelection = false;
}

void KROOpenSaveBaseWindowController::deselectTreeQuietly()
{
    _quietSelection = true;
    _outlineView->clearSelection();
    _quietSelection = false;
}

// ---- Data source ---------------------------------------------------------------------------------

qint64 KROOpenSaveBaseWindowController::outlineViewNumberOfChildrenOfItem(const QAbstractItemView* view, Node* item)
{
    if (view == _shortcutOutlineView) {
        if (!item)
            return _shortcutContents.size();
        // Sidebar entries are real folders, so without the leaf test numberOfChildren() would read
        // them from the disk and list their contents in the sidebar.
        return item->isLeaf() ? 0 : item->numberOfChildren();
    }
    // A null item stands for the invisible root. A file in the tree gives -1, not 0.
    return item ? item->numberOfChildren() : Node::numberOfRootItem();
}

bool KROOpenSaveBaseWindowController::outlineViewIsItemExpandable(const QAbstractItemView* view, Node* item)
{
    if (view == _shortcutOutlineView)
        return !item || item->hasChildren();
    return item && item->hasChild();
}

// Hands out plain pointers: the nodes stay owned by the sidebar contents, their parent's list or
// the class-wide top-level list. An index out of range gives null.
KROOpenSaveBaseNode* KROOpenSaveBaseWindowController::outlineViewChildOfItem(const QAbstractItemView* view,
                                                                            qint64 index, Node* item)
{
    if (view == _shortcutOutlineView && !item)
        return index >= 0 && index < _shortcutContents.size() ? _shortcutContents[index].get() : nullptr;
    if (!item)
        return Node::rootItemOfIndex(index).get();
    return item->childAtIndex(index).get();
}

QVariant KROOpenSaveBaseWindowController::outlineViewObjectValueForItem(const QAbstractItemView* view, Node* item,
                                                                        int role)
{
    if (!item)
        return {};
    const bool sidebar = view == _shortcutOutlineView;
    const bool heading = sidebar && isSpecialGroup(item);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tool tip shows the full path, except for a heading, which has none and shows its
        // title.
        return role == Qt::ToolTipRole && !heading ? QVariant(item->urlString()) : QVariant(item->nodeTitle());
    case Qt::DecorationRole:
        return heading ? QVariant() : QVariant(item->nodeIcon());
    case Qt::FontRole:
        if (heading)
            return *_groupAttribute.font;
        // Bold marks only tree rows; sidebar entries skip the test and the folder scan behind it.
        if (!sidebar && isBoldText(item))
            return *_textAttribute.font;
        return {};
    case Qt::ForegroundRole:
        if (heading)
            return QBrush(*_groupAttribute.foreground);
        // Grey is for tree rows that are neither bold nor accepted by isSelectText(). The bold
        // test comes first, and its answer is already stored after the first call.
        if (!sidebar && !isBoldText(item) && !isSelectText(item))
            return QBrush(*_selectAttribute.foreground);
        return {};
    default:
        return {};
    }
}

bool KROOpenSaveBaseWindowController::outlineViewShouldSelectItem(const QAbstractItemView* view, Node* item)
{
    if (!item)
        return false;
    if (view == _shortcutOutlineView)
        return !isSpecialGroup(item);
    // Uses the same test as the grey text above, so a tree row that is refused here and is not
    // bold also looks disabled.
    return isSelectText(item);
}

void KROOpenSaveBaseWindowController::outlineViewSelectionDidChange(const QAbstractItemView* view)
{
    // Set around selections made by the code; without this exit, clearing or restoring a row would
    // change the folder again.
    if (_quietSelection)
        return;
    if (view == _shortcutOutlineView) {
        Node* node = selectedShortcutNode();
        // An emptied sidebar selection is undone: the last chosen entry is marked again, quietly,
        // so its folder is not loaded a second time.
        if (!node) {
            if (_lastShortcutNode) {
                _quietSelection = true;
                _shortcutOutlineView->setCurrentIndex(_shortcutModel->indexOfNode(_lastShortcutNode));
                _quietSelection = false;
            }
            return;
        }
        if (isSpecialGroup(node))
            return;
        // Recorded before the folder changes, so it already names the new entry if the selection
        // is emptied meanwhile.
        _lastShortcutNode = node;
        changeOutlineView(node->urlString());
        deselectTreeQuietly();
        return;
    }
    if (Node* node = selectedTreeNode())
        selectItem(node);
}

} // namespace lumora
