/*
 * Builds the illustrations pane from its own grid type, the user's illustration folder and the
 * shared material pane, without a cancel button. reOpenFolder moves the pane to another folder and
 * tells whether anything changed, while makeChildFolder derives the neighbouring folders from the
 * current one. The folder list and the hidden combo box are filled side by side, so one index
 * serves both.
 */
#include "tabmenu/LORIllustView.h"

#include "foundation/utils/KROUtils.h"
#include "platform/Strings.h"
#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "tabmenu/LORIllustThumbnailView.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace lumora {

LORIllustView::LORIllustView(QWidget* parent)
    : LORMaterialView(new LORIllustThumbnailView, KROUtils::illustRootFolderPath(), false, parent)
{
    setToolTipKeys("STR_MENU_IL_P_CATEGORY", nullptr, "STR_MENU_IL_P_THUMB_SIZE", "STR_MENU_IL_P_THUMB_SORT");
    // The child folders are kept for a dropped folder; the pane offers no choice of them.
    _moveToChildFolderPopup = new QComboBox(this);
    _moveToChildFolderPopup->hide();
}

LORIllustView::~LORIllustView() = default;

LORIllustThumbnailView* LORIllustView::illustThumbnailView() const
{
    // The constructor passes a LORIllustThumbnailView as the grid, so the cast needs no check.
    return static_cast<LORIllustThumbnailView*>(thumbnailView());
}

bool LORIllustView::reOpenFolder(const QString& folderPath)
{
    if (folderPath == _folderPath)
        return false;
    setFolderPath(folderPath);
    return true;
}

void LORIllustView::makeChildFolder()
{
    _childFolderList.clear();
    _moveToChildFolderPopup->clear();
    if (_folderPath.isEmpty())
        return;
    const QDir folder(_folderPath);
    const QString parentPath = QFileInfo(_folderPath).absolutePath();
    // A root folder gets no parent entry, and the pane's folder then comes first.
    const bool hasParent = !folder.isRoot() && parentPath != QFileInfo(_folderPath).absoluteFilePath();
    if (hasParent) {
        _childFolderList.append(parentPath);
        _moveToChildFolderPopup->addItem(localizedString(QStringLiteral("STR_PAIN_FOLDER_MOVE")));
    }
    _childFolderList.append(_folderPath);
    _moveToChildFolderPopup->addItem(QFileInfo(_folderPath).fileName());
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        const QString path = folder.filePath(name);
        // A skipped name goes into neither list, which keeps their indexes equal.
        if (name.startsWith(QLatin1Char('.')) || !KROOpenSaveBaseNode::isEnableChild(path))
            continue;
        _childFolderList.append(path);
        _moveToChildFolderPopup->addItem(name);
    }
    // For /a/b the entries are /a, /a/b, then subfolders such as /a/b/c, so index 1 is the pane's
    // own folder.
    if (hasParent)
        _moveToChildFolderPopup->setCurrentIndex(1);
}

} // namespace lumora
