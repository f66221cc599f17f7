#pragma once

#include "foundation/AppServices.h"
#include "model/album/KROAlbumCommandHost.h"
#include "order/road/LOROrderServices.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tabmenu/LORTabMenuServices.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <vector>

class QObject;

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class QUrl;
class QWidget;

namespace lumora {

class KROAlbumObject;
class KROPageObject;
class KROServiceWorker;
class KROStartupOpen;
class LORMainWindowController;
class LORMaterialManager;
class LOROrderClient;

// The application shell's data side: the system settings of "LORSystem.lor" completed with their
// defaults, the named system values and parameter expansion, the character-set table of the
// chosen language, the book index and the small text services, offered to the lower layers
// through AppServices.
class KROAppllicationDelegate : public AppServices,
                                public KROAlbumCommandHost,
                                public LOROrderServices,
                                public LORTabMenuServices {
public:
    // Shows a failure to the user: title, message, button text (already looked up).
    using AlertHandler = std::function<void(const QString& title, const QString& message, const QString& button)>;

    KROAppllicationDelegate();
    ~KROAppllicationDelegate() override;
    KROAppllicationDelegate(const KROAppllicationDelegate&) = delete;
    KROAppllicationDelegate& operator=(const KROAppllicationDelegate&) = delete;

    // --- system settings ---
    // Reads the user copy of "LORSystem.lor", completes it and adds the display values. False
    // (and no dictionary) when the user copy does not exist.
    bool loadSystemSettingKRO();
    // The same from a file of the caller's.
    bool loadSystemSettingKROFromPath(const QString& path);
    // Completes a settings dictionary with the built-in defaults: missing values and values that
    // fail their rule are replaced by the default text.
    static QVariantMap checkSystemSettingKRO(const QVariantMap& settings);
    // Adds "DISPLAY_SIZE" and "DISPLAY_DPI" (measured, else the stored "DisplayInfo", else 72
    // dpi) and stores "DisplayInfo".
    static void addDisplayValues(QVariantMap* settings);
    bool hasSystemSettings() const { return settingsLoaded_; }

    QVariantMap systemSettingKRODic() const override { return systemSetting_; }
    // Replaces the settings dictionary as it stands (tests and the settings refresh).
    void setSystemSettingKRODic(const QVariantMap& settings) { systemSetting_ = settings; }
    qint64 defaultConfigurationIntData(const QString& section, const QString& key) const override;
    // The configuration store of the application (KROConfigurationData).
    QVariant configurationData(int category, long keyIndex) const override;
    void setConfigurationData(const QVariant& value, int category, long keyIndex) override;

    // --- named system values ---
    QString getSystemValue(const QString& name) const override;
    // True when the name is none of the built-in names.
    static bool isNewSystemValue(const QString& name);
    void setSystemValueForID(const QString& value, const QString& name);
    void setSystemValue(const QVariantMap& values);
    void setSystemValueTmp(const QVariantMap& values) override;
    void setSystemValueTmpForID(const QString& value, const QString& name);
    void releaseSystemValueTmp() override;
    // "%name" gives the named value, "#..." the character-set text (with "#list[%name]" keyed by
    // a named value); other texts come back unchanged. Nothing for "#x[%y" without "]".
    std::optional<QString> getStrFromParamElement(const QString& text) const override;
    // "Sun" to "Sat" for 1 to 7; a null text otherwise.
    static QString getWeekName(int weekday);

    // --- character-set table ---
    // Loads the checksummed character-set file; false after the alert.
    bool setCharsetDic(const QString& path);
    void clearCharsetDic() { charsetDic_.clear(); }
    const QVariantMap& charsetDic() const { return charsetDic_; }
    // A null text for a null text; "#id" and "#list[\"key\"]" give their entries, or the text
    // itself when there is none; other texts come back unchanged.
    QString stringFromCharset(const QString& text) const override;

    // --- book index ---
    // Reads the office's book index; false after the alert, keeping the earlier dictionary.
    bool readBookIndexFile();
    bool readBookIndexFileAtPath(const QString& path);
    // Nothing before the first successful read.
    const std::optional<QVariantMap>& getBookIndexDict() const { return bookIndexDict_; }

    // --- the open book ---
    void setAlbumObject(std::unique_ptr<KROAlbumObject> album);
    KROAlbumObject* albumObject() const override { return album_.get(); }
    KROAlbumServices* getAlbumObject() const override;
    // How many picture uses of all pages are of that path; 0 without a book.
    qint64 existImagePathNumFromAlbum(const QString& path) const override;
    QHash<QString, qint64> imagePathUses() const override;
    // The folder chooser of the picture-folder pane (panel type 2).
    QString chooseFolder(const QString& folderPath) override { return openPanel(2, folderPath); }

    // --- what the order client asks ---
    int runUserInfoPreferences() override;
    // The books of an order (KROAppllicationDelegateOrderAlbums.cpp).
    const KROAlbumObject* orderAlubum(qint64 n) const override;
    qint64 orderAlubumCnt() const override;
    void addOderAlbumObj(qint64 n) override;
    void cancelOderAlbumObj(qint64 i) override;
    bool loadOrderAlbumObject(const QString& path, qint64 index) override;
    std::optional<QString> getStrFromOrderParamElement(const QString& param, qint64 index) const override;
    void observeOrderAlbumRequests(bool on) override;

    // --- text services ---
    static QString pdfStrFromXmlDefinedStr(const QString& text);
    static std::optional<QString> getStrFromEscapeStr(const QString& character);
    static QString escapeXmlString(const QString& text);
    static QString escapePdfString(const QString& text);

    // --- service interface (main thread; each query blocks for up to 5 seconds) ---
    // The address of a service-interface query from the settings' "URL" "LINK" and the
    // application version; values are percent-encoded.
    QString serviceQueryUrl(const QString& command, const QVariantMap& values = {}) const;
    // "VER": the four version values joined by ".".
    QString serviceVersionString() const;
    // {"url", "checksum"} of the product value's picture; empty when the service lists none.
    QVariantMap getImageInfoOfParam(const QString& value) override;
    // The chosen product's banners: "val" -> {"link", "img", "checksum"}, each "val" appended
    // to `vals` in reply order; nothing on a failed query.
    std::optional<QVariantMap> getBannerInfo(QStringList* vals) override;
    void setBannerPurpose(qint64 purpose) override { bannerPurpose_ = QString::number(purpose); }
    void setBannerWeb(qint64 web) override { bannerWeb_ = QString::number(web); }
    // {"link", "img", "checksum"} of the news entry of that kind ("start", "tips", "banner");
    // empty when there is none. The "banner" entry's title and address are remembered. Any
    // thread: off the main thread, what it reads and keeps of the shell is touched on the main
    // thread, and a set `cancel` ends every wait (the caller's window may be waiting for it).
    QVariantMap getNewsInfo(const QString& kind, const std::atomic<bool>* cancel = nullptr) override;
    const QString& newsBannerUrlStr() const { return newsBannerUrlStr_; }
    const QString& newsBannerTitleStr() const { return newsBannerTitleStr_; }
    // The address and title of the news window shown after a book opens: the service's "banner"
    // news, asked once at start on the service worker.
    void fetchNewsOnOpening();
    // The shell's service queries off the main thread (start-up checks, news); lives as long as
    // the delegate.
    KROServiceWorker& serviceWorker();
    // Always true: the update checks notice a missing connection themselves.
    bool checkServerConnect(const QString& host) const;
    // Opens the service's page of that "PARAM" ("LINK") in the browser. Only https addresses
    // (plain http on this machine) are opened.
    bool openServiceLink(const QString& param) const;
    // Where opened addresses go (the desktop's browser unless replaced).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    // --- start-up checks; each returns what the start-up sequence decides on ---
    // Language, character-set table and office settled; false ends the application.
    bool checkLanguageSelect();
    // The definition-file update's result (DefineFileUpdateWindowController). After 1 the
    // start-up sequence runs the language and office choice again.
    int checkDefineFileUpdate();
    // The software update's result (KROUpdateWindowController); 2 and 4 end the application.
    int checkAppUpdate();

    // --- the rest of AppServices until the shell's windows exist ---
    bool isTestMode() const override { return testMode_; }
    void setTestMode(bool on) { testMode_ = on; }

    // --- start-up and quit ---
    // What other parts of the shell supply to the start-up sequence and the document control.
    // Each has a default that keeps the application usable until that part is wired in.
    struct ShellHooks {
        // The language and office choice; false ends the application. Default: nothing to choose.
        std::function<bool()> chooseLanguageAndOffice;
        // The software-update check: its queries off the main thread, its window on it; the
        // result goes to the callback on the main thread (2 and 4 end the application).
        std::function<void(std::function<void(int)> done)> checkSoftwareUpdate;
        // The definition-file update, the same way (1: files were replaced).
        std::function<void(std::function<void(int)> done)> checkDefinitionUpdate;
        // Rebuilds the book from the page cache; true when a book is open afterwards. Default false.
        std::function<bool()> rebuildFromPageCache;
        // Shows the product-selection window at its top step. Default: opens a new book of the
        // first sample book definition and shows the main window.
        std::function<void()> showProductSelection;
        // Loads a project file; true when the book is open. Default: refuses.
        std::function<bool(const QString& path)> loadBook;
        // Closes the open book, asking to save an edited one; false when the user cancelled.
        // Default: closes without asking.
        std::function<bool()> closeBook;
        // Whether a modal window runs and whether the product-selection window is open.
        std::function<bool()> isModalRunning;
        std::function<bool()> isProductSelectionOpen;
        std::function<void()> closeProductSelection;
        // Ends the event loop once the quit was accepted.
        std::function<void()> quitApplication;
        // What the delegate does with the notifications it observes once the main window is
        // built: "TOOLPREVIEW", "TOOLPDF", "TOOLCONFIRMATIONPDF", "NewBook", "ReadBook",
        // "DidSetPageObject". A name without a handler is ignored.
        QMap<QString, std::function<void(const Notification&)>> notificationHandlers;
    };
    ShellHooks& shellHooks() { return hooks_; }

    // Asks a question: title, message, button texts (first is the default); the index of the
    // button chosen.
    using QuestionHandler = std::function<int(const QString& title, const QString& message, const QStringList& buttons)>;
    void setQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }
    const QuestionHandler& questionHandler() const { return questionHandler_; }

    // Before the first window; false when the application must end.
    bool applicationWillFinishLaunching();
    // After launching: the start-up sequence, the recovery question, the starting state.
    void applicationDidFinishLaunching();
    // The start-up sequence; false when the application must end. The update checks run after
    // it, their queries on the service worker: a required update closed ends the application then.
    bool applicationInitialMovement();
    // Whether the start-up update checks still wait for their answers.
    bool startupChecksRunning() const { return startupChecksRunning_; }
    bool isInitialized() const { return isInitialized_; }
    void introduceInitialOperation();
    // A file given by the desktop or the command line; whether it was taken. Before the recovery
    // question is answered a file is only noted and opened after it.
    bool openFile(const QString& path);
    // Files a later start of the program handed over: opened in turn, the window brought up.
    // While a modal window is open they wait, and open once it has closed.
    void filesHandedOver(const QStringList& files);
    // Hand-overs still waiting for a modal window to close.
    const QStringList& handOversWaiting() const { return handOversWaiting_; }
    // Files handed over before the launch finished, in the order given.
    const QStringList& filesHandedAtStart() const { return filesHandedAtStart_; }
    // Whether the application may quit now (false: the user cancelled the save question).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Asks the application to quit; the quit sequence runs.
    void terminate();
    // A quit asked from outside (a signal): inside a modal run it stops that run's work, closes
    // the dialogs it raises and quits once the main loop is back, so no run ends as a failure
    // waiting on an alert nobody answers.
    void terminateWhenIdle();
    // Set by the start-up sequence or the quit when the application is to end.
    bool shouldEnd() const { return shouldEnd_; }
    // The invalid-font alert of the start-up sequence, over `over` when given.
    void showFontAlert(QWidget* over = nullptr);
    // Shows, once the event loop is back, the warnings kept for the first window: the start-up
    // sequence's and those about a book opened (KROUtils::deferAlertMessage), over the main
    // window when it is shown, else over the window in front.
    void showPendingAlertsLater();
    // Runs `work` once the main window has put a frame on the screen with the page view's
    // pictures drawn (at once, from the event loop, when the window is not shown): what follows
    // the book coming up, the news and the page cache, waits for the user to see it. Dropped
    // when the delegate goes first.
    void runAfterNextFrame(std::function<void()> work);

    // A stored "module_version" that is missing or differs from `current` (part by part as
    // numbers) deletes the user's definition folder, settings file and template material list,
    // then stores `current`. True when it purged.
    static bool purgeForModuleVersion(const QString& stored, const QString& current);
    // Completes the user data folder from the shared one; false after the alert.
    bool checkUserDataFolder();
    // The stored history keeping only its text entries.
    static QStringList historyFromStoredValue(const QVariant& stored);
    // Normalises the stored document-window settings.
    void checkSettingDataValue();
    // The normalised "DocumentWindowSetting" of a stored one. `defaults` gives the named
    // system-settings values, `officeUnit` the ruler-unit code of the office (-1 unknown) and
    // `language` the language id.
    static QVariantMap normalisedDocumentWindowSetting(
        const QVariantMap& stored, const std::function<QString(const QString&, const QString&)>& defaults,
        int officeUnit, const QString& language);
    // The ruler-unit code of an office "unit" text; -1 for an unknown one.
    static int rulerUnitOfOfficeUnit(const QString& unit);
    // Replaces scheme, host and port of every address of the "URL" section with those of `base`
    // (a loopback http address only); false when `base` is refused.
    static bool redirectServiceAddresses(QVariantMap* settings, const QString& base);

    // --- window information ---
    static constexpr const char* kWindowsInfoKey = "windowsInfo";
    const std::optional<QVariantMap>& windowsInfoDictionary() const override { return windowsInfoDic_; }
    // The stored window information of the preferences file when its "version" is 1 or less.
    static std::optional<QVariantMap> readWindowsInfo();
    // Sets "windowsInfo" in the preferences file, read whole and written back whole.
    static void storeWindowsInfo(const QVariantMap& info);
    void writeWindowsInfo();

    // --- the main window ---
    // Builds the main window hidden (once); the window is owned by the delegate.
    void buildMainWindow();
    LORMainWindowController* mainWindowCtrl() const { return mainWindowCtrl_.get(); }
    // The one material manager of the run: the tab menus' lists, the material refresh of the
    // save, load, conversion and recovery windows, and the material update window.
    LORMaterialManager* materialManager() const { return materialManager_.get(); }
    // The update-material menu command: runs the material update window on the material manager.
    void updateMaterial();
    // Opens a new book of the definition file and shows its first page; false when it fails.
    bool openNewBook(const QString& specPath);

    // --- file panels, title, history ---
    // Runs a platform panel: the panel type, the message, the starting folder, the default name;
    // the chosen path or a null text. Tests replace it.
    struct PanelRequest {
        bool save = false;
        bool chooseFolders = false;
        int type = 0;
        QString message;
        QString title;
        QString folder;
        QString name;
        QStringList fileTypes;
    };
    using PanelRunner = std::function<QString(const PanelRequest& request)>;
    void setPanelRunner(PanelRunner runner) { panelRunner_ = std::move(runner); }
    QString openPanel(int type, const QString& folderPath) override;
    QString savePanel(int type, const QString& pageName) override;
    // True when nothing is at the path, or the user chose to replace it.
    bool isCheckOverWrite(const QString& path);
    // The extension a save panel of that type gives (".kvd", ".pdf", ".kvp"); empty for others.
    static QString savePanelExtension(int type);
    // The path with the type's extension appended unless it already ends with it (any case).
    static QString pathWithPanelExtension(const QString& path, int type);
    // The main window's title for the open book (or none) and the represented file.
    QString windowTitle(QString* representedFile = nullptr) const;
    void updateWindowTitle();
    void setOpenedBookHistory(const QString& path);
    void removeOpenedBookHistoryArray(const QString& path);
    const QStringList& openBookHistory() const { return openedBookHistoryArray_; }

    // The value-entry window for the lower layers.
    int runGeneralEnterWindow(int type, qint64 checkOption, const QString& title, const QString& label,
                              const QString& defaultValue, QString* value) override;
    int shownPageNumber() const override;
    void decideToolButtonsEnabled() override;
    // ===== what the page editing view and the book ask of the shell
    // (KROAppllicationDelegateEditing.cpp) =====
    void enableToolButton(int button, bool enable) override;
    void setDocumentViewNeedsDisplay() override;
    void guideLineColorRGB(int* red, int* green, int* blue) const override;
    int currentToolMode() const override;
    void changeToolMode(int mode) override;
    void changeSelectMode() override;
    void resetToolMode() override;
    void updateAppInfo() override;
    QString chooseFilePath(int displayType, const QString& proposedName) override;
    bool runPageDataTransfer(int type, qint64 pageNumber, const QString& path, qint64* formatVersion) override;
    void runPageJpegExport(qint64 pageNumber, const QString& path) override;
    void runBoxOutput(qint64 pageNumber) override;
    qint64 runOptimizeImage() override;
    // What the book's page commands ask (KROAlbumCommandHost).
    int runAlert(const QString& title, const QString& message, const QString& informative,
                 const QStringList& buttons) override;
    QString fontListSavePath(const QString& proposedPath) override;
    QString desktopFolderPath() const override;
    QString chooseJpegPath(int displayType, const QString& proposedName, const QString& startFolder,
                           const QStringList& fileNames) override;
    void runJpegExport(int outputType, int rectType, const QString& path, const QList<int>& pageIndexes) override;
    void setPageObject(KROPageObject* page) override;
    KROPageObject* shownPageObject() const override;
    void clearShownPage() override;
    void redrawPageView() override;
    void redrawRulers() override;

    // The property bar: its values for a new object, its tool tips, its return to the first pane
    // (KROAppllicationDelegateQuit.cpp).
    QVariantMap propertyBarDataInfo() const override;
    QString tooltipsString(const QVariantMap& attributes) const override;
    void resetPropertyBar() override;
    // A material's data fetched before it reaches the page (KROAppllicationDelegateToolHooks.cpp).
    bool downloadActualData(const QVariant& item) override;

    // --- sources of run-time facts (tests replace them) ---
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }
    const AlertHandler& alertHandler() const { return alertHandler_; }
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setApplicationVersion(const QString& version) { appVersion_ = version; }
    void setOSVersion(const QString& productVersion, const QString& buildVersion)
    {
        osVersion_ = productVersion;
        osBuild_ = buildVersion;
    }

    // ===== document control (KROAppllicationDelegateDocument.cpp) =====
    // The windows and workers document control, the menus, the timers, the product change and
    // the output roads reach. Each has a default that runs the real one where it exists; tests
    // install fakes.
    struct TemplateDialogResult {
        int code = 0;
        QString path;
        QString watermarkText;
        bool isLockObject = false;
    };
    struct ChangeBookResult {
        int code = 0;
        QVariantList documentArray;
        QVariantMap userDefaultDict;
        QVariantList convRuleArray;
    };
    struct ConvertRequest {
        KROAlbumObject* album = nullptr;
        std::vector<const KROPageObject*> oldPages;
        QVariantList deletePages;
        QVariantList convRuleArray;
        bool cutFinishMsg = false;
    };
    struct DocumentHooks {
        // The book-creation worker for a book-definition path (type 0 of the save and load worker).
        std::function<std::unique_ptr<KROAlbumObject>(const QString& specPath)> createBook;
        // The recovery worker: the book rebuilt from the page cache, or none.
        std::function<std::unique_ptr<KROAlbumObject>()> recoverBook;
        // The product-selection window on a screen type (0 new, 1 template, 4 top step).
        std::function<void(int screenType)> runProductSelection;
        // The product-selection window is at its top step.
        std::function<bool()> isProductSelectionAtTop;
        // The alert window with its do-not-ask-again box: in the box's state, out the state the
        // user left; the window's end code.
        std::function<int(bool* checked)> runFolderAlert;
        // The template-save dialog with its default path.
        std::function<TemplateDialogResult(const QString& defaultPath)> runTemplateDialog;
        // The picture optimiser over all pages.
        std::function<void()> runOptimizeAllPages;
        // The information bar's ship date: fetch (false) or clear (true).
        std::function<void(bool clear)> updateShipDate;
        // The page editing view edits a text in place; the tab menu drags an object.
        std::function<bool()> isTextEditing;
        std::function<bool()> isTabDraggingObject;
        // The news window with its address and title.
        std::function<void(const QString& url, const QString& title)> runNewsWindow;
        // The product-change window: shown (finish index -1) or computing a finish change.
        std::function<ChangeBookResult(int finishIndex)> runChangeBookSelect;
        // The page-deletion window: how many to choose, the choosable indexes; the end code and
        // the chosen pages.
        std::function<int(qint64 needSelect, const QVariantList& canDelete, QVariantList* chosen)> runPageDelete;
        // The conversion worker filling the new book from the old pages; true when every kept
        // page was converted (false when stopped).
        std::function<bool(const ConvertRequest& request)> runConvertBook;
        // Order server: log-in (out the log-in information) and the automatic log-in address.
        std::function<int(QVariantMap* authInfo)> sessionAuthUser;
        std::function<int(const QString& sessionId, QString* url)> getAutoLoginUrl;
        // The PDF output driver: log-in information, target file (empty for the order road),
        // order-form mode; true when it succeeded, `cancelled` when the user stopped it.
        std::function<bool(const QVariantMap& authInfo, const QString& path, bool isOrderForm, bool* cancelled)>
            runPdfOutput;
        std::function<int()> runUploadCompleted;
        // The preferences window on its user-information tab: 1 confirmed, 0 cancelled.
        std::function<int()> runUserInfoPreferences;
        // The test-mode PDF export to a file.
        std::function<bool(const QString& path, bool* cancelled)> runExportPdfTest;
        // The preview window from an initial page (-1: its first page).
        std::function<void(qint64 initialPage)> runPreview;
        // Opens an address in the browser; a file in its default application.
        std::function<void(const QString& url)> openUrl;
        std::function<void(const QString& path)> openFileWithDefaultApplication;
    };
    DocumentHooks& documentHooks() { return docHooks_; }

    bool createOrOpenBook(const QVariantMap& result);
    void runNewSelectProductWindow(int screenType);
    void setIsNewSelStepTopDialog(bool atTop) { isNewSelStepTopDialog_ = atTop; }
    bool isNewSelStepTopDialog() const { return isNewSelStepTopDialog_; }
    bool createAlbumObject();
    bool createAlbumObjectWithCashData();
    bool loadAlbumObject(const QString& path);
    bool loadAlbumObjectIsTemplateItemCode(const QString& path, bool isTemplate, qint64 itemCode);
    // Begins the open of the book named at start on its worker, beside the main window's building:
    // only for a start that will open it (a run that did not end properly is offered back first).
    void beginStartupOpen();
    // Finishes an open begun at start that no open took, and puts back what it set aside.
    void dropStartupOpen();
    // Asks for the shown page's picture previews before its first frame asks for them.
    void decodeShownPageAhead();
    void loadBookInfo(const QVariantMap& snapshot);
    // The book's definitions as the user defaults hold them now.
    static QVariantMap bookDefinitionSnapshot(bool withProofInfo);
    bool saveAlbumObject(bool askAsSaveCommand = true);
    bool saveAsAlbumObject(bool askOptimisation = true);
    bool saveTemplateAlbumObject();
    bool overwriteConfirmationAlbumObject();
    bool deleteAlbumObject() { return deleteAlbumObjectIsPreLoadBook(true, false); }
    bool deleteAlbumObjectIsPreLoadBook(bool ask, bool isPreLoadBook);
    void closeAlbumObj();
    bool windowShouldClose() { return deleteAlbumObject(); }
    bool editedFlag() const;
    qint64 displayMode() const override { return displayMode_; }
    void setDisplayMode(qint64 mode) { displayMode_ = mode; }
    void displayNewsDlg(const Notification* notification);
    // The product-selection window has closed and the main window stands: news held back while
    // that window was up comes now, over the editor.
    void productSelectionDidClose();
    void setNewsInfo(const QString& url, const QString& title)
    {
        newsUrl_ = url;
        newsTitle_ = title;
    }
    const QString& newsInfoUrl() const { return newsUrl_; }
    const QString& newsInfoTitle() const { return newsTitle_; }
    // The document commands.
    void newBookCommand(int screenType);
    void openProjectCommand();
    void openProjectHistoryCommand(const QString& path);
    void closeProjectCommand();
    void homeCommand();
    void returnToStart();

    // ===== timers and the save reminder (KROAppllicationDelegateTimers.cpp) =====
    // Posted by the platform when the computer woke from sleep.
    static constexpr const char* kDidWakeNotification = "WorkspaceDidWake";
    void startShipDateTimer();
    void stopShipDateTimer();
    void startOptimisationNoticeTimer();
    void stopOptimisationNoticeTimer();
    bool guidanceOfOptimization(bool askedBySaveCommand);
    // The editor is idle: no text edited in place, the shown page drags nothing, nor the tab menu.
    bool isEditorIdle() const;
    void optimisationNoticeFired();
    // The computer woke from sleep.
    void handleDidWake();
    bool isShipDateTimerRunning() const;
    bool isOptimisationNoticeTimerRunning() const;
    bool isRetryTimerRunning() const;
    QTimer* optimisationNoticeTimer() const { return optimisationTimer_; }
    QTimer* optimisationRetryTimer() const { return retryTimer_; }

    // ===== menus and commands (KROAppllicationDelegateMenus.cpp) =====
    struct MenuItemEntry {
        int tag;
        const char* titleKey; // nullptr: the layout's title
        const char* action;   // nullptr: none
        bool testModeOnly;
    };
    static const std::vector<MenuItemEntry>& menuItemEntries(int menuTag);
    // The zoom submenu's entries (title, action) from the system settings' "ZOOMLEVEL".
    static QList<QPair<QString, QString>> zoomMenuEntries(const QVariantMap& systemSettings);
    // Builds the menu bar: titles, actions, tags, test-mode visibility, the zoom submenu.
    void buildMainMenu(QMenuBar* bar);
    QMenuBar* mainMenuBar() const { return menuBar_; }
    // Puts the main menus into another window's menu bar as well (the same items, validated and
    // triggered as in the main window's), for a window that stands without the main window.
    void shareMainMenu(QMenuBar* bar) const;
    QAction* menuItem(int menuTag, int itemTag) const;
    // Facts menu validation reads.
    struct MenuState {
        bool modal = false;
        bool editingText = false;
        bool book = false;
        bool edited = false;
        bool productWindow = false;
        bool productWindowAtTop = false;
        bool keyWindow = false;
        bool pageShown = false;
    };
    MenuState menuState() const;
    // Enabled and check state of an action in a state (check from the stored settings).
    static bool menuActionEnabled(const QString& action, const MenuState& state);
    // The shipped materials put back over the user's: files of the shipped folder and of its
    // sub-folders (one level) replace the user's of the same name; the user's other entries stay.
    static bool replacePreset(const QString& userFolder, const QString& originalFolder);
    bool validateMenuItem(QAction* item);
    // Every item's enabled and check state again, as before a key reaches the menus' shortcuts.
    void validateAllMenuItems();
    // Runs a menu action; `item` is the menu item (may be null).
    void performMenuAction(const QString& action, QAction* item);
    void rebuildRecentBooks(QMenu* fileMenu, QAction* propertyItem);
    bool isDisplayMargin() const override { return isDisplayMargin_; }
    static double zoomInputValue(qint64 percent);

    // ===== book conversion (KROAppllicationDelegateConvert.cpp) =====
    void convertBookType();
    void convertBookTypeOfFinishing(int finishIndex);
    // The page-delete sheet over the main window: how many pages to choose among the choosable
    // indexes; 1 with the chosen indexes (ascending) after OK, else 0.
    int runPageDeleteWindow(qint64 needSelect, const QVariantList& canDelete, QVariantList* chosen);

    // ===== order and output (KROAppllicationDelegateOrder.cpp) =====
    void outputPdfNotification();
    void outputConfirmationPdfNotification();
    // "TOOLPREVIEW": the open book, or with "orderPreViewIndex" i the order's book i from its first page.
    void previewNotification(const QVariant& object, const QVariantMap& userInfo = {});
    // The book the preview shows while it runs (null otherwise: the open book).
    KROAlbumObject* previewAlbum() const { return previewAlbum_; }
    void previewTest(bool clearTestMode);
    void outputPdfTest(bool clearTestMode);

private:
    // ===== recovery and files named at start (KROAppllicationDelegateRecovery.cpp) =====
    void installPictureCache();
    // Asks whether the book of a run that did not end properly is wanted back and rebuilds it;
    // true when a book was recovered.
    bool offerRecovery();
    // Opens the files handed over during the launch; false when there were none.
    bool openFilesHandedAtStart();
    void openHandOversWhenFree();
    bool launchFinished_ = false;
    QStringList filesHandedAtStart_;
    // Warnings of the start-up sequence that wait for its first window.
    std::vector<std::function<void(QWidget*)>> pendingAlerts_;
    // What their queued showing is bound to: it goes first when the delegate goes, so a showing
    // still queued then never reaches a delegate half taken down.
    std::unique_ptr<QObject> pendingAlertsContext_;

    void showAlert(const char* messageKey, const QString& path) const;
    void showFolderAlert(const char* messageKey, const QString& path);
    int askQuestion(const QString& title, const QString& message, const QStringList& buttons) const;
    void installDefaultHooks();
    std::optional<QByteArray> readVerifiedDefinition(const QString& path) const;
    QString builtInSystemValue(const QString& name, bool* builtIn) const;

    QVariantMap systemSetting_;
    // The order client the print output uploads through, installed for the delegate's lifetime.
    std::unique_ptr<LOROrderClient> orderClient_;
    bool settingsLoaded_ = false;
    QVariantMap systemValue_;
    std::optional<QVariantMap> systemValueTmp_;
    QVariantMap charsetDic_;
    std::optional<QVariantMap> bookIndexDict_;
    std::unique_ptr<KROAlbumObject> album_;
    // The order albums beside the open book (order album n is entry n - 1) and the observers of
    // "orderAdd" and "orderDelete" while an order window runs.
    std::vector<std::unique_ptr<KROAlbumObject>> orderAlbums_;
    std::vector<ObserverHandle> orderAlbumObservers_;
    KROAlbumObject* previewAlbum_ = nullptr;
    bool testMode_ = false;
    bool isInitialized_ = false;
    bool shouldEnd_ = false;
    bool quitting_ = false;
    bool quitWhenIdle_ = false;
    // Lets the deferred quit's timer know the delegate still exists.
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
    bool isOpenFromFileIcon_ = false;
    std::optional<QVariantMap> windowsInfoDic_;
    QStringList openedBookHistoryArray_;
    std::unique_ptr<LORMainWindowController> mainWindowCtrl_;
    std::unique_ptr<LORMaterialManager> materialManager_;
    std::vector<ObserverHandle> observers_;
    ShellHooks hooks_;
    QuestionHandler questionHandler_;
    PanelRunner panelRunner_;

    void installDocumentHooks();
    // The document hooks that wait for subsystems not built yet, in one place.
    void installPendingDocumentHooks();
    void installMaterialHooks();
    void removeMaterialHooks();
    void installOutputHooks();
    void finishNewBook(std::unique_ptr<KROAlbumObject> album);
    static void removeBookDefaults();
    bool askMissingPictures(const char* messageKey);
    bool saveToPath(const QString& path);
    // The copying save's question before the folder beside `path` is replaced; false when the
    // user cancels. `evenIfSilenced` asks though the book was told to stop asking.
    bool askFolderReplace(const QString& path, bool evenIfSilenced);
    void showMessageAlert(const QString& title, const QString& message, const QString& button);
    void postOpenPage(const QVariantMap& userInfo = {});
    void resetToolButtons();
    void runConversion(const ChangeBookResult& change, const QVariantList& deletePages, bool finishChange);
    void startRetryTimer();
    void observeWake(bool on);
    DocumentHooks docHooks_;
    bool isNewSelStepTopDialog_ = false;
    bool productSelectionOpen_ = false;
    qint64 displayMode_ = 0;
    bool questionShowing_ = false;
    QString newsUrl_;
    QString newsTitle_;
    bool newsShowing_ = false;
    // The news waits for the book's next frame.
    bool newsAfterFrame_ = false;
    QStringList handOversWaiting_;
    std::unique_ptr<QTimer> handOverTimer_;
    QTimer* shipDateTimer_ = nullptr;
    QTimer* optimisationTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    std::optional<ObserverHandle> wakeObserver_;
    bool observingWakeShip_ = false;
    bool observingWakeNotice_ = false;
    QMenuBar* menuBar_ = nullptr;
    bool isDisplayMargin_ = false;
    QString bannerPurpose_;
    QString bannerWeb_;
    QString newsBannerUrlStr_;
    QString newsBannerTitleStr_;
    std::function<bool(const QUrl&)> urlOpener_;

    AlertHandler alertHandler_;
    std::function<QDateTime()> clock_;
    QString appVersion_;
    QString osVersion_;
    QString osBuild_;
    bool startupChecksRunning_ = false;
    bool newsAwaited_ = false;       // the news of the start is asked and has not arrived
    bool newsDueOnArrival_ = false;  // a book was shown meanwhile: the news comes up on arrival
    bool newsDueAfterProductWindow_ = false; // a book opened from the product window: news once it is gone
    void runStartupChecks();
    // What an open sets aside before its worker runs, to put back when it fails: the book's
    // definitions as the user defaults held them and the picture cache folder.
    struct OpenSetAside {
        QVariantMap before;
        QString cacheFolder;
        QString oldCache;
        bool cacheSetAside = false;
    };
    static OpenSetAside setAsideForOpen();
    void putBackAfterFailedOpen(const OpenSetAside& aside);
    // The shell's book loading as the delegate installs it, told apart from a replaced one.
    struct OwnBookLoad {
        KROAppllicationDelegate* delegate;
        bool operator()(const QString& path) const;
    };
    std::unique_ptr<KROStartupOpen> startupOpen_;
    OpenSetAside startupOpenAside_;
    // The settings a start with a book writes on the window's thread until the book's first
    // frame (a first start writes a dozen) go to the disk in one write after it.
    std::unique_ptr<UserDefaults::SyncBatch> startupSettingsBatch_;
    // The start-up checks wait for the first frame of the book read at start.
    bool startupChecksDue_ = false;
    // What waited for that frame: the book's material lists and the start-up checks.
    void releaseStartupReplies();
    // Last, so that it goes first: no answer arrives once the delegate is being destroyed.
    std::unique_ptr<KROServiceWorker> serviceWorker_;
};

} // namespace lumora
