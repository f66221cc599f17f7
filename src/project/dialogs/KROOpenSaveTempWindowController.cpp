/*
 * Brings the tree, the name field and the thumbnail grid together into one target path for the
 * template. Selecting a template and typing a name both update _fullPath, but clickOkButton builds
 * it again from chosenFolder and the shown name before it ends the modal run with 1. Return in the
 * name field takes the same way as the Save button. The constructor makes the option controls
 * without texts, and setupWindow fills them in and starts the panes.
 */
#include "project/dialogs/KROOpenSaveTempWindowController.h"

#include "foundation/utils/KROUtils.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "project/dialogs/KROOpenSavePathControl.h"
#include "project/dialogs/KROOpenSaveTextField.h"
#include "project/dialogs/KROOpenSaveThumbnailView.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

KROOpenSaveTempWindowController::KROOpenSaveTempWindowController(QWidget* parent)
    : KROOpenSaveBaseWindowController(parent)
{
    setObjectName(QStringLiteral("KROOpenSaveTempWindow"));
    _isOpen = false;
    _canChooseFiles = true;
    _canChooseDirectories = false;

    _tempOptionLabel = new QGroupBox(this);
    auto* options = new QVBoxLayout(_tempOptionLabel);
    _checkIsLock = new QCheckBox(_tempOptionLabel);
    _checkIsLock->setObjectName(QStringLiteral("checkIsLock"));
    _checkIsLock->setChecked(false);
    options->addWidget(_checkIsLock);
    auto* watermarkRow = new QHBoxLayout;
    _watermarkTextLabel = new QLabel(_tempOptionLabel);
    _watermarkText = new QLineEdit(_tempOptionLabel);
    _watermarkText->setObjectName(QStringLiteral("watermarkText"));
    watermarkRow->addWidget(_watermarkTextLabel);
    watermarkRow->addWidget(_watermarkText, 1);
    options->addLayout(watermarkRow);
    optionsLayout()->addWidget(_tempOptionLabel);
    // toggled also fires when code changes the box, so _isLockObject follows both the user and
    // setChecked.
    connect(_checkIsLock, &QCheckBox::toggled, this, [this](bool on) { checkIsLockObject(on); });
}

// Called while this class's part still exists; from the base destructor, virtual calls would no
// longer reach the overrides below.
KROOpenSaveTempWindowController::~KROOpenSaveTempWindowController() { shutDown(); }

QString KROOpenSaveTempWindowController::watermarkText() const { return _watermarkText->text(); }

void KROOpenSaveTempWindowController::checkIsLockObject(bool checked) { _isLockObject = checked; }

void KROOpenSaveTempWindowController::clickPathControl(const QString& componentPath)
{
    changeFolderFromPathControl(componentPath);
}

// ---- Set-up --------------------------------------------------------------------------------------

void KROOpenSaveTempWindowController::setupWindow()
{
    setWindowTitle(localizedString(QStringLiteral("STR_FILE_TEMPLATE_TITLE")));
    _nameLabel->setText(localizedString(QStringLiteral("STR_FILE_FILE_PATH")));
    _tempOptionLabel->setTitle(localizedString(QStringLiteral("STR_FILE_TEMPLATE_OPTION_GROUP")));
    _checkIsLock->setText(localizedString(QStringLiteral("STR_FILE_TEMPLATE_LOCK_OBJECT")));
    _watermarkTextLabel->setText(localizedString(QStringLiteral("STR_FILE_TEMPLATE_WATERMARK")));
    _watermarkText->setText(localizedString(QStringLiteral("STR_FILE_TEMPLATE_WATERMARK_DEFAULT")));
    _okButton->setText(localizedString(QStringLiteral("STR_FILE_SAVE_BTN")));
    _cancelButton->setText(localizedString(QStringLiteral("STR_FILE_CANCEL_BTN")));

    // Set before the panes are filled, because the kind decides which files the grid accepts: for
    // 11, template projects only.
    _thumbnailView->setType(kGridKind);
    setupPanes(false);
    populateOutlineContents();
    // Without a selected shortcut the tree is given the folder around the default path, "/a" for
    // "/a/book.kvd", and the path is then selected in it. With a shortcut selected the tree is
    // given the default path itself.
    if (!selectedShortcutNode()) {
        _pathControll->setURL(_defaultPath);
        updateOutlineViewWithPath(folderOf(_defaultPath));
        selectDefaultPath();
    } else {
        updateOutlineViewWithPath(_defaultPath);
    }
    startObserving();
    if (!_defaultFileName.isEmpty()) {
        _nameTF->setText(withoutExtension(_defaultFileName));
        _pathControll->setURL(_defaultPath);
        // The whole proposed name is selected, so the first typed character replaces it.
        _nameTF->selectAll();
    }
}

// ---- Save ----------------------------------------------------------------------------------------

QString KROOpenSaveTempWindowController::templatePath(const QString& folder, const QString& name)
{
    // Only ".kvd" is dropped, so other dots in a name survive. In "/a", "book.kvd" becomes
    // "/a/book.lortemplate" and "my.book" becomes "/a/my.book.lortemplate", while
    // "book.lortemplate.kvd" ends in a single ".lortemplate".
    QString base = name;
    if (hasSuffix(base, QStringLiteral(".kvd")))
        base = withoutExtension(base);
    QString path = joinPath(folder, base);
    if (!hasSuffix(path, kTemplateSuffix))
        path += kTemplateSuffix;
    return path;
}

QString KROOpenSaveTempWindowController::chosenFolder() const
{
    // A selected node that is no longer on the disk is passed over in favour of _fullPath. A
    // selected shortcut is not asked here; its folder arrives through _fullPath, where
    // controlTextDidChange puts it.
    if (Node* node = selectedTreeNode()) {
        const QFileInfo info(node->urlString());
        if (info.exists())
            return info.isDir() ? node->urlString() : folderOf(node->urlString());
    }
    return folderOf(_fullPath);
}

void KROOpenSaveTempWindowController::clickOkButton()
{
    const QString name = _nameTF->text();
    // The checks run from missing input to bad input, and each one shows a single alert and leaves
    // the dialog open.
    if (_fullPath.isEmpty() || name.isEmpty()) {
        runAlert(KROOpenSaveAlert::noFile());
        return;
    }
    if (_watermarkText->text().isEmpty()) {
        runAlert(KROOpenSaveAlert::noWatermark());
        return;
    }
    if (!KROUtils::checkInputString(name)) {
        runAlert(KROOpenSaveAlert::badName());
        // Selected so that the refused name can be typed over at once.
        _nameTF->selectAll();
        return;
    }
    // Built from the folder and the name as they are shown, so an untouched proposal of a
    // project's path ("book.kvd") becomes "book.lortemplate".
    const QString folder = chosenFolder();
    if (folder.isEmpty()) {
        runAlert(KROOpenSaveAlert::noFile());
        return;
    }
    // Stored before the overwrite question, so it keeps the template path even if the user
    // declines. The next Save takes the folder and the name afresh, so the suffix is not added
    // twice.
    _fullPath = templatePath(folder, name);
    if (QFileInfo::exists(_fullPath) && !runAlert(KROOpenSaveAlert::overwrite()))
        return;
    endModal(1);
}

// ---- Pane rules ----------------------------------------------------------------------------------

bool KROOpenSaveTempWindowController::isSelectText(Node* node) const
{
    if (!node)
        return false;
    const QFileInfo info(node->urlString());
    // Folders and paths that no longer exist pass; an existing file passes only if the grid
    // accepts its kind.
    if (!info.exists() || info.isDir())
        return true;
    return _thumbnailView->isValidFile(node->urlString());
}

void KROOpenSaveTempWindowController::changeOutlineView(const QString& path)
{
    updateOutlineViewWithPath(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        // The emptied name also makes clickOkButton stop at its first check, so nothing can be
        // saved under a path that is gone.
        _nameTF->clear();
        _thumbnailView->makeBackgroundImageArray(QString(), true);
        _pathControll->setURL(QString());
        return;
    }
    if (_nameTF->text() == path)
        return;
    // A typed name survives a change of folder: "book" with "/b" gives "/b/book". With an empty
    // name _fullPath stays as it was.
    if (info.isDir() && !_nameTF->text().isEmpty())
        _fullPath = joinPath(path, _nameTF->text());
    _pathControll->setURL(info.isDir() ? path : folderOf(path));
    _thumbnailView->makeBackgroundImageArray(path, true);
}

// Returns false only for a null node or one whose path is gone.
bool KROOpenSaveTempWindowController::selectItem(Node* node)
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
    // An accepted template lends its name to the field, without the extension. A folder leaves the
    // name alone and counts later, when chosenFolder reads the tree's selection.
    if (!_isDir && _thumbnailView->isValidFile(path)) {
        _nameTF->setText(withoutExtension(lastComponentOf(path)));
        _fullPath = path;
    }
    const QString folder = _isDir ? path : folderOf(path);
    // The guarded pointer and the copied folder let the call run later, even after the dialog has
    // been destroyed.
    runOnMainThread([self = QPointer<KROOpenSaveTempWindowController>(this), folder] {
        if (self)
            self->_pathControll->setURL(folder);
    });
    selectTreeRowQuietly(node);
    _thumbnailView->makeBackgroundImageArray(path, true);
    return true;
}

void KROOpenSaveTempWindowController::handleSelectThumbnail()
{
    const BaseThumbnailView::ItemArray selected = _thumbnailView->selectedThumbnail();
    if (selected.isEmpty())
        return;
    // The grid allows one selected item, so the first is the only one.
    const auto& item = selected.first();
    if (_nameTF->text() == item->fileName())
        return;
    _nameTF->setText(withoutExtension(item->fileName()));
    // Kept without its extension; templatePath puts the suffix on again when saving.
    _fullPath = withoutExtension(item->filePath());
}

// Return in the name field saves. The passed text is not needed, because clickOkButton reads the
// field itself.
void KROOpenSaveTempWindowController::updateOutlineViewNotification(const QString&) { clickOkButton(); }

// Keeps _fullPath in step with typing: folder "/a" and text "new" give "/a/new", still without the
// suffix. The tree's selection goes before the shortcut's, and with neither the path stays
// unchanged.
void KROOpenSaveTempWindowController::controlTextDidChange(const QString& text)
{
    QString folder;
    if (Node* node = selectedTreeNode()) {
        const QFileInfo info(node->urlString());
        folder = info.isDir() ? node->urlString() : folderOf(node->urlString());
    } else if (Node* entry = selectedShortcutNode()) {
        folder = entry->urlString();
    } else {
        return;
    }
    _fullPath = joinPath(folder, text);
}

} // namespace lumora
