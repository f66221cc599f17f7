#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class ColorRGB;

// The user-level settings of the application, kept in the user defaults as ten category
// dictionaries. Callers address a setting by category number and key index; the names those
// stand for are a stored format shared with the code that reads the dictionaries by name. Every
// write reaches the preferences file at once.
class KROConfigurationData {
public:
    enum Category : int {
        kOffice = 0,
        kUserInfo = 1,
        kDocumentWindowSetting = 2,
        kBox = 3,
        kAlbumSetting = 4,
        kFontCombobox = 5,
        kBookAttributes = 6,
        kOrganizerInfo = 7,
        kThumbnailsInfo = 8,
        kProofBookInfo = 9,
    };

    // Created on first use on the main thread and kept for the run.
    static KROConfigurationData& sharedInstance();

    // The category's user-defaults key. A number outside 0-9 stops the program.
    static QString categoryString(int category);
    // The key name; a null text for an index that categories 0-7 do not list. An unlisted index
    // of categories 8 and 9 stops the program.
    static QString keyString(long keyIndex, int category);

    QVariantMap configurationCategoryDictionary(int category) const;
    // Stores the whole category and synchronises; the result of the synchronisation.
    bool setConfigurationData(const QVariantMap& dictionary, int category);

    // The stored value; invalid when the category or the key is missing. Reading with an index
    // the category does not list stops the program.
    QVariant configurationData(int category, long keyIndex) const;
    bool configurationBoolData(int category, long keyIndex) const;
    long configurationIntData(int category, long keyIndex) const;
    double configurationFloatData(int category, long keyIndex) const;

    // Stores one value and synchronises at once; false when nothing was stored (unnamed key or
    // an invalid value) or the preferences file could not be written.
    bool setConfigurationData(const QVariant& value, int category, long keyIndex);
    bool setConfigurationBoolData(bool value, int category, long keyIndex);
    bool setConfigurationIntData(long value, int category, long keyIndex);
    bool setConfigurationFloatData(double value, int category, long keyIndex);
    // Removes one key and synchronises; false when nothing was removed or the write failed.
    bool deleteConfigurationData(int category, long keyIndex);

    // The guide-line colour of 2/2-2/4.
    std::unique_ptr<ColorRGB> guideLineColorRGB() const;
    void setGuideLineColorRGB(const ColorRGB& color);

    // Values of the system-settings dictionary the application shell hands out; invalid when the
    // section or the key is missing.
    static QVariant defaultConfigurationData(const QString& section, const QString& key);
    static bool defaultConfigurationBoolData(const QString& section, const QString& key);
    static long defaultConfigurationIntData(const QString& section, const QString& key);

    // --- language and office lists of the definition files ---
    // Shows a failure: title, message, button (already looked up).
    using AlertHandler = std::function<void(const QString& title, const QString& message, const QString& button)>;
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }
    // Reads "language.xml" of the root folder for the first preferred language it lists, else its
    // first item. False (after the alert, the value emptied) for a missing, altered or unreadable
    // file.
    bool makeLanguageInfoDic();
    // Reads "office.xml" of the root folder: one dictionary per office in document order. False
    // (after the alert, the list emptied) for a missing, altered or unreadable file.
    bool makeOfficeInfoList();
    // The language item of a document: for each preferred language in order, the first item
    // whose "id" is its first two letters (any case), with "id" and "charset" as texts and every
    // other attribute as its integer; else the first item, all attributes as texts. Nothing for
    // a document that does not parse or lists no language.
    static std::optional<QVariantMap> languageInfoFromDocument(const QByteArray& document,
                                                               const QStringList& preferredLanguages);
    // The offices of a document: "name" the element's text and every attribute as a text.
    static std::optional<QVariantList> officeInfoFromDocument(const QByteArray& document);
    // The user's languages in order of preference: the user default "AppleLanguages" when set,
    // else the desktop's.
    static QStringList preferredLanguages();
    // The ruler unit of an office "unit": "mm" 1, "inch" 2, "pixel" 3, "percent" 4, else `fallback`.
    static int rulerUnitOfOfficeUnit(const QString& unit, int fallback = 2);

    // The chosen language's item and the office list of the definition files. The language and
    // office choice fills them when the store is set up.
    const QVariantMap& languageInfoDic() const { return languageInfoDic_; }
    const QVariantList& officeInfoList() const { return officeInfoList_; }
    void setLanguageInfoDic(const QVariantMap& info) { languageInfoDic_ = info; }
    void setOfficeInfoList(const QVariantList& list) { officeInfoList_ = list; }

private:
    KROConfigurationData();
    bool storeCategory(const QString& category, const QVariantMap& dictionary);
    std::optional<QByteArray> readVerifiedList(const QString& path) const;
    void showListAlert(const char* messageKey, const QString& path) const;

    AlertHandler alertHandler_;
    QVariantMap languageInfoDic_;
    QVariantList officeInfoList_;
};

} // namespace lumora
