/*
 * Adds one thing to the plain tree view: a context menu for making folders. A context click runs
 * through contextMenuEvent and menuForEvent, which picks the folder from the row under the
 * pointer, and makeAddFolderMenu stores that folder in the menu action. When the action fires,
 * handleAddFolder reads the folder back, asks for a name, checks it and makes the directory. A
 * refused place or name ends in the alert handler, success in the folder-made handler, and a
 * cancelled entry in neither.
 */
#include "project/dialogs/KROOpenSaveOutLineView.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "platform/Strings.h"
#include "project/dialogs/KROOpenSaveAlert.h"
#include "project/dialogs/KROOpenSaveBaseNode.h"
#include "project/dialogs/KROOpenSaveOutlineModel.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace lumora {

KROOpenSaveOutLineView::KROOpenSaveOutLineView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    // Qt then measures a single row and uses its height for the others, so every row has to be
    // equally high.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

KROOpenSaveOutLineView::~KROOpenSaveOutLineView() = default;

void KROOpenSaveOutLineView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = menuForEvent(event->pos());
    // exec blocks until the menu closes, so the menu and its action outlive the handler that the
    // action starts.
    if (menu)
        menu->exec(event->globalPos());
    // Accepted even without a menu, so the click does not travel on to the parent widget.
    event->accept();
}

std::unique_ptr<QMenu> KROOpenSaveOutLineView::menuForEvent(const QPoint& viewportPoint)
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid())
        return makeAddFolderMenu(KROOpenSaveBaseNode::rootDirectory());
    KROOpenSaveBaseNode* node = KROOpenSaveOutlineModel::nodeAt(index);
    if (!node)
        return nullptr;
    const QString path = node->urlString();
    const QFileInfo info(path);
    // The node may name something that has been removed from the disk since the tree was filled;
    // it gets no menu.
    if (!info.exists())
        return nullptr;
    if (info.isDir()) {
        // The clicked folder becomes the current row before the menu opens, so the tree shows
        // where the new folder will go.
        setCurrentIndex(index);
        return makeAddFolderMenu(path);
    }
    // A project file is made current by the click but offers no menu.
    if (KROUtils::isKRO2ProjectFileWithUti(path))
        setCurrentIndex(index);
    return nullptr;
}

std::unique_ptr<QMenu> KROOpenSaveOutLineView::makeAddFolderMenu(const QString& folder)
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* item = menu->addAction(localizedString(QStringLiteral("STR_FILE_CREATE_FOLDER")));
    item->setData(folder);
    connect(item, &QAction::triggered, this, [this, item] { handleAddFolder(item); });
    return menu;
}

void KROOpenSaveOutLineView::alert(const QString& messageKey)
{
    if (_alertHandler)
        _alertHandler(KROOpenSaveAlert::warning(messageKey));
}

void KROOpenSaveOutLineView::handleAddFolder(QAction* item)
{
    if (!item)
        return;
    const QString folder = item->data().toString();
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable()) {
        alert(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_PLACE"));
        return;
    }
    AppServices* services = AppServices::instance();
    QString name;
    // Only a result of 1 counts as a confirmed name; without the services the request ends as if
    // it was cancelled.
    if (!services || services->runGeneralEnterWindow(kEnterWindowType, kEnterWindowCheckOption,
                                                     localizedString(QStringLiteral("STR_FILE_CREATE_FOLDER")),
                                                     QString(), QString(), &name) != 1)
        return;
    if (name.isEmpty()) {
        alert(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_CHARACTER"));
        return;
    }
    if (!KROUtils::checkInputString(name)) {
        alert(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS"));
        return;
    }
    const QString target = folder + QLatin1Char('/') + name;
    // True for a plain file as well, so a file of that name blocks the new folder too.
    if (QFileInfo::exists(target)) {
        alert(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_FOR_FOLDER_ONE_SAVE"));
        return;
    }
    // mkdir makes one level only and relies on the parent folder checked above.
    if (!QDir().mkdir(target)) {
        alert(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_UNKNOWN"));
        return;
    }
    if (_folderMade)
        _folderMade(folder);
}

} // namespace lumora
