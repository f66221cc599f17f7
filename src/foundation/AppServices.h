#pragma once

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <optional>

namespace lumora {

class KROAlbumServices;

// What the lower layers ask of the application shell. The application delegate implements it;
// tests install a fake. Every answer is pure: a connection the shell lacks is a build error, not
// a silent default. Calls may come from worker threads where a caller says so.
class AppServices {
public:
    virtual ~AppServices() = default;

    // Section name -> map of key -> text, plus a few top-level values ("DISPLAY_SIZE",
    // "DISPLAY_DPI").
    virtual QVariantMap systemSettingKRODic() const = 0;
    // The integer of a system-settings entry, 0 when missing.
    virtual qint64 defaultConfigurationIntData(const QString& section, const QString& key) const = 0;
    // The news entry of that name from the service ({"link", "img", "checksum"}), or empty. Any
    // thread; a set `cancel` ends the wait on the service (and, off the main thread, on the main
    // thread) with nothing.
    virtual QVariantMap getNewsInfo(const QString& name, const std::atomic<bool>* cancel = nullptr) = 0;
    // The number of the page the main window shows, -1 when none.
    virtual int shownPageNumber() const = 0;
    // The developer test mode switched on at start-up.
    virtual bool isTestMode() const = 0;
    // The open book; null when none is open.
    virtual KROAlbumServices* getAlbumObject() const = 0;
    // Enables or disables a button of the tool-button bar: 0 Undo, 1 Redo.
    virtual void enableToolButton(int button, bool enable) = 0;
    // Whether the finish margin of pages is shown.
    virtual bool isDisplayMargin() const = 0;
    // Redraws the main window's page editing view, when there is one.
    virtual void setDocumentViewNeedsDisplay() = 0;
    // The entry of a character-set reference ("#id" or "#list[key]") in the current table; the
    // text itself when it is no reference or has no entry.
    virtual QString stringFromCharset(const QString& text) const = 0;
    // The named run-time value ("language", "office", "version-major", "year", ...); empty when
    // it has none.
    virtual QString getSystemValue(const QString& name) const = 0;
    // A definition file's parameter text expanded: "%name" the named value, "#..." the
    // character-set text; nothing for a malformed "#list[%name" reference.
    virtual std::optional<QString> getStrFromParamElement(const QString& text) const = 0;
    // {"url", "checksum"} of the service's picture of that name; empty on a failed request or when
    // the service lists none. Called from worker threads.
    virtual QVariantMap getImageInfoOfParam(const QString& name) = 0;
    // Runs the shell's value-entry window of that type and check option modally: 1 with the text
    // in `value` for OK, 0 for Cancel or closing.
    virtual int runGeneralEnterWindow(int type, qint64 checkOption, const QString& title, const QString& label,
                                      const QString& defaultValue, QString* value) = 0;

    // --- what the page editing view asks of the shell ---
    // The guide-line colour of the configuration store, components 0 to 255.
    virtual void guideLineColorRGB(int* red, int* green, int* blue) const = 0;
    // The tool chosen in the tool-button bar (2 the arrow, 6 text, 7 shape, 8 background colour,
    // 12 hand, 13 zoom in, 14 zoom out).
    virtual int currentToolMode() const = 0;
    // The tool buttons follow the selection of the page editing view.
    virtual void decideToolButtonsEnabled() = 0;
    // The property bar's tool-tip text for an object's attribute dictionary.
    virtual QString tooltipsString(const QVariantMap& attributes) const = 0;
    // The application's display mode, stored in project files.
    virtual qint64 displayMode() const = 0;
    // The configuration store's value of a category and key (9 "ProofBookInfo": 0 "BookQueueID",
    // 1 "LinkOption", 2 "AutoLinkage"); invalid when absent.
    virtual QVariant configurationData(int category, long keyIndex) const = 0;
    virtual void setConfigurationData(const QVariant& value, int category, long keyIndex) = 0;

    // The tool-button bar chooses a tool (the numbers of currentToolMode); changeSelectMode is
    // the arrow shown on, resetToolMode the bar's initial tool.
    virtual void changeToolMode(int mode) = 0;
    virtual void changeSelectMode() = 0;
    virtual void resetToolMode() = 0;
    // The property bar's current attributes (colours, font, shape kind, ...) and its return to
    // the initial pane.
    virtual QVariantMap propertyBarDataInfo() const = 0;
    virtual void resetPropertyBar() = 0;
    // The information bar shows the open book's state again.
    virtual void updateAppInfo() = 0;
    // Runs the program's file dialog of that display type modally, proposing a file of that name
    // in the dialog's default folder (type 6) or nothing: the chosen path, empty when cancelled.
    virtual QString chooseFilePath(int displayType, const QString& proposedName) = 0;
    // The shell's save panel (type 4 page data, with a proposed name) and open panel (type 5
    // page data, from a start folder or none): a path, empty when cancelled.
    virtual QString savePanel(int type, const QString& name) = 0;
    virtual QString openPanel(int type, const QString& folderPath) = 0;
    // One page's data through the project progress window: type 3 saves the page of that number
    // into a page-data file, type 4 loads the file into it (the file's format version comes back
    // in formatVersion). True on success.
    virtual bool runPageDataTransfer(int type, qint64 pageNumber, const QString& path, qint64* formatVersion) = 0;
    // The JPEG export window for the page of that number into the path.
    virtual void runPageJpegExport(qint64 pageNumber, const QString& path) = 0;
    // The box-layout output dialog for the page of that number.
    virtual void runBoxOutput(qint64 pageNumber) = 0;
    // The picture optimisation window: how many pictures it optimised.
    virtual qint64 runOptimizeImage() = 0;
    // Fetches the actual data of a material item of the tab menu; false when it cannot be had.
    virtual bool downloadActualData(const QVariant& item) = 0;

    // The program's version as the service queries send it ("VER"): the four version values
    // joined by ".".
    QString versionString() const;

    // The installed services; null until the application (or a test) installs one.
    static AppServices* instance();
    static void setInstance(AppServices* services);
};

} // namespace lumora
