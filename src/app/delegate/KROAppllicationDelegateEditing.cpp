// What the page editing view and the book ask of the shell: the tool bar's tool and buttons, the
// redraws, the program's file dialog and the progress windows of the page exports and imports.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/infobar/AppInfoViewController.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "app/windows/GeneralEnterWindow.h"
#include "editor/KRODocumentView.h"
#include "foundation/color/ColorRGB.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/OptimizeImagePIController.h"
#include "output/box/BoxOutputWindowController.h"
#include "output/driver/ExpotJpegPIController.h"
#include "output/driver/KROOutputModelPage.h"
#include "project/dialogs/KROOpenSaveWindowController.h"
#include "services/KROConfigurationData.h"

namespace lumora {

// --- the tool bar ---

void KROAppllicationDelegate::enableToolButton(int button, bool enable)
{
    // The window is tested before sharedInstance() is touched, so a request that comes while there
    // is no main window is dropped and does not reach the tool bar's controller. The other tool
    // bar calls below follow the same rule.
    if (mainWindowCtrl_)
        ToolButtonsViewController::sharedInstance().enableButton(button, enable);
}

int KROAppllicationDelegate::currentToolMode() const
{
    // Without the window's bar the arrow is the only tool.
    return mainWindowCtrl_ ? int(ToolButtonsViewController::sharedInstance().toolMode()) : 2;
}

void KROAppllicationDelegate::changeToolMode(int mode)
{
    if (mainWindowCtrl_)
        ToolButtonsViewController::sharedInstance().changeToolMode(mode);
}

void KROAppllicationDelegate::changeSelectMode()
{
    if (mainWindowCtrl_)
        ToolButtonsViewController::sharedInstance().changeSelectMode();
}

void KROAppllicationDelegate::resetToolMode()
{
    if (mainWindowCtrl_)
        ToolButtonsViewController::sharedInstance().resetToolMode();
}

// --- the window's views ---

void KROAppllicationDelegate::setDocumentViewNeedsDisplay()
{
    // The window and its view may each be missing, so the chain ends in a null pointer and the
    // request is dropped.
    if (KRODocumentView* view = mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr)
        view->update();
}

void KROAppllicationDelegate::updateAppInfo()
{
    if (mainWindowCtrl_)
        AppInfoViewController::sharedInstance().updateAppInfo();
}

void KROAppllicationDelegate::guideLineColorRGB(int* red, int* green, int* blue) const
{
    // These start values are the fallback: when the configuration yields no colour the caller gets
    // 0, 160, 255. They are 64 bits wide because getSelectColorRed writes through such pointers,
    // and are narrowed on the way out.
    qint64 r = 0, g = 160, b = 255;
    if (const std::unique_ptr<ColorRGB> colour = KROConfigurationData::sharedInstance().guideLineColorRGB())
        colour->getSelectColorRed(&r, &g, &b);
    *red = int(r), *green = int(g), *blue = int(b);
}

// --- file dialog and progress windows ---

QString KROAppllicationDelegate::chooseFilePath(int displayType, const QString& proposedName)
{
    KROOpenSaveWindowController dialog(mainWindowCtrl_.get());
    // The display type is set before defaultPath() and sfxStr() are read back from the dialog. The
    // path pattern puts no dot between name and suffix, so folder "/d", name "p1" and suffix ".x"
    // give "/d/p1.x".
    dialog.setDisplayType(displayType);
    if (!proposedName.isEmpty())
        dialog.setDefaultFilePath(QStringLiteral("%1/%2%3").arg(dialog.defaultPath(), proposedName, dialog.sfxStr()));
    const int code = dialog.runModal();
    dialog.hide();
    // Any code but 1 gives an empty string, which runPageDataTransfer and runPageJpegExport take
    // as nothing to do.
    return code == 1 ? dialog.selectPath() : QString();
}

bool KROAppllicationDelegate::runPageDataTransfer(int type, qint64 pageNumber, const QString& path, qint64* formatVersion)
{
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    // On this early way out *formatVersion is left as the caller set it, so the caller has to give
    // it a start value.
    if (!album_ || !workers || path.isEmpty())
        return false;
    KROAlbumFileWorkers::Request request;
    request.eventType = type;
    // The request borrows the book; album_ keeps the ownership and must not be replaced while the
    // worker runs.
    request.album = album_.get();
    request.fileName = path;
    // Type 3 alone carries the book's own save mode; the other types send -1.
    request.saveMode = type == 3 ? album_->saveMode() : -1;
    request.selectPages = {pageNumber};
    const KROAlbumFileWorkers::Result result = workers->runWorker(request);
    // The version is handed out before the result is judged, so a failed run writes it too. A
    // caller that doesn't need it passes null.
    if (formatVersion)
        *formatVersion = result.saveFormatVersion;
    return result.ok;
}

void KROAppllicationDelegate::runPageJpegExport(qint64 pageNumber, const QString& path)
{
    KROPageObject* page = album_ ? album_->getPageObjectAtPage(pageNumber) : nullptr;
    if (!page || path.isEmpty())
        return;
    ExpotJpegPIController worker(mainWindowCtrl_.get());
    worker.setPath(path, std::make_shared<KROOutputModelPage>(*page));
    // Type 2 goes with a single page and a path set through setPath, the same pairing
    // runJpegExport uses for its types 2 and 4.
    worker.setOutputType(2, 0);
    worker.runModal();
}

void KROAppllicationDelegate::runBoxOutput(qint64 pageNumber)
{
    KROPageObject* page = album_ ? album_->getPageObjectAtPage(pageNumber) : nullptr;
    if (!page)
        return;
    BoxOutputWindowController dialog(mainWindowCtrl_.get());
    // The layout's name and a new category's name are typed into the value-entry dialog, which
    // stays open until the dialog's own name check passes.
    dialog.setNameAsker([](const QString& title, const std::function<bool(const QString&)>& check) -> std::optional<QString> {
        // Each question gets a fresh window. A cancelled one returns nullopt and not an empty
        // string, so the dialog can tell "no answer" from an answer.
        GeneralEnterWindow window(2);
        window.setCheckOption(GeneralEnterWindow::kCheckCustom);
        window.setCustomCheckMethod(check);
        if (window.doModal(title, QString(), QString()) != 1)
            return std::nullopt;
        return window.stringValue();
    });
    dialog.setAlertRunner([this](const PdfOutputAlert& alert) { return askQuestion(alert.title, alert.message, alert.buttons); });
    dialog.setPageObject(page);
    dialog.exec();
    dialog.hide();
}

qint64 KROAppllicationDelegate::runOptimizeImage()
{
    OptimizeImagePIController controller(mainWindowCtrl_.get());
    controller.runModal();
    // No result and an empty list both come out as 0; three reduced boxes come out as 3.
    const std::optional<QList<KROBoxObject*>> reduced = controller.reducedBoxes();
    return reduced ? qint64(reduced->size()) : 0;
}

// --- what the book's page commands ask ---

int KROAppllicationDelegate::runAlert(const QString& title, const QString& message, const QString& informative,
                                      const QStringList& buttons)
{
    // There is room for one text below the title: the informative text wins, and the message is
    // shown just when that is empty.
    return askQuestion(title, informative.isEmpty() ? message : informative, buttons);
}

QString KROAppllicationDelegate::fontListSavePath(const QString& proposedPath)
{
    KROOpenSaveWindowController dialog(mainWindowCtrl_.get());
    dialog.setDisplayType(13);
    // Here the proposal is already a full path and goes in as it is, while the other choosers
    // build theirs from folder, name and suffix.
    dialog.setDefaultFilePath(proposedPath);
    const int code = dialog.runModal();
    dialog.hide();
    return code == 1 ? dialog.selectPath() : QString();
}

QString KROAppllicationDelegate::desktopFolderPath() const
{
    return KROOpenSaveWindowController::startFolderPath(KROOpenSaveWindowController::StartFolder::Desktop);
}

QString KROAppllicationDelegate::chooseJpegPath(int displayType, const QString& proposedName, const QString& startFolder,
                                                const QStringList& fileNames)
{
    KROOpenSaveWindowController dialog(mainWindowCtrl_.get());
    dialog.setDisplayType(displayType);
    // The start folder has to go in before the name, because the proposed path is built from
    // defaultPath(). In the other order the proposal would still point to the former folder.
    if (!startFolder.isEmpty())
        dialog.setDefaultPath(startFolder);
    if (!proposedName.isEmpty())
        dialog.setDefaultFilePath(QStringLiteral("%1/%2%3").arg(dialog.defaultPath(), proposedName, dialog.sfxStr()));
    if (!fileNames.isEmpty())
        dialog.setFileNameArray(fileNames);
    const int code = dialog.runModal();
    dialog.hide();
    return code == 1 ? dialog.selectPath() : QString();
}

void KROAppllicationDelegate::runJpegExport(int outputType, int rectType, const QString& path, const QList<int>& pageIndexes)
{
    if (!album_ || path.isEmpty())
        return;
    // Each page is wrapped in book order, so a page index is also the position in this vector.
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    for (const auto& page : album_->pageObjects())
        pages.push_back(std::make_shared<KROOutputModelPage>(*page));
    ExpotJpegPIController worker(mainWindowCtrl_.get());
    // Type 0 takes a folder and a choice of pages, 2 and 4 take one page with its own path, and
    // the other types write the whole book into a folder.
    switch (outputType) {
    case 0:
        worker.setDirAndIndexListAndPageObjectArray(path, pageIndexes, std::move(pages));
        break;
    case 2:
    case 4:
        // The empty test must come first, since front() on an empty list is undefined. With five
        // pages index 4 passes, while 5 and -1 end the export before a window is shown. Further
        // indexes in the list are not used.
        if (pageIndexes.isEmpty() || pageIndexes.front() < 0 || size_t(pageIndexes.front()) >= pages.size())
            return;
        worker.setPath(path, pages[size_t(pageIndexes.front())]);
        break;
    default:
        worker.setDirAndPageObjectArray(path, std::move(pages));
        break;
    }
    worker.setOutputType(outputType, rectType);
    worker.runModal();
}

// The window binds the page itself when the book announces it ("AlbumDidCreate").
void KROAppllicationDelegate::setPageObject(KROPageObject*) {}

KROPageObject* KROAppllicationDelegate::shownPageObject() const
{
    // The pointer is borrowed from the window and may be null, with or without a book.
    return mainWindowCtrl_ ? mainWindowCtrl_->pageObject() : nullptr;
}

void KROAppllicationDelegate::clearShownPage()
{
    if (KRODocumentView* view = mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr)
        view->clearPage();
}

void KROAppllicationDelegate::redrawPageView() { setDocumentViewNeedsDisplay(); }

void KROAppllicationDelegate::redrawRulers()
{
    if (KRODocumentView* view = mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr)
        view->rulerViewSetNeedDisplay();
}

} // namespace lumora
