/*
 * Checks the conversion between boxes on a page and box templates, which store positions as
 * percentages of a mount area. One way leads from a rectangle and angle through
 * getOutputBoxLocatesElement to a section of text values, with getOutputBoxLocates numbering the
 * sections for a whole page. The other leads from a template, built in memory or read from an INI
 * file, through getBoxLocatesAllOffset or getBoxLocates back to rectangles and degrees. Expected
 * numbers largely follow from two mount areas side by side, mountA and mountB. Tests keep no
 * common state, except that one changes the process locale and restores it.
 */
#include "objects/KROBoxTemplate.h"

#include "../support/MemoryBudget.h"
#include "../support/TempDir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Mount area "a": box rectangle (100, 100, 1000, 800) inside the maximal (80, 80, 1040, 840).
QVariantMap mountA()
{
    // Percentages refer to the box rectangle, x 100 to 1100 and y 100 to 900. The maximal
    // rectangle reaches 20 further on every side, and that strip is the edge zone where an edge
    // snaps to 0 or 100 percent.
    return {{"Offset", "a"},
            {"BoxMountAreaBox", gfx::stringFromRect({100, 100, 1000, 800})},
            {"BoxMountAreaMax", gfx::stringFromRect({80, 80, 1040, 840})}};
}

QVariantMap mountB()
{
    // The upper-case name is deliberate for these tests: sections ask for "b" and have to find
    // this area all the same.
    return {{"Offset", "B"},
            {"BoxMountAreaBox", gfx::stringFromRect({1300, 100, 600, 800})},
            {"BoxMountAreaMax", gfx::stringFromRect({1280, 80, 640, 840})}};
}

QVariantMap boxArea()
{
    return {{"BoxArea", "A01"}, {"BoxAreaName", "two-up"}, {"BoxMountArea", QVariantList{mountA(), mountB()}}};
}

QVariantMap section(const char* offset, const char* x1, const char* y1, const char* x2, const char* y2,
                    const char* rotate)
{
    // Numbers are kept as text, the form they have in the file, so a section built here can be
    // compared directly with one that was written or read.
    return {{"offset", offset}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"rotate", rotate}};
}

QVariantMap exampleTemplate()
{
    // The section describes the box (90, 300, 500, 200) in area "a". Its right edge is (590 - 100)
    // / 1000 = 49 percent, its top (300 - 100) / 800 = 25 percent, and its left edge lies in the
    // edge zone, hence 0.
    return {{"information", QVariantMap{{"boxid", "A01"}}}, {"num1", section("a", "0.0", "25.0", "49.0", "50.0", "0.0")}};
}

gfx::Rect rectOf(const QVariant& entry)
{
    return gfx::rectFromString(entry.toMap().value("box_rect").toString());
}

} // namespace

TEST(BoxTemplate, SectionOfOneBoxByPlaceAndAngle)
{
    struct Case {
        const char* what;
        gfx::Rect box;
        // Angles very close to a multiple of 90 count as upright: 180.04 and 90.03 do, 90.06 does
        // not. Upright boxes are clipped to the page and clamped to 0 to 100 percent, other angles
        // are not. The text has one decimal, so 90.06 becomes "90.1".
        double degree;
        gfx::Size page;
        const char *x1, *y1, *x2, *y2, *rotate;
    };
    const gfx::Size large{4000, 4000};
    // In the 90.03 row the turned box covers x 240 to 440 and y 150 to 650, and the page cuts it
    // at 620. Turned back, the remaining 470 x 200 box around (340, 385) starts at (105, 285),
    // which is 0.5 and 23.1 percent. At 90.06 there is no clipping, yet the left edge at 90 still
    // snaps to 0.
    const Case cases[] = {
        {"worked example: left edge in the edge zone", {90, 300, 500, 200}, 0, large, "0.0", "25.0", "49.0", "50.0", "0.0"},
        {"edge exactly on the box rectangle counts as edge zone", {100, 300, 500, 200}, 0, large, "0.0", "25.0", "50.0", "50.0", "0.0"},
        {"far edges in the edge zone give 100", {600, 500, 510, 415}, 0, large, "50.0", "50.0", "100.0", "100.0", "0.0"},
        {"30 degrees: past the page and below 0 percent kept", {-50, 300, 500, 200}, 30, large, "-15.0", "25.0", "35.0", "50.0", "30.0"},
        {"0 degrees: clipped to the page and clamped to 0", {-50, 300, 500, 200}, 0, large, "0.0", "25.0", "35.0", "50.0", "0.0"},
        {"30 degrees: beyond 100 percent kept", {900, 300, 300, 200}, 30, large, "80.0", "25.0", "110.0", "50.0", "30.0"},
        {"0 degrees: beyond 100 percent clamped", {900, 300, 300, 200}, 0, large, "80.0", "25.0", "100.0", "50.0", "0.0"},
        {"180 degrees counts as upright", {900, 300, 300, 200}, 180.04, large, "80.0", "25.0", "100.0", "50.0", "180.0"},
        {"90.03 degrees: turned box clipped to the page", {90, 300, 500, 200}, 90.03, {4000, 620}, "0.5", "23.1", "47.5", "48.1", "90.0"},
        {"90.06 degrees: any angle, not clipped", {90, 300, 500, 200}, 90.06, {4000, 620}, "0.0", "25.0", "49.0", "50.0", "90.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = KROBoxTemplate::getOutputBoxLocatesElement(boxArea(), c.page, c.box, c.degree);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->value("offset").toString(), "a");
        EXPECT_EQ(s->value("x1").toString(), c.x1);
        EXPECT_EQ(s->value("y1").toString(), c.y1);
        EXPECT_EQ(s->value("x2").toString(), c.x2);
        EXPECT_EQ(s->value("y2").toString(), c.y2);
        EXPECT_EQ(s->value("rotate").toString(), c.rotate);
    }
}

TEST(BoxTemplate, BoxOutsideEveryMountAreaYieldsNoSection)
{
    EXPECT_FALSE(KROBoxTemplate::getOutputBoxLocatesElement(boxArea(), {4000, 4000}, {2000, 2000, 100, 100}, 0));
    // The centre decides: a box reaching into "a" with its centre outside is left out too.
    EXPECT_FALSE(KROBoxTemplate::getOutputBoxLocatesElement(boxArea(), {4000, 4000}, {1000, 900, 400, 400}, 0));
    // A box rectangle without extent cannot scale percentages.
    QVariantMap flat = mountA();
    // The maximal rectangle is untouched and still holds the box centre, so the zero width alone
    // is what rejects the box; dividing by it would give no percentage.
    flat["BoxMountAreaBox"] = gfx::stringFromRect({100, 100, 0, 800});
    const QVariantMap area{{"BoxArea", "Z"}, {"BoxMountArea", QVariantList{flat}}};
    EXPECT_FALSE(KROBoxTemplate::getOutputBoxLocatesElement(area, {4000, 4000}, {90, 300, 500, 200}, 0));
}

TEST(BoxTemplate, BoxMovesToTheMountAreaThatHoldsItWhole)
{
    // The centre lies in a's maximal rectangle only, but after snapping the whole box fits only a
    // wider area listed later.
    QVariantMap wide{{"Offset", "w"},
                     {"BoxMountAreaBox", gfx::stringFromRect({0, 0, 2000, 1000})},
                     {"BoxMountAreaMax", gfx::stringFromRect({0, 0, 2000, 1000})}};
    const QVariantMap area{{"BoxArea", "W"}, {"BoxMountArea", QVariantList{mountA(), wide}}};
    // The box centre (1100, 400) picks "a" first, but the right edge at 1300 is beyond its limit
    // of 1120. The percentages are then worked out from the wide area: 900 / 2000 = 45 and 1300 /
    // 2000 = 65.
    const auto s = KROBoxTemplate::getOutputBoxLocatesElement(area, {4000, 4000}, {900, 300, 400, 200}, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value("offset").toString(), "w");
    EXPECT_EQ(s->value("x1").toString(), "45.0");
    EXPECT_EQ(s->value("x2").toString(), "65.0");
}

TEST(BoxTemplate, PlacingTheWorkedExample)
{
    struct Case {
        bool h, v;
        const char* rotate;
        gfx::Rect rect;
        float degree;
    };
    // Here a box is mirrored within its own mount area, about the centre (600, 500) of the maximal
    // rectangle. The left edge of 0 percent expands to 80, so the box spans 80 to 590 and its
    // mirror image 610 to 1120. One mirroring reverses the angle, two cancel out and keep 30.
    const Case cases[] = {
        {false, false, "0.0", {80, 300, 510, 200}, 0},
        {true, false, "0.0", {610, 300, 510, 200}, 0},
        {false, true, "0.0", {80, 500, 510, 200}, 0},
        {true, true, "30.0", {610, 500, 510, 200}, 30},
        {true, false, "30.0", {610, 300, 510, 200}, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "h " << c.h << " v " << c.v << " rotate " << c.rotate);
        QVariantMap t = exampleTemplate();
        QVariantMap s = t["num1"].toMap();
        s["rotate"] = c.rotate;
        // The inner map is a copy, so the changed section has to be stored back to take effect.
        t["num1"] = s;
        const QVariantList list = KROBoxTemplate::getBoxLocatesAllOffset(t, {mountA(), mountB()}, c.h, c.v);
        ASSERT_EQ(list.size(), 1);
        const QVariantMap e = list[0].toMap();
        EXPECT_EQ(e.value("box_index").toInt(), 1);
        EXPECT_EQ(rectOf(e), c.rect);
        EXPECT_EQ(e.value("box_degree").toFloat(), c.degree);
    }
}

TEST(BoxTemplate, DrawingMirrorsAboutTheCentreOfAllMountAreas)
{
    QVariantMap t = exampleTemplate();
    // 0 and 100 percent expand to the maximal rectangle, x 1280 to 1920 and y from 80, while 50
    // percent is taken from the box rectangle: 100 + 400 = 500. That makes the height 420 rather
    // than 400.
    t["num2"] = section("b", "0.0", "0.0", "100.0", "50.0", "10.0");
    // No mount area has this name, so the section must not show up among the keys below.
    t["num3"] = section("missing", "0.0", "0.0", "100.0", "50.0", "0.0");
    // All maximal rectangles: x 80..1920, y 80..920, centre (1000, 500).
    const QVariantMap plain = KROBoxTemplate::getBoxLocates(t, {mountA(), mountB()}, false, false);
    ASSERT_EQ(plain.keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(rectOf(plain["a"].toList()[0]), gfx::Rect(80, 300, 510, 200));
    EXPECT_EQ(rectOf(plain["b"].toList()[0]), gfx::Rect(1280, 80, 640, 420));
    EXPECT_EQ(plain["b"].toList()[0].toMap().value("box_index").toInt(), 2);

    // Unlike getBoxLocatesAllOffset, this mirrors about the centre of the whole spread: the box
    // from 80 to 590 moves to 2000 - 590 = 1410. It now lies over the other area but is still
    // filed under "a", the name in its section.
    const QVariantMap both = KROBoxTemplate::getBoxLocates(t, {mountA(), mountB()}, true, true);
    EXPECT_EQ(rectOf(both["a"].toList()[0]), gfx::Rect(1410, 500, 510, 200));
    EXPECT_EQ(rectOf(both["b"].toList()[0]), gfx::Rect(80, 500, 640, 420));
    EXPECT_EQ(both["b"].toList()[0].toMap().value("box_degree").toFloat(), 10.0f);
    const QVariantMap h = KROBoxTemplate::getBoxLocates(t, {mountA(), mountB()}, true, false);
    EXPECT_EQ(h["b"].toList()[0].toMap().value("box_degree").toFloat(), -10.0f);
}

TEST(BoxTemplate, WrittenAndReadBackEqualInPlainTextOrder)
{
    TempDir dir;
    QVariantMap t{{"information", QVariantMap{{"boxid", "A01"}}}};
    const gfx::Rect boxes[] = {{90, 300, 500, 200}, {600, 500, 510, 415}, {1400, 200, 300, 300}};
    int n = 1;
    for (const gfx::Rect& b : boxes)
        t[QStringLiteral("num%1").arg(n++)] = *KROBoxTemplate::getOutputBoxLocatesElement(boxArea(), {4000, 4000}, b, 0);
    // Filling up to eleven boxes makes the section order visible: as text, num10 and num11 come
    // before num2.
    for (; n <= 11; ++n)
        t[QStringLiteral("num%1").arg(n)] = section("b", "10.0", "10.0", "20.0", "20.0", "0.0");

    const QString path = dir.file("user/boxes/A01/layout.ini");
    IniError error;
    // The folders user/boxes/A01 do not exist yet in the temporary directory, so the writer has to
    // create them.
    ASSERT_TRUE(KROBoxTemplate::writeBoxTemplateFile(path, t, &error)) << error.description.toStdString();
    const QByteArray text = TempDir::read(path);
    EXPECT_TRUE(text.startsWith("[information]\nboxid = A01\n[num1]\noffset = a\nrotate = 0.0\nx1 = 0.0\nx2 = "
                                "49.0\ny1 = 25.0\ny2 = 50.0\n[num10]\n"))
        << text.toStdString();
    EXPECT_LT(text.indexOf("[num11]"), text.indexOf("[num2]"));

    const auto back = KROBoxTemplate::readBoxTemplateFile(path, &error);
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_FALSE(error.isSet());
    // The maps can be equal because the values stay text all the way; nothing is parsed and
    // formatted again between writing and comparing.
    EXPECT_EQ(*back, t);
    // Text order in the file must not hide a box: the boxes are looked up by number from 1, so all
    // eleven are found.
    EXPECT_EQ(KROBoxTemplate::getBoxLocatesAllOffset(*back, {mountA(), mountB()}, false, false).size(), 11);
}

TEST(BoxTemplate, NumbersAreWrittenInTheCLocale)
{
    // A default-constructed QLocale takes the current default, which makes this the value to
    // restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because setlocale returns a pointer to storage that the next call may
    // overwrite.
    const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
    // Not every machine has the German locale; where it has, the C library formats with a comma.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const auto s = KROBoxTemplate::getOutputBoxLocatesElement(boxArea(), {4000, 4000}, {90, 300, 500, 200}, 12.5);
    // Both locales are put back before the first assertion, so a failing one cannot leave German
    // number formats to the tests that follow.
    std::setlocale(LC_NUMERIC, savedC.c_str());
    QLocale::setDefault(saved);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value("x2").toString(), "49.0");
    EXPECT_EQ(s->value("rotate").toString(), "12.5");
}

TEST(BoxTemplate, ReadingStopsAtTheFirstGapAndAcceptsUpperCaseKeys)
{
    TempDir dir;
    // The second section is absent on purpose, and the first one uses capitals in its offset and
    // its coordinate keys.
    const QString gap = dir.write("gap.ini",
                                  "[information]\nboxid = A01\n"
                                  "[num1]\noffset = A\nX1 = 0.0\nY1 = 25.0\nX2 = 49.0\nY2 = 50.0\nrotate = 0.0\n"
                                  "[num3]\noffset = a\nx1 = 1.0\ny1 = 1.0\nx2 = 2.0\ny2 = 2.0\nrotate = 0.0\n");
    const auto t = KROBoxTemplate::readBoxTemplateFile(gap);
    ASSERT_TRUE(t);
    const QVariantList list = KROBoxTemplate::getBoxLocatesAllOffset(*t, {mountA()}, false, false);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(rectOf(list[0]), gfx::Rect(80, 300, 510, 200));
    // The section says "A", but the result is filed under the lower-case name, so callers have to
    // look it up that way.
    EXPECT_EQ(KROBoxTemplate::getBoxLocates(*t, {mountA()}, false, false).value("a").toList().size(), 1);

    // Past the gap nothing is read, so nothing there can spoil the file.
    const QString junkPastGap = dir.write("junk.ini", "[information]\nboxid = A01\n[num2]\noffset = a\nx1 = junk\n");
    const auto empty = KROBoxTemplate::readBoxTemplateFile(junkPastGap);
    // Without a num1 section the file is still a valid template, one with no boxes. That is
    // different from a failed read, which gives no value at all.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(KROBoxTemplate::getBoxLocatesAllOffset(*empty, {mountA()}, false, false).isEmpty());
}

TEST(BoxTemplate, SectionWithUnknownMountAreaIsSkippedButKeepsItsNumber)
{
    QVariantMap t = exampleTemplate();
    // An unknown area is not a gap: reading goes on with num2, and box_index stays 2 instead of
    // being renumbered, so it still points at the section it came from.
    t["num1"] = section("zz", "0.0", "25.0", "49.0", "50.0", "0.0");
    t["num2"] = section("a", "0.0", "25.0", "49.0", "50.0", "0.0");
    const QVariantList list = KROBoxTemplate::getBoxLocatesAllOffset(t, {mountA()}, false, false);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toMap().value("box_index").toInt(), 2);
}

TEST(BoxTemplate, MalformedTemplatesGiveAnErrorNotACrash)
{
    TempDir dir;
    const QByteArray head = "[information]\nboxid = A01\n";
    const QByteArray good = "offset = a\nx1 = 0.0\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = 0.0\n";
    QByteArray many = head;
    // Each of these sections is valid, so the number of boxes, one above the limit, is the sole
    // reason for the error.
    for (int n = 1; n <= KROBoxTemplate::kMaxBoxCount + 1; ++n)
        many += "[num" + QByteArray::number(n) + "]\n" + good;
    struct Case {
        const char* what;
        QByteArray text;
        int code;
    };
    // Every row carries one defect in an otherwise complete file. The broken second box shows that
    // a file is refused as a whole rather than cut down to its good sections. The nan and 1e30
    // rows matter because both parse as numbers, so a successful conversion alone is not enough.
    const Case cases[] = {
        {"no information section", "[num1]\n" + good, KROBoxTemplate::kErrorMalformed},
        {"empty box area id", "[information]\nboxid =\n[num1]\n" + good, KROBoxTemplate::kErrorMalformed},
        {"no offset", head + "[num1]\nx1 = 0.0\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"no y2", head + "[num1]\noffset = a\nx1 = 0.0\ny1 = 25.0\nx2 = 49.0\nrotate = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"no rotate", head + "[num1]\noffset = a\nx1 = 0.0\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\n", KROBoxTemplate::kErrorMalformed},
        {"text in a number", head + "[num1]\noffset = a\nx1 = left\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"decimal comma", head + "[num1]\noffset = a\nx1 = 0,5\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"huge number", head + "[num1]\noffset = a\nx1 = 1e30\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"not a number", head + "[num1]\noffset = a\nx1 = 0.0\ny1 = 25.0\nx2 = 49.0\ny2 = 50.0\nrotate = nan\n", KROBoxTemplate::kErrorMalformed},
        {"second box broken", head + "[num1]\n" + good + "[num2]\noffset = a\nx1 = 0.0\n", KROBoxTemplate::kErrorMalformed},
        {"too many boxes", many, KROBoxTemplate::kErrorMalformed},
        {"not UTF-8", head + "[num1]\noffset = \xff\xfe\n", IniError::kReadNotUTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("bad.ini", c.text);
        // A new error for each row keeps a code from the previous one from passing the check.
        IniError error;
        EXPECT_FALSE(KROBoxTemplate::readBoxTemplateFile(path, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.description.isEmpty());
    }
    IniError error;
    EXPECT_FALSE(KROBoxTemplate::readBoxTemplateFile(dir.file("none.ini"), &error));
    EXPECT_EQ(error.code, IniError::kReadNoSuchFile);
    EXPECT_FALSE(KROBoxTemplate::readBoxTemplateFile(QString(), &error));
    EXPECT_EQ(error.code, IniError::kReadNoPath);

    // Sections handed over in memory are checked the same way: broken ones are left out.
    QVariantMap t = exampleTemplate();
    // In memory the rule is softer than for files: the unusable section is dropped and num1
    // survives. Tried here are missing keys, an entry that is no map, and "inf", which parses but
    // is not finite.
    t["num2"] = QVariantMap{{"offset", "a"}, {"x1", "junk"}};
    t["num3"] = QVariant(42);
    t["num4"] = section("a", "inf", "0.0", "1.0", "1.0", "0.0");
    EXPECT_EQ(KROBoxTemplate::getBoxLocatesAllOffset(t, {mountA()}, true, true).size(), 1);
    EXPECT_EQ(KROBoxTemplate::getBoxLocates(t, {mountA()}, true, true).value("a").toList().size(), 1);
}

TEST(BoxTemplate, ReadingASmallTemplateTakesLittleMemory)
{
    TempDir dir;
    const QString path = dir.write("t.ini", "[information]\nboxid = A01\n[num1]\noffset = a\nx1 = 0.0\ny1 = 25.0\n"
                                            "x2 = 49.0\ny2 = 50.0\nrotate = 0.0\n");
    // The budget is 8 MiB in total, and below no single request may reach 1 MiB. The file is about
    // a hundred bytes, so a buffer sized for the largest template would show up here.
    const auto run = lumora::testing::runWithinBudget(8 << 20, [&] { return KROBoxTemplate::readBoxTemplateFile(path).has_value(); });
    EXPECT_EQ(run.outcome, lumora::testing::BudgetOutcome::True);
    EXPECT_LT(run.largestRequest, size_t(1) << 20);
}

TEST(BoxTemplate, WriteFailureIsReported)
{
    TempDir dir;
    // A plain file stands where a folder is needed, so creating the path fails even for a user who
    // may write anywhere.
    const QString blocker = dir.write("file", "x");
    IniError error;
    EXPECT_FALSE(KROBoxTemplate::writeBoxTemplateFile(blocker + "/sub/t.ini", exampleTemplate(), &error));
    EXPECT_EQ(error.code, IniError::kWriteCannotCreate);
}

TEST(BoxTemplate, BoxAreasAndMountAreasByIdPointAndRect)
{
    // The wanted area comes second and has two mount areas against one in the first, so the size
    // of 2 proves the right entry was found. The id is given in lower case and has to match "A01".
    const QVariantList areas{QVariantMap{{"BoxArea", "X9"}, {"BoxMountArea", QVariantList{mountB()}}}, boxArea()};
    const auto byId = KROBoxTemplate::getBoxAreaWithId(areas, "a01");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->size(), 2);
    EXPECT_FALSE(KROBoxTemplate::getBoxAreaWithId(areas, "A02"));

    EXPECT_EQ(KROBoxTemplate::getBoxMountAreaWithId(*byId, "b")->value("Offset").toString(), "B");
    EXPECT_FALSE(KROBoxTemplate::getBoxMountAreaWithId(*byId, "c"));
    // The near corner (80, 80) belongs to the maximal rectangle, so the test is inclusive there
    // and exclusive at the far edges.
    EXPECT_EQ(KROBoxTemplate::getBoxMountAreaWithPoint(*byId, {80, 80})->value("Offset").toString(), "a");
    // The far edges of the maximal rectangle lie outside it.
    EXPECT_FALSE(KROBoxTemplate::getBoxMountAreaWithPoint(*byId, {1120, 500}));
    EXPECT_EQ(KROBoxTemplate::getBoxMountAreaWithRectDegree(*byId, {100, 400, 1000, 100}, 0)->value("Offset").toString(), "a");
    // Turned by 90 degrees the same rectangle is 1000 high: it fits in neither.
    EXPECT_FALSE(KROBoxTemplate::getBoxMountAreaWithRectDegree(*byId, {100, 400, 1000, 100}, 90));
    // Turned about its centre (1600, 600) the box becomes 400 x 600 and spans x 1400 to 1800 and y
    // 300 to 900, which fits inside the 840 high area.
    EXPECT_EQ(KROBoxTemplate::getBoxMountAreaWithRectDegree(*byId, {1300, 400, 600, 400}, 90)->value("Offset").toString(), "B");

    // The union runs from the left edge of "a" at 80 to the right edge of "B" at 1920, gap
    // included, hence 1840 wide.
    EXPECT_EQ(KROBoxTemplate::getAllBoxMountArea(*byId), gfx::Rect(80, 80, 1840, 840));
    EXPECT_EQ(KROBoxTemplate::getAllBoxMountArea({}), gfx::Rect());

    // Mirrored about the page centre (1000, 500): a's maximal rectangle runs from x 880 to 1920.
    const auto mirrored = KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(
        areas, "A01", {1800, 300}, true, false, {1000, 500});
    ASSERT_TRUE(mirrored);
    // The mirrored list keeps the order of the areas, so "a" is still first. Its box rectangle
    // goes from x 100 to 1100 over to 900 to 1900, mirrored together with the maximal one.
    const QVariantMap a = mirrored->at(0).toMap();
    EXPECT_EQ(gfx::rectFromString(a.value("BoxMountAreaMax").toString()), gfx::Rect(880, 80, 1040, 840));
    EXPECT_EQ(gfx::rectFromString(a.value("BoxMountAreaBox").toString()), gfx::Rect(900, 100, 1000, 800));
    // The book definition's own list is left as it was.
    EXPECT_EQ(byId->at(0).toMap(), mountA());
    const auto vert = KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(
        areas, "A01", {100, 900}, false, true, {1000, 500});
    ASSERT_TRUE(vert);
    // The area runs from y 80 to 920, symmetric about 500, so a vertical mirroring maps it onto
    // itself.
    EXPECT_EQ(gfx::rectFromString(vert->at(0).toMap().value("BoxMountAreaMax").toString()), gfx::Rect(80, 80, 1040, 840));
    EXPECT_FALSE(KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(areas, "A01", {3000, 3000},
                                                                                         false, false, {1000, 500}));
    EXPECT_FALSE(KROBoxTemplate::getBoxAreaWithIdByPointIsHReverseIsVReverseCenterPoint(areas, "nope", {100, 100},
                                                                                         false, false, {1000, 500}));
}

TEST(BoxTemplate, SquareAndUprightForms)
{
    // The shorter side may be a little less than the longer one: 91 of 100 still counts as square,
    // 90 does not, in either direction. A size of zero counts as square, so callers cannot take
    // true as a sign of a real extent.
    const struct {
        gfx::Size size;
        bool square;
    } squares[] = {{{100, 91}, true}, {{100, 90}, false}, {{100, 100}, true}, {{91, 100}, true}, {{0, 0}, true}};
    for (const auto& c : squares) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(KROBoxTemplate::isSquare({{0, 0}, c.size}), c.square);
    }
    // The question is whether the shape stands upright once turned. Sides swap from 45 up to but
    // not including 135, and from 225 up to but not including 315. This differs from isLeanTo90 of
    // KROBoxObject, which still includes 135. Angles are reduced first, so -90 acts as 270 and 720
    // as 0, and equal sides count as upright.
    const struct {
        gfx::Size size;
        double degree;
        bool upright;
    } forms[] = {{{100, 50}, 90, true},   {{100, 50}, 0, false},  {{50, 100}, 0, true},   {{100, 100}, 0, true},
                 {{50, 100}, 90, false},  {{100, 50}, 45, true},  {{100, 50}, 135, false}, {{100, 50}, -90, true},
                 {{100, 50}, 314.9, true}, {{100, 50}, 315, false}, {{50, 100}, 720, true}};
    for (const auto& c : forms) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height << " at " << c.degree);
        EXPECT_EQ(KROBoxTemplate::isVerticalImageOrBox({{10, 10}, c.size}, c.degree), c.upright);
    }
}

namespace {

// The part of the object contract the template builder reads.
struct PageObjectStub {
    // The builder accepts any pointer type with the methods below, so no base class is needed. The
    // tests fill the fields by position, so their order here has to stay type, rectangle, degree
    // and the two mirror flags.
    long type = kObjectTypeBox;
    // In micrometres, unlike the mount areas and the page size, which are in pixels; the builder
    // converts with the dpi it is given.
    gfx::Rect microM;
    double degree = 0;
    bool hReverse = false;
    bool vReverse = false;
    long objectType() const { return type; }
    gfx::Rect getRect() const { return microM; }
    double rotateDegree() const { return degree; }
    bool isHReverse() const { return hReverse; }
    bool isVReverse() const { return vReverse; }
};

// At 25.4 dpi one pixel is one millimetre.
gfx::Rect mm(double x, double y, double w, double h)
{
    // 1000 micrometres / 25400 * 25.4 dpi is 1 pixel, so the arguments can be read directly as
    // pixel positions in the mount areas.
    return {x * 1000, y * 1000, w * 1000, h * 1000};
}

} // namespace

TEST(BoxTemplate, TemplateOfAPageTakesImageBoxesInOrder)
{
    PageObjectStub box{kObjectTypeBox, mm(90, 300, 500, 200)};
    PageObjectStub illustration{kObjectTypeIllust, mm(90, 300, 500, 200)};
    PageObjectStub outside{kObjectTypeBox, mm(3000, 3000, 100, 100)};
    PageObjectStub mirrored{kObjectTypeBox, mm(1400, 200, 300, 300), 30, true, false};
    PageObjectStub both{kObjectTypeBox, mm(1400, 200, 300, 300), 30, true, true};
    // The illustration shares the rectangle of the first box, so its type alone keeps it out. The
    // null entry and the box outside the mount areas are passed over too, and none of the three
    // uses up a number: the remaining boxes become num1 to num3.
    const QList<PageObjectStub*> objects{&illustration, &box, nullptr, &outside, &mirrored, &both};
    const QVariantMap t = KROBoxTemplate::getOutputBoxLocates(objects, boxArea(), {4000, 4000}, 25.4);
    ASSERT_EQ(t.keys(), (QStringList{"information", "num1", "num2", "num3"}));
    EXPECT_EQ(t["information"].toMap(), (QVariantMap{{"boxid", "A01"}}));
    EXPECT_EQ(t["num1"].toMap(), section("a", "0.0", "25.0", "49.0", "50.0", "0.0"));
    EXPECT_EQ(t["num2"].toMap().value("offset").toString(), "B");
    // One mirroring turns 30 into -30, written as 330.0 because the text uses 0 to 360. Mirrored
    // both ways, the next box keeps its 30.
    EXPECT_EQ(t["num2"].toMap().value("rotate").toString(), "330.0");
    EXPECT_EQ(t["num3"].toMap().value("rotate").toString(), "30.0");

    // A page that yields no box still gives a template with the box area id, which the reader
    // accepts as one without boxes.
    const QList<PageObjectStub*> none{&outside, &illustration};
    EXPECT_EQ(KROBoxTemplate::getOutputBoxLocates(none, boxArea(), {4000, 4000}, 25.4).keys(),
              QStringList{"information"});
}
