// The text pane and its overflow sub-panels: clamps, the bold and italic rule, fonts the list
// does not hold, the mirror notifications, create-mode values and the overflow menu.
#include "PropertyBarTestSupport.h"

#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROAsciiConboBoxEx.h"
#include "foundation/controls/KROConboBoxEx.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/MouseOverButton.h"
#include "propertybar/text/AppMenuAlignViewController.h"
#include "propertybar/text/AppMenuColorViewController.h"
#include "propertybar/text/AppMenuGroupViewController.h"
#include "propertybar/text/AppMenuSizeCmbViewController.h"
#include "propertybar/text/LORTextMenuView.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QWidgetAction>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Tests of the text pane, its sub-panels and its overflow menu, on a bar whose font list comes
// from the installed faces. Choosing the text tool puts the bar into create mode, where
// getDataInfo() gives the values for the next text; select() leaves that mode and posts a report
// for an existing one. The pane and the sub-panels show the same values and pass choices on
// through notifications, so many checks read both sides. The menu borrows the sub-panels' views
// from the bar, which ties their lifetimes together.
class TextPane : public PropertyBarTest {
protected:
    // Stands in for the base set-up, which would make a bar with an empty font list. The bar is
    // not shown here, so tests that resize the pane must lay it out themselves.
    void SetUp() override
    {
        setRulerUnit(1);
        // The installed faces without "DejaVu Serif", as if the service excluded it.
        auto list = std::make_shared<LORFontList>(
            [] {
                std::vector<LORFontList::Face> faces = LORFontList::installedFaces();
                // Compares the whole display name, so other faces of the family, such as a bold
                // one, stay in the list.
                std::erase_if(faces, [](const LORFontList::Face& f) { return f.displayName == u"DejaVu Serif"; });
                return faces;
            },
            LORFontList::ExclusionSource(), std::chrono::milliseconds(0), QString());
        bar = std::make_unique<AppMenuViewController>(nullptr, list);
        bar->resize(1600, AppMenuViewController::kBarHeight);
        NotificationCenter::defaultCenter().post(QStringLiteral("TOOLTEXT"));
        // A plain pointer into the bar, valid only as long as the bar is.
        pane = static_cast<LORTextMenuView*>(bar->pane(AppMenuViewController::kPaneText));
    }
    // The extras overwrite these defaults, and the result in turn overwrites those of report(). A
    // caller can therefore set the locked or grouped flag here too.
    QVariantMap textReport(QVariantMap extra = {}) const
    {
        QVariantMap r{{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                      {QStringLiteral("AppMenuFontSize"), 24.0},
                      {QStringLiteral("AppMenuColorRGB"), QVariantMap{{"red", 1}, {"green", 2}, {"blue", 3}}},
                      {QStringLiteral("AppMenuTextAlign"), qint64(1)},
                      {QStringLiteral("AppMenuUnderKerning"), 0.0},
                      {QStringLiteral("AppMenuIsUsedBold"), true},
                      {QStringLiteral("AppMenuIsUsedItalic"), true}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            r.insert(it.key(), it.value());
        return report(5, QRectF(1000, 1000, 20000, 8000), r);
    }
    void select(QVariantMap extra = {})
    {
        // Leaves the text tool first, so that the report fills the pane as a selection.
        NotificationCenter::defaultCenter().post(QStringLiteral("TOOLSELECT"));
        post(textReport(extra));
    }
    LORTextMenuView* pane = nullptr;
};

TEST_F(TextPane, FontSizesAreClampedToSixToFourHundred)
{
    // The sent size keeps its fraction, but the value for the next text is a whole number cut off
    // below: 12.7 is sent as it is and kept as 12.
    const struct {
        const char* typed;
        float sent;
        const char* shown;
        qint64 created;
    } cases[] = {{"2", 6, "6", 6}, {"500", 400, "400", 400}, {"12.7", 12.7f, "12.7", 12}};
    for (const auto& c : cases) {
        PostRecorder posts({"EXTENSIONMENUFONTSIZE"});
        pane->sizeBox()->setEditText(QString::fromUtf8(c.typed));
        // Called directly, since setting the text from code does not stand for a finished entry.
        pane->changedFontSize();
        ASSERT_EQ(posts.posts.size(), 1u) << c.typed;
        EXPECT_FLOAT_EQ(posts.posts[0].object.toFloat(), c.sent) << c.typed;
        EXPECT_EQ(pane->sizeBox()->currentText(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(bar->getDataInfo().value(QStringLiteral("AppMenuFontSize")).toLongLong(), c.created) << c.typed;
    }
    // The sub-panel clamps too and leaves the pane's own field to the next report.
    AppMenuSizeCmbViewController* sub = bar->getSizeCmbView();
    PostRecorder posts({"EXTENSIONMENUFONTSIZE"});
    sub->sizeBox()->setEditText(QStringLiteral("3"));
    sub->changedFontSize();
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_FLOAT_EQ(posts.posts[0].object.toFloat(), 6);
    EXPECT_EQ(sub->sizeBox()->currentText(), QStringLiteral("6"));
}

TEST_F(TextPane, KerningIsClampedAndShownWhole)
{
    // The limits are -20 and 20. The fraction goes out with the post while the slider and the
    // field cut it off towards zero: -3.7 is sent, -3 is shown, not -4.
    const struct {
        double typed;
        float sent;
        int shown;
    } cases[] = {{25, 20, 20}, {-3.7, -3.7f, -3}, {-21, -20, -20}, {4, 4, 4}};
    for (const auto& c : cases) {
        PostRecorder posts({"EXTENSIONMENUKERNING"});
        pane->kerningField()->setText(QString::number(c.typed));
        // Stands for pressing Return. Moving the slider to the new value must not post again,
        // hence the single post expected below.
        Q_EMIT pane->kerningField()->returnPressed();
        ASSERT_EQ(posts.posts.size(), 1u) << c.typed;
        EXPECT_FLOAT_EQ(posts.posts[0].object.toFloat(), c.sent) << c.typed;
        EXPECT_EQ(pane->kerningSlider()->value(), c.shown) << c.typed;
        EXPECT_EQ(pane->kerningField()->text(), QString::number(c.shown)) << c.typed;
    }
}

TEST_F(TextPane, BoldAndItalicFollowTheFamily)
{
    const struct {
        const char* font;
        bool boldOn, italicOn, boldEnabled, italicEnabled;
    } cases[] = {
        {"DejaVu Sans", false, false, true, true},       // a family with a bold-italic member
        {"DejaVu Sans Bold", true, false, false, true},  // the face is bold already
        {"IPAGothic", false, false, false, false},       // a family of one face
    };
    for (const auto& c : cases) {
        const int index = pane->fontList().indexOfFontName(QString::fromUtf8(c.font));
        // Stops before a missing font sets the index to -1, which would select nothing and make
        // the checks below meaningless.
        ASSERT_GE(index, 0) << c.font;
        pane->fontBox()->setCurrentIndex(index);
        // The pane works out its style buttons here, from the entry now selected.
        pane->changedFontName();
        EXPECT_EQ(pane->styleButton(0)->isChecked(), c.boldOn) << c.font;
        EXPECT_EQ(pane->styleButton(1)->isChecked(), c.italicOn) << c.font;
        EXPECT_EQ(pane->styleButton(0)->isEnabled(), c.boldEnabled) << c.font;
        EXPECT_EQ(pane->styleButton(1)->isEnabled(), c.italicEnabled) << c.font;
    }
}

TEST_F(TextPane, AFontOutsideTheListIsShownByItsOwnName)
{
    // Starts from a listed font, so that the -1 below is a real change and not the state the box
    // began in.
    select();
    ASSERT_EQ(pane->fontBox()->currentText(), QStringLiteral("DejaVu Sans"));
    // The first font was taken out of the list by the set-up, the second is a name the list does
    // not hold either. Both must be treated alike.
    for (const char* font : {"DejaVu Serif", "Nowhere Sans"}) {
        select({{QStringLiteral("AppMenuFontFamily"), QString::fromUtf8(font)}});
        EXPECT_EQ(pane->fontBox()->currentIndex(), -1) << font;
        EXPECT_EQ(pane->fontBox()->currentText(), QString::fromUtf8(font)) << font;
    }
    // A listed font must replace the foreign name and give the box a valid index again.
    select({{QStringLiteral("AppMenuFontFamily"), QStringLiteral("IPAGothic")}});
    EXPECT_EQ(pane->fontBox()->currentText(), QStringLiteral("IPAGothic"));
    EXPECT_GE(pane->fontBox()->currentIndex(), 0);
}

TEST_F(TextPane, ReportsFillThePaneAndItsSubPanels)
{
    // Each select() starts from the defaults of textReport(), so flags given here do not carry
    // over to the later reports of this test.
    select({{QStringLiteral("AppMenuVerticalText"), true}, {QStringLiteral("AppMenuBoldText"), true},
            {QStringLiteral("AppMenuUnderKerning"), -4.0}});
    EXPECT_EQ(pane->sizeBox()->currentText(), QStringLiteral("24"));
    EXPECT_TRUE(pane->isVertical());
    EXPECT_TRUE(pane->alignButton(1)->isChecked());
    // The alignment of 1 comes from the defaults and must show in the pane and in its sub-panel.
    EXPECT_TRUE(bar->getAlignView()->button(1)->isChecked());
    EXPECT_TRUE(bar->getGroupView()->button(0)->isChecked());
    EXPECT_EQ(bar->getSizeCmbView()->sizeBox()->currentText(), QStringLiteral("24"));
    EXPECT_EQ(bar->getColorView()->colorButton()->selectColorRGB()->selectColorBlue(), 3);
    EXPECT_EQ(pane->kerningField()->text(), QStringLiteral("-4"));
    // A value outside 0 to 2 leaves the alignment as it was.
    select({{QStringLiteral("AppMenuTextAlign"), qint64(7)}});
    EXPECT_TRUE(bar->getAlignView()->button(1)->isChecked());
    EXPECT_TRUE(pane->alignButton(1)->isChecked());
    // Grouped: everything but the colours is disabled, in the pane and in the sub-panels.
    select({{QStringLiteral("AppMenuIsGrouped"), true}});
    // The grouped report is the only change from the defaults, so the flag alone disables these
    // controls.
    EXPECT_FALSE(pane->fontBox()->isEnabled());
    EXPECT_FALSE(pane->styleButton(2)->isEnabled());
    EXPECT_FALSE(bar->getGroupView()->button(2)->isEnabled());
    EXPECT_FALSE(bar->getSizeCmbView()->sizeBox()->isEnabled());
    EXPECT_FALSE(bar->getAlignView()->button(0)->isEnabled());
    EXPECT_TRUE(pane->colorButton()->isEnabled());
    EXPECT_TRUE(bar->getColorView()->colorButton()->isEnabled());
    // Locked: nothing at all.
    select({{QStringLiteral("AppMenuIsLocked"), true}});
    EXPECT_FALSE(pane->colorButton()->isEnabled());
    EXPECT_FALSE(bar->getColorView()->colorButton()->isEnabled());
}

TEST_F(TextPane, SubPanelChoicesReachThePane)
{
    // Alignment mirrors at once, once each.
    PostRecorder posts({"EXTENSIONMENUALIGN", "EXTENSIONMENUALIGNMSG"});
    bar->getAlignView()->button(1)->click();
    // Comparing the whole list of names also shows that the pane does not post again when it takes
    // over the choice, which could otherwise go round in circles.
    EXPECT_EQ(posts.names(), (QStringList{"EXTENSIONMENUALIGN", "EXTENSIONMENUALIGNMSG"}));
    EXPECT_EQ(posts.posts[0].object.toInt(), 1);
    EXPECT_TRUE(pane->alignButton(1)->isChecked());
    EXPECT_FALSE(pane->alignButton(0)->isChecked());
    // 5 is no alignment, so the message is ignored and button 1 stays checked.
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENUALIGNMSG"), qint64(5));
    EXPECT_TRUE(pane->alignButton(1)->isChecked());
    // With nothing selected, a size and a style chosen in the sub-panels are what the next text gets.
    bar->getSizeCmbView()->sizeBox()->setEditText(QStringLiteral("36"));
    bar->getSizeCmbView()->changedFontSize();
    bar->getGroupView()->button(2)->click();
    // The set-up chose the text tool and nothing was selected since, so this returns the values
    // for the next text, with the alignment clicked above among them.
    const QVariantMap next = bar->getDataInfo();
    EXPECT_EQ(next.value(QStringLiteral("AppMenuFontSize")).toLongLong(), 36);
    EXPECT_TRUE(next.value(QStringLiteral("AppMenuUnderLineText")).toBool());
    EXPECT_EQ(next.value(QStringLiteral("AppMenuTextAlign")).toLongLong(), 1);
}

TEST_F(TextPane, ColourWindowsOfThePaneAndTheSubPanel)
{
    // Sets the red of 1 that a cancelled window must bring back.
    select();
    // Cancel runs first, because OK replaces the colour it is compared with.
    for (bool ok : {false, true}) {
        PostRecorder posts({"EXTENSIONMENUSELECTTEMPTEXTCOLOR", "EXTENSIONMENUSELECTRESETTEXTCOLOR",
                            "EXTENSIONMENUSELECTTEXTCOLOR", "EXTENSIONMENUSELECTTEXTCOLORMSG"});
        answerColorWindow({{90, 90, 90}}, ok);
        pane->clickColor();
        // The pane's own choice sends no message of the second kind, yet the sub-panel's button
        // must follow it, as checked below.
        QStringList expected{"EXTENSIONMENUSELECTTEMPTEXTCOLOR", "EXTENSIONMENUSELECTRESETTEXTCOLOR"};
        if (ok)
            expected << "EXTENSIONMENUSELECTTEXTCOLOR";
        EXPECT_EQ(posts.names(), expected) << ok;
        EXPECT_EQ(pane->colorButton()->selectColorRGB()->selectColorRed(), ok ? 90 : 1) << ok;
        EXPECT_EQ(bar->getColorView()->colorButton()->selectColorRGB()->selectColorRed(), ok ? 90 : 1) << ok;
    }
    // The first loop ended with a red of 90, so the report is posted again to start the
    // sub-panel's turn from 1.
    select();
    for (bool ok : {false, true}) {
        PostRecorder posts({"EXTENSIONMENUSELECTTEMPTEXTCOLOR", "EXTENSIONMENUSELECTRESETTEXTCOLOR",
                            "EXTENSIONMENUSELECTTEXTCOLOR", "EXTENSIONMENUSELECTTEXTCOLORMSG"});
        answerColorWindow({{70, 70, 70}}, ok);
        bar->getColorView()->clickColorEx();
        // From the sub-panel, OK adds a further message after the colour, and the pane's button
        // must then show the choice.
        QStringList expected{"EXTENSIONMENUSELECTTEMPTEXTCOLOR", "EXTENSIONMENUSELECTRESETTEXTCOLOR"};
        if (ok)
            expected << "EXTENSIONMENUSELECTTEXTCOLOR" << "EXTENSIONMENUSELECTTEXTCOLORMSG";
        EXPECT_EQ(posts.names(), expected) << ok;
        EXPECT_EQ(pane->colorButton()->selectColorRGB()->selectColorRed(), ok ? 70 : 1) << ok;
    }
}

TEST_F(TextPane, ABarWhoseOverflowMenuWasShownGoesAwayWhole)
{
    select();
    const std::vector<QWidget*> sorted = pane->sortedSubviews();
    // Leaves room for the fifth subview and the "more" button, and no more. The four before it in
    // the sorted order lie further right and are hidden.
    pane->resize(sorted[4]->geometry().x() + sorted[4]->geometry().width() + pane->menuButton()->width() + 1,
                 pane->height());
    pane->layoutOverflow();
    ASSERT_EQ(pane->hiddenSubviews().size(), 4u);
    QMenu* menu = pane->makeOverflowMenu();
    ASSERT_NE(menu, nullptr);
    // Showing the menu once is what makes it the parent of the borrowed views.
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    menu->hide();
    // The menu borrows the sub-panels' views: it must be gone before they are, or taking its
    // items down reads views that no longer exist.
    QPointer<QMenu> borrowing(menu);
    int destroyedUnderMenu = 0;
    for (QWidget* view : {bar->getGroupView()->view(), bar->getSizeCmbView()->view(), bar->getColorView()->view(),
                          bar->getAlignView()->view()})
        QObject::connect(view, &QObject::destroyed, [&] { destroyedUnderMenu += borrowing ? 1 : 0; });
    // The window closes with the menu still made, as when quitting after using it once.
    pane = nullptr;
    // Destroyed here and not in TearDown, so that the count can be checked afterwards; the later
    // reset of an empty pointer does nothing.
    bar.reset();
    EXPECT_EQ(destroyedUnderMenu, 0);
}

TEST_F(TextPane, TheOverflowMenuHoldsOneSubPanelPerHiddenGroup)
{
    select();
    const std::vector<QWidget*> sorted = pane->sortedSubviews();
    // QRect::right() would give one less than x plus width.
    const auto right = [](QWidget* w) { return w->geometry().x() + w->geometry().width(); };
    const int more = pane->menuButton()->width();
    // In the menu's order from the top, which the index sum below relies on.
    QWidget* panels[4] = {bar->getGroupView()->view(), bar->getSizeCmbView()->view(), bar->getColorView()->view(),
                          bar->getAlignView()->view()};
    // Narrowest first, so that the "more" button stands from the start and every width is measured with it.
    for (size_t hidden = 4; hidden >= 1; --hidden) {
        // Just wide enough for sorted[hidden] and the "more" button, so the entries before it do
        // not fit.
        pane->resize(right(sorted[hidden]) + more + 1, pane->height());
        pane->layoutOverflow(); // a pane not on screen gets its resize event only when shown
        ASSERT_EQ(pane->hiddenSubviews().size(), hidden);
        QMenu* menu = pane->makeOverflowMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // One item per panel and a separator between neighbours: 4 hidden groups make 7 actions, 1
        // makes 1. Panels therefore stand at even positions and separators at odd ones.
        ASSERT_EQ(actions.size(), qsizetype(2 * hidden - 1)) << hidden;
        for (size_t i = 0; i < hidden; ++i) {
            EXPECT_NE(qobject_cast<QWidgetAction*>(actions[qsizetype(2 * i)]), nullptr);
            if (i + 1 < hidden) {
                EXPECT_TRUE(actions[qsizetype(2 * i + 1)]->isSeparator());
            }
        }
        // From the top: style, size, colour, alignment, of those hidden.
        menu->popup(QPoint(0, 0));
        // The groups hide from the end of the panel order: with 2 hidden the sum gives 2 and 3,
        // colour and alignment.
        for (size_t i = 0; i < hidden; ++i)
            EXPECT_EQ(panels[4 - hidden + i]->parentWidget(), menu) << hidden << " " << i;
        // Closed before the next round makes a new menu from the same views.
        menu->hide();
    }
    // Wide enough for every group, so nothing is hidden and there is no menu to make.
    pane->resize(3000, pane->height());
    pane->layoutOverflow();
    EXPECT_EQ(pane->makeOverflowMenu(), nullptr);
    // The views survive the menus that borrowed them.
    for (QWidget* view : panels)
        EXPECT_EQ(view->parentWidget(), nullptr);
}

} // namespace

// Checks that measuring is left until a row is drawn, by counting calls of a metrics stub on a bar
// of its own with 200 fonts.
TEST_F(TextPane, FillingTheFontBoxOpensFacesOnlyForRowsItDraws)
{
    // Two hundred entries of the installed faces: only the rows shown are measured, so a machine
    // with many fonts does not open them all (each behind a synced crash marker) at start-up.
    std::vector<LORFontList::Face> installed = LORFontList::installedFaces();
    // The loop below takes a remainder by this size, which must not be zero.
    ASSERT_FALSE(installed.empty());
    std::vector<LORFontList::Face> faces;
    for (int i = 0; i < 200; ++i) {
        LORFontList::Face face = installed[size_t(i) % installed.size()];
        // The number keeps the display names apart, while the faces repeat as often as needed to
        // reach 200.
        face.displayName += QStringLiteral(" %1").arg(i);
        faces.push_back(face);
    }
    auto list = std::make_shared<LORFontList>([faces] { return faces; }, LORFontList::ExclusionSource(),
                                              std::chrono::milliseconds(0), QString());
    int measured = 0;
    // Set before the bar exists, so that measurements made while it is built are counted too.
    list->setMetricsForTesting([&](const LORFontList::Entry&, double size) {
        ++measured;
        return std::pair<double, double>{size * 0.5, size * 0.2};
    });
    // Builds the list now, so the bar finds all the entries when it fills its box.
    list->entries();
    AppMenuViewController many(nullptr, list);
    many.resize(1600, AppMenuViewController::kBarHeight);
    many.show();
    NotificationCenter::defaultCenter().post(QStringLiteral("TOOLTEXT"));
    auto* text = static_cast<LORTextMenuView*>(many.pane(AppMenuViewController::kPaneText));
    ASSERT_TRUE(text);
    text->fillFontBox();
    // A new font makes the combo box work out its size again, which must not lead it through all
    // the rows.
    text->fontBox()->setFont(QFont(QStringLiteral("DejaVu Sans"), 15));
    QCoreApplication::processEvents();
    ASSERT_EQ(text->fontBox()->count(), 200);
    EXPECT_LE(measured, 2);

    text->fontBox()->showPopup();
    QCoreApplication::processEvents();
    // Rendering the view into a picture draws its visible rows, even if the popup has not been
    // painted on screen.
    text->fontBox()->view()->grab();
    // Taken before the popup closes, so that later repaints do not count.
    const int shown = measured;
    text->fontBox()->hidePopup();
    // More than 2 proves that drawing does measure the rows; fewer than 60 shows that most of the
    // 200 were left alone.
    EXPECT_GT(shown, 2);
    EXPECT_LT(shown, 60);
}
