#pragma once

#include "foundation/AppServices.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class KROAlbumObject;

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

    // --- the rest of AppServices until the shell's windows exist ---
    QVariantMap getNewsInfo(const QString& name) override;
    int shownPageNumber() const override { return -1; }
    bool isTestMode() const override { return testMode_; }
    void setTestMode(bool on) { testMode_ = on; }

    // --- sources of run-time facts (tests replace them) ---
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setApplicationVersion(const QString& version) { appVersion_ = version; }
    void setOSVersion(const QString& productVersion, const QString& buildVersion)
    {
        osVersion_ = productVersion;
        osBuild_ = buildVersion;
    }

private:
    void showAlert(const char* messageKey, const QString& path) const;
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

    AlertHandler alertHandler_;
    std::function<QDateTime()> clock_;
    QString appVersion_;
    QString osVersion_;
    QString osBuild_;
};

} // namespace lumora
