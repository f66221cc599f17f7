// The configuration store: category and key names by number, typed getters and setters written
// through to the preferences file at once, the guide-line colour and the settings defaults.
#include "services/KROConfigurationData.h"

#include "foundation/color/ColorRGB.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeAppServices;

namespace {

// Clears the ten categories from the standard user defaults before and after each test, since the
// defaults and the store are shared by the whole process and a leftover value would be read by the
// next test.
class ConfigurationData : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        FakeAppServices::shared().reset();
    }
    static void clear()
    {
        // Ten is the exact size of the category table: categoryString(10) ends the process, as the
        // death test below expects, so this bound must follow the table.
        for (int c = 0; c < 10; ++c)
            UserDefaults::standard().remove(KROConfigurationData::categoryString(c));
        UserDefaults::standard().synchronize();
    }
    // The category as the preferences file holds it now.
    static QVariantMap onDisk(int category)
    {
        // Parses the file afresh instead of asking UserDefaults, so a value held only in memory
        // does not count as written. An unreadable file and an absent category both give an empty
        // map.
        const auto file = PropertyList::read(UserDefaults::standard().path());
        return file ? file->toMap().value(KROConfigurationData::categoryString(category)).toMap() : QVariantMap();
    }
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
};

TEST_F(ConfigurationData, CategoriesAndKeysByIndex)
{
    // The position in the list is the category number the other tests pass, for example 2 for
    // DocumentWindowSetting.
    const QStringList categories{"office",         "userinfo",      "DocumentWindowSetting", "Box",
                                 "AlbumSetting",   "FontCombobox",  "BookAttributes",        "OrganizerInfo",
                                 "ThumbnailsInfo", "ProofBookInfo"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(KROConfigurationData::categoryString(c), categories.at(c));

    struct Key {
        int category;
        long index;
        const char* name;
    };
    const Key keys[] = {
        {0, 0, "bookindex"},       {0, 5, "connect-server"},     {1, 3, "UserID"},
        {1, 4, "Password"},        {2, 0, "DocumentWindowAbsorbGuide"}, {2, 2, "GuideLineColorR"},
        {2, 7, "DocumentWindowRulerUnit"}, {2, 10, "DocumentWindowInterLock"}, {3, 3, "Relocation"},
        {3, 4, "FixBox"},          {4, 0, "DefaultSaveMode"},    {5, 1, "ErrorFontName"},
        {6, 7, "FinishValue"},     {6, 8, "ColorSpaceFile"},     {6, 9, "ColorSpaceKey"},
        {6, 10, "ColorSpaceValue"}, {6, 11, "Product"},          {7, 8, "dirPath"},
        {8, 0, "FileExtension"},   {9, 0, "BookQueueID"},        {9, 2, "AutoLinkage"},
    };
    // keyString takes the index first and the category second, the reverse of the Key fields and
    // of the setters, which take value, category, index.
    for (const Key& k : keys)
        EXPECT_EQ(KROConfigurationData::keyString(k.index, k.category), QLatin1String(k.name))
            << k.category << "/" << k.index;
    // An index a category 0-7 does not list has no name, so nothing is stored with it.
    EXPECT_TRUE(KROConfigurationData::keyString(6, 0).isNull());
    EXPECT_TRUE(KROConfigurationData::keyString(-1, 2).isNull());
    // Value 3 for category 0, index 6: the setter reports the refusal by returning false, and the
    // empty dictionary checked below shows that it did not create the category either.
    EXPECT_FALSE(store.setConfigurationIntData(3, 0, 6));
    EXPECT_FALSE(store.deleteConfigurationData(4, 1));
    EXPECT_TRUE(store.configurationCategoryDictionary(0).isEmpty());
}

TEST_F(ConfigurationData, NothingStoredReadsFalseZeroAndZero)
{
    // Only this untyped getter tells a missing value from a stored one; the typed getters give the
    // same false or 0 for both.
    EXPECT_FALSE(store.configurationData(2, 1).isValid());
    EXPECT_FALSE(store.configurationBoolData(2, 1));
    EXPECT_EQ(store.configurationIntData(2, 5), 0);
    EXPECT_EQ(store.configurationFloatData(7, 7), 0.0);
}

TEST_F(ConfigurationData, SettersReachThePreferencesFileAtOnce)
{
    // A category without a stored dictionary is created with the one key.
    ASSERT_TRUE(store.setConfigurationData(QString("profile/sRGB.icc"), 6, 8));
    // Comparing the whole map proves that no other key was created. The next write must then merge
    // into this dictionary, leaving ColorSpaceFile in place.
    EXPECT_EQ(onDisk(6), (QVariantMap{{"ColorSpaceFile", "profile/sRGB.icc"}}));
    ASSERT_TRUE(store.setConfigurationData(QString("sRGB"), 6, 9));
    EXPECT_EQ(onDisk(6).value("ColorSpaceKey").toString(), "sRGB");
    EXPECT_EQ(onDisk(6).value("ColorSpaceFile").toString(), "profile/sRGB.icc");

    ASSERT_TRUE(store.setConfigurationBoolData(true, 2, 1));
    ASSERT_TRUE(store.setConfigurationIntData(42, 2, 5));
    ASSERT_TRUE(store.setConfigurationFloatData(0.75, 7, 7));
    ASSERT_TRUE(store.setConfigurationIntData(-1, 9, 0));
    const QVariantMap window = onDisk(2);
    // The stored type is checked as well, because toBool() alone would also accept the number 1.
    EXPECT_EQ(window.value("AutoFittingOfImageSize").typeId(), QMetaType::Bool);
    EXPECT_TRUE(window.value("AutoFittingOfImageSize").toBool());
    EXPECT_EQ(window.value("NumberOfOpenedWindow").toLongLong(), 42);
    EXPECT_NEAR(onDisk(7).value("thumbnailRate").toDouble(), 0.75, 1e-6);

    // The next run reads what this one wrote.
    UserDefaults::standard().reload();
    EXPECT_TRUE(store.configurationBoolData(2, 1));
    EXPECT_EQ(store.configurationIntData(2, 5), 42);
    EXPECT_EQ(store.configurationIntData(9, 0), -1);
    // 0.75 has an exact binary form, so it survives even a pass through single precision; a value
    // such as 0.1 might not pass this strict comparison.
    EXPECT_DOUBLE_EQ(store.configurationFloatData(7, 7), 0.75);

    ASSERT_TRUE(store.deleteConfigurationData(2, 5));
    EXPECT_FALSE(onDisk(2).contains("NumberOfOpenedWindow"));
    EXPECT_TRUE(onDisk(2).contains("AutoFittingOfImageSize"));

    const QVariantMap box{{"Relocation", true}, {"Custom", "kept"}};
    // Without an index the map is stored as the category's whole dictionary, with its keys taken
    // as they are.
    ASSERT_TRUE(store.setConfigurationData(box, 3));
    EXPECT_EQ(onDisk(3), box);
    EXPECT_EQ(store.configurationCategoryDictionary(3), box);
}

TEST_F(ConfigurationData, GuideLineColourIsThreeIntegers)
{
    // Three different components make swapped channels show up, both in the stored keys and in the
    // colour read back.
    store.setGuideLineColorRGB(*ColorRGB::colorRGBWithRed(10, 200, 255));
    const QVariantMap window = onDisk(2);
    EXPECT_EQ(window.value("GuideLineColorR").toInt(), 10);
    EXPECT_EQ(window.value("GuideLineColorG").toInt(), 200);
    EXPECT_EQ(window.value("GuideLineColorB").toInt(), 255);
    const auto color = store.guideLineColorRGB();
    EXPECT_EQ(color->selectColorRed(), 10);
    EXPECT_EQ(color->selectColorGreen(), 200);
    EXPECT_EQ(color->selectColorBlue(), 255);
}

TEST_F(ConfigurationData, DefaultsComeFromTheSystemSettings)
{
    // The settings hold text, so the typed getters must convert: "6" becomes 6 and "0" becomes
    // false, while the untyped getter hands back the string.
    FakeAppServices::shared().systemSettings = {{"DOC_WND_LIMIT", QVariantMap{{"LIMIT_NUM", "6"}}},
                                                {"GUIDE_LINE_OPTION", QVariantMap{{"SHOW", "0"}, {"ABSORB", "1"}}}};
    EXPECT_EQ(KROConfigurationData::defaultConfigurationIntData("DOC_WND_LIMIT", "LIMIT_NUM"), 6);
    EXPECT_FALSE(KROConfigurationData::defaultConfigurationBoolData("GUIDE_LINE_OPTION", "SHOW"));
    EXPECT_TRUE(KROConfigurationData::defaultConfigurationBoolData("GUIDE_LINE_OPTION", "ABSORB"));
    EXPECT_EQ(KROConfigurationData::defaultConfigurationData("GUIDE_LINE_OPTION", "SHOW").toString(), "0");
    // UNDO is absent from the settings above, which gives an invalid variant here and 0 from the
    // integer getter.
    EXPECT_FALSE(KROConfigurationData::defaultConfigurationData("UNDO", "UPPERLIMIT").isValid());
    EXPECT_EQ(KROConfigurationData::defaultConfigurationIntData("UNDO", "UPPERLIMIT"), 0);
}

TEST(ConfigurationDataDeath, CategoryOutsideTheTableStops)
{
    // The threadsafe style starts the test program anew for the dying statement instead of
    // continuing in a bare fork, which is unreliable once other threads run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(KROConfigurationData::categoryString(10), "KROConfigurationData");
    // Index 3 of category 8: the category exists, but here an unlisted index ends the process,
    // where categories 0 to 7 return a null name.
    EXPECT_DEATH(KROConfigurationData::keyString(3, 8), "KROConfigurationData");
}

} // namespace
