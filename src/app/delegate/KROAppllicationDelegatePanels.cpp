// File panels, the main window's title and the list of recently opened books.
#include "app/delegate/KROAppllicationDelegate.h"

#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace lumora {

namespace {

// Asks for files and folders, names the main window and keeps the recent books. Open and save
// requests are first described as a PanelRequest, chosen by a type number, and then handed to
// panelRunner_ or, when none is set, to the Qt dialog. An empty path means cancelled all the way
// up. The save panel repeats until the name is acceptable and an existing file may be replaced,
// and the folder it remembers in the user defaults is where later panels start. The history is
// written back to the same defaults after each change.
constexpr const char* kDefaultDirKey = "DefaultOpenSaveDirPath";
constexpr const char* kHistoryStoreKey = "OpenedBookHistory";
constexpr int kHistoryLimit = 10;

QString homeFolder(const char* name) { return QDir::homePath() + QLatin1Char('/') + QLatin1String(name); }

// The remembered folder when it still exists, else the fallback (which may be empty).
QString rememberedFolderOr(const QString& fallback)
{
    // A stored folder may have been deleted or be on a drive that is gone, so it is tested at each
    // use and not when it is stored.
    const QString stored = UserDefaults::standard().string(QLatin1String(kDefaultDirKey));
    return !stored.isEmpty() && QFileInfo(stored).isDir() ? stored : fallback;
}

QString fileTypeName(const QString& extension)
{
    // Compared in lower case, so "KVD" and "kvd" get the same name. An unknown extension serves as
    // its own label.
    const QString lower = extension.toLower();
    if (lower == QLatin1String("kvd"))
        return localizedString(QStringLiteral("STR_FILE_TYPE_PROJECT"));
    if (lower == QLatin1String("kvp"))
        return localizedString(QStringLiteral("STR_FILE_TYPE_PAGEDATA"));
    if (lower == QLatin1String("pdf"))
        return localizedString(QStringLiteral("STR_FILE_TYPE_PDF"));
    return extension;
}

QString runPlatformPanel(const KROAppllicationDelegate::PanelRequest& request)
{
    // Widgets need a QApplication. Without one the panel answers like a cancelled one.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    QFileDialog dialog(nullptr, request.title.isEmpty() ? request.message : request.title, request.folder);
    dialog.setObjectName(request.save ? QStringLiteral("SavePanel") : QStringLiteral("OpenPanel"));
    // The application's own panel everywhere, so its columns can be given their room.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::FileName, localizedString(QStringLiteral("STR_FILE_FILE_PATH")));
    // The panel shows the kind of file it is for, not "All Files".
    QStringList types = request.fileTypes;
    if (request.save && types.isEmpty()) {
        const QString extension = KROAppllicationDelegate::savePanelExtension(request.type);
        // The extension comes with its dot, which is cut off here because the pattern below adds
        // "*." itself.
        if (!extension.isEmpty())
            types = {extension.mid(1)};
    }
    if (!types.isEmpty() && !request.chooseFolders) {
        QStringList patterns;
        for (const QString& type : types)
            patterns.append(QStringLiteral("*.") + type);
        // Only the first type gives the label, while each one gives a pattern: kvd and KVD become
        // the project name followed by (*.kvd *.KVD).
        dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(fileTypeName(types.front()), patterns.join(QLatin1Char(' '))));
    }
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is ours, after the extension is settled.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.selectFile(request.name);
    } else if (request.chooseFolders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Room for the size and date columns, which otherwise come cut off.
    dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 520));
    // Looks up the list by the object name Qt gives it inside its own dialog; if it is not found,
    // the columns stay as they are. Column 0, the name, is left out.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString KROAppllicationDelegate::openPanel(int type, const QString& folderPath)
{
    PanelRequest request;
    request.type = type;
    // The type settles the message, the filter and the starting folder. Only type 2 looks at
    // folderPath, with the Pictures folder as its fallback; 0, 5 and 10 start in the remembered
    // folder or on the desktop.
    switch (type) {
    case 0:
        request.message = localizedString(QStringLiteral("STR_MENU_M_OPEN"));
        request.fileTypes = {QStringLiteral("kvd"), QStringLiteral("KVD")};
        request.folder = rememberedFolderOr(homeFolder("Desktop"));
        break;
    case 2:
        request.message = localizedString(QStringLiteral("STR_FILE_TITL_SELECT"));
        request.chooseFolders = true;
        request.folder = folderPath.isEmpty() ? homeFolder("Pictures") : folderPath;
        break;
    case 5:
        request.message = localizedString(QStringLiteral("STR_MENU_P_REPRACE_PAGEDATA"));
        request.fileTypes = {QStringLiteral("kvp"), QStringLiteral("KVP")};
        request.folder = rememberedFolderOr(homeFolder("Desktop"));
        break;
    case 10:
        request.message = localizedString(QStringLiteral("STR_MENU_P_EXPORT_PAGEDATA"));
        request.chooseFolders = true;
        request.folder = rememberedFolderOr(homeFolder("Desktop"));
        break;
    default:
        request.folder = rememberedFolderOr(QString());
        break;
    }
    // The conditional makes a temporary copy of the runner, and binding it to a const reference
    // keeps it alive until the method returns.
    const PanelRunner& run = panelRunner_ ? panelRunner_ : PanelRunner(runPlatformPanel);
    return run(request);
}

// Both the dialog's filter and the final path take their extension from here, so a new save type
// needs its entry in this switch. An empty result means the name is left as typed.
QString KROAppllicationDelegate::savePanelExtension(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral(".kvd");
    case 3:
    case 14:
        return QStringLiteral(".pdf");
    case 4:
        return QStringLiteral(".kvp");
    default:
        return QString();
    }
}

QString KROAppllicationDelegate::pathWithPanelExtension(const QString& path, int type)
{
    const QString extension = savePanelExtension(type);
    if (extension.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    const QString current = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    // The extension is added, not exchanged: for a PDF type "a" becomes "a.pdf" and "a.txt"
    // becomes "a.txt.pdf", while "a.PDF" stays, as case is ignored.
    return current.compare(extension, Qt::CaseInsensitive) == 0 ? path : path + extension;
}

QString KROAppllicationDelegate::savePanel(int type, const QString& pageName)
{
    PanelRequest request;
    request.save = true;
    request.type = type;
    const QString bookPath = album_ ? album_->getAlbumFilePath() : QString();
    const QString bookName = QFileInfo(bookPath).completeBaseName();
    // pageName is used by type 4 and by unlisted types; 1 and 14 take the open book's name and 3 a
    // fixed one. A book that already has a path is saved beside its file by default.
    switch (type) {
    case 1:
        request.message = localizedString(QStringLiteral("STR_MENU_M_SAVE"));
        request.name = bookName;
        request.folder = bookPath.isEmpty() ? rememberedFolderOr(QString()) : QFileInfo(bookPath).absolutePath();
        break;
    case 3:
        request.message = localizedString(QStringLiteral("STR_FILE_TITL_PDF"));
        request.name = QStringLiteral("Sample");
        request.folder = homeFolder("Desktop");
        break;
    case 4:
        request.message = localizedString(QStringLiteral("STR_MENU_P_EXPORT_PAGEDATA"));
        request.name = pageName;
        request.folder = rememberedFolderOr(homeFolder("Desktop"));
        break;
    case 14:
        request.message = localizedString(QStringLiteral("STR_FILE_TITL_PDF"));
        request.title = localizedString(QStringLiteral("STR_FILE_TITL_CONFIRMATION_PDF"));
        request.name = bookName;
        request.folder = homeFolder("Desktop");
        break;
    default:
        request.name = pageName;
        break;
    }
    const PanelRunner& run = panelRunner_ ? panelRunner_ : PanelRunner(runPlatformPanel);
    // Leaves only with an empty path, when the user cancels, or with a path that passed both the
    // name check and the overwrite question.
    for (;;) {
        const QString chosen = run(request);
        if (chosen.isEmpty())
            return QString();
        const QFileInfo info(chosen);
        // A refused name opens the panel again with the request unchanged, so the suggested name
        // is back, not the refused one.
        if (!KROUtilsUnits::checkInputString(info.fileName())) {
            if (alertHandler_)
                alertHandler_(localizedString(QStringLiteral("STR_COMMON_WARNING_TITLE")),
                              localizedString(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS")),
                              localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
            continue;
        }
        // Stored before the overwrite question, so the folder is remembered even if the user then
        // declines to replace the file.
        UserDefaults::standard().setObject(QLatin1String(kDefaultDirKey), info.absolutePath());
        UserDefaults::standard().synchronize();
        const QString path = pathWithPanelExtension(chosen, type);
        // Asked about the path with its extension: typing "a" must find an existing "a.pdf". After
        // a no, the panel starts again at that folder and file name.
        if (!isCheckOverWrite(path)) {
            request.folder = QFileInfo(path).absolutePath();
            request.name = QFileInfo(path).fileName();
            continue;
        }
        return path;
    }
}

bool KROAppllicationDelegate::isCheckOverWrite(const QString& path)
{
    // True means the path may be written. A path that does not exist yet passes without a
    // question.
    if (!QFileInfo::exists(path))
        return true;
    return askQuestion(localizedString(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE")),
                       localizedString(QStringLiteral("STR_FILE_OVERWRITE_WARNING_MSG")),
                       {localizedString(QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN")),
                        localizedString(QStringLiteral("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN"))}) == 0;
}

QString KROAppllicationDelegate::windowTitle(QString* representedFile) const
{
    // Cleared first, so the caller gets an empty path when no book is open or the file has no
    // suffix.
    if (representedFile)
        representedFile->clear();
    if (!album_) {
        const QString name = localizedString(QStringLiteral("CFBundleDisplayName"));
        return name.isEmpty() ? QStringLiteral("Lumora Editor") : name;
    }
    const QString path = album_->getAlbumFilePath();
    QString fileName = QFileInfo(path).fileName();
    if (fileName.isEmpty())
        fileName = localizedString(QStringLiteral("STR_COMMON_UNTITLED"));
    // The product comes from the user defaults and not from album_, so they must hold the open
    // book's definitions when the title is built.
    const QVariantMap product =
        UserDefaults::standard().dictionary(QStringLiteral("BookAttributes")).value(QStringLiteral("Product")).toMap();
    const QString productName = stringFromCharset(product.value(QStringLiteral("ProductType_Name")).toString());
    // Both texts go into one arg call; with two calls in a row, a "%2" inside the file name would
    // be taken for a placeholder.
    QString title = QStringLiteral("%1 \u2014 %2").arg(fileName, productName);
    if (testMode_ && album_->bookItemCode() > 0)
        title += QStringLiteral(" (%1)").arg(album_->bookItemCode());
    if (representedFile && !QFileInfo(path).suffix().isEmpty())
        *representedFile = path;
    return title;
}

void KROAppllicationDelegate::updateWindowTitle()
{
    if (!mainWindowCtrl_)
        return;
    QString file;
    const QString title = windowTitle(&file);
    mainWindowCtrl_->setWindowTitle(title);
    // Set on each update, also when empty, so that the path of a closed book does not stay on the
    // window.
    mainWindowCtrl_->setWindowFilePath(file);
}

void KROAppllicationDelegate::setOpenedBookHistory(const QString& path)
{
    if (path.isEmpty())
        return;
    // Removing before prepending moves a known book to the front without a second entry: A, B, C
    // with C opened becomes C, A, B.
    openedBookHistoryArray_.removeAll(path);
    openedBookHistoryArray_.prepend(path);
    // An eleventh book pushes out the one opened longest ago.
    while (openedBookHistoryArray_.size() > kHistoryLimit)
        openedBookHistoryArray_.removeLast();
    UserDefaults::standard().setObject(QLatin1String(kHistoryStoreKey), QVariant(openedBookHistoryArray_).toList());
    UserDefaults::standard().synchronize();
}

void KROAppllicationDelegate::removeOpenedBookHistoryArray(const QString& path)
{
    if (path.isEmpty())
        return;
    openedBookHistoryArray_.removeAll(path);
    // Written even when the path was not in the list; the stored history then simply stays the
    // same.
    UserDefaults::standard().setObject(QLatin1String(kHistoryStoreKey), QVariant(openedBookHistoryArray_).toList());
    UserDefaults::standard().synchronize();
}

} // namespace lumora
