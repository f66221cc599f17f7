// The panes: what each report enables, the group's proportions, the line width, the picture
// panes' magnification and enabling, the colour windows' notifications and the zoom pane.
#include "PropertyBarTestSupport.h"

#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "foundation/controls/MouseOverButton.h"
#include "propertybar/panes/LORBGColorMenuView.h"
#include "propertybar/panes/LORLineMenuView.h"
#include "propertybar/panes/LORLupeMenuView.h"
#include "propertybar/panes/LORPictureMenuView.h"
#include "propertybar/panes/LORShapeMenuView.h"

#include <QLineEdit>
#include <QStackedWidget>

using namespace lumora;
using namespace lumora::testing;
using F = LORBaseMenuView;

namespace {

// Tests of the panes through the same notifications the bar works with. A report's AppMenuObjType
// picks the pane, and the tests then read its controls or type into them and record what is
// posted. The casts of the visible pane to its class hold only because a report of the fitting
// kind was posted first. Colour choices run a modal window, so its answer is queued before the
// call that opens it.
class Panes : public PropertyBarTest {};

// These two keys replace the false values that report() puts in by default.
QVariantMap flags(bool locked, bool grouped)
{
    return {{QStringLiteral("AppMenuIsLocked"), locked}, {QStringLiteral("AppMenuIsGrouped"), grouped}};
}

TEST_F(Panes, LockedAndGroupedReportsDisableTheGeometry)
{
    // For kinds 3 and 6, locking disables the fields and the proportion lock, while grouping
    // disables the fields alone.
    const struct {
        qint64 kind;
        bool locked, grouped;
        bool fieldsEnabled, interLockEnabled;
    } cases[] = {
        {3, false, false, true, true}, {3, true, false, false, false}, {3, false, true, false, true},
        {4, true, false, false, false}, {6, false, false, true, true}, {6, true, false, false, false},
        {6, false, true, false, true},
        // The group pane fills its fields and keeps them enabled.
        {7, true, false, true, true}, {7, false, true, true, true},
    };
    for (const auto& c : cases) {
        post(report(c.kind, QRectF(1000, 2000, 3000, 4000), flags(c.locked, c.grouped)));
        for (F::Field f : {F::kX, F::kY, F::kW, F::kH, F::kC}) {
            EXPECT_EQ(field(f)->isEnabled(), c.fieldsEnabled) << c.kind << " " << c.locked << c.grouped << " " << f;
            // The last good text is filled even for disabled fields, so it must follow the report
            // and not the typing.
            EXPECT_EQ(shown()->lastGoodText(f), field(f)->text()) << c.kind;
        }
        // 3000 micrometres with ruler unit 1 are 3.00 mm.
        EXPECT_EQ(field(F::kW)->text(), QStringLiteral("3.00 mm")) << c.kind;
        EXPECT_EQ(shown()->interLockButton()->isEnabled(), c.interLockEnabled) << c.kind;
        // None of these kinds takes a magnification, whatever its flags.
        EXPECT_FALSE(field(F::kM)->isEnabled()) << c.kind;
    }
    // A locked shape disables its colour too; the initial pane is always empty and disabled.
    post(report(3, {}, flags(true, false)));
    EXPECT_FALSE(static_cast<LORShapeMenuView*>(shown())->editColorButton()->isEnabled());
    // Kind -1 brings back the initial pane.
    post(report(-1));
    for (F::Field f : {F::kX, F::kY, F::kW, F::kH, F::kC, F::kM})
        EXPECT_FALSE(field(f)->isEnabled());
}

TEST_F(Panes, TheGroupKeepsItsProportionsWhateverTheLock)
{
    PostRecorder posts({"ChangeObjectRectNotification"});
    // With the lock off, a height that follows the width can only come from the group pane's own
    // rule.
    bar->setInterLock(false);
    post(report(7, QRectF(0, 0, 20000, 10000)));
    // The width goes from 20 to 40 mm, so the height doubles from 10 to 20 mm. Each changed side
    // is posted on its own, which makes two posts.
    type(F::kW, QStringLiteral("40"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("20.00 mm"));
    ASSERT_EQ(posts.posts.size(), 2u);
    EXPECT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuParamKind")).toInt(), 5);
    EXPECT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuObjType")).toInt(), 7);
    EXPECT_EQ(posts.posts[1].object.toMap().value(QStringLiteral("AppMenuParamKind")).toInt(), 4);
    // The posts carry type 7, but the same pane's data info reports 6.
    EXPECT_EQ(shown()->getDataInfo().value(QStringLiteral("AppMenuObjType")).toInt(), 6);
    // An old height of 0 leaves the width alone.
    posts.posts.clear();
    // A height of 0 gives no ratio to scale by, so only the typed height is posted.
    post(report(7, QRectF(0, 0, 20000, 0)));
    type(F::kH, QStringLiteral("5"));
    EXPECT_EQ(field(F::kW)->text(), QStringLiteral("20.00 mm"));
    ASSERT_EQ(posts.posts.size(), 1u);
    // The mixed selection follows the lock: off, the partner stays.
    posts.posts.clear();
    // The lock is still off from the start of the test, so the height stays at 10 mm and one post
    // goes out.
    post(report(6, QRectF(0, 0, 20000, 10000)));
    type(F::kW, QStringLiteral("40"));
    EXPECT_EQ(field(F::kH)->text(), QStringLiteral("10.00 mm"));
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuObjType")).toInt(), 6);
}

TEST_F(Panes, LineWidthsAreClampedToOneToHundred)
{
    // The bounds 1 and 100 themselves pass unchanged, and 2.5 shows that fractions are kept.
    const struct {
        const char* typed;
        float sent;
        const char* shown;
        bool clamped; // both boxes then show the bound
    } cases[] = {{"0.5", 1, "1", true},
                 {"250", 100, "100", true},
                 {"2.5", 2.5f, "2.5", false},
                 {"1", 1, "1", false},
                 {"100", 100, "100", false}};
    post(report(2));
    auto* line = static_cast<LORLineMenuView*>(shown());
    for (const auto& c : cases) {
        // A recorder per case starts the count at zero.
        PostRecorder posts({"EXTENSIONMENULINESIZE"});
        line->editSizeBox()->setEditText(QString::fromUtf8(c.typed));
        // setEditText alone does not stand for a finished entry, so the handler is called directly
        // with the box that was edited.
        line->changedSize(line->editSizeBox());
        // Writing the corrected value back into the boxes must not cause a second post.
        ASSERT_EQ(posts.posts.size(), 1u) << c.typed;
        EXPECT_FLOAT_EQ(posts.posts[0].object.toFloat(), c.sent) << c.typed;
        EXPECT_EQ(line->editSizeBox()->currentText(), QString::fromUtf8(c.shown)) << c.typed;
        if (c.clamped) {
            EXPECT_EQ(line->createSizeBox()->currentText(), line->editSizeBox()->currentText()) << c.typed;
        }
    }
}

TEST_F(Panes, LinePointsSendTheirKindWithBothEnds)
{
    // Unit 4 shows positions as shares of the page, and it is set before the report so that the
    // fields are filled in it.
    setRulerUnit(4);
    PostRecorder posts({"ChangeObjectRectNotification"});
    // Start (10 %, 10 %), end (50 %, 25 %) of 254 mm x 508 mm.
    post(report(2, {}, {{QStringLiteral("AppMenuStartPoint"), QPointF(25400, 50800)},
                        {QStringLiteral("AppMenuEndPoint"), QPointF(127000, 127000)},
                        {QStringLiteral("AppMenuLineWidth"), 3.0}}));
    auto* line = static_cast<LORLineMenuView*>(shown());
    // The default page is 254 mm wide, so 25400 micrometres are 10 %.
    EXPECT_EQ(field(F::kX)->text(), QStringLiteral("10.0 %"));
    EXPECT_EQ(line->endField(LORLineMenuView::kY2)->text(), QStringLiteral("25.0 %"));
    EXPECT_EQ(line->editSizeBox()->currentText(), QStringLiteral("3"));
    // A second y in millimetres is a share of the page height: 254 mm of 508.
    enter(line->endField(LORLineMenuView::kY2), QStringLiteral("254mm"));
    EXPECT_EQ(line->endField(LORLineMenuView::kY2)->text(), QStringLiteral("50.0 %"));
    // A relative entry adds to the value shown: 50 % + 10 makes 60 %.
    enter(line->endField(LORLineMenuView::kX2), QStringLiteral("=+10"));
    type(F::kX, QStringLiteral("20"));
    // Not a number, so it is refused and nothing is posted; four entries give three posts.
    type(F::kY, QStringLiteral("x"));
    ASSERT_EQ(posts.posts.size(), 3u);
    // In the order typed: second y, second x, first x.
    const int kinds[] = {3, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap sent = posts.posts[size_t(i)].object.toMap();
        EXPECT_EQ(sent.value(QStringLiteral("AppMenuParamKind")).toInt(), kinds[i]);
        EXPECT_EQ(sent.value(QStringLiteral("AppMenuObjType")).toInt(), 2);
        EXPECT_TRUE(sent.contains(QStringLiteral("AppMenuStartPoint")) && sent.contains(QStringLiteral("AppMenuEndPoint")));
    }
    // The last post holds all the edits so far: 20 % of 254 mm is 50800 micrometres, 60 % is
    // 152400, and half of 508 mm is 254000. An edit to one point must not send the other back to
    // its reported place.
    const QVariantMap last = posts.posts[2].object.toMap();
    EXPECT_NEAR(last.value(QStringLiteral("AppMenuStartPoint")).toPointF().x(), 50800, 1);
    EXPECT_NEAR(last.value(QStringLiteral("AppMenuEndPoint")).toPointF().x(), 152400, 1);
    EXPECT_NEAR(last.value(QStringLiteral("AppMenuEndPoint")).toPointF().y(), 254000, 1);
}

TEST_F(Panes, PicturePanesFollowTheEnablingMatrix)
{
    // The presence of a magnification in the report is what makes a pane count as having a
    // picture.
    const QVariantMap picture{{QStringLiteral("AppMenuMagni"), 80.0}};
    // A fixed picture loses its geometry, magnification and proportion lock but keeps its effect
    // button. Locking turns everything off. Grouping leaves the effect and the proportion lock on.
    // Without a picture, magnification and effect are off in every row.
    const struct {
        qint64 kind;
        bool hasPicture, fixed, locked, grouped;
        bool geometry, magnification, effect, interLock;
    } cases[] = {
        {1, true, false, false, false, true, true, true, true},
        {1, false, false, false, false, true, false, false, true},
        {1, true, true, false, false, false, false, true, false},
        {1, false, true, false, false, false, false, false, false},
        {1, true, true, true, false, false, false, false, false},
        {1, true, false, true, false, false, false, false, false},
        {1, true, false, false, true, false, false, true, true},
        {0, true, false, false, false, true, true, true, true},
        {0, false, false, false, false, true, false, false, true},
        {0, true, true, false, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        QVariantMap extra = flags(c.locked, c.grouped);
        extra.insert(QStringLiteral("AppMenuIsFixd"), c.fixed);
        if (c.hasPicture)
            extra.insert(picture);
        post(report(c.kind, QRectF(0, 0, 10000, 10000), extra));
        auto* pane = static_cast<LORPictureMenuView*>(shown());
        const std::string at = std::to_string(c.kind) + " pic" + std::to_string(c.hasPicture) + " fix" +
                               std::to_string(c.fixed) + " lock" + std::to_string(c.locked) + " grp" +
                               std::to_string(c.grouped);
        for (F::Field f : {F::kX, F::kY, F::kW, F::kH, F::kC})
            EXPECT_EQ(field(f)->isEnabled(), c.geometry) << at;
        EXPECT_EQ(field(F::kM)->isEnabled(), c.magnification) << at;
        // The text depends on the picture alone: a disabled field still shows 80.0 %.
        EXPECT_EQ(field(F::kM)->text(), c.hasPicture ? QStringLiteral("80.0 %") : QString()) << at;
        EXPECT_EQ(pane->effectButton()->isEnabled(), c.effect) << at;
        EXPECT_EQ(pane->interLockButton()->isEnabled(), c.interLock) << at;
    }
    // The illustration shows its magnification but takes none.
    post(report(0, QRectF(0, 0, 10000, 10000), picture));
    EXPECT_TRUE(field(F::kM)->isReadOnly());
    PostRecorder posts({"ChangeObjectMagniNotification"});
    // Setting the text from code gets past a read-only field, so this checks that the pane itself
    // ignores the entry.
    type(F::kM, QStringLiteral("120"));
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(Panes, MagnificationTakesRelativeInputAboveZero)
{
    PostRecorder posts({"ChangeObjectMagniNotification"});
    post(report(1, QRectF(0, 0, 10000, 10000), {{QStringLiteral("AppMenuMagni"), 100.0}}));
    // 100 % + 25 makes 125 %.
    type(F::kM, QStringLiteral("=+25"));
    EXPECT_EQ(field(F::kM)->text(), QStringLiteral("125.0 %"));
    // 125 - 150 would be below zero, so the entry is refused and the field goes back to 125 %.
    type(F::kM, QStringLiteral("=-150"));
    EXPECT_EQ(field(F::kM)->text(), QStringLiteral("125.0 %"));
    // "-20" without the equals sign is an absolute value: taken as a step it would have given a
    // valid 105 %.
    for (const char* refused : {"0", "-20", "abc"}) {
        type(F::kM, QString::fromUtf8(refused));
        EXPECT_EQ(field(F::kM)->text(), QStringLiteral("125.0 %")) << refused;
    }
    // Counts from the restored 125 %, which gives 100 %. With the four refusals silent, that makes
    // two posts in all.
    type(F::kM, QStringLiteral("=-25"));
    ASSERT_EQ(posts.posts.size(), 2u);
    EXPECT_FLOAT_EQ(posts.posts[0].object.toMap().value(QStringLiteral("AppMenuMagni")).toFloat(), 125);
    EXPECT_FLOAT_EQ(posts.posts[1].object.toMap().value(QStringLiteral("AppMenuMagni")).toFloat(), 100);
}

TEST_F(Panes, ShapeColourWindowPostsTemporaryResetAndFinalColours)
{
    post(report(3, QRectF(0, 0, 1000, 1000), {{QStringLiteral("AppMenuColorRGB"),
                                               QVariantMap{{"red", 10}, {"green", 20}, {"blue", 30}}}}));
    auto* pane = static_cast<LORShapeMenuView*>(shown());
    // Cancel comes first: OK changes the pane's colour, and the cancelled run expects the reported
    // green of 20.
    for (bool ok : {false, true}) {
        PostRecorder posts({"EXTENSIONMENUSELECTTEMPSHAPECOLOR", "EXTENSIONMENUSELECTRESETSHAPECOLOR",
                            "EXTENSIONMENUSELECTSHAPECOLOR"});
        // Clicking blocks in the modal window until it closes, so the answer must already be
        // waiting as a timer for that window's event loop.
        answerColorWindow({{200, 0, 0}, {0, 200, 0}}, ok);
        pane->clickColor(pane->editColorButton());
        // One temporary post per colour tried, then the reset, which is sent for OK as well as for
        // cancel. Only OK adds the final colour after it.
        QStringList expected{QStringLiteral("EXTENSIONMENUSELECTTEMPSHAPECOLOR"),
                             QStringLiteral("EXTENSIONMENUSELECTTEMPSHAPECOLOR"),
                             QStringLiteral("EXTENSIONMENUSELECTRESETSHAPECOLOR")};
        if (ok)
            expected << QStringLiteral("EXTENSIONMENUSELECTSHAPECOLOR");
        EXPECT_EQ(posts.names(), expected) << ok;
        const auto shownColor = pane->createColorButton()->selectColorRGB();
        EXPECT_EQ(shownColor->selectColorGreen(), ok ? 200 : 20) << ok;
        EXPECT_EQ(pane->editColorButton()->selectColorRGB()->selectColorGreen(), ok ? 200 : 20) << ok;
        // The last post after a cancel is the reset with the old green of 20; after OK it is the
        // final colour with 200.
        EXPECT_EQ(posts.posts.back().object.toMap().value("green").toInt(), ok ? 200 : 20);
    }
}

TEST_F(Panes, BackgroundColourOpensAtOnceAndCancelKeepsTheColour)
{
    // The tool, the tries and the choice share one notification name here, so only their number
    // and order tell them apart.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    {
        PostRecorder posts({"TOOLBACKCOLOR"});
        // Queued before openColorWindow is posted, since that post does not return until the
        // window has closed.
        answerColorWindow({{0, 0, 250}}, true);
        center.post(QStringLiteral("TOOLBACKCOLOR"));
        center.post(QStringLiteral("openColorWindow"));
        EXPECT_EQ(bar->currentPane(), AppMenuViewController::kPaneBGColor);
        ASSERT_EQ(posts.posts.size(), 3u); // the tool, the try, the choice
        EXPECT_EQ(posts.posts[2].object.toMap().value("blue").toInt(), 250);
    }
    EXPECT_EQ(bar->getDataInfo().value(QStringLiteral("AppMenuObjType")).toInt(), 8);
    EXPECT_EQ(bar->getDataInfo().value(QStringLiteral("AppMenuColorRGB")).toMap().value("blue").toInt(), 250);
    // The first recorder has ended with its block, so this count starts afresh.
    PostRecorder posts({"TOOLBACKCOLOR"});
    answerColorWindow({{9, 9, 9}}, false);
    static_cast<LORBGColorMenuView*>(shown())->colorButton()->click();
    EXPECT_EQ(posts.posts.size(), 1u); // the try only
    // The tried blue of 9 must not reach the pane's data; the earlier choice of 250 stays.
    EXPECT_EQ(bar->getDataInfo().value(QStringLiteral("AppMenuColorRGB")).toMap().value("blue").toInt(), 250);
}

TEST_F(Panes, ZoomPaneButtons)
{
    // The pane is fetched by its index, so no report is needed to bring it up.
    auto* lupe = static_cast<LORLupeMenuView*>(bar->pane(AppMenuViewController::kPaneLupe));
    PostRecorder posts({"EXTENSIONMENULUPEEXPAND", "EXTENSIONMENULUPEREDUCTION", "ChangeScaleDocumentWindow"});
    lupe->zoomButton(0)->click();
    lupe->zoomButton(1)->click();
    lupe->zoomButton(2)->click();
    EXPECT_EQ(posts.names(), (QStringList{"EXTENSIONMENULUPEEXPAND", "EXTENSIONMENULUPEREDUCTION",
                                          "ChangeScaleDocumentWindow"}));
    EXPECT_EQ(posts.posts[0].object.toInt(), 1);
    EXPECT_DOUBLE_EQ(posts.posts[2].object.toDouble(), -1.0);
    EXPECT_EQ(lupe->getDataInfo().value(QStringLiteral("AppMenuLupeMode")).toInt(), 1);
    EXPECT_FALSE(lupe->zoomButton(0)->mouseOverImage().isNull());
}

} // namespace
