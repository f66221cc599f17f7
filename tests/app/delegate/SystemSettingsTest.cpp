// The system settings: completion with the defaults table, the display values and their
// fallbacks, and the shipped settings file.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/utils/KROUtilsIni.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QSizeF>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Returns one key's text from a section of the nested map. A section that is missing or is no map
// converts to an empty map, and a missing key to an empty string, so an absent value shows up as a
// mismatch and not as a crash.
QString value(const QVariantMap& settings, const char* section, const char* key)
{
    return settings.value(QLatin1String(section)).toMap().value(QLatin1String(key)).toString();
}

class SystemSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored display values sit in the process-wide defaults. Anything left there by an
        // earlier test or run would be taken as the last known display and change the first
        // fallback that the display test checks.
        UserDefaults::standard().remove("DisplayInfo");
        // An empty optional stands for a display that cannot be measured, which keeps the results
        // independent of the screen on the machine that runs the tests.
        KROUtilsUnits::setDisplayProvider([] { return std::optional<DisplayDescription>(); });
    }
    void TearDown() override
    {
        // The provider is static state, so the stub has to be taken out again or it would answer
        // for the tests that run later.
        KROUtilsUnits::setDisplayProvider({});
        UserDefaults::standard().remove("DisplayInfo");
        UserDefaults::standard().synchronize();
    }
    TempDir dir;
};

TEST_F(SystemSettings, BadAndMissingValuesCompleteToTheDefaultsTable)
{
    // Faults are mixed with good values so that the same load shows repair and preservation.
    // UPPERLIMIT=-3 comes back as 100 and LIMIT_NUM=100 as 6, while MIN_LIMIT=40 stays.
    // FILE_SAVE_STYLE holds just an unrelated key, which must survive while STYLE_NUM is added
    // beside it.
    const QString path = dir.write("LORSystem.lor", R"(; settings with faults
stray=before any section
[UNDO]
UPPERLIMIT=-3
[DOCUMENT_QUALITY]
IMAGERATION=abc
[DOC_WND_LIMIT]
LIMIT_NUM=100
[FILE_SAVE_STYLE]
OTHER=1
[GUIDE_LINE_OPTION]
SHOW=1
COLOR_R=-1
COLOR_G=12
COLOR_B=256
[CAUTION_LIMIT_RATIO]
MAX_LIMIT=0
MIN_LIMIT=40
OPTIMISATION_TIME=0
[THUMB_SIZE_JA]
PAGE=s
BOX=L
[JPEG_EN]
WIDTH=2000
EXPORT=2
[TEMPLATE_SAVE]
EDGE_SIZE=0
TEXT_COLOR_R=300
TEXT_FONT_NAME=DejaVu Sans
[URL]
LINK=http://127.0.0.1:1/if.php
)");
    KROAppllicationDelegate delegate;
    ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(path));
    const QVariantMap s = delegate.systemSettingKRODic();

    struct Expect {
        const char* section;
        const char* key;
        const char* value;
    };
    // Out-of-range values are not all treated alike. The guide line colours go to the nearest
    // bound, -1 to 0 and 256 to 255, but TEXT_COLOR_R=300 becomes 64 and not 255. PAGE=s reads
    // back as S, the same value that the absent THUMB_SIZE_FR section gets for FOLDER.
    const Expect cases[] = {
        {"UNDO", "UPPERLIMIT", "100"},
        {"DOCUMENT_QUALITY", "IMAGERATION", "abc"}, // reads as 0, which the rule keeps
        {"DOCUMENT_DROP", "IMAGE_RESIZING", "1"},
        {"DOC_WND_LIMIT", "LIMIT_NUM", "6"},
        {"IMAGE_SEPARATE_LIMIT", "LIMIT_NUM", "10240"},
        {"FILE_SAVE_STYLE", "STYLE_NUM", "1"},
        {"FILE_SAVE_STYLE", "OTHER", "1"},
        {"RULER_OPTION", "SHOW", "1"},
        {"GUIDE_LINE_OPTION", "SHOW", "1"},
        {"GUIDE_LINE_OPTION", "ABSORB", "1"},
        {"GUIDE_LINE_OPTION", "COLOR_R", "0"},
        {"GUIDE_LINE_OPTION", "COLOR_G", "12"},
        {"GUIDE_LINE_OPTION", "COLOR_B", "255"},
        {"EXTENSION_MENU", "INTER_LOCK", "0"},
        {"CAUTION_LIMIT_RATIO", "MAX_LIMIT", "500"},
        {"CAUTION_LIMIT_RATIO", "MIN_LIMIT", "40"},
        {"CAUTION_LIMIT_RATIO", "OPTIMAL_RATIO", "50"},
        {"CAUTION_LIMIT_RATIO", "OPTIMISATION_TIME", "1800"},
        {"THUMB_SIZE_JA", "PAGE", "S"},
        {"THUMB_SIZE_JA", "BOX", "L"},
        {"THUMB_SIZE_FR", "FOLDER", "S"},
        {"JPEG_EN", "WIDTH", "2000"},
        {"JPEG_EN", "EXPORT", "1"},
        {"JPEG_EN", "REPLACE", "1"},
        {"POSITION_NL", "ORGANIZER", "1"},
        {"PRIORITY_DE", "ALIGN", "1"},
        {"BOX_JA", "AUTORELOCATION", "1"},
        {"BOX_JA", "INCLUDESQUARE", "0"},
        {"PANE_FIXED_EN", "FIXED", "0"},
        {"DOCUMENT_TAB_FR", "DOC_TAB", "1"},
        {"TOOLBAR_JA", "TOOLBAR_LINE", "1"},
        {"ALIGN_JA", "ALIGN_LINE", "1"},
        {"TEMPLATE_SAVE", "EDGE_SIZE", "10"},
        {"TEMPLATE_SAVE", "TEXT_COLOR_R", "64"},
        {"TEMPLATE_SAVE", "EDGE_COLOR_B", "255"},
        {"TEMPLATE_SAVE", "TEXT_FONT_NAME", "DejaVu Sans"},
        {"URL", "LINK", "http://127.0.0.1:1/if.php"},
    };
    for (const Expect& c : cases)
        EXPECT_EQ(value(s, c.section, c.key), QLatin1String(c.value)) << c.section << " / " << c.key;
    // Keys before the first section are dropped; sections without defaults gain nothing.
    EXPECT_FALSE(s.contains(""));
    EXPECT_FALSE(s.contains("ZOOMLEVEL"));
    // A missing JPEG section gains only its two switches.
    EXPECT_EQ(s.value("JPEG_DE").toMap().keys(), (QStringList{"EXPORT", "REPLACE"}));
}

TEST_F(SystemSettings, BoundaryValuesOfTheRules)
{
    struct Case {
        const char* section;
        const char* key;
        const char* given;
        const char* expected;
    };
    // The rows sit on both sides of a limit. LIMIT_NUM keeps 1 and 99 and turns 0 into 6;
    // STYLE_NUM keeps 3 and turns 4 into 1. UPPERLIMIT=0 is a legal value, unlike the -3 of the
    // test above. SHOW=2 becomes 1 while SHOW=0 stays.
    const Case cases[] = {
        {"DOC_WND_LIMIT", "LIMIT_NUM", "0", "6"},   {"DOC_WND_LIMIT", "LIMIT_NUM", "99", "99"},
        {"DOC_WND_LIMIT", "LIMIT_NUM", "1", "1"},   {"FILE_SAVE_STYLE", "STYLE_NUM", "4", "1"},
        {"FILE_SAVE_STYLE", "STYLE_NUM", "3", "3"}, {"UNDO", "UPPERLIMIT", "0", "0"},
        {"RULER_OPTION", "SHOW", "0", "0"},         {"RULER_OPTION", "SHOW", "2", "1"},
        {"GUIDE_LINE_OPTION", "COLOR_B", "0", "0"}, {"CAUTION_LIMIT_RATIO", "MIN_LIMIT", "1", "1"},
    };
    for (const Case& c : cases) {
        // Each case gets a map with a single key, so no neighbouring value can influence the
        // outcome. The check is static and returns the completed map, which needs neither a file
        // nor a delegate.
        const QVariantMap given{{c.section, QVariantMap{{c.key, c.given}}}};
        const QVariantMap done = KROAppllicationDelegate::checkSystemSettingKRO(given);
        EXPECT_EQ(value(done, c.section, c.key), QLatin1String(c.expected)) << c.section << "/" << c.key << "=" << c.given;
    }
}

TEST_F(SystemSettings, UnreadableCopyTakesEveryDefaultAndMissingCopyLoadsNothing)
{
    // The bytes ff fe cannot occur in valid UTF-8. They make the whole copy unreadable, so the
    // well-formed UPPERLIMIT=7 before them is given up too and the answer is the default 100. The
    // load still reports success.
    const QString path = dir.write("LORSystem.lor", QByteArray("[UNDO]\nUPPERLIMIT=7\n\xff\xfe\n"));
    KROAppllicationDelegate delegate;
    ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(path));
    EXPECT_EQ(value(delegate.systemSettingKRODic(), "UNDO", "UPPERLIMIT"), "100");

    KROAppllicationDelegate none;
    // A missing file is a different case from an unreadable one: the load reports false and no
    // defaults are filled in, so hasSystemSettings() stays false and the dictionary empty.
    EXPECT_FALSE(none.loadSystemSettingKROFromPath(dir.file("missing.lor")));
    EXPECT_FALSE(none.hasSystemSettings());
    EXPECT_TRUE(none.systemSettingKRODic().isEmpty());
}

TEST_F(SystemSettings, DisplayDpiFallsBackToDisplayInfoThenTo72)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Not measurable, nothing stored: 72.
    QVariantMap s;
    KROAppllicationDelegate::addDisplayValues(&s);
    EXPECT_DOUBLE_EQ(s.value("DISPLAY_DPI").toDouble(), 72.0);
    // The fallback is written back as well as returned. DisplayInfo was removed in SetUp, so the
    // 72 found here comes from the call above.
    EXPECT_DOUBLE_EQ(defaults.dictionary("DisplayInfo").value("DisplayDpi").toDouble(), 72.0);

    // Not measurable with the last values stored: they are taken.
    defaults.setObject("DisplayInfo", QVariantMap{{"DisplayHorzPixel", 1920.0}, {"DisplayVertPixel", 1080.0},
                                                  {"DisplayDpi", 96.0}});
    // The map is emptied before each new call, so that a value left by the previous one cannot
    // satisfy the checks.
    s.clear();
    KROAppllicationDelegate::addDisplayValues(&s);
    EXPECT_DOUBLE_EQ(s.value("DISPLAY_DPI").toDouble(), 96.0);
    EXPECT_EQ(s.value("DISPLAY_SIZE").toSizeF(), QSizeF(1920, 1080));

    // A stored dpi of 0 still becomes 72.
    defaults.setObject("DisplayInfo", QVariantMap{{"DisplayHorzPixel", 800.0}, {"DisplayVertPixel", 600.0},
                                                  {"DisplayDpi", 0.0}});
    s.clear();
    KROAppllicationDelegate::addDisplayValues(&s);
    EXPECT_DOUBLE_EQ(s.value("DISPLAY_DPI").toDouble(), 72.0);

    // Measured: pixels over inches, remembered for the next start.
    KROUtilsUnits::setDisplayProvider([] { return std::optional<DisplayDescription>({2540, 1270, 508, 254}); });
    s.clear();
    KROAppllicationDelegate::addDisplayValues(&s);
    // Worked through: 508 mm / 25.4 is 20 inches, and 2540 pixels over 20 inches give 127. The
    // vertical pair gives the same, 1270 over 10 inches, so the result does not depend on the axis
    // used.
    EXPECT_NEAR(s.value("DISPLAY_DPI").toDouble(), 127.0, 1e-9);
    EXPECT_EQ(s.value("DISPLAY_SIZE").toSizeF(), QSizeF(2540, 1270));
    // Reloading first makes the checks look at what was stored and not just at values held in
    // memory. The tolerance is wider here, 1e-4 against 1e-9, so the stored number need not carry
    // the full precision of a double.
    defaults.reload();
    EXPECT_NEAR(defaults.dictionary("DisplayInfo").value("DisplayDpi").toDouble(), 127.0, 1e-4);
    EXPECT_NEAR(defaults.dictionary("DisplayInfo").value("DisplayHorzPixel").toDouble(), 2540.0, 1e-4);
}

TEST_F(SystemSettings, ShippedSettingsAreCompleteAndPointAtTheLoopbackService)
{
    const QString shipped = KROUtilsPaths::systemSettingKROOriginalFilePath();
    const std::optional<QVariantMap> raw = KROUtilsIni::readWindowsIniFile(shipped);
    // An ASSERT and not an EXPECT, because the lines below dereference the optional, which is
    // undefined when the file could not be read.
    ASSERT_TRUE(raw);
    // Nothing in the shipped copy needs a default.
    EXPECT_EQ(KROAppllicationDelegate::checkSystemSettingKRO(*raw), *raw);
    for (const char* key : {"LINK", "ORDER", "LUDB_API", "EXTENDORDER"})
        EXPECT_TRUE(value(*raw, "URL", key).startsWith("http://127.0.0.1:")) << key;
    // The file states its own number of zoom levels, and the names count from zero: a LEVELCNT of
    // 3 would require LEVEL0, LEVEL1 and LEVEL2 to be filled.
    const int levels = value(*raw, "ZOOMLEVEL", "LEVELCNT").toInt();
    for (int i = 0; i < levels; ++i)
        EXPECT_FALSE(value(*raw, "ZOOMLEVEL", QString("LEVEL%1").arg(i).toLatin1().constData()).isEmpty());
}

} // namespace
