/*
 * Translates a category number and key index into stored names and reads or writes the value under
 * them in the user defaults. A category is one dictionary, so changing a single value reads the
 * whole dictionary, alters one entry and stores it back, followed by a synchronise. The typed
 * readers and writers of that store go through the untyped pair, and the readers turn a missing
 * value into false or zero. A separate, read-only group takes its values from the system settings
 * held by the application services.
 */
#include "services/KROConfigurationData.h"

#include "foundation/AppServices.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/extensions/StringExtensions.h"
#include "platform/Assert.h"
#include "platform/UserDefaults.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lumora {

namespace {

// Indexed by the Category enumeration, so the order must follow it: kBox is 3 and gives "Box".
// These texts are the user-defaults keys; a changed spelling would leave the values already stored
// out of reach.
constexpr std::array<const char*, 10> kConfigurationCategoryNames = {
    "office",        "userinfo",    "DocumentWindowSetting", "Box",           "AlbumSetting",
    "FontCombobox",  "BookAttributes", "OrganizerInfo",      "ThumbnailsInfo", "ProofBookInfo"};

// The key names of each category by index. Stored format: keep the order and the spelling.
const std::vector<const char*>& configurationKeyNames(int category)
{
    static const std::array<std::vector<const char*>, 10> table = {{
        {"bookindex", "id", "name", "type", "unit", "connect-server"},
        {"ActivationCode", "Name", "Tel", "UserID", "Password"},
        {"DocumentWindowAbsorbGuide", "AutoFittingOfImageSize", "GuideLineColorR", "GuideLineColorG",
         "GuideLineColorB", "NumberOfOpenedWindow", "ShowAreaOfTrimming", "DocumentWindowRulerUnit",
         "DocumentWindowVisibleGuide", "DocumentWindowVisibleRuler", "DocumentWindowInterLock"},
        {"IncludeSquare", "InterlockWithImages", "InterlockWithAspect", "Relocation", "FixBox"},
        {"DefaultSaveMode"},
        {"Invalid", "ErrorFontName"},
        // Index 8 is the file and 9 the key, unlike the other pairs.
        {"BookTypeKey", "BookTypeValue", "SizeKey", "SizeValue", "PageKey", "PageValue", "FinishKey",
         "FinishValue", "ColorSpaceFile", "ColorSpaceKey", "ColorSpaceValue", "Product"},
        {"view", "verticalDivider", "horizontalDivider", "x", "y", "width", "height", "thumbnailRate", "dirPath"},
        {"FileExtension", "LinkOption", "AutoLinkage"},
        {"BookQueueID", "LinkOption", "AutoLinkage"},
    }};
    // The subscript is unchecked; keyString asserts the category range before it calls.
    return table[size_t(category)];
}

// Positions of GuideLineColorR, GuideLineColorG and GuideLineColorB in the DocumentWindowSetting
// row above; they must move with it.
constexpr int kGuideLineColorIndexes[3] = {2, 3, 4};

} // namespace

KROConfigurationData& KROConfigurationData::sharedInstance()
{
    static KROConfigurationData instance;
    return instance;
}

QString KROConfigurationData::categoryString(int category)
{
    LUMORA_ASSERT(category >= 0 && category < int(kConfigurationCategoryNames.size()));
    return QLatin1String(kConfigurationCategoryNames[size_t(category)]);
}

QString KROConfigurationData::keyString(long keyIndex, int category)
{
    LUMORA_ASSERT(category >= 0 && category < int(kConfigurationCategoryNames.size()));
    const std::vector<const char*>& names = configurationKeyNames(category);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // number.
    const bool listed = keyIndex >= 0 && size_t(keyIndex) < names.size();
    if (category == kThumbnailsInfo || category == kProofBookInfo)
        LUMORA_ASSERT(listed);
    // The null text, as opposed to an empty one, is the mark for an unlisted index that the
    // callers test with isNull().
    return listed ? QString(QLatin1String(names[size_t(keyIndex)])) : QString();
}

QVariantMap KROConfigurationData::configurationCategoryDictionary(int category) const
{
    return UserDefaults::standard().dictionary(categoryString(category));
}

// Replaces the dictionary stored under the category name as a whole. Callers that change one key
// must therefore pass the other entries along, or those are lost.
bool KROConfigurationData::storeCategory(const QString& category, const QVariantMap& dictionary)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(category, dictionary);
    return defaults.synchronize();
}

bool KROConfigurationData::setConfigurationData(const QVariantMap& dictionary, int category)
{
    return storeCategory(categoryString(category), dictionary);
}

QVariant KROConfigurationData::configurationData(int category, long keyIndex) const
{
    const QString key = keyString(keyIndex, category);
    // Reading is stricter than writing: index 1 of AlbumSetting, which has one key, stops the
    // program here, while the setter and the removal just return false.
    LUMORA_ASSERT(!key.isNull());
    const QVariantMap dictionary = configurationCategoryDictionary(category);
    return dictionary.value(key);
}

bool KROConfigurationData::configurationBoolData(int category, long keyIndex) const
{
    const QVariant value = configurationData(category, keyIndex);
    return value.isValid() && value.toBool();
}

// The value is cut to 32 bits although long may be wider: a stored 4294967301 (2^32 + 5) reads as
// 5. A value that does not convert to a number reads as 0.
long KROConfigurationData::configurationIntData(int category, long keyIndex) const
{
    const QVariant value = configurationData(category, keyIndex);
    return value.isValid() ? long(int32_t(value.toLongLong())) : 0;
}

// Goes through single precision, the same as the setter, so a stored 0.1 comes back as about
// 0.100000001 and should not be compared exactly with a double literal.
double KROConfigurationData::configurationFloatData(int category, long keyIndex) const
{
    const QVariant value = configurationData(category, keyIndex);
    return value.isValid() ? double(float(value.toDouble())) : 0.0;
}

bool KROConfigurationData::setConfigurationData(const QVariant& value, int category, long keyIndex)
{
    const QString categoryName = categoryString(category);
    const QString key = keyString(keyIndex, category);
    // Checked before anything is read or stored, so a refused call leaves the category untouched.
    if (key.isNull() || !value.isValid())
        return false;
    QVariantMap dictionary = UserDefaults::standard().dictionary(categoryName);
    dictionary.insert(key, value);
    return storeCategory(categoryName, dictionary);
}

bool KROConfigurationData::setConfigurationBoolData(bool value, int category, long keyIndex)
{
    return setConfigurationData(QVariant(value), category, keyIndex);
}

bool KROConfigurationData::setConfigurationIntData(long value, int category, long keyIndex)
{
    // The full width is stored, but configurationIntData returns only the low 32 bits; values
    // outside the int range do not survive the round trip.
    return setConfigurationData(QVariant(qlonglong(value)), category, keyIndex);
}

bool KROConfigurationData::setConfigurationFloatData(double value, int category, long keyIndex)
{
    return setConfigurationData(QVariant(float(value)), category, keyIndex);
}

bool KROConfigurationData::deleteConfigurationData(int category, long keyIndex)
{
    const QString categoryName = categoryString(category);
    const QString key = keyString(keyIndex, category);
    if (key.isNull())
        return false;
    // Works on a copy of the category; nothing changes in the defaults until storeCategory puts
    // the copy back.
    QVariantMap dictionary = UserDefaults::standard().dictionary(categoryName);
    dictionary.remove(key);
    return storeCategory(categoryName, dictionary);
}

// A component that was never stored reads as 0, so with no stored colour at all the result is
// built from 0, 0, 0.
std::unique_ptr<ColorRGB> KROConfigurationData::guideLineColorRGB() const
{
    return ColorRGB::colorRGBWithRed(configurationIntData(kDocumentWindowSetting, kGuideLineColorIndexes[0]),
                                     configurationIntData(kDocumentWindowSetting, kGuideLineColorIndexes[1]),
                                     configurationIntData(kDocumentWindowSetting, kGuideLineColorIndexes[2]));
}

void KROConfigurationData::setGuideLineColorRGB(const ColorRGB& color)
{
    // Each component is its own read, change and synchronise of the category, which keeps the
    // other window settings in the dictionary.
    setConfigurationIntData(long(color.selectColorRed()), kDocumentWindowSetting, kGuideLineColorIndexes[0]);
    setConfigurationIntData(long(color.selectColorGreen()), kDocumentWindowSetting, kGuideLineColorIndexes[1]);
    setConfigurationIntData(long(color.selectColorBlue()), kDocumentWindowSetting, kGuideLineColorIndexes[2]);
}

QVariant KROConfigurationData::defaultConfigurationData(const QString& section, const QString& key)
{
    const AppServices* services = AppServices::instance();
    // Without application services the value is invalid, which the integer and Boolean forms below
    // report as 0 and false.
    if (!services)
        return {};
    // A missing section yields an empty map, so the second lookup needs no check of its own.
    return services->systemSettingKRODic().value(section).toMap().value(key);
}

bool KROConfigurationData::defaultConfigurationBoolData(const QString& section, const QString& key)
{
    // Relies on the integer form, so text and number entries follow the same conversion; any
    // nonzero result, negative ones included, is true.
    return defaultConfigurationIntData(section, key) != 0;
}

long KROConfigurationData::defaultConfigurationIntData(const QString& section, const QString& key)
{
    const QVariant value = defaultConfigurationData(section, key);
    if (!value.isValid())
        return 0;
    // Text is converted by the string helper; other types go through QVariant and are cut to 32
    // bits as in configurationIntData.
    if (value.typeId() == QMetaType::QString)
        return long(StringExtensions::intValue(value.toString()));
    return long(int32_t(value.toLongLong()));
}

} // namespace lumora
