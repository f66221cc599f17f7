// The property bar controller: which pane a report shows, the conversions of typed lengths, the
// field editing shared by the panes with geometry, and the limits.
#include "PropertyBarTestSupport.h"

#include "foundation/controls/MouseOverButton.h"

#include <QLocale>
#include <QMenu>

using namespace lumora;
using namespace lumora::testing;
using F = LORBaseMenuView;

namespace {

// Drives the bar without a page view: a test posts a report, types into the pane it brings up, and
// checks the field's text or the notifications sent. Reports carry rectangles in thousandths of a
// millimetre, but the page size in pixels with its resolution.
class Controller : public PropertyBarTest {};

TEST_F(Controller, TypedLengthsConvertIntoTheRulerUnit)
{
    // The horizontal flag picks the page side that a percentage refers to. With 254 dpi there are
    // 10 pixels to the millimetre, so 127 mm is 1270 pixels: half of the width but a quarter of
    // the height.
    struct Case {
        int unit;
        const char* typed;
        bool horizontal;
        const char* shown; // null: refused
    } cases[] = {
        {4, "127mm", true, "50.0 %"},    // 1270 of 2540 pixels
        {4, "127 mm", false, "25.0 %"},  // 1270 of 5080 pixels
        {4, "10", true, "10.0 %"},
        {1, "25 %", true, "63.50 mm"},   // a quarter of 254 mm
        {1, "1 inch", true, "25.40 mm"},
        {1, "254px", false, "25.40 mm"},
        {1, "12abc", true, "12.00 mm"},  // a word that names no unit is ignored
        {1, "12,5", true, "12.50 mm"},   // one decimal convention, whatever the locale
        {1, "12.5", true, "12.50 mm"},
        {1, "-3", true, "-3.00 mm"},
        {1, "abc", true, nullptr},
        {1, "", true, nullptr},
    };
    // Supplies the page size and resolution; without them the conversions to percent would be
    // refused.
    post(report(-1));
    for (const Case& c : cases) {
        setRulerUnit(c.unit);
        const std::optional<QString> r = bar->convertSettingUnitForInputUnitString(QString::fromUtf8(c.typed),
                                                                                   c.horizontal, true);
        // A refused text gives an empty optional, which must not be dereferenced, so the loop
        // moves on here.
        if (!c.shown) {
            EXPECT_FALSE(r) << c.typed;
            continue;
        }
        ASSERT_TRUE(r) << c.typed;
        EXPECT_EQ(*r, QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST_F(Controller, CommaAndPointReadTheSameInADecimalCommaLocale)
{
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it has to be put back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    post(report(3, QRectF(0, 0, 20000, 10000)));
    type(F::kW, QStringLiteral("12,5"));
    const double commaWidth = LORMenuSupport::valueOfText(field(F::kW)->text());
    type(F::kW, QStringLiteral("12.5"));
    const double pointWidth = LORMenuSupport::valueOfText(field(F::kW)->text());
    // Relative input must also read the comma: 12.5 from the field plus 0.5 gives 13.0.
    type(F::kW, QStringLiteral("=+0,5"));
    const double sum = LORMenuSupport::valueOfText(field(F::kW)->text());
    // The three values were read while the German locale was in force, so it can be restored
    // before they are compared.
    QLocale::setDefault(saved);
    EXPECT_DOUBLE_EQ(commaWidth, 12.5);
    EXPECT_DOUBLE_EQ(pointWidth, 12.5);
    EXPECT_DOUBLE_EQ(sum, 13.0);
}

TEST_F(Controller, AnglesAndMagnificationsParse)
{
    // A negative angle keeps its sign and is not turned into 315. A magnification, by contrast,
    // must be greater than zero.
    EXPECT_EQ(bar->convertDefaultUnitForUserinputC(QStringLiteral("-45")), QStringLiteral("-45.0 °"));
    EXPECT_EQ(bar->convertDefaultUnitForUserinputC(QStringLiteral("30 degrees")), QStringLiteral("30.0 °"));
    EXPECT_FALSE(bar->convertDefaultUnitForUserinputC(QStringLiteral("x")));
    EXPECT_EQ(bar->convertDefaultUnitForUserinputM(QStringLiteral("125")), QStringLiteral("125.0 %"));
    EXPECT_FALSE(bar->convertDefaultUnitForUserinputM(QStringLiteral("0")));
    EXPECT_FALSE(bar->convertDefaultUnitForUserinputM(QStringLiteral("-5")));
}

TEST_F(Controller, EachReportShowsItsPane)
{
    // The pane index does not follow the order of the kinds, and kinds 7 and 12 share pane 8.
    const struct {
        qint64 kind;
        int pane;
    } cases[] = {{-1, 0}, {0, 6}, {1, 5}, {2, 3}, {3, 1}, {4, 2}, {5, 4}, {6, 7}, {7, 8}, {12, 8}};
    for (const auto& c : cases) {
        post(report(c.kind));
        EXPECT_EQ(bar->currentPane(), c.pane) << c.kind;
    }
}

TEST_F(Controller, CreateModeTakesOnlyTheDrawnShapesReportButKeepsItsPage)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSHAPE"));
    ASSERT_EQ(bar->currentPane(), AppMenuViewController::kPaneRectangle);
    // Kind 4 belongs to the ellipse pane while a rectangle is being drawn, so pane and fields stay
    // untouched. The page size and resolution are still taken over, since later conversions depend
    // on them.
    post(report(4, QRectF(1000, 2000, 3000, 4000), {}, {1000, 500}, 100));
    EXPECT_EQ(bar->currentPane(), AppMenuViewController::kPaneRectangle);
    EXPECT_TRUE(field(F::kX)->text().isEmpty());
    EXPECT_EQ(bar->whiteBaseSize(), QSizeF(1000, 500));
    EXPECT_DOUBLE_EQ(bar->dpi(), 100);
    // Kind 3 matches the rectangle being drawn, so this time the fields are filled.
    post(report(3, QRectF(1000, 2000, 3000, 4000)));
    EXPECT_EQ(field(F::kW)->text(), QStringLiteral("3.00 mm"));
    // The draw type changes only in create mode and stays for the next shape tool.
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUELLIPSE"));
    EXPECT_EQ(bar->currentPane(), AppMenuViewController::kPaneEllipse);
    // Leaves create mode, so the line request that follows is dropped and the next shape tool
    // still brings up the ellipse.
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSELECT"));
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENULINE"));
    EXPECT_EQ(bar->currentPane(), AppMenuViewController::kPaneInitial);
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSHAPE"));
    EXPECT_EQ(bar->currentPane(), AppMenuViewController::kPaneEllipse);
}

// X and Y give the first corner after rotation, while W and H stay those of the unrotated
// rectangle. In the turned case the corner lies at (-10, -5) from the centre; a turn of 90 degrees
// takes that to (5, -10), and adding the centre (10, 5) gives (15, -5).
TEST_F(Controller, ReportsShowTheRotatedCornerInTheRulerUnit)
{
    // 20 mm by 10 mm at (10 mm, 5 mm).
    post(report(3, QRectF(10000, 5000, 20000, 10000)));
    EXPECT_EQ(field(F::kX)->text(), QStringLiteral("10.00 mm"));
    EXPECT_EQ(field(F::kY)->text(), QStringLiteral("5.00 mm"));
    EXPECT_EQ(field(F::kW)->text(), QStringLiteral("20.00 mm"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("10.00 mm"));
    // Turned by 90 degrees about its centre (10, 5), the first corner (0, 0) stands at (15, -5).
    post(report(3, QRectF(0, 0, 20000, 10000), {{QStringLiteral("AppMenuAngle"), 90.0}}));
    EXPECT_EQ(field(F::kX)->text(), QStringLiteral("15.00 mm"));
    EXPECT_EQ(field(F::kY)->text(), QStringLiteral("-5.00 mm"));
    EXPECT_EQ(field(F::kC)->text(), QStringLiteral("90.0 °"));
    // Percent of the page: 127 mm of 254 mm wide, of 508 mm high.
    setRulerUnit(4);
    post(report(3, QRectF(0, 0, 127000, 127000)));
    EXPECT_EQ(field(F::kW)->text(), QStringLiteral("50.0 %"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("25.0 %"));
}

TEST_F(Controller, RelativeInputBuildsOnTheTextShown)
{
    // Has to exist before the typing, as it keeps only what is posted from now on, in the order of
    // posting.
    PostRecorder posts({"ChangeObjectRectNotification", "ChangeObjectAngleNotification"});
    post(report(3, QRectF(10000, 5000, 20000, 10000)));
    type(F::kX, QStringLiteral("=+5"));
    EXPECT_EQ(field(F::kX)->text(), QStringLiteral("15.00 mm"));
    // The angle in this report is the base for the next relative input: 45 - 30 = 15.
    post(report(3, QRectF(10000, 5000, 20000, 10000), {{QStringLiteral("AppMenuAngle"), 45.0}}));
    type(F::kC, QStringLiteral("=-30"));
    EXPECT_EQ(field(F::kC)->text(), QStringLiteral("15.0 °"));
    // One notification for each typed text; the reports themselves send none of these back.
    ASSERT_EQ(posts.posts.size(), 2u);
    const QVariantMap rect = posts.posts[0].object.toMap();
    EXPECT_EQ(rect.value(QStringLiteral("AppMenuParamKind")).toInt(), 0);
    EXPECT_EQ(rect.value(QStringLiteral("AppMenuObjType")).toInt(), 3);
    // The shown 15 mm goes out in page units as 15000, and the unchanged width travels with it.
    EXPECT_NEAR(rect.value(QStringLiteral("AppMenuPoint")).toPointF().x(), 15000, 0.01);
    EXPECT_NEAR(rect.value(QStringLiteral("AppMenuSize")).toSizeF().width(), 20000, 0.01);
    EXPECT_FLOAT_EQ(posts.posts[1].object.toMap().value(QStringLiteral("AppMenuAngle")).toFloat(), 15);
}

TEST_F(Controller, RefusedInputRestoresTheLastGoodText)
{
    PostRecorder posts({"ChangeObjectRectNotification", "ChangeObjectAngleNotification"});
    post(report(4, QRectF(10000, 5000, 20000, 10000)));
    // Covers a word, an empty text, an operator with no number and an operator followed by a word.
    // Each round types over the text restored by the one before, so the last good value has to
    // survive repeated refusals.
    for (const char* typed : {"abc", "", "=+", "=-x"}) {
        type(F::kW, QString::fromUtf8(typed));
        EXPECT_EQ(field(F::kW)->text(), QStringLiteral("20.00 mm")) << typed;
        type(F::kC, QString::fromUtf8(typed));
        EXPECT_EQ(field(F::kC)->text(), QStringLiteral("0.0 °")) << typed;
    }
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(Controller, LengthsBeforeAnyReportAreRefused)
{
    // No resolution and no page yet: nothing can be converted, nothing is sent.
    PostRecorder posts({"ChangeObjectRectNotification"});
    for (int unit : {1, 3, 4}) {
        setRulerUnit(unit);
        // Brings up the rectangle pane without a report, so its fields can be typed into while
        // page and resolution are unknown.
        NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSHAPE"));
        auto* pane = bar->pane(AppMenuViewController::kPaneRectangle);
        enter(pane->field(F::kW), QStringLiteral("20"));
        enter(pane->field(F::kX), QStringLiteral("10 mm"));
        // For millimetres only the absence of notifications is checked, not the result of the
        // conversion.
        if (unit != 1) {
            EXPECT_FALSE(bar->convertSettingUnitForInputUnitString(QStringLiteral("10mm"), true, true)) << unit;
        }
    }
    EXPECT_TRUE(posts.posts.empty());
    // A page of zero size refuses percentages too.
    post(report(3, QRectF(0, 0, 1000, 1000), {}, {0, 0}, 254));
    setRulerUnit(4);
    EXPECT_FALSE(bar->convertSettingUnitForInputUnitString(QStringLiteral("10mm"), true, true));
    type(F::kW, QStringLiteral("10"));
    EXPECT_TRUE(posts.posts.empty());
}

// With the lock on, one typed side changes both: the height becomes 10 * 40 / 20 = 20 mm. Kind 5
// carries the height and goes out before kind 4 with the width, so a receiver must expect two
// notifications for one input.
TEST_F(Controller, TheAspectLockSendsThePartnerFirst)
{
    PostRecorder posts({"ChangeObjectRectNotification"});
    bar->setInterLock(true);
    post(report(3, QRectF(0, 0, 20000, 10000)));
    type(F::kW, QStringLiteral("40"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("20.00 mm"));
    ASSERT_EQ(posts.posts.size(), 2u);
    EXPECT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuParamKind")).toInt(), 5);
    EXPECT_NEAR(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuSize")).toSizeF().height(), 20000, 0.5);
    EXPECT_EQ(posts.posts[1].object.toMap().value(QStringLiteral("AppMenuParamKind")).toInt(), 4);
    EXPECT_NEAR(posts.posts[1].object.toMap().value(QStringLiteral("AppMenuSize")).toSizeF().width(), 40000, 0.5);
    // From a width of 0 the height is left alone.
    posts.posts.clear();
    // A width of 0 gives no ratio to scale the height by, so only the width is sent.
    post(report(3, QRectF(0, 0, 0, 10000)));
    type(F::kW, QStringLiteral("40"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("10.00 mm"));
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuParamKind")).toInt(), 4);
    bar->setInterLock(false);
}

// A page of 3000 by 4000 pixels has a diagonal of 5000. The second argument is the ruler unit: 3
// compares in pixels, 1 in millimetres and 4 in percent of the page side concerned.
TEST_F(Controller, SizesAreLimitedToThePageDiagonal)
{
    post(report(3, QRectF(0, 0, 1000, 1000), {}, {3000, 4000}, 254));
    EXPECT_DOUBLE_EQ(bar->returnPossibleSizeW(6000, 3), 5000);
    EXPECT_DOUBLE_EQ(bar->returnPossibleSizeH(100, 3), 100);
    // Only the upper end is limited; a negative size passes through unchanged.
    EXPECT_DOUBLE_EQ(bar->returnPossibleSizeW(-6000, 3), -6000);
    EXPECT_NEAR(bar->returnPossibleSizeW(1000, 1), 500, 1e-3); // 5000 px at 254 dpi
    // The same diagonal is about 166.7 % of the width but 125 % of the height, so the two
    // functions differ in this unit.
    EXPECT_NEAR(bar->returnPossibleSizeW(400, 4), 5000.0 / 3000 * 100, 1e-3);
    EXPECT_NEAR(bar->returnPossibleSizeH(400, 4), 5000.0 / 4000 * 100, 1e-3);
    // The field keeps what was typed; the page gets the diagonal.
    PostRecorder posts({"ChangeObjectRectNotification"});
    type(F::kW, QStringLiteral("9000"));
    ASSERT_EQ(posts.posts.size(), 1u);
    // The diagonal of 500 mm is 500000 in page units; the typed 9000 mm would have been 9000000.
    EXPECT_NEAR(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuSize")).toSizeF().width(), 500000, 1);
}

TEST_F(Controller, AlignItemsPostTheirArrangement)
{
    // Rows stand in menu order, so row n describes action n and also item n of enableButton(). The
    // align values run 2 then 1, and the names must match the posted spelling exactly.
    const struct {
        const char* name;
        const char* key;
        int value;
    } items[] = {{"PullObjects", "pullType", 1},      {"PullObjects", "pullType", 2},
                 {"PullObjects", "pullType", 3},      {"PullObjects", "pullType", 4},
                 {"PullObjects", "pullType", 5},      {"PullObjects", "pullType", 6},
                 {"AlignObjects", "alignType", 2},    {"AlignObjects", "alignType", 1},
                 {"EquazlizeObjects", "equalizeType", 1}, {"EquazlizeObjects", "equalizeType", 2}};
    PostRecorder posts({"PullObjects", "AlignObjects", "EquazlizeObjects"});
    post(report(3));
    QMenu* menu = shown()->alignMenu();
    // Guards the indexing below, which relies on ten actions.
    ASSERT_EQ(menu->actions().size(), 10);
    for (QAction* action : menu->actions())
        action->trigger();
    // Items run from 0 to 9, so 10 is past the end and must add no post to the ten already
    // recorded.
    shown()->alignButtonActions(10);
    ASSERT_EQ(posts.posts.size(), 10u);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(posts.posts[n].name, QLatin1String(items[n].name)) << n;
        EXPECT_EQ(posts.posts[n].userInfo.value(QLatin1String(items[n].key)).toInt(), items[n].value) << n;
    }
    // The main window decides the items when the menu opens.
    int decided = 0;
    // Runs when the button is clicked, before the actions are looked at, so the items can follow
    // the state at that moment.
    bar->setAlignMenuDecider([&] {
        ++decided;
        for (int n = 0; n < 10; ++n)
            bar->enableButton(n, false);
    });
    shown()->clickAlign();
    EXPECT_EQ(decided, 1);
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->isEnabled());
    menu->hide();
}

TEST_F(Controller, NarrowingHidesTheRightmostControlsAndWideningShowsThem)
{
    post(report(3));
    LORBaseMenuView* pane = shown();
    const std::vector<QWidget*> sorted = pane->sortedSubviews();
    // The list starts with the right-most control; three are needed so that one stays visible
    // beside the two that get hidden.
    ASSERT_GE(sorted.size(), 3u);
    // One past the last pixel, unlike QRect::right(), which would be one less and shift the
    // exact-fit check below.
    const auto right = [](QWidget* w) { return w->geometry().x() + w->geometry().width(); };
    const int moreWidth = pane->menuButton()->width();
    // Just narrow enough that the two right-most controls no longer fit.
    pane->resize(right(sorted[2]) + moreWidth + 1, pane->height());
    ASSERT_EQ(pane->hiddenSubviews().size(), 2u);
    EXPECT_EQ(pane->hiddenSubviews()[0], sorted[0]);
    EXPECT_EQ(pane->hiddenSubviews()[1], sorted[1]);
    // isVisibleTo() asks about the control relative to the pane, so the answer does not depend on
    // the pane's own window being on screen.
    EXPECT_FALSE(sorted[0]->isVisibleTo(pane));
    EXPECT_TRUE(pane->menuButton()->isVisibleTo(pane));
    EXPECT_EQ(pane->menuButton()->x(), pane->width() - moreWidth);
    pane->resize(2000, pane->height());
    EXPECT_TRUE(pane->hiddenSubviews().empty());
    EXPECT_TRUE(sorted[0]->isVisibleTo(pane) && sorted[1]->isVisibleTo(pane));
    EXPECT_FALSE(pane->menuButton()->isVisibleTo(pane));
    // A control whose right edge meets the available width exactly is hidden.
    pane->resize(right(sorted[0]), pane->height());
    ASSERT_EQ(pane->hiddenSubviews().size(), 1u);
    EXPECT_EQ(pane->hiddenSubviews()[0], sorted[0]);
}

TEST_F(Controller, ToolTipsShowPixelsForPercent)
{
    // The ruler unit comes from the settings, not from the map passed in. In percent the tip still
    // gives pixels: 1000 page units are 1 mm, or 10 pixels at 254 dpi, and the width of 10000
    // becomes 100.
    setRulerUnit(4);
    QVariantMap tip{{QStringLiteral("AppMenuObjType"), qint64(3)},
                    {QStringLiteral("AppMenuDpi"), QVariant(float(254))},
                    {QStringLiteral("AppMenuWbSize"), QSizeF(2540, 5080)},
                    {QStringLiteral("AppMenuRectangle"), QRectF(1000, 2000, 10000, 5000)},
                    {QStringLiteral("AppMenuAngle"), 0.0}};
    const QString text = AppMenuViewController::Tooltips(tip);
    EXPECT_TRUE(text.contains(QStringLiteral("X: 10.0 px / Y: 20.0 px"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("X: 100.0 px / Y: 50.0 px"))) << text.toStdString();
    // Tooltips() also writes into the map it is given, adding the rotated corner in the unit
    // shown. With an angle of 0 that is the rectangle's own corner.
    EXPECT_EQ(tip.value(QStringLiteral("AppMenuRotatedPoint")).toPointF(), QPointF(10, 20));
    // Before any page: no division, no crash.
    QVariantMap empty{{QStringLiteral("AppMenuObjType"), qint64(2)}};
    EXPECT_FALSE(AppMenuViewController::Tooltips(empty).isEmpty());
}

} // namespace
