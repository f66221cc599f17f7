/*
 * Checks the number, unit and text helpers of KROUtils, from conversion through micrometres and
 * typed input to prices and hexadecimal digits. Most tests walk a table of cases and compare
 * doubles exactly, because the rounding of the single-precision steps belongs to the expected
 * result. Stored ruler unit, default locale and display provider are process-wide, so small guard
 * objects set them and undo them in their destructors. A guard therefore has to stay in scope for
 * as long as the test calls helpers that depend on it.
 */
#include "foundation/utils/KROUtils.h"
#include "support/CLocaleTexts.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

// Readable failure messages for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace lumora;

namespace {

// Sets the stored ruler unit for one test and removes it afterwards.
struct RulerUnit {
    // Stores a settings map that holds nothing but the ruler unit, under the same key that the
    // destructor removes.
    explicit RulerUnit(int unit)
    {
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("DocumentWindowRulerUnit"), unit}});
    }
    // Removes the key instead of putting an earlier value back, so after the guard the ruler unit
    // counts as unset.
    ~RulerUnit() { UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting")); }
};

// Runs a test under a decimal-comma locale.
struct GermanLocale {
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(saved); }
    // Default construction copies the default locale of that moment. Members are initialised
    // before the constructor body runs, so this holds the locale from before the switch to German.
    QLocale saved;
};

// Makes KROUtils measure with a given display description for one scope; nullopt plays the part of
// having no display. The destructor installs an empty provider, not the one that was set before,
// so these guards do not nest.
struct DisplayOverride {
    explicit DisplayOverride(std::optional<DisplayDescription> d)
    {
        // The description is captured by value because the provider is called long after the
        // constructor parameter is gone.
        KROUtils::setDisplayProvider([d] { return d; });
    }
    ~DisplayOverride() { KROUtils::setDisplayProvider({}); }
};

} // namespace

// The value is narrowed to float and the product is rounded to float again, so a third of a
// millimetre gives 333.3333435058594 and not 333.3333333. For pixels the dpi leads through inches:
// 300 / 300 * 25400 = 25400, and the percent row gives 50 / 100 * 25400 = 12700. Page units and
// unknown codes such as 5 or -1 hand the value back untouched; 12.345 is not even narrowed to
// float.
TEST(UnitsConversion, IntoMicrometresKeepsSinglePrecisionSteps)
{
    struct Case {
        int unit;
        double value;
        double dpi;
        double expected;
    } cases[] = {
        {KROUtils::kUnitMM, 10, 0, 10000},
        {KROUtils::kUnitInch, 1, 0, 25400},
        {KROUtils::kUnitPixel, 300, 300, 25400},
        {KROUtils::kUnitPercent, 50, 100, 12700},
        {KROUtils::kUnitMM, 1.0 / 3.0, 0, 333.3333435058594},
        // The float product 0.1f * 1000 rounds back to 100.
        {KROUtils::kUnitMM, 0.1, 0, 100},
        {KROUtils::kUnitMM, 1.0 / 7.0, 0, double(float(1.0 / 7.0) * 1000.0f)},
        {KROUtils::kUnitPage, 12.345, 72, 12.345},
        {5, 12.345, 72, 12.345},
        {-1, -7.5, 72, -7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " value " << c.value);
        EXPECT_EQ(KROUtils::convertMicroMUnitFrom(c.unit, c.value, c.dpi), c.expected);
    }
}

// The way back passes through millimetres as a float. 25400 micrometres become 25.4f, which is
// slightly below 25.4, so dividing by the double 25.4 gives 0.99999998498 inch, and times 72 that
// is 71.9999989 pixels instead of 72. Code that compares converted values has to allow for this,
// although whole millimetres such as 10000 to 10 come out exact.
TEST(UnitsConversion, OutOfMicrometresKeepsSinglePrecisionSteps)
{
    struct Case {
        int unit;
        double microM;
        double dpi;
        double expected;
    } cases[] = {
        {KROUtils::kUnitPixel, 25400, 72, 71.9999989186685},
        {KROUtils::kUnitInch, 25400, 0, 0.9999999849815069},
        {KROUtils::kUnitMM, 25400, 0, double(25.4f)},
        {KROUtils::kUnitPercent, 25400, 100, double(25.4f) / 25.4 * 100},
        {KROUtils::kUnitMM, 10000, 0, 10},
        {KROUtils::kUnitPage, 25400, 72, 25400},
        {5, 25400, 72, 25400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " value " << c.microM);
        EXPECT_EQ(KROUtils::convertMicroMUnitTo(c.unit, c.microM, c.dpi), c.expected);
    }
}

// Rectangles, points and sizes must give the same numbers as converting each coordinate alone,
// with the same float rounding. An origin of 0 stays 0, and width and height are converted like
// the origin, without any offset.
TEST(UnitsConversion, CompositeFormsConvertEachCoordinate)
{
    using gfx::Point;
    using gfx::Rect;
    using gfx::Size;
    EXPECT_EQ(KROUtils::convertMicroMUnitFromFromRect(KROUtils::kUnitMM, Rect(1, 2, 3, 4), 0),
              Rect(1000, 2000, 3000, 4000));
    EXPECT_EQ(KROUtils::convertMicroMUnitToFromRect(KROUtils::kUnitPixel, Rect(25400, 0, 25400, 25400), 72),
              Rect(71.9999989186685, 0, 71.9999989186685, 71.9999989186685));
    EXPECT_EQ(KROUtils::convertMicroMUnitFromFromPoint(KROUtils::kUnitInch, Point{1, 2}, 0), (Point{25400, 50800}));
    EXPECT_EQ(KROUtils::convertMicroMUnitToFromSize(KROUtils::kUnitMM, Size{1000, 500}, 0), (Size{1, 0.5}));

    // One inch as pixels at 72 dpi goes through micrometres and shows the float rounding.
    EXPECT_EQ(KROUtils::convertUnitFrom(KROUtils::kUnitInch, KROUtils::kUnitPixel, 1, 72), 71.9999989186685);
    // The rectangle and point forms change their argument in place, so the result is read from the
    // same variable.
    Rect r(1, 1, 2, 2);
    KROUtils::convertUnitRectFrom(KROUtils::kUnitInch, KROUtils::kUnitPixel, &r, 72);
    EXPECT_EQ(r, Rect(71.9999989186685, 71.9999989186685, 2 * 71.9999989186685, 2 * 71.9999989186685));
    // Equal units on both sides must return the input exactly, here 10 and 20.
    Point p{10, 20};
    KROUtils::convertUnitPointFrom(KROUtils::kUnitMM, KROUtils::kUnitMM, &p, 0);
    EXPECT_EQ(p, (Point{10, 20}));
    KROUtils::convertUnitRectFrom(1, 2, nullptr, 72); // no crash

    // The value is divided by the old dpi and multiplied by the new one: 150 / 72 * 300 = 625. The
    // height below is written as the same expression in the same order, because a plain 30 might
    // differ from it in the last bit.
    EXPECT_EQ(KROUtils::convertValueByDpi(150, 72, 300), 625);
    EXPECT_EQ(KROUtils::convertRectByDpi(Rect(72, 144, 36, 7.2), 72, 300), Rect(300, 600, 150, 7.2 / 72 * 300));
}

// Status 0 means that a resolution could be worked out and 1000 that it could not. Each block sets
// its own display and gives the outputs start values that show whether they were written.
TEST(UnitsDisplay, MeasuresThroughTheDisplayDescription)
{
    {
        // 508 mm are 20 inches, so the horizontal result is 1920 / 20 = 96 dpi. The division uses
        // the truncated 1920 and not 1920.7.
        DisplayOverride d(DisplayDescription{1920.7, 1080, 508, 286});
        int h = 0, v = 0;
        double hd = 0, vd = 0;
        EXPECT_EQ(KROUtils::getDisplayDpi(&h, &v, &hd, &vd), 0);
        EXPECT_EQ(h, 1920); // truncated
        EXPECT_EQ(v, 1080);
        EXPECT_DOUBLE_EQ(hd, 1920 / (508 / 25.4));
        EXPECT_DOUBLE_EQ(vd, 1080 / (286 / 25.4));
    }
    {
        // No physical size: the pixels are reported, the dpi outputs are left alone.
        DisplayOverride d(DisplayDescription{2560, 1440, 0, 0});
        // Starting at -1 tells an untouched output from one that was set to 0.
        int h = -1, v = -1;
        double hd = -1, vd = -1;
        EXPECT_EQ(KROUtils::getDisplayDpi(&h, &v, &hd, &vd), 1000);
        EXPECT_EQ(h, 2560);
        EXPECT_EQ(v, 1440);
        EXPECT_EQ(hd, -1);
        EXPECT_EQ(vd, -1);
    }
    {
        // A pixel width of 0 fails with the same code even though the physical size is known. The
        // null arguments show that a caller may leave out the outputs it does not need.
        DisplayOverride d(DisplayDescription{0, 1440, 600, 340});
        double hd = -1;
        EXPECT_EQ(KROUtils::getDisplayDpi(nullptr, nullptr, &hd, nullptr), 1000);
        EXPECT_EQ(hd, -1);
    }
    {
        // Without a display not even the pixel counts are written, unlike the case with a missing
        // physical size.
        DisplayOverride d(std::nullopt);
        int h = -1;
        EXPECT_EQ(KROUtils::getDisplayDpi(&h, nullptr, nullptr, nullptr), 1000);
        EXPECT_EQ(h, -1);
    }
    // The real (offscreen) screen answers one of the two codes.
    double hd = 0;
    // The last override has ended here, so an empty provider is in place. The outcome depends on
    // the machine, which is why both codes are accepted and the dpi is checked only on success.
    const int32_t status = KROUtils::getDisplayDpi(nullptr, nullptr, &hd, nullptr);
    EXPECT_TRUE(status == 0 || status == 1000);
    if (status == 0) {
        EXPECT_GT(hd, 0);
    }
}

TEST(UnitsDisplay, IntFromDictionaryTakesNumbersOnly)
{
    // A real number is cut off, not rounded, so 3.9 gives 3, and a boolean counts as 0 or 1. The
    // text "12" gives 0, although QVariant itself could convert it. A missing key gives 0 as well,
    // so the result cannot tell a missing entry from a stored zero.
    const QVariantMap d{{"int", 42}, {"big", qlonglong(1) << 40}, {"real", 3.9}, {"text", "12"}, {"yes", true}};
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "int"), 42);
    // 1 << 40 does not fit into 32 bits, so this fails if the value passes through an int on the
    // way.
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "big"), qint64(1) << 40);
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "real"), 3);
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "text"), 0);
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "yes"), 1);
    EXPECT_EQ(KROUtils::getIntFromDictionary(d, "missing"), 0);
}

TEST(UnitsTypedValue, ParsesNumbersAndUnitTexts)
{
    const lumora::testing::CLocaleTexts cTexts;
    // The flags permit a minus sign, a decimal separator and a leading zero. A character that its
    // flag forbids makes the whole text fail: "12.5mm" without decimals is refused, not read as
    // 12. A lone "0" needs no flag, but "05" and "0.5" do, while ".5" has no leading zero.
    // Full-width characters and the U+2212 minus are read like their ASCII forms. Exponents are
    // unknown, so "1e5" is 1 with the unit "e5". Outer spaces are skipped, a tab is not, and a
    // number too large for a float fails.
    struct Case {
        const char16_t* input;
        bool negative, decimal, preZero;
        bool ok;
        double value;
        const char* unit;
    } cases[] = {
        {u"12.5mm", false, true, false, true, 12.5, "mm"},
        {u"12.5mm", false, false, false, false, 0, ""},
        {u"  \u22123 px", true, false, false, true, -3, "px"},
        {u"  \u22123 px", false, false, false, false, 0, ""},
        {u"  -3 px", true, false, false, true, -3, "px"},
        {u"0", false, false, false, true, 0, ""},
        {u"05", false, true, false, false, 0, ""},
        {u"0.5", false, true, false, false, 0, ""},
        {u"05", false, true, true, true, 5, ""},
        {u".5", false, true, false, true, 0.5, ""},
        {u".5", false, false, false, false, 0, ""},
        {u"1.2.3", true, true, true, false, 0, ""},
        {u"12.", true, true, true, true, 12, ""},
        {u"12.mm", true, true, true, true, 12, "mm"},
        {u"\uFF11\uFF12\uFF4D\uFF4D", false, false, false, true, 12, "mm"},
        {u"\u3000\uFF17\u3000inch\u3000", false, false, false, true, 7, "inch"},
        // The number is read in single precision.
        {u"0.1", false, true, true, true, double(0.1f), ""},
        {u"33.3333 %", false, true, false, true, double(33.3333f), "%"},
        {u"1e5", false, true, false, true, 1, "e5"},
        {u"-", true, true, true, false, 0, ""},
        {u"   ", true, true, true, false, 0, ""},
        {u"abc", true, true, true, false, 0, ""},
        {u"+5", true, true, true, false, 0, ""},
        {u"\t5", true, true, true, false, 0, ""},
        {u"99999999999999999999999999999999999999999999", true, true, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        SCOPED_TRACE(input.toStdString());
        // Both outputs start with values that no row expects. A refused text must overwrite them
        // too: the value becomes 0 and the unit no longer reads "before".
        double value = -99;
        QString unit = QStringLiteral("before");
        EXPECT_EQ(KROUtils::getValueAndUnit(&value, &unit, input, c.negative, c.decimal, c.preZero), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(unit, QString::fromUtf8(c.unit));
    }
}

// A null text is turned away before any output is written, unlike the refused texts above, which
// reset value and unit. A caller that ignores the return value would go on with its old numbers.
TEST(UnitsTypedValue, EmptyInputFailsAndLeavesOutputsAlone)
{
    double value = -99;
    QString unit = QStringLiteral("before");
    int code = 77;
    EXPECT_FALSE(KROUtils::getValueAndUnit(&value, &unit, QString(), true, true, true));
    EXPECT_FALSE(KROUtils::getValueAndUnitAndUnitType(&value, &unit, &code, QLatin1String(""), true, true, true));
    EXPECT_EQ(value, -99);
    EXPECT_EQ(unit, QStringLiteral("before"));
    EXPECT_EQ(code, 77);
    EXPECT_FALSE(KROUtils::checkValue(QString()));
}

TEST(UnitsTypedValue, UnitNamesAndTheStoredRulerUnit)
{
    const lumora::testing::CLocaleTexts cTexts;
    // Inches are stored as the ruler unit, so a 2 below for a text that names no unit comes from
    // this setting.
    RulerUnit stored(KROUtils::kUnitInch);
    // Unit names are matched whatever their case or width, so full-width INCH gives 2 like "inch".
    // An inner space is not ignored, which makes "m m" unknown, and unknown names give -1.
    struct Case {
        const char16_t* text;
        int code;
    } cases[] = {
        {u"mm", 1}, {u"MM", 1}, {u"inch", 2}, {u"\uFF29\uFF2E\uFF23\uFF28", 2}, {u"px", 3}, {u"Px", 3},
        {u"%", 4}, {u"cm", -1}, {u"m m", -1}, {u"", 2},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(KROUtils::getUnitType(text), c.code);
    }
    // A null text gives -1 even though a ruler unit is stored.
    EXPECT_EQ(KROUtils::getUnitType(QString()), -1);
    EXPECT_EQ(KROUtils::getSettingUnitType(), 2);

    // A bare number takes the ruler unit; an unknown word fails but still reports -1.
    double value = 0;
    int code = 0;
    QString unit;
    EXPECT_TRUE(KROUtils::getValueAndUnitType(&value, &code, QStringLiteral("12"), false, false, false));
    EXPECT_EQ(code, 2);
    // The number and the unit text are split before the name is looked up. The call therefore
    // fails on "cm" but still reports that text together with the code -1.
    EXPECT_FALSE(KROUtils::getValueAndUnitAndUnitType(&value, &unit, &code, QStringLiteral("3 cm"), false, false, false));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(unit, QStringLiteral("cm"));
    // The unit text keeps the typed capitals; only the lookup of its code ignores case.
    EXPECT_TRUE(KROUtils::getValueAndUnitAndUnitType(&value, &unit, &code, QStringLiteral("4.5 PX"), false, true, false));
    EXPECT_EQ(value, 4.5);
    EXPECT_EQ(unit, QStringLiteral("PX"));
    EXPECT_EQ(code, 3);

    // checkValue judges the number alone and accepts any words behind it, while
    // checkValueAndUnitType also wants a known unit. Both let a minus sign, decimals and a leading
    // zero pass, all of which "-0.5" needs.
    EXPECT_TRUE(KROUtils::checkValue(QStringLiteral("-0.5 anything")));
    EXPECT_FALSE(KROUtils::checkValueAndUnitType(QStringLiteral("-0.5 anything")));
    EXPECT_TRUE(KROUtils::checkValueAndUnitType(QStringLiteral("-0.5mm")));
}

TEST(UnitsTypedValue, RulerUnitDefaultsToPageUnits)
{
    // Removes whatever may be stored, so that the next line really sees an unset preference.
    UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
    EXPECT_EQ(KROUtils::getSettingUnitType(), KROUtils::kUnitPage);
    RulerUnit stored(KROUtils::kUnitPage);
    // Page units have no name: a bare number is still accepted with code 0.
    int code = -5;
    // The value output may be null when only the unit code is wanted. Code 0 is a success here, so
    // callers must test the return value and not the code.
    EXPECT_TRUE(KROUtils::getValueAndUnitType(nullptr, &code, QStringLiteral("12"), false, false, false));
    EXPECT_EQ(code, 0);
}

TEST(UnitsFormat, ValueTextsAndTheNegativeZero)
{
    const lumora::testing::CLocaleTexts cTexts;
    // The unit fixes the number of decimals: two for mm, one for px and %, three for inch. The
    // minus sign is dropped only when the rounded text shows zero: -0.004 mm gives "0.00", but
    // -0.006 rounds to "-0.01". With one decimal, -0.01 px is already zero.
    EXPECT_EQ(KROUtils::stringWithValue(12.5, KROUtils::kUnitMM), QStringLiteral("12.50 mm"));
    EXPECT_EQ(KROUtils::stringWithValue(-0.0001, KROUtils::kUnitMM), QStringLiteral("0.00 mm"));
    EXPECT_EQ(KROUtils::stringWithValue(-0.004, KROUtils::kUnitMM), QStringLiteral("0.00 mm"));
    EXPECT_EQ(KROUtils::stringWithValue(-0.006, KROUtils::kUnitMM), QStringLiteral("-0.01 mm"));
    EXPECT_EQ(KROUtils::stringWithValue(-0.01, KROUtils::kUnitPixel), QStringLiteral("0.0 px"));
    EXPECT_EQ(KROUtils::stringWithValue(50, KROUtils::kUnitPercent), QStringLiteral("50.0 %"));
    EXPECT_EQ(KROUtils::stringWithValue(1, KROUtils::kUnitInch), QStringLiteral("1.000 inch"));
    // Page units and unknown codes have no text, and the result is a null string instead of a bare
    // number.
    EXPECT_TRUE(KROUtils::stringWithValue(1, KROUtils::kUnitPage).isNull());
    EXPECT_TRUE(KROUtils::stringWithValue(1, 5).isNull());

    // The point form keeps the sign of a shown zero.
    EXPECT_EQ(KROUtils::stringWithValueX(1, -0.0001, KROUtils::kUnitMM), QStringLiteral("X: 1.00 mm / Y: -0.00 mm"));
    EXPECT_TRUE(KROUtils::stringWithValueX(1, 2, 0).isNull());

    // What is shown reads back as the same value and unit.
    for (int unit = 1; unit <= 4; ++unit) {
        // -2.5 survives the trip because it needs one decimal, which each of the four units shows,
        // and because a float holds it exactly. A value with more digits would come back rounded
        // to what is shown.
        double value = 0;
        int code = 0;
        EXPECT_TRUE(KROUtils::getValueAndUnitType(&value, &code, KROUtils::stringWithValue(-2.5, unit), true, true, true));
        EXPECT_EQ(value, -2.5);
        EXPECT_EQ(code, unit);
    }
}

TEST(UnitsLocale, DecimalCommaLocaleParsesCommaAndFilesStayC)
{
    // This guard changes Qt's default locale only; the C library keeps its own setting, which is
    // switched separately below.
    GermanLocale german;
    // Also switch the C library where the locale exists; file numbers must not follow it.
    const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
    // If this locale is not installed, setlocale returns null and changes nothing. The checks
    // below hold either way.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    double value = 0;
    QString unit;
    int code = 0;
    EXPECT_TRUE(KROUtils::getValueAndUnitAndUnitType(&value, &unit, &code, QStringLiteral("12,5mm"), false, true, false));
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(unit, QStringLiteral("mm"));
    EXPECT_EQ(code, 1);
    // A number may begin with the separator of the locale, just as ".5" may where the point is
    // used.
    EXPECT_TRUE(KROUtils::getValueAndUnit(&value, &unit, QStringLiteral(",25"), false, true, false));
    EXPECT_EQ(value, 0.25);
    // "." is no separator here: the number ends before it.
    EXPECT_TRUE(KROUtils::getValueAndUnit(&value, &unit, QStringLiteral("12.5mm"), false, true, false));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(unit, QStringLiteral(".5mm"));
    // A second decimal comma makes the text fail as a whole instead of ending the number at "1,2".
    EXPECT_FALSE(KROUtils::getValueAndUnit(&value, &unit, QStringLiteral("1,2,3"), false, true, false));

    EXPECT_EQ(KROUtils::stringWithValue(12.5, KROUtils::kUnitMM), QStringLiteral("12,50 mm"));
    // The sign of a shown zero has to be dropped from the text with a comma too.
    EXPECT_EQ(KROUtils::stringWithValue(-0.0001, KROUtils::kUnitMM), QStringLiteral("0,00 mm"));
    EXPECT_TRUE(KROUtils::getValueAndUnitType(&value, &code, KROUtils::stringWithValue(-2.5, 1), true, true, true));
    EXPECT_EQ(value, -2.5);
    // Prices group with "," whatever the locale.
    EXPECT_EQ(KROUtils::priceString(1234567, false), QStringLiteral("1,234,567"));

    // Texts for files.
    EXPECT_EQ(gfx::stringFromRect(gfx::Rect(0.5, -1.25, 100, 2.5)), QStringLiteral("{{0.5, -1.25}, {100, 2.5}}"));
    // Reading the text back must give the same rectangle, so writing and parsing have to agree on
    // the point as separator.
    EXPECT_EQ(gfx::rectFromString(QStringLiteral("{{0.5, -1.25}, {100, 2.5}}")), gfx::Rect(0.5, -1.25, 100, 2.5));
    lumora::testing::TempDir dir;
    const QString path = dir.file(QStringLiteral("n.ini"));
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {{"S", QVariantMap{{"v", 12.5}, {"w", QStringLiteral("1.5")}}}}));
    // The outer key becomes the section "[S]" and each inner entry a "key = value" line. The
    // double 12.5 is written with a point although both locales may ask for a comma.
    EXPECT_EQ(lumora::testing::TempDir::read(path), QByteArray("[S]\nv = 12.5\nw = 1.5\n"));

    // The guard does not cover the C library, so its numeric locale is put back here. The name was
    // copied into a std::string because later setlocale calls may overwrite the buffer that the
    // first one returned.
    std::setlocale(LC_NUMERIC, savedC.c_str());
}

TEST(UnitsText, WidthConversionKeepsLength)
{
    // Full-width forms lie 0xFEE0 above their ASCII characters, so U+FF11 becomes U+0031, the
    // digit 1. The ideographic space U+3000 and the minus U+2212 lie outside that range and need
    // mappings of their own. The hiragana at the end has no narrow form and stays. Each character
    // gives exactly one, so positions in the text remain valid.
    const QString full = QString::fromUtf16(u"\uFF11\uFF12\u3000\uFF4D\uFF4D\u2212\uFF01\uFF5E\u3042");
    const QString half = KROUtils::convertToNormalSize(full);
    EXPECT_EQ(half, QString::fromUtf16(u"12 mm-!~\u3042"));
    EXPECT_EQ(half.size(), full.size());
    // The other way adds the same offset, U+0041 to U+FF21, and again treats the space apart.
    // Characters outside ASCII, such as U+00E9, pass through unchanged.
    EXPECT_EQ(KROUtils::convertToEMSize(QStringLiteral("A 1~")), QString::fromUtf16(u"\uFF21\u3000\uFF11\uFF5E"));
    EXPECT_EQ(KROUtils::convertToEMSize(QString::fromUtf16(u"\u3042\u00E9")), QString::fromUtf16(u"\u3042\u00E9"));
}

TEST(UnitsText, NameAndKatakanaChecks)
{
    // A point is refused only at the start, so ".hidden" fails and "a.b" passes. The other refused
    // characters fail in the middle of a name as well, and the yen sign U+00A5 is one of them.
    struct Case {
        const char16_t* name;
        bool ok;
    } names[] = {
        {u".hidden", false}, {u"a/b", false}, {u"a:b", false}, {u"a*b", false}, {u"a\u00A5b", false},
        {u"say \"hi\"", false}, {u"a<b", false}, {u"a>b", false}, {u"a|b", false}, {u"why?", false},
        {u"Photo Book 2024", true}, {u"a.b", true}, {u"\u5199\u771F", true},
    };
    for (const Case& c : names)
        EXPECT_EQ(KROUtils::checkInputString(QString::fromUtf16(c.name)), c.ok) << QString::fromUtf16(c.name).toStdString();

    // A null text passes, so a field that must be filled in needs a separate check. Of the
    // full-width signs, the voiced U+30F4 and the long vowel mark U+30FC count as katakana.
    EXPECT_TRUE(KROUtils::checkKatakanaString(QString()));
    EXPECT_TRUE(KROUtils::checkKatakanaString(QString::fromUtf16(u"\u30AB\u30BF\u30AB\u30CA\u30F4\u30FC")));
    EXPECT_FALSE(KROUtils::checkKatakanaString(QString::fromUtf16(u"\u304B\u306A")));         // hiragana
    EXPECT_FALSE(KROUtils::checkKatakanaString(QString::fromUtf16(u"\u30AB\u30BFA")));        // a Latin letter
    EXPECT_FALSE(KROUtils::checkKatakanaString(QString::fromUtf16(u"\uFF76\uFF80")));        // half-width katakana
}

TEST(UnitsText, PriceTexts)
{
    // The tax adds a tenth and the sum is rounded to a whole number: 1234567 * 1.1 = 1358023.7
    // gives 1,358,024, and 15 gives 16.5 and then 17. The minus sign does not count as a digit
    // when grouping, so -1234 is "-1,234".
    struct Case {
        qint64 price;
        bool tax;
        const char* text;
    } cases[] = {
        {0, false, "0"},           {999, false, "999"},         {1000, false, "1,000"},
        {-1234, false, "-1,234"},  {1234567890123, false, "1,234,567,890,123"},
        {1000, true, "1,100"},     {1234567, true, "1,358,024"}, {5, true, "6"},  // 5.5 rounds up
        {15, true, "17"},          {0, true, "0"},
    };
    for (const Case& c : cases) {
        const QString text = c.tax ? KROUtils::priceStringAtTaxIncluded(c.price, false)
                                   : KROUtils::priceString(c.price, false);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.price;
    }
    // The labels are looked up instead of written out, so the test holds in any interface
    // language. They must not be empty, or the comparisons below would pass without any label
    // being appended.
    const QString yen = localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
    const QString taxLabel = localizedString(QStringLiteral("STR_CONV_PRICE_LBL"));
    ASSERT_FALSE(yen.isEmpty());
    ASSERT_FALSE(taxLabel.isEmpty());
    EXPECT_EQ(KROUtils::priceString(1000, true), QStringLiteral("1,000") + yen);
    EXPECT_EQ(KROUtils::priceStringAtTaxIncluded(1000, true), QStringLiteral("1,100") + taxLabel);
}

TEST(UnitsText, Hexadecimal)
{
    // Anything but a hexadecimal digit gives -1, including the terminating zero character, so a
    // caller has to test for -1 before using the result.
    const std::pair<char, int> digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                           {'f', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {'\0', -1}};
    for (const auto& [c, v] : digits)
        EXPECT_EQ(KROUtils::hexCharToValue(c), v) << int(c);

    // A character that is no digit counts as 0 but still takes up a place: "1g" is 1 * 16 + 0 = 16
    // and "g1" is 0 * 16 + 1 = 1. Full-width digits are not converted here, so a full-width 1
    // followed by a plain 1 gives 1 and not 17.
    const std::pair<const char16_t*, qint64> texts[] = {
        {u"1f", 31}, {u"1g", 16}, {u"FF", 255}, {u"", 0}, {u"g1", 1}, {u"\uFF11\u0031", 1}, {u"7fffffffffffffff", 0x7fffffffffffffffLL},
    };
    for (const auto& [t, v] : texts)
        EXPECT_EQ(KROUtils::intFrom16Str(QString::fromUtf16(t)), v) << QString::fromUtf16(t).toStdString();
    // Longer texts wrap rather than overflow.
    KROUtils::intFrom16Str(QStringLiteral("ffffffffffffffffffffffffffffffffffff"));
}
