#pragma once

#include "foundation/AppServices.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUrl;

namespace lumora {

class KROAlbumObject;
class KROPageObject;
class LORMainWindowController;

// The application shell's data side: the system settings of "LORSystem.lor" completed with their
// defaults, the named system values and parameter expansion, the character-set table of the
// chosen language, the book index and the small text services, offered to the lower layers
// through AppServices.
class KROAppllicationDelegate : public AppServices {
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
    void setSystemValueTmp(const QVariantMap& values);
    void setSystemValueTmpForID(const QString& value, const QString& name);
    void releaseSystemValueTmp();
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
    KROAlbumObject* albumObject() const { return album_.get(); }
    KROAlbumServices* getAlbumObject() const override;
    // How many picture uses of all pages are of that path; 0 without a book.
    qint64 existImagePathNumFromAlbum(const QString& path) const;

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
    std::optional<QVariantMap> getBannerInfo(QStringList* vals);
    void setBannerPurpose(int purpose) { bannerPurpose_ = QString::number(purpose); }
    void setBannerWeb(int web) { bannerWeb_ = QString::number(web); }
    // {"link", "img", "checksum"} of the news entry of that kind ("start", "tips", "banner");
    // empty when there is none. The "banner" entry's title and address are remembered.
    QVariantMap getNewsInfo(const QString& kind) override;
    const QString& newsBannerUrlStr() const { return newsBannerUrlStr_; }
    const QString& newsBannerTitleStr() const { return newsBannerTitleStr_; }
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
        // The software-update check's result (2 and 4 end the application). Default 0.
        std::function<int()> checkSoftwareUpdate;
        // The definition-file update's result (1: files were replaced). Default 0.
        std::function<int()> checkDefinitionUpdate;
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

    // Before the first window; false when the application must end.
    bool applicationWillFinishLaunching();
    // After launching: the start-up sequence, the recovery question, the starting state.
    void applicationDidFinishLaunching();
    // The start-up sequence; false when the application must end.
    bool applicationInitialMovement();
    bool isInitialized() const { return isInitialized_; }
    void introduceInitialOperation();
    // A file given by the desktop or the command line; whether it was taken.
    bool openFile(const QString& path);
    // Whether the application may quit now (false: the user cancelled the save question).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Asks the application to quit; the quit sequence runs.
    void terminate();
    // Set by the start-up sequence or the quit when the application is to end.
    bool shouldEnd() const { return shouldEnd_; }
    // The invalid-font alert of the start-up sequence.
    void showFontAlert();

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
    const std::optional<QVariantMap>& windowsInfoDictionary() const { return windowsInfoDic_; }
    // The stored window information of the preferences file when its "version" is 1 or less.
    static std::optional<QVariantMap> readWindowsInfo();
    // Sets "windowsInfo" in the preferences file, read whole and written back whole.
    static void storeWindowsInfo(const QVariantMap& info);
    void writeWindowsInfo();

    // --- the main window ---
    // Builds the main window hidden (once); the window is owned by the delegate.
    void buildMainWindow();
    LORMainWindowController* mainWindowCtrl() const { return mainWindowCtrl_.get(); }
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
    QString openPanel(int type, const QString& folderPath);
    QString savePanel(int type, const QString& pageName);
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

private:
    void showAlert(const char* messageKey, const QString& path) const;
    void showFolderAlert(const char* messageKey, const QString& path);
    int askQuestion(const QString& title, const QString& message, const QStringList& buttons) const;
    void installDefaultHooks();
    std::optional<QByteArray> readVerifiedDefinition(const QString& path) const;
    QString builtInSystemValue(const QString& name, bool* builtIn) const;

    QVariantMap systemSetting_;
    bool settingsLoaded_ = false;
    QVariantMap systemValue_;
    std::optional<QVariantMap> systemValueTmp_;
    QVariantMap charsetDic_;
    std::optional<QVariantMap> bookIndexDict_;
    std::unique_ptr<KROAlbumObject> album_;
    bool testMode_ = false;
    bool isInitialized_ = false;
    bool shouldEnd_ = false;
    bool quitting_ = false;
    bool isOpenFromFileIcon_ = false;
    std::optional<QVariantMap> windowsInfoDic_;
    QStringList openedBookHistoryArray_;
    std::unique_ptr<LORMainWindowController> mainWindowCtrl_;
    std::vector<ObserverHandle> observers_;
    ShellHooks hooks_;
    QuestionHandler questionHandler_;
    PanelRunner panelRunner_;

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
};

} // namespace lumora
