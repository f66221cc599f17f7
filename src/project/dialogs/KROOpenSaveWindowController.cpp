/*
 * Runs an open or save dialog whose behaviour depends on a numeric display type. setDisplayType
 * turns the type into mode flags, a suffix and a start folder, and has to run before setupWindow,
 * which reads them to fill the panes. After that, handlers for the folder tree, the grid, the path
 * control and the name field update the field's text and _fullPath. clickOkButton checks both,
 * asks before overwriting, and ends the dialog with 1 only if nothing was refused. In folder
 * dialogs the field holds a whole path, in file dialogs a bare name.
 */
#include "project/dialogs/KROOpenSaveWindowController.h"

#include "foundation/utils/KROUtils.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/dialogs/KROOpenSavePathControl.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

namespace lumora {

namespace {

const QString kFilePathLabel = QStringLiteral("STR_FILE_FILE_PATH");
const QString kFolderPathLabel = QStringLiteral("STR_FILE_FOLDER_PATH");

} // namespace

// Works as a table and touches no member, so setDisplayType and setupWindow can each call it for
// the same type and get the same answer. An optional field left unset tells setDisplayType to keep
// the member's current value.
KROOpenSaveWindowController::DisplayTypeSetup KROOpenSaveWindowController::displayTypeSetup(qint64 type)
{
    using F = StartFolder;
    DisplayTypeSetup s;
    // Base for the types that pick or name a single file. It leaves canInputDirectories unset, so
    // the member keeps its value unless the case sets it, as type 12 does.
    const auto file = [&](bool open, F folder, const char* title) {
        s.isOpen = open;
        s.canChooseFiles = true;
        s.canChooseDirectories = false;
        s.showAddSubFolder = false;
        s.defaultFolder = folder;
        s.titleKey = QString::fromLatin1(title);
        s.labelKey = kFilePathLabel;
    };
    // Base for the types that work on a folder. The cases below run it first and then override
    // single fields, so their own assignments must stay after the call.
    const auto folder = [&](bool open, F start, const char* title) {
        s.isOpen = open;
        s.canChooseFiles = false;
        s.canChooseDirectories = true;
        s.canInputDirectories = true;
        s.showAddSubFolder = false;
        s.defaultFolder = start;
        s.titleKey = QString::fromLatin1(title);
        s.labelKey = kFolderPathLabel;
        s.gridSelectable = false;
    };
    switch (type) {
    case 0:
        file(true, F::Desktop, "STR_MENU_M_OPEN");
        s.gridKind = 7;
        break;
    case 1:
        file(false, F::Desktop, "STR_MENU_M_SAVE");
        s.gridKind = 7;
        break;
    case 2:
        folder(true, F::Pictures, "STR_FILE_TITL_SELECT");
        s.suffix = QString(QLatin1String(""));
        // Keeps setDisplayType from replacing the pictures folder with the remembered one.
        s.remembersFolder = false;
        s.gridKind = 0;
        break;
    case 3:
        file(false, F::Documents, "STR_FILE_TITL_PDF");
        s.suffix = QStringLiteral(".pdf");
        s.gridKind = 8;
        break;
    case 4:
        file(false, F::Desktop, "STR_MENU_P_EXPORT_PAGEDATA");
        s.gridKind = 9;
        break;
    case 5:
        file(true, F::Desktop, "STR_MENU_P_REPRACE_PAGEDATA");
        s.gridKind = 9;
        break;
    case 6:
        file(false, F::Pictures, "STR_MENU_P_EXPORT_JPEG");
        s.suffix = QStringLiteral(".jpg");
        s.gridKind = 10;
        break;
    case 7:
        folder(false, F::Pictures, "STR_MENU_P_EXPORT_JPEG");
        s.suffix = QStringLiteral(".jpg");
        s.gridKind = 10;
        break;
    case 8:
        file(true, F::Pictures, "STR_MENU_P_REPRACE_JPEG");
        s.suffix = QStringLiteral(".jpg");
        s.gridKind = 10;
        break;
    case 9:
        folder(true, F::Pictures, "STR_MENU_P_REPRACE_JPEG");
        s.suffix = QStringLiteral(".jpg");
        s.gridKind = 10;
        break;
    case 10:
        folder(false, F::Desktop, "STR_MENU_P_EXPORT_PAGEDATA");
        s.labelKey = kFilePathLabel;
        s.gridKind = 9;
        break;
    case 11:
        // Unchanged leaves _defaultPath as it was before setDisplayType, unless a remembered
        // folder replaces it.
        folder(true, F::Unchanged, "STR_FILE_TITL_SELECT");
        s.showAddSubFolder = true;
        s.suffix = QString(QLatin1String(""));
        s.gridKind = 0;
        s.gridTakesKeys = true;
        break;
    case 12:
        file(true, F::Unchanged, "STR_FILE_TITL_SELECT_GRAPHIC_FILE");
        s.canInputDirectories = false;
        s.suffix = QString(QLatin1String(""));
        s.gridKind = 10;
        s.gridMultiSelect = true;
        break;
    case 13:
        file(false, F::Documents, "STR_MENU_EXPORT_TEXTINFO");
        s.suffix = QStringLiteral(".tsv");
        s.gridKind = 10;
        break;
    default:
        // Nothing is set; the window looks like type 2's.
        s.titleKey = QStringLiteral("STR_FILE_TITL_SELECT");
        s.labelKey = kFolderPathLabel;
        s.gridKind = 0;
        s.gridSelectable = false;
        break;
    }
    return s;
}

// Gives an existing folder or the home folder. The empty result for Unchanged is no usable path,
// which is why setDisplayType tests for that value before calling.
QString KROOpenSaveWindowController::startFolderPath(StartFolder folder)
{
    QString path;
    switch (folder) {
    case StartFolder::Desktop:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case StartFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case StartFolder::Pictures:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // A fresh account may have none yet; the pictures exported go there, so it is made.
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            QDir().mkpath(path);
        break;
    case StartFolder::Unchanged:
        return QString();
    }
    // A dialog opened on a missing folder can save nothing: the home folder always exists.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

KROOpenSaveWindowController::KROOpenSaveWindowController(QWidget* parent) : KROOpenSaveBaseWindowController(parent)
{
    setObjectName(QStringLiteral("KROOpenSaveWindow"));
    _addSubFolderCBButton = new QCheckBox(this);
    _addSubFolderCBButton->setObjectName(QStringLiteral("addSubFolderCBButton"));
    buttonsLayout()->insertWidget(0, _addSubFolderCBButton);
    connect(_addSubFolderCBButton, &QCheckBox::toggled, this, [this](bool on) { addSubFolder(on); });
}

// shutDown has to run here: once the base destructor is reached, this class's overrides can no
// longer be called and its own members are gone.
KROOpenSaveWindowController::~KROOpenSaveWindowController() { shutDown(); }

bool KROOpenSaveWindowController::isType(std::initializer_list<qint64> types) const
{
    return std::find(types.begin(), types.end(), _displayType) != types.end();
}

// Order matters for _defaultPath: the type's own folder is set first, then the remembered one may
// replace it. Type 3, for example, starts in the documents folder until clickOkButton has stored
// another folder.
void KROOpenSaveWindowController::setDisplayType(qint64 type)
{
    _displayType = type;
    const DisplayTypeSetup s = displayTypeSetup(type);
    if (s.isOpen)
        _isOpen = *s.isOpen;
    if (s.canChooseFiles)
        _canChooseFiles = *s.canChooseFiles;
    if (s.canChooseDirectories)
        _canChooseDirectories = *s.canChooseDirectories;
    if (s.canInputDirectories)
        _canInputDirectories = *s.canInputDirectories;
    if (s.showAddSubFolder)
        _showAddSubFolder = *s.showAddSubFolder;
    if (s.suffix)
        _sfxStr = *s.suffix;
    if (s.defaultFolder != StartFolder::Unchanged)
        _defaultPath = startFolderPath(s.defaultFolder);
    if (s.remembersFolder) {
        const QString remembered = UserDefaults::standard().string(kDefaultOpenSaveDirPath);
        // The remembered folder may have been deleted or unmounted since it was stored; the type's
        // own folder then stays.
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
            _defaultPath = remembered;
    }
}

QString KROOpenSaveWindowController::jpegFolderProposalName() const
{
    return localizedString(QStringLiteral("STR_MENU_D_CONFIRMATION_JPEG_DIRNAME"));
}

QStringList KROOpenSaveWindowController::selectedFiles() const { return _thumbnailView->selectedFiles(); }

// ---- Set-up --------------------------------------------------------------------------------------

void KROOpenSaveWindowController::setupWindow()
{
    // Looked up again because the title, label and grid settings are not kept in members. The mode
    // flags below are read from the members instead.
    const DisplayTypeSetup s = displayTypeSetup(_displayType);

    _okButton->setText(localizedString(_isOpen ? QStringLiteral("STR_FILE_OPEN_BTN") : QStringLiteral("STR_FILE_SAVE_BTN")));
    _cancelButton->setText(localizedString(QStringLiteral("STR_FILE_CANCEL_BTN")));
    // When opening files the field only displays what was picked in the tree or grid, so it takes
    // no typing or focus and is painted in the window's colour.
    if (_isOpen && !_canInputDirectories) {
        _nameTF->setReadOnly(true);
        _nameTF->setFocusPolicy(Qt::NoFocus);
        _nameTF->setContextMenuPolicy(Qt::NoContextMenu);
        QPalette palette = _nameTF->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        _nameTF->setPalette(palette);
    }

    _addSubFolderCBButton->setText(localizedString(QStringLiteral("STR_FILE_ADD_SUBFOLDER_CHECK")));
    // toggled fires only on a change, so this calls addSubFolder(false) only if the box was
    // ticked.
    _addSubFolderCBButton->setChecked(false);
    _addSubFolderCBButton->setVisible(_showAddSubFolder);

    setupPanes(true);

    setWindowTitle(localizedString(s.titleKey));
    _nameLabel->setText(localizedString(s.labelKey));
    // The grid needs its kind and display type before the first makeBackgroundImageArray below,
    // because they decide which files a listing shows.
    _thumbnailView->setType(s.gridKind);
    _thumbnailView->setIsSelectable(s.gridSelectable);
    _thumbnailView->setCanInputDirectories(s.gridTakesKeys);
    _thumbnailView->setAllowMutiSelect(s.gridMultiSelect);
    _thumbnailView->setDisplayType(_displayType);

    populateOutlineContents();
    if (selectedShortcutNode()) {
        updateOutlineViewWithPath(_defaultPath);
    } else {
        if (_canInputDirectories) {
            updateOutlineViewWithPath(_defaultPath);
            _thumbnailView->makeBackgroundImageArray(_defaultPath, true);
            _fullPath = _defaultPath;
            // Type 7 names a folder still to be made, so the field gets a free name on the desktop
            // while _fullPath and the panes stay on _defaultPath. clickOkButton later takes the
            // field's text as the path.
            if (_displayType == 7)
                displayFolderName(startFolderPath(StartFolder::Desktop), jpegFolderProposalName());
            else
                _nameTF->setText(withoutExtension(_fullPath));
            _pathControll->setURL(_fullPath);
        } else {
            _pathControll->setURL(_defaultPath);
            updateOutlineViewWithPath(folderOf(_defaultPath));
        }
        selectDefaultPath();
    }

    startObserving();

    // Comes last so that the given name replaces whatever the steps above put into the field.
    if (!_defaultFileName.isEmpty()) {
        _nameTF->setText(withoutExtension(_defaultFileName));
        _pathControll->setURL(_defaultPath);
        // Selected text is replaced by the first key typed; for type 3 the cursor stays at the end
        // of the name instead.
        if (_displayType != 3)
            _nameTF->selectAll();
    }
}

// ---- OK ------------------------------------------------------------------------------------------

void KROOpenSaveWindowController::clickOkButton()
{
    // Each refusal below returns without endModal, so the dialog stays open for another try.
    const QString name = _nameTF->text();
    if (!_canInputDirectories) {
        if (isType({1, 3, 4, 6}) && !KROUtils::checkInputString(name)) {
            runAlert(KROOpenSaveAlert::badName());
            _nameTF->selectAll();
            return;
        }
        QString chosenFolder;
        // The path is rebuilt from the selected row and the current name. With the row on
        // /data/old.kvd and the name "new", chosenFolder is /data and _fullPath becomes /data/new.
        // If the row's file or folder has vanished, chosenFolder stays empty: _fullPath is kept
        // and nothing is remembered.
        if (Node* node = selectedTreeNode()) {
            const QFileInfo info(node->urlString());
            if (info.exists()) {
                chosenFolder = info.isDir() ? node->urlString() : folderOf(node->urlString());
                _fullPath = joinPath(chosenFolder, name);
            }
        } else {
            chosenFolder = folderOf(_fullPath);
        }
        if (!chosenFolder.isEmpty()) {
            // Stored before the remaining checks, so the folder is remembered even if the user
            // then declines to overwrite.
            UserDefaults::standard().setObject(kDefaultOpenSaveDirPath, chosenFolder);
            UserDefaults::standard().synchronize();
        }
    }
    if (_fullPath.isEmpty() || name.isEmpty()) {
        runAlert(KROOpenSaveAlert::noFile());
        return;
    }
    if (_canInputDirectories) {
        // A typed folder is a whole path; a relative one would depend on where the program runs.
        const bool absolute = QDir::isAbsolutePath(name);
        // Type 7 may name a folder that does not exist yet and creates it here; the other folder
        // types need an existing one. A refused text is replaced by _fullPath, the last accepted
        // folder.
        if (_displayType == 7) {
            if (!absolute) {
                runAlert(KROOpenSaveAlert::invalidFolder());
                _nameTF->setText(_fullPath);
                return;
            }
            if (!createNewFolder(name))
                return;
        } else if (!absolute || !QFileInfo(name).isDir()) {
            runAlert(KROOpenSaveAlert::invalidFolder());
            _nameTF->setText(_fullPath);
            return;
        }
        _fullPath = name;
    }
    // displayTypeSetup sets no suffix for types 1 and 4, so it is fixed here, before it is
    // appended.
    if (_displayType == 1)
        _sfxStr = QStringLiteral(".kvd");
    else if (_displayType == 4)
        _sfxStr = QStringLiteral(".kvp");
    // The suffix is added before the existence test so that the question concerns the file really
    // written: for type 3, /data/plan is tested as /data/plan.pdf.
    if (isType({1, 3, 4, 6, 13})) {
        if (!hasSuffix(_fullPath, _sfxStr))
            _fullPath += _sfxStr;
        if (QFileInfo::exists(_fullPath) && !runAlert(KROOpenSaveAlert::overwrite()))
            return;
    }
    // A folder just made by createNewFolder is empty, so this can only ask when the folder already
    // existed.
    if (_displayType == 7 && !_fileNameArray.isEmpty() && !confirmOverwriteOfNames(_fullPath, _fileNameArray))
        return;
    if (_displayType == 10 && !_fileNameArray.isEmpty()) {
        // No leading dot here, unlike type 4's ".kvp", because the loop adds it: "p1" is tested as
        // "p1.kvp".
        _sfxStr = QStringLiteral("kvp");
        QStringList names;
        for (const QString& file : _fileNameArray)
            names.append(file + QLatin1Char('.') + _sfxStr);
        if (!confirmOverwriteOfNames(_fullPath, names))
            return;
    }
    endModal(1);
}

// Asks once, at the first name that exists, and that answer stands for the whole list. Without a
// clash it returns true and shows nothing.
bool KROOpenSaveWindowController::confirmOverwriteOfNames(const QString& folder, const QStringList& names)
{
    for (const QString& name : names)
        if (QFileInfo::exists(joinPath(folder, name)))
            return runAlert(KROOpenSaveAlert::overwrite());
    return true;
}

// An existing path needs the user's consent first. mkpath also succeeds on a folder that is
// already there, and the isDir test catches a plain file at that path, which ends in the
// folderNotMade alert.
bool KROOpenSaveWindowController::createNewFolder(const QString& path)
{
    if (QFileInfo::exists(path) && !runAlert(KROOpenSaveAlert::folderExists())) {
        _nameTF->setText(path);
        return false;
    }
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    runAlert(KROOpenSaveAlert::folderNotMade());
    _nameTF->setText(path);
    return false;
}

// Finds a free name by counting up: if "Photos" and "Photos(1)" exist, the field gets "Photos(2)".
// Nothing is created and _fullPath is not touched.
QString KROOpenSaveWindowController::displayFolderName(const QString& folder, const QString& name)
{
    QString candidate = joinPath(folder, name);
    for (qint64 counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = joinPath(folder, QStringLiteral("%1(%2)").arg(name).arg(counter));
    _nameTF->setText(candidate);
    return candidate;
}

// Keeps the flag and the grid's recursive listing in step.
void KROOpenSaveWindowController::addSubFolder(bool checked)
{
    _isAddSubFolder = checked;
    _thumbnailView->setIsRecursive(checked);
}

void KROOpenSaveWindowController::clickPathCcontrol(const QString& componentPath)
{
    changeFolderFromPathControl(componentPath);
}

// ---- Pane rules ----------------------------------------------------------------------------------

bool KROOpenSaveWindowController::isSelectText(Node* node) const
{
    // With either choose flag on, only an existing non-folder is refused; a path that no longer
    // exists still passes.
    if (!node)
        return false;
    // There are no package folders on this desktop, so no folder is refused for being one.
    const QFileInfo info(node->urlString());
    if (_canChooseDirectories)
        return !info.exists() || info.isDir();
    if (_canChooseFiles)
        return info.isDir() || !info.exists();
    return true;
}

void KROOpenSaveWindowController::changeOutlineView(const QString& path)
{
    updateOutlineViewWithPath(path);
    const QFileInfo info(path);
    // A vanished path empties the field, the grid and the path control together, so none of them
    // goes on showing the old folder.
    if (!info.exists()) {
        _nameTF->clear();
        _thumbnailView->makeBackgroundImageArray(QString(), true);
        _pathControll->setURL(QString());
        return;
    }
    // The field already holds this path, so the grid and path control are left alone; the tree has
    // been moved above.
    if (_nameTF->text() == path)
        return;
    if (info.isDir()) {
        if (_canChooseDirectories) {
            if (_displayType == 7)
                displayFolderName(path, jpegFolderProposalName());
            else
                _nameTF->setText(path);
            // For type 7 this is the parent folder, while the field holds the proposed new folder
            // inside it.
            _fullPath = path;
        } else if (_canChooseFiles && !_nameTF->text().isEmpty()) {
            // In a file dialog the typed name survives a change of folder: "plan" moved to /data
            // gives /data/plan. An empty field leaves _fullPath as it was.
            _fullPath = joinPath(path, _nameTF->text());
        }
    }
    _pathControll->setURL(info.isDir() ? path : folderOf(path));
    _thumbnailView->makeBackgroundImageArray(path, true);
}

// Returns false only for no node or a path that is gone; true also covers a path the field already
// shows, where nothing is reloaded.
bool KROOpenSaveWindowController::selectItem(Node* node)
{
    if (!node)
        return false;
    const QString path = node->urlString();
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    _isDir = info.isDir();
    if (_nameTF->text() == path)
        return true;
    // Types 1 and 4 show the name without its extension, since clickOkButton adds the suffix:
    // /data/plan.kvd appears as "plan" and is saved as /data/plan.kvd again.
    const QString shown = isType({1, 4}) ? withoutExtension(path) : path;
    if (_isDir) {
        if (_canChooseDirectories) {
            if (_displayType == 7)
                displayFolderName(path, jpegFolderProposalName());
            else
                _nameTF->setText(shown);
            _fullPath = path;
            _pathControll->setURL(path);
        }
    } else if (_canChooseFiles) {
        _nameTF->setText(lastComponentOf(shown));
        _fullPath = path;
    }
    const QString folder = _isDir ? path : folderOf(path);
    // The dialog may be destroyed before the task runs, so it holds a QPointer and tests it; the
    // folder is captured by value for the same reason.
    runOnMainThread([self = QPointer<KROOpenSaveWindowController>(this), folder] {
        if (self)
            self->_pathControll->setURL(folder);
    });
    selectTreeRowQuietly(node);
    _thumbnailView->makeBackgroundImageArray(path, true);
    return true;
}

void KROOpenSaveWindowController::handleSelectThumbnail()
{
    const BaseThumbnailView::ItemArray selected = _thumbnailView->selectedThumbnail();
    if (!selected.isEmpty() && _canChooseFiles) {
        // With several items selected, the first one supplies the name and path; selectedFiles()
        // returns the whole selection.
        const auto& item = selected.first();
        QString name = item->fileName();
        QString path = item->filePath();
        if (isType({1, 4})) {
            name = withoutExtension(name);
            path = withoutExtension(path);
        }
        if (_nameTF->text() != name) {
            _nameTF->setText(name);
            _fullPath = path;
        }
        _isDir = false;
        return;
    }
    // Clearing the grid's selection empties the choice only if the tree's row is not itself a file
    // the grid accepts; a file picked in the tree stays chosen. With the field empty,
    // clickOkButton answers with the noFile alert.
    if (selected.isEmpty() && _isOpen && _canChooseFiles && !_canChooseDirectories) {
        Node* node = selectedTreeNode();
        if (node && !_thumbnailView->isValidFile(node->urlString())) {
            _nameTF->clear();
            _fullPath.clear();
        }
    }
}

void KROOpenSaveWindowController::updateOutlineViewNotification(const QString& text)
{
    // In a file dialog, confirming the text counts as OK. In a folder dialog it only moves the
    // panes to that folder, which must exist, for type 7 too; creating one is left to
    // clickOkButton.
    if (!_canInputDirectories) {
        clickOkButton();
        return;
    }
    if (QDir::isAbsolutePath(text) && QFileInfo(text).isDir()) {
        updateOutlineViewWithPath(text);
        _thumbnailView->makeBackgroundImageArray(text, true);
        _fullPath = text;
        _pathControll->setURL(text);
        return;
    }
    runAlert(KROOpenSaveAlert::invalidFolder());
    _nameTF->setText(_fullPath);
    _pathControll->setURL(_fullPath);
}

void KROOpenSaveWindowController::controlTextDidChange(const QString& text)
{
    // In folder dialogs typing must not touch _fullPath, because a refused text is replaced by it.
    if (_canInputDirectories)
        return;
    // The tree's row takes precedence over the shortcut. With only a shortcut to /data selected,
    // typing "plan" gives /data/plan, from which clickOkButton takes /data as the folder to
    // remember.
    Node* node = selectedTreeNode();
    if (!node)
        node = selectedShortcutNode();
    if (node)
        _fullPath = joinPath(node->urlString(), text);
}

} // namespace lumora
