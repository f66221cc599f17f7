// The system settings: "LORSystem.lor" read, completed with the built-in defaults and the
// display's size and resolution.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsIni.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QSizeF>

namespace lumora {

namespace {

// NonNegative, ZeroOrOne, Range, Positive and SaveStyle judge the value as an integer, ThumbSize
// compares the text, and Any asks only that the key is there.
enum class SettingRule { NonNegative, ZeroOrOne, Range, Positive, SaveStyle, Any, ThumbSize };

// One key of one section with its rule. `low` and `high` count only for Range and SaveStyle, and
// are 0 in rows of other rules. The fallback is text because it is inserted into the section as a
// string.
struct SettingCheck {
    const char* section;
    const char* key;
    SettingRule rule;
    int low;
    int high;
    const char* fallback;
};

// Each fallback has to pass its own rule, or the value would be replaced again at every check. For
// example, a LIMIT_NUM of "120" in DOC_WND_LIMIT lies outside 1 to 99 and becomes "6", while "99"
// stays.
constexpr SettingCheck kPlainSettingChecks[] = {
    {"UNDO", "UPPERLIMIT", SettingRule::NonNegative, 0, 0, "100"},
    {"DOCUMENT_QUALITY", "IMAGERATION", SettingRule::NonNegative, 0, 0, "50"},
    {"DOCUMENT_DROP", "IMAGE_RESIZING", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"DOC_WND_LIMIT", "LIMIT_NUM", SettingRule::Range, 1, 99, "6"},
    {"IMAGE_SEPARATE_LIMIT", "LIMIT_NUM", SettingRule::NonNegative, 0, 0, "10240"},
    {"FILE_SAVE_STYLE", "STYLE_NUM", SettingRule::SaveStyle, 1, 3, "1"},
    {"RULER_OPTION", "SHOW", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"GUIDE_LINE_OPTION", "SHOW", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"GUIDE_LINE_OPTION", "ABSORB", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"GUIDE_LINE_OPTION", "COLOR_R", SettingRule::Range, 0, 255, "0"},
    {"GUIDE_LINE_OPTION", "COLOR_G", SettingRule::Range, 0, 255, "0"},
    {"GUIDE_LINE_OPTION", "COLOR_B", SettingRule::Range, 0, 255, "255"},
    {"EXTENSION_MENU", "INTER_LOCK", SettingRule::ZeroOrOne, 0, 0, "0"},
    {"CAUTION_LIMIT_RATIO", "MAX_LIMIT", SettingRule::Positive, 0, 0, "500"},
    {"CAUTION_LIMIT_RATIO", "MIN_LIMIT", SettingRule::Positive, 0, 0, "50"},
    {"CAUTION_LIMIT_RATIO", "OPTIMAL_RATIO", SettingRule::Positive, 0, 0, "50"},
    {"CAUTION_LIMIT_RATIO", "OPTIMISATION_TIME", SettingRule::Positive, 0, 0, "1800"},
};

// Section names with "%@" for the language code.
constexpr SettingCheck kLanguageSettingChecks[] = {
    {"JPEG_%@", "EXPORT", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"JPEG_%@", "REPLACE", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"DOCUMENT_TAB_%@", "DOC_TAB", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"TOOLBAR_%@", "TOOLBAR_LINE", SettingRule::NonNegative, 0, 0, "1"},
    {"ALIGN_%@", "ALIGN_LINE", SettingRule::NonNegative, 0, 0, "1"},
    {"BOX_%@", "AUTORELOCATION", SettingRule::ZeroOrOne, 0, 0, "1"},
    {"BOX_%@", "ORGLINKAGE", SettingRule::ZeroOrOne, 0, 0, "0"},
    {"BOX_%@", "ASPECTRATIO", SettingRule::ZeroOrOne, 0, 0, "0"},
    {"BOX_%@", "INCLUDESQUARE", SettingRule::ZeroOrOne, 0, 0, "0"},
    {"PANE_FIXED_%@", "FIXED", SettingRule::ZeroOrOne, 0, 0, "0"},
};

// Shared by the POSITION_ and PRIORITY_ sections, so a key added here gets a default in both, for
// every language.
constexpr const char* kPaneSettingKeys[] = {"BOX",     "STENCIL", "SLOPY",    "PAGE",     "FOLDER",
                                            "TOOLBAR", "ALIGN",   "DOCUMENT", "ORGANIZER"};
constexpr const char* kThumbSizeKeys[] = {"BOX", "STENCIL", "SLOPY", "PAGE", "FOLDER"};
// All five languages are completed, not just the one in use, so a later change of language finds
// its sections filled.
constexpr const char* kSettingLanguages[] = {"JA", "EN", "DE", "FR", "NL"};

// These sections carry no language code. The colour parts are limited to 0 to 255, and an edge
// size of 0 is replaced by "10".
constexpr SettingCheck kTemplateSaveChecks[] = {
    {"TEMPLATE_SAVE", "TEXT_COLOR_R", SettingRule::Range, 0, 255, "64"},
    {"TEMPLATE_SAVE", "TEXT_COLOR_G", SettingRule::Range, 0, 255, "64"},
    {"TEMPLATE_SAVE", "TEXT_COLOR_B", SettingRule::Range, 0, 255, "64"},
    {"TEMPLATE_SAVE", "EDGE_COLOR_R", SettingRule::Range, 0, 255, "255"},
    {"TEMPLATE_SAVE", "EDGE_COLOR_G", SettingRule::Range, 0, 255, "255"},
    {"TEMPLATE_SAVE", "EDGE_COLOR_B", SettingRule::Range, 0, 255, "255"},
    {"TEMPLATE_SAVE", "EDGE_SIZE", SettingRule::Positive, 0, 0, "10"},
};

bool settingPasses(const QVariant& stored, SettingRule rule, int low, int high)
{
    // Presence is tested apart from the value: a missing key reads as 0, which would otherwise
    // pass NonNegative and ZeroOrOne.
    const bool present = stored.isValid();
    const QString text = stored.toString();
    // The leading integer of the text; an unreadable value reads as 0.
    const int value = StringExtensions::intValue(text);
    switch (rule) {
    case SettingRule::NonNegative: return present && value >= 0;
    case SettingRule::ZeroOrOne: return present && (value == 0 || value == 1);
    case SettingRule::Range: return present && value >= low && value <= high;
    case SettingRule::Positive: return present && value > 0;
    // With the table's limits of 1 to 3, that 0 fails and the default is set, so no separate test
    // for presence is needed.
    case SettingRule::SaveStyle: return value >= low && value <= high; // missing reads as 0
    case SettingRule::Any: return present;
    // The whole text must match, in capitals: "M" passes, "m" and "Medium" do not.
    case SettingRule::ThumbSize:
        return present && (text == QLatin1String("S") || text == QLatin1String("M") || text == QLatin1String("L"));
    }
    return false;
}

// Applies one check to a section; true when the default was set.
bool completeSetting(QVariantMap* section, const char* key, SettingRule rule, int low, int high, const char* fallback)
{
    const QString name = QLatin1String(key);
    if (settingPasses(section->value(name), rule, low, high))
        return false;
    // Replaces a failing value as well as filling in a missing one; the caller still has to put
    // the section back into the settings.
    section->insert(name, QLatin1String(fallback));
    return true;
}

// Takes the checks row by row, so several rows may name the same section: each reads it afresh and
// sees what the rows before it stored.
void completeSections(QVariantMap* settings, const SettingCheck* checks, size_t count, const QString& language,
                      bool storeAlways)
{
    for (size_t i = 0; i < count; ++i) {
        const SettingCheck& c = checks[i];
        // "BOX_%@" with "JA" becomes "BOX_JA"; a name without the placeholder stays as it is,
        // which is why the plain tables can pass an empty language.
        const QString sectionName = QString(QLatin1String(c.section)).replace(QStringLiteral("%@"), language);
        QVariantMap section = settings->value(sectionName).toMap();
        // completeSetting stands first in the condition because it does the work: behind
        // `storeAlways` it would be skipped whenever that is true.
        if (completeSetting(&section, c.key, c.rule, c.low, c.high, c.fallback) || storeAlways)
            settings->insert(sectionName, section);
    }
}

// Applies a single rule and fallback to a list of keys in one section, whose name the caller has
// already completed, and stores the section once at the end.
void completeKeyList(QVariantMap* settings, const QString& sectionName, const char* const* keys, size_t count,
                     SettingRule rule, int low, int high, const char* fallback)
{
    QVariantMap section = settings->value(sectionName).toMap();
    bool changed = false;
    // The call comes before `changed`, so that the keys after the first replaced one are checked
    // too.
    for (size_t i = 0; i < count; ++i)
        changed = completeSetting(&section, keys[i], rule, low, high, fallback) || changed;
    if (changed)
        settings->insert(sectionName, section);
}

} // namespace

// Works on a copy and returns it; sections and keys that no table names pass through unchanged.
QVariantMap KROAppllicationDelegate::checkSystemSettingKRO(const QVariantMap& settings)
{
    QVariantMap result = settings;
    completeSections(&result, kPlainSettingChecks, std::size(kPlainSettingChecks), QString(), true);
    for (const char* code : kSettingLanguages) {
        const QString language = QLatin1String(code);
        completeSections(&result, kLanguageSettingChecks, std::size(kLanguageSettingChecks), language, false);
        // A position of "5" lies outside 1 to 4 and becomes "1".
        completeKeyList(&result, QStringLiteral("POSITION_") + language, kPaneSettingKeys, std::size(kPaneSettingKeys),
                        SettingRule::Range, 1, 4, "1");
        // Any value already there is kept, even an empty text; only a missing priority becomes
        // "1".
        completeKeyList(&result, QStringLiteral("PRIORITY_") + language, kPaneSettingKeys, std::size(kPaneSettingKeys),
                        SettingRule::Any, 0, 0, "1");
        completeKeyList(&result, QStringLiteral("THUMB_SIZE_") + language, kThumbSizeKeys, std::size(kThumbSizeKeys),
                        SettingRule::ThumbSize, 0, 0, "S");
        completeSections(&result, kTemplateSaveChecks, std::size(kTemplateSaveChecks), QString(), true);
    }
    return result;
}

// Adds the display's size and resolution to the settings and remembers them in the user defaults,
// from which a later start takes them when the display cannot be measured.
void KROAppllicationDelegate::addDisplayValues(QVariantMap* settings)
{
    int horzPixel = 0;
    int vertPixel = 0;
    double horzDpi = 0;
    double vertDpi = 0;
    const bool measured = KROUtilsUnits::getDisplayDpi(&horzPixel, &vertPixel, &horzDpi, &vertDpi) == 0;
    double width = horzPixel;
    double height = vertPixel;
    // The horizontal resolution stands for both directions.
    double dpi = measured ? horzDpi : 0;
    UserDefaults& defaults = UserDefaults::standard();
    if (!measured) {
        const QVariant stored = defaults.object(QStringLiteral("DisplayInfo"));
        if (stored.isValid()) {
            const QVariantMap info = stored.toMap();
            // Pixel counts obtained in spite of the failed measurement are preferred to the stored
            // ones, which are used as a pair if either is 0. With 1920 by 1080 at hand and 96 dpi
            // stored, the result is 1920 by 1080 at 96.
            if (width == 0 || height == 0) {
                width = info.value(QStringLiteral("DisplayHorzPixel")).toDouble();
                height = info.value(QStringLiteral("DisplayVertPixel")).toDouble();
            }
            dpi = info.value(QStringLiteral("DisplayDpi")).toDouble();
        }
    }
    // Written as a negation so that NaN also falls back to 72, along with 0 and negative values.
    if (!(dpi > 0))
        dpi = 72;
    settings->insert(QStringLiteral("DISPLAY_SIZE"), QSizeF(width, height));
    settings->insert(QStringLiteral("DISPLAY_DPI"), dpi);
    // Stored after the fallbacks have been applied, so the entry also holds a resolution that came
    // from an earlier start or from the default of 72.
    defaults.setObject(QStringLiteral("DisplayInfo"),
                       QVariantMap{{QStringLiteral("DisplayHorzPixel"), float(width)},
                                   {QStringLiteral("DisplayVertPixel"), float(height)},
                                   {QStringLiteral("DisplayDpi"), float(dpi)}});
    defaults.synchronize();
}

// At start this runs after checkUserDataFolder, which copies the shared settings file into place
// when the user has none.
bool KROAppllicationDelegate::loadSystemSettingKRO()
{
    return loadSystemSettingKROFromPath(KROUtilsPaths::systemSettingKROFilePath());
}

bool KROAppllicationDelegate::loadSystemSettingKROFromPath(const QString& path)
{
    // Without the file nothing is changed: the settings in use and `settingsLoaded_` stay as they
    // were.
    if (!QFileInfo::exists(path))
        return false;
    // A copy that cannot be read as UTF-8 text completes from nothing: every value its default.
    QVariantMap settings = KROUtilsIni::readWindowsIniFile(path).value_or(QVariantMap());
    settings = checkSystemSettingKRO(settings);
    addDisplayValues(&settings);
    // The whole map is replaced, so changes made to it in memory are lost on loading; the start
    // therefore redirects the service addresses only after this.
    systemSetting_ = settings;
    settingsLoaded_ = true;
    return true;
}

} // namespace lumora
