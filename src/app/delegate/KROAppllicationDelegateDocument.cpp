// Document control: bringing a book into existence (new, from a template, recovered, loaded),
// saving it, and taking it away again, with the questions asked before work would be lost.
#include "app/infobar/AppInfoViewController.h"
#include "app/infobar/NewsWindowController.h"
#include "app/toolbar/ToolButtonsViewController.h"
#include "app/windows/KROAlertWindow.h"
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROProductChangeConnection.h"
#include "app/delegate/KROProductSelectionConnection.h"
#include "app/delegate/KROStartupOpen.h"
#include "services/KROConfigurationData.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/preferences/LORConfigurationController.h"
#include "editor/KRODocumentView.h"
#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialManager.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "model/page/KROPageObject.h"
#include "objects/OptimizeImagePIController.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/OrderUploadCompletedWindowController.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "propertybar/text/LORFontList.h"
#include "project/dialogs/KROOpenSaveTempWindowController.h"
#include "output/preview/PreviewWindowController.h"
#include "project/workers/CProjectEngine.h"
#include "project/workers/ConvertBookPIController.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "project/workers/ProjectSaveLoadWorkers.h"
#include "project/workers/RecoveryProjectPIController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lumora {

namespace {

// The settings that describe the open book. They are copied by bookDefinitionSnapshot, written
// back by loadBookInfo and removed when a book closes or fails to appear. CurrentSaveMode and
// ProofBookInfo are handled apart from this list.
const char* const kBookDefinitionKeys[] = {"BookAttributes", "BookSpecFilePath", "OrderFormFilePath",
                                           "XMLFormatFilePath", "UIFilePath"};

QString docText(const char* key) { return localizedString(QLatin1String(key)); }

// "BookQueueID" of the stored proof information; an absent value counts as 0.
qint64 storedBookQueueId()
{
    // Callers test the result with >= 0 or != -1. An absent id, read as 0, passes both tests,
    // while a stored -1 fails both.
    const QVariantMap proof = UserDefaults::standard().dictionary(QStringLiteral("ProofBookInfo"));
    return proof.contains(QStringLiteral("BookQueueID")) ? proof.value(QStringLiteral("BookQueueID")).toLongLong() : 0;
}

// Merges the tree into the target folder. QFile::copy does not overwrite an existing file, so
// callers empty the target first; otherwise old files would stay in place of the new ones.
void copyDirectoryTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        // A link to a folder is not entered, since a link back up the tree would make the
        // recursion endless.
        if (entry.isDir() && !entry.isSymLink())
            copyDirectoryTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

} // namespace

// Connects document control to the windows and workers that carry it out. Many of the lambdas
// capture this or a shared connection, so the delegate has to outlive every call made through the
// hooks and the notification handlers.
void KROAppllicationDelegate::installDocumentHooks()
{
    // Static because only its address is handed over and has to stay valid after this method
    // returns. Workers that are already installed are kept.
    static ProjectSaveLoadWorkers workers;
    if (!KROAlbumFileWorkers::instance())
        KROAlbumFileWorkers::setInstance(&workers);
    if (!ProjectEngine::create())
        CProjectEngine::install();

    // The book moves out of the worker's result to the caller. A null result means no workers or
    // no book, and finishNewBook then clears the stored definitions.
    docHooks_.createBook = [](const QString& specPath) -> std::unique_ptr<KROAlbumObject> {
        KROAlbumFileWorkers* engine = KROAlbumFileWorkers::instance();
        if (!engine)
            return nullptr;
        KROAlbumFileWorkers::Request request;
        request.eventType = 0;
        request.fileName = specPath;
        request.saveMode = -1;
        return engine->runWorker(request).album;
    };
    docHooks_.recoverBook = []() -> std::unique_ptr<KROAlbumObject> {
        RecoveryProjectPIController controller;
        controller.runModal();
        return controller.takeAlbum();
    };
    // The hooks own the product-selection window's connection; it goes with them.
    const auto productSelection = std::make_shared<KROProductSelectionConnection>(*this);
    // This hook and the two below that report and close the window share one connection, so all
    // three speak of the same window.
    docHooks_.runProductSelection = [productSelection](int screenType) { productSelection->run(screenType); };
    docHooks_.isProductSelectionAtTop = [this] { return isNewSelStepTopDialog_; };
    // checked carries the box's state in and out. It is written back whatever button was pressed,
    // so the caller decides by the code whether to keep it.
    docHooks_.runFolderAlert = [](bool* checked) {
        KROAlertWindow alert;
        alert.setPresetControllWithCheckBox(0, true);
        alert.setCheckboxButton(*checked);
        const int code = alert.runModal();
        *checked = alert.checkboxButton();
        return code;
    };
    // The fields are filled even after a cancel. saveTemplateAlbumObject uses them only when the
    // code is 1 and the path is not empty.
    docHooks_.runTemplateDialog = [](const QString& defaultPath) {
        KROOpenSaveTempWindowController dialog;
        dialog.setDefaultFilePath(defaultPath);
        TemplateDialogResult result;
        result.code = dialog.runModal();
        result.path = dialog.selectPath();
        result.watermarkText = dialog.watermarkText();
        result.isLockObject = dialog.isLockObject();
        dialog.hide();
        return result;
    };
    docHooks_.runOptimizeAllPages = [] { OptimizeImagePIController::runOnAllPages(nullptr); };
    docHooks_.updateShipDate = [this](bool clear) {
        if (mainWindowCtrl_)
            AppInfoViewController::sharedInstance().updateShipDate(clear);
    };
    // No main window or no document view counts as not editing.
    docHooks_.isTextEditing = [this] {
        const KRODocumentView* view = mainWindowCtrl_ ? mainWindowCtrl_->documentView() : nullptr;
        return view && view->textEditing();
    };
    docHooks_.runNewsWindow = [this](const QString& url, const QString& title) {
        NewsWindowController news(mainWindowCtrl_.get());
        news.setOpenUrl(url);
        news.setOpenTitle(title);
        news.displayNewsCheckBox(true);
        news.exec();
    };
    const auto productChange = std::make_shared<KROProductChangeConnection>(*this);
    // convertBookType passes -1 here for a free product choice, and createOrOpenBook passes 1 or
    // 2, through convertBookTypeOfFinishing, for a set finish.
    docHooks_.runChangeBookSelect = [productChange](int finishIndex) { return productChange->run(finishIndex); };
    docHooks_.runPageDelete = [this](qint64 needSelect, const QVariantList& canDelete, QVariantList* chosen) {
        return runPageDeleteWindow(needSelect, canDelete, chosen);
    };
    docHooks_.runConvertBook = [](const ConvertRequest& request) {
        ConvertBookPIController controller;
        controller.setAlbumObject(request.album);
        controller.setPageArray(request.oldPages);
        controller.setDeletePageArray(request.deletePages);
        controller.setConvRuleArray(request.convRuleArray);
        controller.setCutFinishMsg(request.cutFinishMsg);
        controller.runModal();
        // An output that was never set is an invalid QVariant and converts to false, so such a run
        // counts as stopped and runConversion throws the new book away.
        return controller.getOutput().toBool();
    };
    // The order server through the order client; its windows are the order library's.
    docHooks_.sessionAuthUser = [](QVariantMap* session) { return LOROrderAPI::sessionAuthUser(session); };
    docHooks_.getAutoLoginUrl = [](const QString& sessionId, QString* url) {
        return LOROrderAPI::getAutoLoginUrl(sessionId, url);
    };
    docHooks_.runUploadCompleted = [this] {
        OrderUploadCompletedWindowController window(mainWindowCtrl_.get());
        return window.runModal();
    };
    docHooks_.runUserInfoPreferences = [this] {
        LORConfigurationController preferences(QStringLiteral("LORConfigurationController"), mainWindowCtrl_.get());
        preferences.setDefaultTabWithIdentifier(QLatin1String(LORConfigurationController::kLoginTab));
        return preferences.exec() == 1 ? 1 : 0;
    };
    // previewAlbum_ goes before the open book when it is set. Either is passed as a bare pointer,
    // so it has to exist until exec returns.
    docHooks_.runPreview = [this](qint64 initialPage) {
        KROAlbumObject* book = previewAlbum_ ? previewAlbum_ : album_.get();
        if (!book)
            return;
        PreviewWindowController preview(mainWindowCtrl_.get());
        preview.setAlbumObj(book);
        preview.setInitialPage(int(initialPage));
        preview.detachWatchThread();
        preview.showFullScreen();
        preview.exec();
    };
    docHooks_.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    // A file path needs fromLocalFile: read as a plain URL, a "#" or "?" in a file name would cut
    // the path short.
    docHooks_.openFileWithDefaultApplication = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    installOutputHooks();
    installPendingDocumentHooks();

    // The start-up sequence and the main window reach document control through the shell hooks.
    hooks_.rebuildFromPageCache = [this] { return createAlbumObjectWithCashData(); };
    // A named type and not a lambda, because beginStartupOpen recognises the delegate's own open
    // by asking the hook for a target of this type.
    hooks_.loadBook = OwnBookLoad{this};
    hooks_.closeBook = [this] { return deleteAlbumObject(); };
    hooks_.isProductSelectionOpen = [productSelection] { return productSelection->isOpen(); };
    hooks_.closeProductSelection = [productSelection] { productSelection->close(); };
    hooks_.notificationHandlers.insert(QStringLiteral("NewBook"), [this](const Notification&) { newBookCommand(0); });
    hooks_.notificationHandlers.insert(QStringLiteral("ReadBook"), [this](const Notification&) { openProjectCommand(); });
    hooks_.notificationHandlers.insert(QStringLiteral("DidSetPageObject"),
                                       [this](const Notification& n) { displayNewsDlg(&n); });
    hooks_.notificationHandlers.insert(QStringLiteral("TOOLPDF"), [this](const Notification&) { outputPdfNotification(); });
    hooks_.notificationHandlers.insert(QStringLiteral("TOOLCONFIRMATIONPDF"),
                                       [this](const Notification&) { outputConfirmationPdfNotification(); });
    // Until the page strip binds the page a book opens at, the delegate binds it.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observers_.emplace_back(center, center.addObserver(QStringLiteral("OpenPage"), [this](const Notification& n) {
        if (!album_ || !mainWindowCtrl_)
            return;
        // The page index is the first item of a list. A missing item reads as 0, the first page,
        // and an index without a page leaves the window as it is.
        const qint64 index = n.object.toList().value(0).toLongLong();
        if (KROPageObject* page = album_->getPageObjectAtPage(index)) {
            mainWindowCtrl_->setPageObject(page);
            mainWindowCtrl_->show();
        }
    }));
    hooks_.notificationHandlers.insert(QStringLiteral("TOOLPREVIEW"),
                                       [this](const Notification& n) { previewNotification(n.object, n.userInfo); });
}

// --- helpers ---

void KROAppllicationDelegate::showMessageAlert(const QString& title, const QString& message, const QString& button)
{
    askQuestion(title, message, {button});
}

// Opens the book at its first page, sending index 0 in the list form the OpenPage observer reads.
// userInfo travels along unchanged.
void KROAppllicationDelegate::postOpenPage(const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("OpenPage"), QVariantList{0}, userInfo);
}

// A book that comes in starts with the arrow tool, shown on.
void KROAppllicationDelegate::resetToolButtons()
{
    if (mainWindowCtrl_) {
        ToolButtonsViewController::sharedInstance().changeSelectMode();
        ToolButtonsViewController::sharedInstance().enableButtonsInitialize();
    }
    // Runs after the toolbar has been reset, so that the state of the book decides last which
    // buttons are enabled.
    decideToolButtonsEnabled();
}

// Used when a new or recovered book did not come about. Unlike closeAlbumObj it leaves
// ProofBookInfo alone.
void KROAppllicationDelegate::removeBookDefaults()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.remove(QStringLiteral("CurrentSaveMode"));
    for (const char* key : kBookDefinitionKeys)
        defaults.remove(QLatin1String(key));
    defaults.synchronize();
}

// Keys without a value are left out of the copy, which lets loadBookInfo and runConversion tell an
// absent setting from an empty one and remove it again. Proof information is added for the copies
// that are stored with a book.
QVariantMap KROAppllicationDelegate::bookDefinitionSnapshot(bool withProofInfo)
{
    const UserDefaults& defaults = UserDefaults::standard();
    QVariantMap snapshot;
    for (const char* key : kBookDefinitionKeys) {
        const QVariant value = defaults.object(QLatin1String(key));
        if (value.isValid())
            snapshot.insert(QLatin1String(key), value);
    }
    if (withProofInfo) {
        const QVariant proof = defaults.object(QStringLiteral("ProofBookInfo"));
        if (proof.isValid())
            snapshot.insert(QStringLiteral("ProofBookInfo"), proof);
    }
    return snapshot;
}

bool KROAppllicationDelegate::editedFlag() const { return album_ && album_->isEdited(); }

// --- the product-selection window ---

void KROAppllicationDelegate::runNewSelectProductWindow(int screenType)
{
    // Set before the window runs. createOrOpenBook clears it when a book has opened, and
    // displayNewsDlg reads it to hold the news back.
    productSelectionOpen_ = true;
    docHooks_.runProductSelection(screenType);
}

// Carries out the choice made in the product-selection window. NewOpenMode 0 makes a new book, 1
// loads a template under an item code, 2 asks for a file, and 3 opens the given path. A missing
// mode reads as -1 and opens nothing.
bool KROAppllicationDelegate::createOrOpenBook(const QVariantMap& result)
{
    bool opened = false;
    switch (result.value(QStringLiteral("NewOpenMode"), -1).toInt()) {
    case 0:
        opened = createAlbumObject();
        break;
    case 1: {
        opened = loadAlbumObjectIsTemplateItemCode(result.value(QStringLiteral("datapath")).toString(), true,
                                                   result.value(QStringLiteral("itemcode")).toLongLong());
        // A missing finish reads as 0 and converts nothing. The conversion comes before the
        // general OpenPage below, so the page shown belongs to the converted book.
        const int finish = result.value(QStringLiteral("bookFinishDict")).toMap().value(QStringLiteral("index")).toInt();
        if (finish == 1 || finish == 2)
            convertBookTypeOfFinishing(finish);
        break;
    }
    case 2: {
        const QString path = openPanel(0, QString());
        opened = !path.isEmpty() && loadAlbumObject(path);
        break;
    }
    case 3: {
        const QString path = result.value(QStringLiteral("path")).toString();
        opened = !path.isEmpty() && loadAlbumObject(path);
        break;
    }
    default:
        break;
    }
    // productSelectionOpen_ is cleared last, so news asked for while these notifications are
    // handled still finds the flag set and can wait for the window to close. Without a book the
    // flag stays set.
    if (opened) {
        postOpenPage();
        displayMode_ = 1;
        NotificationCenter::defaultCenter().post(QStringLiteral("ChangeToEditView"));
        productSelectionOpen_ = false;
    }
    return opened;
}

// --- creating and recovering ---

void KROAppllicationDelegate::finishNewBook(std::unique_ptr<KROAlbumObject> album)
{
    // The shared end of creating and recovering a book. The definitions and proof information in
    // force are stored with the book, which is why they must be in the defaults before this is
    // called.
    if (album)
        album->setUserDefDict(bookDefinitionSnapshot(true));
    album_ = std::move(album);
    // Without a book the definitions already stored describe nothing. They are removed so that
    // nothing later takes them for those of an open book.
    if (!album_) {
        removeBookDefaults();
        return;
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QStringLiteral("CurrentSaveMode"), album_->saveMode());
    defaults.synchronize();
    // Posted once album_ owns the book and its save mode is stored. Receivers get a bare pointer
    // and do not own what it points to.
    NotificationCenter::defaultCenter().post(QStringLiteral("CreateNewAlbum"), QVariant::fromValue<void*>(album_.get()));
    startShipDateTimer();
    startOptimisationNoticeTimer();
    updateWindowTitle();
    resetToolButtons();
}

// Takes no arguments because the product choice is read from the defaults: BookSpecFilePath has to
// be stored before the call.
bool KROAppllicationDelegate::createAlbumObject()
{
    // The index gives the path below the definition folder, often with a leading "/".
    const QString definition =
        KRODefinitionPath::definitionFilePath(UserDefaults::standard().string(QStringLiteral("BookSpecFilePath")));
    finishNewBook(docHooks_.createBook(definition));
    return album_ != nullptr;
}

// Shows the main window only if a book was recovered. If none was, finishNewBook has already
// removed the definitions.
bool KROAppllicationDelegate::createAlbumObjectWithCashData()
{
    finishNewBook(docHooks_.recoverBook());
    if (album_ && mainWindowCtrl_)
        mainWindowCtrl_->show();
    return album_ != nullptr;
}

// --- loading ---

bool KROAppllicationDelegate::loadAlbumObject(const QString& path)
{
    // The item code is read only for templates, so the -1 is never used.
    return loadAlbumObjectIsTemplateItemCode(path, false, -1);
}

// Records what an open may overwrite: the definitions and the picture cache. The caller must later
// remove the old cache folder, after putBackAfterFailedOpen when the open did not succeed.
KROAppllicationDelegate::OpenSetAside KROAppllicationDelegate::setAsideForOpen()
{
    OpenSetAside aside;
    aside.before = bookDefinitionSnapshot(false);
    // The picture cache folder is set aside in the run's private folder (not a fixed name in
    // the shared temporary folder) so a failed load can put it back.
    aside.cacheFolder = KROUtilsPaths::appUserRootFolderPath() + QStringLiteral("/cache");
    aside.oldCache = QDir(ProjectSaveLoadPIController::temporaryFolderPath()).filePath(QStringLiteral("oldCache"));
    // A folder left by an earlier open would make the rename below fail and would mix its pictures
    // with the present ones.
    QDir(aside.oldCache).removeRecursively();
    if (QFileInfo(aside.cacheFolder).isDir()) {
        QDir().mkpath(QFileInfo(aside.oldCache).path());
        // A rename can fail, for instance between two file systems. Copying and then removing the
        // source gives the same end state more slowly.
        if (!QDir().rename(aside.cacheFolder, aside.oldCache)) {
            copyDirectoryTree(aside.cacheFolder, aside.oldCache);
            QDir(aside.cacheFolder).removeRecursively();
        }
        // Stays false when there was no cache folder, and putBackAfterFailedOpen then leaves the
        // cache location untouched.
        aside.cacheSetAside = true;
    }
    return aside;
}

// Undoes a load that gave no book or whose book is not wanted. The cache folder is emptied before
// the copy, because copyDirectoryTree would keep any file the load had already written there. The
// set-aside copy itself is left for the caller to remove.
void KROAppllicationDelegate::putBackAfterFailedOpen(const OpenSetAside& aside)
{
    loadBookInfo(aside.before);
    if (aside.cacheSetAside) {
        QDir(aside.cacheFolder).removeRecursively();
        copyDirectoryTree(aside.oldCache, aside.cacheFolder);
    }
}

bool KROAppllicationDelegate::OwnBookLoad::operator()(const QString& path) const { return delegate->loadAlbumObject(path); }

// Starts reading the first file handed over at start, ahead of the usual open. startupOpen_ is set
// while the read is under way, until loadAlbumObjectIsTemplateItemCode takes it over or
// dropStartupOpen gives it up. Both must lead to releaseStartupReplies, or what is held back here
// stays held.
void KROAppllicationDelegate::beginStartupOpen()
{
    // Only the delegate's own open is begun early: a replaced one is left to be asked in turn.
    if (startupOpen_ || album_ || filesHandedAtStart_.isEmpty() || !hooks_.loadBook.target<OwnBookLoad>())
        return;
    // The open runs through the project workers' own progress window; a replaced worker (a
    // test's) is asked in the usual order instead.
    if (!dynamic_cast<ProjectSaveLoadWorkers*>(KROAlbumFileWorkers::instance()))
        return;
    // Whatever a run left in the page cache waits for the recovery question, whose answer may
    // keep the book it holds, and the open would change the definitions that question reads.
    const QString base = KROPageCache::pageCashName();
    // The page cache name is used as a path prefix, so one matching entry is enough to stop.
    // Hidden and system entries are listed too, so that no leftover is overlooked.
    for (const QFileInfo& entry : QDir(KROUtilsPaths::pageCashFolderPath())
                                      .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (entry.absoluteFilePath().startsWith(base))
            return;
    KROPageCache::deletePageCash();
    // Has to come before the read begins, since the read changes the very definitions and cache
    // that are being recorded.
    startupOpenAside_ = setAsideForOpen();
    // The book's material lists, and their replies on the window's thread, wait for its first
    // frame; so does the font list, which only the text pane shows.
    if (materialManager_)
        materialManager_->holdCategoryListRefreshes(true);
    LORFontList::holdQueuedBuilds(true);
    startupSettingsBatch_ = std::make_unique<UserDefaults::SyncBatch>(UserDefaults::standard());
    // Created last, when the old state is recorded and the holds and the settings batch are in
    // place.
    startupOpen_ = std::make_unique<KROStartupOpen>(filesHandedAtStart_.constFirst());
}

// Gives up the early read and brings back the state from before it. Does nothing when no read is
// under way.
void KROAppllicationDelegate::dropStartupOpen()
{
    if (!startupOpen_)
        return;
    // Both members are emptied before finish is called, so a call that comes back here meanwhile
    // finds nothing to drop.
    const std::unique_ptr<KROStartupOpen> open = std::move(startupOpen_);
    const OpenSetAside aside = std::exchange(startupOpenAside_, {});
    // The returned book is only tested, so it is destroyed as soon as the condition has been
    // evaluated, before the page cache is deleted.
    if (open->finish(nullptr, nullptr)) {
        KROUtilsPaths::writeKROLog(QStringLiteral("the book read at start was not opened: ") + open->path());
        // Its page cache is no lost run's to offer back.
        KROPageCache::deletePageCash();
    }
    // Done whether or not the read gave a book, because the book is not kept in either case. The
    // set-aside cache is removed only after it has been copied back.
    putBackAfterFailedOpen(aside);
    QDir(aside.oldCache).removeRecursively();
    releaseStartupReplies();
}

// The counterpart of the holds in beginStartupOpen, called after the first frame of the book or
// when the early read is dropped.
void KROAppllicationDelegate::releaseStartupReplies()
{
    if (materialManager_)
        materialManager_->holdCategoryListRefreshes(false);
    LORFontList::holdQueuedBuilds(false);
    startupSettingsBatch_.reset();
    // The flag is cleared before the checks run, so they run once even if this method is entered
    // again during them.
    if (std::exchange(startupChecksDue_, false))
        runStartupChecks();
}

// Reads the new book beside the open one and swaps them only on success, so a failed load leaves
// the open book in place. isTemplate is the caller's wish to start a fresh book from the file,
// while isTemplateFile below is about the file's own type; the two are used separately.
bool KROAppllicationDelegate::loadAlbumObjectIsTemplateItemCode(const QString& path, bool isTemplate, qint64 itemCode)
{
    // The book begun at start is this one, or it is given up before this open sets its own aside.
    std::unique_ptr<KROStartupOpen> begun;
    // The paths must match as text. A template, or the same file written another way, drops the
    // early read and is read afresh.
    if (startupOpen_ && !isTemplate && startupOpen_->path() == path)
        begun = std::move(startupOpen_);
    else
        dropStartupOpen();
    // For an early read the state recorded before it began is taken over. Recording it now would
    // catch definitions and a cache the read has already changed.
    const OpenSetAside aside = begun ? std::exchange(startupOpenAside_, {}) : setAsideForOpen();

    qint64 saveMode = 1;
    qint64 formatVersion = 0;
    std::unique_ptr<KROAlbumObject> loaded = begun ? begun->finish(&saveMode, &formatVersion)
                                                   : KROAlbumObject::loadProject(path, &saveMode, &formatVersion);
    // The window of a book read while it was built comes up now, with the book, before any work
    // that waits for the book's first frame is queued.
    if (begun && loaded && mainWindowCtrl_ && !mainWindowCtrl_->isVisible()) {
        mainWindowCtrl_->setWindowTitle(QFileInfo(path).fileName());
        mainWindowCtrl_->show();
    }
    // Queued even when the early read gave no book, because the holds have to end either way.
    if (begun)
        runAfterNextFrame([this] { releaseStartupReplies(); });
    begun.reset();
    // Taken while the defaults still hold the new book's definitions. Closing the old book below
    // removes them, and loadBookInfo then writes them back from this copy.
    const QVariantMap after = bookDefinitionSnapshot(true);
    const bool isTemplateFile = KROUtilsFiles::isKRO2TemplateProjectFileWithUti(path);
    const bool ok = loaded != nullptr;
    if (ok) {
        // The cache now holds the new book's pictures. It is renamed out of the way because
        // closing the old book deletes the cache, and it is renamed back once that is done.
        KROImageCache& cache = KROImageCache::sharedInstance();
        cache.renameCache2Tmp();
        // Asks nothing, since openProjectCommand and openProjectHistoryCommand have already put
        // the save question. The second argument tells receivers that another book follows.
        deleteAlbumObjectIsPreLoadBook(false, true);
        if (!isTemplate && formatVersion <= 12)
            askQuestion(docText("STR_COMMON_WARNING_TITLE"), docText("STR_WARNING_STRING_INFORMATION"),
                        {docText("STR_COMMON_OK_BTN")});
        cache.renameTmp2Cache();
        album_ = std::move(loaded);
        // album_ is set first because loadBookInfo stores CurrentSaveMode only when there is a
        // book.
        loadBookInfo(after);
        album_->setUserDefDict(after);
        if (isTemplateFile)
            album_->setSaveMode(1);
        // Stored again because a template file has just been switched to save mode 1. If it was
        // loaded with mode 3, loadBookInfo stored 3 and this line makes it 1.
        UserDefaults::standard().setObject(QStringLiteral("CurrentSaveMode"), album_->saveMode());
        UserDefaults::standard().synchronize();
    } else {
        putBackAfterFailedOpen(aside);
    }
    QDir(aside.oldCache).removeRecursively();
    // Only a book that opened is worth offering again.
    if (ok)
        setOpenedBookHistory(path);

    QString missing;
    if (album_ && !album_->existAllImageFilePath(&missing) && (album_->saveMode() == 2 || album_->saveMode() == 3))
        askQuestion(docText("STR_COMMON_WARNING_TITLE"),
                    docText("STR_WARNING_BROKEN_LINK_OPENPROJECT").replace(QStringLiteral("%@"), missing),
                    {docText("STR_COMMON_OK_BTN")});
    // An absent queue id reads as 0 and passes, so only a stored -1 skips the thumbnail check.
    if (album_ && storedBookQueueId() != -1 && (album_->saveMode() == 2 || album_->saveMode() == 3))
        album_->checkUpdatingthumbnailsForAllPage();
    if (ok) {
        NotificationCenter::defaultCenter().post(QStringLiteral("CreateNewAlbum"), QVariant::fromValue<void*>(album_.get()));
        startShipDateTimer();
        startOptimisationNoticeTimer();
        // With the untitled name in place of the template's path, the next save goes to the save
        // panel and does not write over the template.
        if (isTemplate) {
            album_->setAlbumFilePath(docText("STR_COMMON_UNTITLED"));
            album_->setItemCode(itemCode);
        }
        updateWindowTitle();
        // The page cache's thumbnails come after the book's first frame.
        runAfterNextFrame([this, album = album_.get()] {
            // The book may have been closed or replaced before the frame came. The captured
            // pointer is compared first and used only if it is still the open book.
            if (album_.get() == album)
                album->createAllPageCash();
        });
        resetToolButtons();
        // A book from a template file counts as edited, so closing it asks about saving. Any other
        // book starts out unchanged.
        if (isTemplateFile)
            album_->setEditedFlag();
        else
            album_->cancelEditedFlag();
        // The opening's warnings about the book come over its window, once that is shown.
        showPendingAlertsLater();
    }
    return ok;
}

// Makes the stored settings match the snapshot, in both KROConfigurationData and the defaults.
// What the snapshot lacks is removed, so no value of an earlier book remains.
void KROAppllicationDelegate::loadBookInfo(const QVariantMap& snapshot)
{
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
    const QVariantMap attributes = snapshot.value(QStringLiteral("BookAttributes")).toMap();
    struct Group {
        std::vector<std::pair<const char*, long>> keys;
    };
    // The first key of a group decides for the whole group. If PageKey is absent, indexes 4 and 5
    // are both deleted even when PageValue is present. That is why ColorSpaceFile, though its
    // index 8 is the lowest of its group, is listed last.
    const Group groups[] = {
        {{{"BookTypeKey", 0}, {"BookTypeValue", 1}}},
        {{{"SizeKey", 2}, {"SizeValue", 3}}},
        {{{"PageKey", 4}, {"PageValue", 5}}},
        {{{"FinishKey", 6}, {"FinishValue", 7}}},
        {{{"ColorSpaceKey", 9}, {"ColorSpaceValue", 10}, {"ColorSpaceFile", 8}}},
        {{{"Product", 11}}},
    };
    for (const Group& group : groups) {
        const bool present = attributes.contains(QLatin1String(group.keys.front().first));
        for (const auto& [name, index] : group.keys) {
            if (present && attributes.contains(QLatin1String(name)))
                store.setConfigurationData(attributes.value(QLatin1String(name)), KROConfigurationData::kBookAttributes, index);
            else
                store.deleteConfigurationData(KROConfigurationData::kBookAttributes, index);
        }
    }
    UserDefaults& defaults = UserDefaults::standard();
    if (album_)
        defaults.setObject(QStringLiteral("CurrentSaveMode"), album_->saveMode());
    // Written after the single fields above, so that BookAttributes in the defaults ends up
    // exactly as it is in the snapshot.
    for (const char* key : kBookDefinitionKeys) {
        if (snapshot.contains(QLatin1String(key)))
            defaults.setObject(QLatin1String(key), snapshot.value(QLatin1String(key)));
        else
            defaults.remove(QLatin1String(key));
    }
    // Proof values go back one by one. A snapshot taken without proof information gives an empty
    // map here, and all three values are deleted.
    const QVariantMap proof = snapshot.value(QStringLiteral("ProofBookInfo")).toMap();
    const std::pair<const char*, long> proofKeys[] = {{"AutoLinkage", 2}, {"BookQueueID", 0}, {"LinkOption", 1}};
    for (const auto& [name, index] : proofKeys) {
        if (proof.contains(QLatin1String(name)))
            store.setConfigurationData(proof.value(QLatin1String(name)), KROConfigurationData::kProofBookInfo, index);
        else
            store.deleteConfigurationData(KROConfigurationData::kProofBookInfo, index);
    }
    defaults.synchronize();
}

// --- the save question ---

bool KROAppllicationDelegate::overwriteConfirmationAlbumObject()
{
    // A result of true means the caller may go on and drop the book, which is also the answer when
    // there is none.
    if (!album_)
        return true;
    const bool linked = storedBookQueueId() >= 0 && album_->isEditFlagOfProofSystem();
    const QString title = docText("STR_WARNING_NOT_SAVE_PROJECT_TITLE");
    const QStringList buttons{docText("STR_WARNING_NOT_SAVE_PROJECT_YES_BTN"),
                              docText("STR_WARNING_NOT_SAVE_PROJECT_CANCEL_BTN"),
                              docText("STR_WARNING_NOT_SAVE_PROJECT_NO_BTN")};
    // A value ends the whole question, and an empty optional means No, so the next reason is
    // looked at. An edited book that is also linked is therefore asked about twice if the first
    // answer is No. Yes gives the result of the save, so a cancelled save panel also keeps the
    // book open.
    auto ask = [&](const char* messageKey) -> std::optional<bool> {
        switch (askQuestion(title, docText(messageKey), buttons)) {
        case 0:
            return saveAsAlbumObject();
        case 1:
            return false;
        default:
            return std::nullopt; // No: go on
        }
    };
    if (editedFlag()) {
        if (const std::optional<bool> answer = ask("STR_WARNING_NOT_SAVE_PROJECT"))
            return *answer;
    }
    if (linked) {
        if (const std::optional<bool> answer = ask("STR_WARNING_LINK_NOT_SAVE_PROJECT"))
            return *answer;
    }
    return true;
}

// --- saving ---

bool KROAppllicationDelegate::askFolderReplace(const QString& path, bool evenIfSilenced)
{
    // The copying save replaces the folder of its pictures beside the file; what is not a folder
    // there is refused by the save itself.
    if (!album_ || album_->saveMode() != 3 || (album_->isNoListenNoLinkedOverwriteAlert() && !evenIfSilenced))
        return true;
    // The pictures' folder is the file name without its last suffix: for "/books/trip.v2.abc" it
    // is "/books/trip.v2".
    const QFileInfo info(path);
    const QFileInfo folder(QDir(info.path()).filePath(info.completeBaseName()));
    if (!folder.isDir() || folder.isSymLink())
        return true;
    // The box starts from the book's present setting, and the new state is stored only after a
    // confirmation. Cancelling the alert therefore cannot silence it.
    bool checked = album_->isNoListenNoLinkedOverwriteAlert();
    if (docHooks_.runFolderAlert(&checked) != 1)
        return false;
    album_->setIsNoListenNoLinkedOverwriteAlert(checked);
    return true;
}

// Returns true to go on, which includes having no book or no missing picture. Otherwise the user
// is asked, and only the first button lets the save proceed.
bool KROAppllicationDelegate::askMissingPictures(const char* messageKey)
{
    QString missing;
    if (!album_ || album_->existAllImageFilePath(&missing))
        return true;
    return askQuestion(docText("STR_COMMON_WARNING_TITLE"), docText(messageKey).replace(QStringLiteral("%@"), missing),
                       {docText("STR_COMMON_OK_BTN"), docText("STR_COMMON_CANCEL_BTN")}) == 0;
}

// Needs an open book, which its callers have checked. The path and the edited mark change only
// after a successful save, so a failed one still counts as unsaved.
bool KROAppllicationDelegate::saveToPath(const QString& path)
{
    // Kept so that a failed save can give the book back the organizer thumbnails it had before.
    const auto organizer = album_->organizerThumbnailDatas();
    const bool saved = album_->saveProject(path, album_->saveMode());
    if (saved) {
        album_->setAlbumFilePath(path);
        album_->cancelEditedFlag();
        startOptimisationNoticeTimer();
    } else {
        album_->setOrganizerThumbnailDatas(organizer);
    }
    return saved;
}

// The checks run in a fixed order, optimisation, then missing pictures, then the picture folder,
// and a refusal at any of them leaves the file unwritten.
bool KROAppllicationDelegate::saveAlbumObject(bool askAsSaveCommand)
{
    if (!album_)
        return false;
    if (!guidanceOfOptimization(askAsSaveCommand))
        return false;
    if (!askMissingPictures("STR_WARNING_BROKEN_LINK"))
        return false;
    // A book without a file of its own goes to the save panel. The false keeps the optimisation
    // question from being asked a second time.
    if (album_->getAlbumFilePath() == docText("STR_COMMON_UNTITLED") || album_->getAlbumFilePath().isEmpty())
        return saveAsAlbumObject(false);
    const QString path = album_->getAlbumFilePath();
    if (!askFolderReplace(path, false))
        return false;
    const bool saved = saveToPath(path);
    if (storedBookQueueId() >= 0)
        album_->setEditFlagOfProofSystem(false);
    album_->createAllPageCash();
    UserDefaults::standard().setObject(QStringLiteral("CurrentSaveMode"), album_->saveMode());
    UserDefaults::standard().synchronize();
    updateWindowTitle();
    return saved;
}

bool KROAppllicationDelegate::saveAsAlbumObject(bool askOptimisation)
{
    if (!album_)
        return false;
    if (askOptimisation && !guidanceOfOptimization(true))
        return false;
    if (!askMissingPictures("STR_WARNING_BROKEN_LINK"))
        return false;
    bool saved = false;
    // The panel suggests the present file name without its last suffix. An empty path means the
    // panel was cancelled, and saved then stays false.
    const QString path = savePanel(1, QFileInfo(album_->getAlbumFilePath()).completeBaseName());
    // A folder beside another file is not this book's: its question is asked whatever the book
    // was told to stop asking about its own.
    if (!path.isEmpty() && askFolderReplace(path, QFileInfo(path) != QFileInfo(album_->getAlbumFilePath()))) {
        saved = saveToPath(path);
        if (storedBookQueueId() >= 0)
            album_->setEditFlagOfProofSystem(false);
    }
    album_->createAllPageCash();
    UserDefaults::standard().setObject(QStringLiteral("CurrentSaveMode"), album_->saveMode());
    UserDefaults::standard().synchronize();
    updateWindowTitle();
    return saved;
}

// Writes a separate template file. The book keeps its own path, save mode and edited mark, so it
// still has to be saved itself.
bool KROAppllicationDelegate::saveTemplateAlbumObject()
{
    if (!album_)
        return false;
    if (!askMissingPictures("STR_WARNING_BROKEN_LINK"))
        return false;
    const QString current = album_->getAlbumFilePath();
    const bool untitled = current.isEmpty() || current == docText("STR_COMMON_UNTITLED");
    // An untitled book has no folder to suggest, so its name is placed on the desktop.
    const QString defaultPath = untitled ? QDir(QDir::homePath() + QStringLiteral("/Desktop")).filePath(QFileInfo(current).fileName())
                                         : current;
    const TemplateDialogResult result = docHooks_.runTemplateDialog(defaultPath);
    if (result.code != 1 || result.path.isEmpty())
        return false;
    const auto organizer = album_->organizerThumbnailDatas();
    const bool saved = album_->saveTemplateProject(result.path, result.watermarkText, result.isLockObject);
    if (!saved)
        album_->setOrganizerThumbnailDatas(organizer);
    return saved;
}

// --- closing ---

bool KROAppllicationDelegate::deleteAlbumObjectIsPreLoadBook(bool ask, bool isPreLoadBook)
{
    // False is returned only when the user declines to let the book go. Having no book counts as
    // closed.
    if (!album_)
        return true;
    if (ask && !overwriteConfirmationAlbumObject())
        return false;
    // The timers stop before the book is destroyed, so that neither fires for a book that is gone.
    stopShipDateTimer();
    stopOptimisationNoticeTimer();
    closeAlbumObj();
    updateWindowTitle();
    decideToolButtonsEnabled();
    // Posted after the book is gone, so receivers find no open book. The flag tells them whether
    // another is about to take its place.
    NotificationCenter::defaultCenter().post(QStringLiteral("DeleteCurrentAlbum"), QVariant(),
                                             {{QStringLiteral("isPreLoadBook"), isPreLoadBook}});
    return true;
}

// Takes the book down without asking. The window gives up its page first, because the pages die
// with the book, and the clean-up calls that need a live book come before the reset.
void KROAppllicationDelegate::closeAlbumObj()
{
    if (mainWindowCtrl_)
        mainWindowCtrl_->setPageObject(nullptr);
    if (album_) {
        KROAlbumObject::deletePageCash();
        album_->deletePageCopy();
        KROImageCache::sharedInstance().deleteCache();
        album_->deleteAlbum();
        album_.reset();
    }
    // Runs even without a book, so the defaults are cleared in any case. ProofBookInfo goes too,
    // which removeBookDefaults leaves in place.
    UserDefaults& defaults = UserDefaults::standard();
    defaults.remove(QStringLiteral("CurrentSaveMode"));
    for (const char* key : kBookDefinitionKeys)
        defaults.remove(QLatin1String(key));
    defaults.remove(QStringLiteral("ProofBookInfo"));
    defaults.synchronize();
}

// --- the document commands ---

void KROAppllicationDelegate::newBookCommand(int screenType)
{
    // A cancelled save question keeps the book and ends the command.
    if (album_ && !deleteAlbumObject())
        return;
    // A selection window that is already up is sent to the wanted screen directly; the main window
    // and the book index are left as they are.
    if (hooks_.isProductSelectionOpen()) {
        docHooks_.runProductSelection(screenType);
        return;
    }
    if (mainWindowCtrl_)
        mainWindowCtrl_->hide();
    // The index is kept after the first successful read and tried again after a failed one. An
    // empty path is not tried at all. The window opens whatever the outcome.
    if (!bookIndexDict_ && !KROUtilsPaths::bookIndexXmlFilePath().isEmpty())
        readBookIndexFile();
    runNewSelectProductWindow(screenType);
}

// Expects the book to be closed already: it neither asks nor closes, but hides the main window and
// shows screen 4 of the product selection.
void KROAppllicationDelegate::returnToStart()
{
    stopShipDateTimer();
    stopOptimisationNoticeTimer();
    updateWindowTitle();
    if (mainWindowCtrl_)
        mainWindowCtrl_->hide();
    if (!bookIndexDict_ && !KROUtilsPaths::bookIndexXmlFilePath().isEmpty())
        readBookIndexFile();
    runNewSelectProductWindow(4);
}

void KROAppllicationDelegate::closeProjectCommand()
{
    // Noted before both timers are stopped, since it can no longer be asked afterwards and a
    // cancelled close has to restart just those that were running.
    const bool shipRunning = isShipDateTimerRunning();
    const bool noticeRunning = isOptimisationNoticeTimerRunning();
    stopShipDateTimer();
    stopOptimisationNoticeTimer();
    updateWindowTitle();
    if (album_ && deleteAlbumObject()) {
        returnToStart();
        return;
    }
    // A cancelled close keeps the book, and the book keeps its timers.
    if (album_) {
        if (shipRunning)
            startShipDateTimer();
        if (noticeRunning)
            startOptimisationNoticeTimer();
    }
}

void KROAppllicationDelegate::homeCommand()
{
    // Without a book closeProjectCommand would not get as far as the start screen, so it is shown
    // directly.
    if (album_)
        closeProjectCommand();
    else
        returnToStart();
}

void KROAppllicationDelegate::openProjectCommand()
{
    // While the selection window is open, the request is handed to it as a page change and nothing
    // is opened here.
    if (hooks_.isProductSelectionOpen()) {
        NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 2);
        return;
    }
    // Only the question is asked here; the book is not closed yet. loadAlbumObject closes it once
    // the new one has been read, so cancelling the file panel or a failed load keeps it.
    if (album_ && !overwriteConfirmationAlbumObject())
        return;
    const QString path = openPanel(0, QString());
    if (path.isEmpty() || !loadAlbumObject(path))
        return;
    postOpenPage();
    displayMode_ = 1;
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeToEditView"));
}

void KROAppllicationDelegate::openProjectHistoryCommand(const QString& path)
{
    // As in openProjectCommand the selection window takes over, here with the chosen path sent
    // along.
    if (hooks_.isProductSelectionOpen()) {
        NotificationCenter::defaultCenter().post(QStringLiteral("NextPageView"), 3, {{QStringLiteral("historyPath"), path}});
        return;
    }
    if (album_ && !overwriteConfirmationAlbumObject())
        return;
    if (loadAlbumObject(path))
        postOpenPage();
}

// --- news on opening ---

void KROAppllicationDelegate::displayNewsDlg(const Notification* notification)
{
    // The news window runs its own event loop, in which another request can arrive. This keeps a
    // second window from opening over the first.
    if (newsShowing_)
        return;
    // productSelectionDidClose passes null, so a request that was only postponed skips both of
    // these tests.
    if (notification) {
        if (notification->userInfo.value(QStringLiteral("isConvertBook")).toBool())
            return;
        // The stored wish not to see the news applies only when a page has been set. Requests that
        // come another way still show it.
        if (notification->name == QLatin1String("DidSetPageObject") &&
            UserDefaults::standard().dictionary(QStringLiteral("NewsInfo")).value(QStringLiteral("NonDisplayNewsChk")).toBool())
            return;
    }
    if (newsUrl_.isEmpty() || newsTitle_.isEmpty()) {
        // The news asked at start has not arrived yet: it comes up when it does.
        newsDueOnArrival_ = newsAwaited_;
        return;
    }
    // A book made or opened in the product window: that window goes first, then the news comes
    // over the editor rather than over the window being left.
    if (productSelectionOpen_ && hooks_.isProductSelectionOpen && hooks_.isProductSelectionOpen()) {
        newsDueAfterProductWindow_ = true;
        return;
    }
    // The book comes up first, then the news over it.
    if (newsAfterFrame_)
        return;
    // Several requests can arrive before the next frame, and this flag lets only one of them be
    // queued.
    newsAfterFrame_ = true;
    runAfterNextFrame([this] {
        newsAfterFrame_ = false;
        // Checked again because the book may have closed, or the news may already be showing,
        // since this was queued. newsAfterFrame_ is cleared before this test so that returning
        // here does not block later requests.
        if (!album_ || newsShowing_ || newsUrl_.isEmpty() || newsTitle_.isEmpty())
            return;
        newsShowing_ = true;
        docHooks_.runNewsWindow(newsUrl_, newsTitle_);
        newsShowing_ = false;
    });
}

void KROAppllicationDelegate::productSelectionDidClose()
{
    if (!newsDueAfterProductWindow_)
        return;
    // Cleared before the news is asked for, so one postponed request gives one attempt. If the
    // window closed without a book, the request lapses.
    newsDueAfterProductWindow_ = false;
    if (album_)
        displayNewsDlg(nullptr);
}

} // namespace lumora
