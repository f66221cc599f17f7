/*
 * These tests drive the effect panel through its controls and check the working record, the
 * preview notifications and the rendered widgets. openPanel() gives the panel copies of the
 * selected records, and loading it merges them, so that a kind's state is 1 for on, 0 for off and
 * -1 for mixed. Tests then act on sliders, fields, boxes and buttons, with PreviewLog counting the
 * posts where that matters. The last-used effect is static and outlives each panel, so tests that
 * depend on it start with resetSaveEffect(). Modal runs are driven by zero-delay timers that fire
 * once the event loop is running.
 */
#include "effects/AngleTransformer.h"
#include "effects/GammaTransformer.h"
#include "effects/ImageEffectWindowController.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/ColorSelectMatrix.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/Stepper.h"
#include "platform/NotificationCenter.h"

#include "support/TestShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QSet>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;

namespace {

// The fields stand in the order of the kind numbers 0 to 4, so {true, true, false, false, true}
// forbids kinds 2 and 3.
struct Allowed { bool ds = true, kl = true, tone = true, ol = true, tr = true; };

// Only the permissions are set here. The kinds keep their default state, which is off, and a test
// switches on what it needs.
std::shared_ptr<ImageEffect> record(Allowed a = {})
{
    auto e = std::make_shared<ImageEffect>();
    e->canSetDropShadow = a.ds;
    e->canSetKeyLine = a.kl;
    e->canSetTone = a.tone;
    e->canSetOverlay = a.ol;
    e->canSetInvisible = a.tr;
    return e;
}

// What the page editing view does: entries of copies, the working record a copy of the last one.
std::unique_ptr<ImageEffectWindowController> openPanel(const std::vector<std::shared_ptr<ImageEffect>>& selected,
                                                       qint64 tab = 0)
{
    // The effect, the entries and the tab index are all in place before loadWindow(). The list
    // must not be empty, because back() is taken from it. The panel is not shown, so tests that
    // grab pictures or need the focus call show() themselves.
    auto panel = std::make_unique<ImageEffectWindowController>();
    // A copy, so the caller's records stay as they were; results have to be read from
    // panel->effect().
    panel->setEffect(std::make_shared<ImageEffect>(*selected.back()));
    ImageEffectEntryList entries;
    for (const auto& e : selected)
        entries.push_back({std::make_shared<ImageEffect>(*e), {}, nullptr, {}});
    panel->setEffectArray(entries);
    panel->setSelectTabIndex(tab);
    panel->loadWindow();
    return panel;
}

// The page view's side of the live preview: counts the posts and keeps the last record.
struct PreviewLog {
    // The callback holds this, so a PreviewLog must not be moved or copied while registered. Tests
    // create it after openPanel(), so only posts caused by their own actions are counted.
    PreviewLog()
    {
        handle = ObserverHandle(NotificationCenter::defaultCenter(),
                                NotificationCenter::defaultCenter().addObserver(
                                    QStringLiteral("ImageEffectNotification"), [this](const Notification& n) {
                                        ++count;
                                        // The entries travel as the notification's object and the
                                        // working record in its user info. QVariant gives an empty
                                        // list or a null pointer if the type does not match, which
                                        // the later checks on size and pointer would notice.
                                        entries = n.object.value<ImageEffectEntryList>();
                                        effect = n.userInfo.value(QStringLiteral("imageEffect"))
                                                     .value<std::shared_ptr<ImageEffect>>();
                                    }));
    }
    int count = 0;
    ImageEffectEntryList entries;
    std::shared_ptr<ImageEffect> effect;
    ObserverHandle handle;
};

// The last-used effect with every kind on at the table defaults, so earlier tests leave nothing behind.
void resetSaveEffect()
{
    // The states have to be 1, because setSaveEffect() passes over kinds that are off; plain
    // defaults would leave the previous values in place.
    ImageEffect defaults;
    defaults.isEnableDropShadow = defaults.isEnableKeyLine = defaults.isEnableTone = defaults.isEnableOverlay =
        defaults.isEnableInvisible = 1;
    ImageEffectWindowController::setSaveEffect(defaults);
}

} // namespace

TEST(EffectPanelTransformers, AngleAndGammaCases)
{
    struct Case { double in, out; };
    // The pairs follow -90 - in, with 360 added when the result is -180 or less. So 89 gives -179
    // directly, 90 gives -180 and becomes 180, and 180 gives -270 and becomes 90.
    for (const Case c : {Case{90, 180}, Case{89, -179}, Case{0, -90}, Case{-45, -45}, Case{-90, 0}, Case{180, 90},
                         Case{-179, 89}})
        EXPECT_EQ(AngleTransformer::transformedValue(c.in), c.out) << c.in;
    // The way back uses the same sum without the wrap: 180 stays at -270.
    for (const Case c : {Case{0, -90}, Case{180, -270}, Case{-45, -45}, Case{-90, 0}})
        EXPECT_EQ(AngleTransformer::reverseTransformedValue(c.in), c.out) << c.in;
    // The slider value is the base-10 logarithm of the gamma, held to -1 to 1. So 0.05 ends at -1
    // like 0.1, and 20 and 100 end at 1 like 10.
    for (const Case c : {Case{0.05, -1}, Case{0.1, -1}, Case{1, 0}, Case{10, 1}, Case{20, 1}, Case{100, 1}})
        EXPECT_DOUBLE_EQ(GammaTransformer::transformedValue(c.in), c.out) << c.in;
    for (const Case c : {Case{0.5, 3.1622776601683795}, Case{0, 1}, Case{-1, 0.1}, Case{1, 10}})
        EXPECT_DOUBLE_EQ(GammaTransformer::reverseTransformedValue(c.in), c.out) << c.in;
    // EXPECT_DOUBLE_EQ above lets a few last-place units pass; this asks for exactly the same
    // value.
    EXPECT_EQ(GammaTransformer::reverseTransformedValue(0.5), 3.1622776601683795);
    EXPECT_TRUE(AngleTransformer::allowsReverseTransformation() && GammaTransformer::allowsReverseTransformation());
}

TEST(ImageEffectWindowController, HiddenKindsCloseUpFromTheLeft)
{
    // The button positions with every kind allowed serve as the slots that the cases below refer
    // to.
    std::array<QPoint, 5> origin;
    {
        auto panel = openPanel({record()});
        for (int k = 0; k < 5; ++k)
            origin[size_t(k)] = panel->tabButton(k)->pos();
    }
    struct Case { const char* what; Allowed allowed; std::array<int, 5> slot; }; // -1 hidden, else original slot
    for (const Case& c : {Case{"all", {}, {0, 1, 2, 3, 4}},
                          Case{"rectangle: no tone, no overlay", {true, true, false, false, true}, {0, 1, -1, -1, 2}},
                          Case{"no drop shadow", {false, true, true, true, true}, {-1, 0, 1, 2, 3}},
                          Case{"transparency only", {false, false, false, false, true}, {-1, -1, -1, -1, 0}},
                          Case{"no transparency", {true, true, true, true, false}, {0, 1, 2, 3, -1}},
                          Case{"key line and overlay", {false, true, false, true, false}, {-1, 0, -1, 1, -1}}}) {
        // In the rectangle case kinds 2 and 3 are hidden, so kind 4 moves from slot 4 to slot 2,
        // next to kind 1.
        auto panel = openPanel({record(c.allowed)});
        for (int k = 0; k < 5; ++k) {
            const int slot = c.slot[size_t(k)];
            // isHidden() is used because the panel is never shown here; isVisible() would be false
            // for every button.
            EXPECT_EQ(panel->tabButton(k)->isHidden(), slot < 0) << c.what << " kind " << k;
            EXPECT_EQ(panel->tabCheckBox(k)->isHidden(), slot < 0) << c.what << " kind " << k;
            if (slot >= 0) {
                EXPECT_EQ(panel->tabButton(k)->pos(), origin[size_t(slot)]) << c.what << " kind " << k;
                // The box has to move along with its button, 4 pixels from its left edge.
                EXPECT_EQ(panel->tabCheckBox(k)->x() - panel->tabButton(k)->x(), 4) << c.what;
            }
        }
        // Since the pages are not removed, a kind's number still works as its tab index when kinds
        // before it are hidden.
        EXPECT_EQ(panel->imageEffectTabView()->count(), 5); // the items stay
    }
}

TEST(ImageEffectWindowController, CommonAndMixedStatesOverTheSelection)
{
    resetSaveEffect();
    // Builds a new record with just one kind switched on. The state pointers stand in kind order,
    // so kind picks the right one, and change runs last and can alter any value.
    auto on = [](int kind, std::function<void(ImageEffect&)> change = {}) {
        auto e = record();
        int64_t* states[5] = {&e->isEnableDropShadow, &e->isEnableKeyLine, &e->isEnableTone, &e->isEnableOverlay,
                              &e->isEnableInvisible};
        *states[kind] = 1;
        if (change)
            change(*e);
        return e;
    };
    auto off = [](std::function<void(ImageEffect&)> change = {}) {
        auto e = record();
        if (change)
            change(*e);
        return e;
    };
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<ImageEffect>> selected;
        int kind;
        // 1 when the kind is on and alike in every object, 0 when it is off in all of them, -1
        // otherwise.
        qint64 state;
    };
    // Values count only while the kind is on: two objects that are both off give 0 even if their
    // rates differ. Among objects that are on, one differing value is enough for -1, wherever in
    // the selection it is. NaN differs even from itself, so two objects that both hold it are
    // mixed.
    const std::vector<Case> cases = {
        {"one object on", {on(1)}, 1, 1},
        {"two alike on", {on(1), on(1)}, 1, 1},
        {"key lines differ only in blue", {on(1, [](ImageEffect& e) { e.keylineColor.blue = 1; }), on(1)}, 1, -1},
        {"overlay on and off", {on(3), off()}, 3, -1},
        {"overlay off and on", {off(), on(3)}, 3, -1},
        {"both off, different values", {off([](ImageEffect& e) { e.overlayApplyRate = 10; }), off()}, 3, 0},
        {"mixer coefficient differs", {on(2, [](ImageEffect& e) { e.channelmixer().channelmixerRedG = 5; }), on(2)}, 2, -1},
        {"NaN never equals", {on(0, [](ImageEffect& e) { e.dropShadowSize = NAN; }), on(0, [](ImageEffect& e) {
             e.dropShadowSize = NAN; })}, 0, -1},
        {"three, the first differs", {on(4, [](ImageEffect& e) { e.invisibleFadeinRate = 3; }), on(4), on(4)}, 4, -1},
    };
    for (const Case& c : cases) {
        auto panel = openPanel(c.selected);
        // The record, the check box and commonState() have to agree on the state, with -1 shown as
        // a partly checked box.
        const qint64 stored[5] = {panel->effect()->isEnableDropShadow, panel->effect()->isEnableKeyLine,
                                  panel->effect()->isEnableTone, panel->effect()->isEnableOverlay,
                                  panel->effect()->isEnableInvisible};
        EXPECT_EQ(stored[c.kind], c.state) << c.what;
        const Qt::CheckState box = c.state == 1 ? Qt::Checked : c.state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
        EXPECT_EQ(panel->tabCheckBox(c.kind)->checkState(), box) << c.what;
        EXPECT_EQ(panel->commonState(c.kind), c.state) << c.what;
    }
}

TEST(ImageEffectWindowController, MixedKindLeftAloneStaysUnchangedAfterOk)
{
    auto a = record(), b = record();
    a->isEnableKeyLine = b->isEnableKeyLine = 1;
    // The one difference between the two key lines, which makes the kind mixed from the start.
    a->keylineColor.blue = 200;
    auto panel = openPanel({a, b}, 0);
    ASSERT_EQ(panel->effect()->isEnableKeyLine, -1);
    // The value is set by code, so the test emits moved() itself to send it through the panel as a
    // user's drag would.
    panel->slider(QStringLiteral("dropShadowSize"))->setFloatValue(120);
    Q_EMIT panel->slider(QStringLiteral("dropShadowSize"))->moved(panel->slider(QStringLiteral("dropShadowSize")));
    // The click waits in the event queue until exec() runs its loop; clicked directly, it would
    // come before the run had begun.
    QTimer::singleShot(0, [&] { panel->okButton()->click(); });
    EXPECT_EQ(panel->exec(), ImageEffectWindowController::kResultOK);
    EXPECT_EQ(panel->effect()->isEnableKeyLine, -1); // the view leaves each object's key line alone
    EXPECT_EQ(panel->effect()->isEnableDropShadow, 1);
    EXPECT_EQ(panel->effect()->dropShadowSize, 120);
    // A click on the mixed box makes it on; from then on it has two states.
    panel->tabCheckBox(1)->click();
    EXPECT_EQ(panel->effect()->isEnableKeyLine, 1);
    // A box left tristate would come round to partly checked again after being unchecked, and a
    // user could then pick the mixed state by hand.
    EXPECT_FALSE(panel->tabCheckBox(1)->isTristate());
    panel->tabCheckBox(1)->click();
    EXPECT_EQ(panel->effect()->isEnableKeyLine, 0);
    // The panel was opened on tab 0, so the click on the box has also brought its own page
    // forward.
    EXPECT_EQ(panel->imageEffectTabView()->currentIndex(), 1);
    EXPECT_TRUE(panel->tabButton(1)->isChecked());
}

TEST(ImageEffectWindowController, LastUsedEffectFillsSwitchedOffKindsOfOneObject)
{
    // Gives every kind known values first, since the class keeps the last-used effect between
    // tests.
    resetSaveEffect();
    auto clicked = record();
    clicked->isEnableDropShadow = 1;
    clicked->dropShadowSize = 120;
    clicked->isEnableOverlay = 1;
    clicked->overlayColor = {9, 8, 7};
    ImageEffectWindowController::setSaveEffect(*clicked);
    auto ignored = record(); // off kinds never reach the last-used effect
    // The drop shadow is off in this record, so its 60 is passed over and the earlier 120 remains.
    ignored->dropShadowSize = 60;
    ImageEffectWindowController::setSaveEffect(*ignored);
    EXPECT_EQ(ImageEffectWindowController::saveEffect().dropShadowSize, 120);
    EXPECT_EQ(ImageEffectWindowController::saveEffect().isEnableDropShadow, ImageEffect().isEnableDropShadow); // states are never copied

    struct Case { const char* what; int objects; double size; RGBColor overlay; };
    // With one object the switched-off kinds take over the stored 120 and {9, 8, 7}. With two
    // objects they keep the values of the records, 100 and black.
    for (const Case& c : {Case{"one object", 1, 120, {9, 8, 7}}, Case{"two objects", 2, 100, {0, 0, 0}}}) {
        std::vector<std::shared_ptr<ImageEffect>> selected;
        for (int i = 0; i < c.objects; ++i)
            selected.push_back(record());
        auto panel = openPanel(selected, 0);
        EXPECT_EQ(panel->effect()->dropShadowSize, c.size) << c.what;
        EXPECT_EQ(panel->effect()->overlayColor, c.overlay) << c.what;
        // Filling in values does not switch the kind on; that takes the click below, which then
        // uses the values already shown.
        EXPECT_EQ(panel->effect()->isEnableDropShadow, 0) << c.what;
        EXPECT_EQ(panel->textField(QStringLiteral("dropShadowSize"))->text(), QString::number(c.size)) << c.what;
        EXPECT_EQ(panel->tabCheckBox(0)->checkState(), Qt::Unchecked);
        PreviewLog log;
        panel->tabCheckBox(0)->click();
        EXPECT_EQ(panel->effect()->isEnableDropShadow, 1) << c.what;
        EXPECT_EQ(panel->effect()->dropShadowSize, c.size) << c.what;
        EXPECT_EQ(log.count, 1);
    }
}

TEST(ImageEffectWindowController, EveryChangePostsThePreviewAndSwitchesTheShownKindOn)
{
    resetSaveEffect();
    using Panel = ImageEffectWindowController;
    struct Case {
        const char* what;
        int tab;
        std::function<void(Panel&)> act;
        // The exact number of posts expected, so a change announced twice fails as well as one not
        // announced.
        int posts;
        std::function<bool(const ImageEffect&)> check;
    };
    const std::vector<Case> cases = {
        {"slider", 0, [](Panel& p) { auto* s = p.slider(QStringLiteral("dropShadowAngles")); s->setFloatValue(180);
                                     // The slider works in shown degrees: 180 turned back is -90 -
                                     // 180 = -270, which is stored as 90.
                                     Q_EMIT s->moved(s); }, 1,
         [](const ImageEffect& e) { return e.dropShadowAngles == 90 && e.isEnableDropShadow == 1; }},
        {"typing two keys", 0, [](Panel& p) { auto* f = p.textField(QStringLiteral("dropShadowSize")); f->clear();
                                              // Clearing the field posts nothing, and each key
                                              // then posts once, which makes two.
                                              QTest::keyClicks(f, QStringLiteral("77")); }, 2,
         [](const ImageEffect& e) { return e.dropShadowSize == 77 && e.isEnableDropShadow == 1; }},
        {"typed value is clamped", 0, [](Panel& p) { auto* f = p.textField(QStringLiteral("dropShadowAlpha"));
                                                     // The keys give 3, 30 and 300; each posts, and the
                                                     // last is cut to the upper limit of 100.
                                                     f->clear(); QTest::keyClicks(f, QStringLiteral("300")); }, 3,
         [](const ImageEffect& e) { return e.dropShadowAlpha == 100; }},
        {"stepper", 4, [](Panel& p) { p.stepper(QStringLiteral("invisibleApplyRate"))->stepUp(); }, 1,
         [](const ImageEffect& e) { return e.invisibleApplyRate == 51 && e.isEnableInvisible == 1; }},
        {"key-line width combo", 1, [](Panel& p) { auto* c = p.keyLineWidthComboBox(); c->setCurrentIndex(1);
                                                   // Qt sends activated() only for a choice made by the
                                                   // user, so setting the index by code needs the
                                                   // signal emitted by hand.
                                                   Q_EMIT c->activated(1); }, 1,
         [](const ImageEffect& e) { return e.keyLineWidth == 12 && e.isEnableKeyLine == 1; }},
        {"gradation box", 3, [](Panel& p) { p.flagCheckBox(QStringLiteral("overlayIsGradation"))->click(); }, 1,
         [](const ImageEffect& e) { return e.overlayIsGradation && e.isEnableOverlay == 1; }},
        {"gamma slider", 2, [](Panel& p) { auto* s = p.slider(QStringLiteral("toneColorGamma")); s->setFloatValue(0.5f);
                                           // The slider holds the exponent, so 0.5 stands for
                                           // about 3.162, which is rounded to 3.2.
                                           Q_EMIT s->moved(s); }, 1,
         [](const ImageEffect& e) { return std::abs(e.toneColorGamma - 3.2) < 1e-9 && e.isEnableTone == 1; }}, // 10^0.5 at one decimal
        {"kind box shows its tab", 0, [](Panel& p) { p.tabCheckBox(3)->click(); }, 1,
         [](const ImageEffect& e) { return e.isEnableOverlay == 1 && e.isEnableDropShadow == 0; }},
        {"opened with the kind on", 4, [](Panel& p) { p.setTabCheckOnState(nullptr); p.postImageEffect(); }, 1,
         [](const ImageEffect& e) { return e.isEnableInvisible == 1; }},
    };
    for (const Case& c : cases) {
        // Two objects are selected, so switched-off kinds start from the records' own values
        // rather than the last-used ones.
        auto a = record(), b = record();
        auto panel = openPanel({a, b}, c.tab);
        PreviewLog log;
        c.act(*panel);
        EXPECT_EQ(log.count, c.posts) << c.what;
        ASSERT_TRUE(log.effect) << c.what;
        // The pointers are compared: the post carries the working record itself, so an observer
        // sees later changes to it too.
        EXPECT_EQ(log.effect.get(), panel->effect().get()) << c.what;
        EXPECT_EQ(log.entries.size(), 2) << c.what;
        EXPECT_TRUE(c.check(*panel->effect())) << c.what;
    }
}

TEST(ImageEffectWindowController, ResetRestoresTheShownKindAndKeepsItsState)
{
    auto e = record();
    e->isEnableKeyLine = 1;
    e->keyLineWidth = 40;
    e->keylineColor = {200, 10, 10};
    e->isEnableDropShadow = 1;
    e->dropShadowSize = 140;
    // Tab 1 is the shown kind, so only the key line may go back to its defaults.
    auto panel = openPanel({e}, 1);
    PreviewLog log;
    panel->clickResetButton();
    EXPECT_EQ(panel->effect()->keyLineWidth, 6);
    EXPECT_EQ(panel->effect()->keylineColor, (RGBColor{0, 0, 0}));
    EXPECT_EQ(panel->effect()->isEnableKeyLine, 1);
    EXPECT_EQ(panel->effect()->dropShadowSize, 140); // other kinds untouched
    // The colour button has to follow the record, or it would go on showing the old red of 200.
    EXPECT_EQ(panel->keylineColorButton()->selectColorRGB()->selectColorRed(), 0);
    EXPECT_EQ(panel->textField(QStringLiteral("keyLineWidth"))->text(), QStringLiteral("6"));
    // One post for the whole reset, not one for each value restored.
    EXPECT_EQ(log.count, 1);
}

TEST(ImageEffectWindowController, RunEndsWith128Or129)
{
    struct Case { const char* what; std::function<void(ImageEffectWindowController&)> act; int code; };
    for (const Case& c : {Case{"ok", [](auto& p) { p.okButton()->click(); }, 128},
                          Case{"cancel", [](auto& p) { p.cancelButton()->click(); }, 129},
                          Case{"escape", [](auto& p) { QTest::keyClick(&p, Qt::Key_Escape); }, 129},
                          Case{"close box", [](auto& p) { p.close(); }, 129},
                          Case{"ok refused with an unreadable text, then cancel", [](auto& p) {
                               // A text that is no number blocks OK and leaves the run going, so
                               // the code 129 can only come from the cancel that follows.
                               p.textField(QStringLiteral("dropShadowSize"))->setText(QStringLiteral("abc"));
                               p.okButton()->click();
                               EXPECT_TRUE(p.isVisible());
                               p.clickResetButton(); // refused as well
                               EXPECT_EQ(p.textField(QStringLiteral("dropShadowSize"))->text(), QStringLiteral("abc"));
                               p.cancelButton()->click();
                           }, 129}}) {
        auto panel = openPanel({record()});
        // Queued, so that the action runs inside exec(). It refers to c and panel, which are still
        // alive because exec() ends within the same pass of the loop.
        QTimer::singleShot(0, [&] { c.act(*panel); });
        EXPECT_EQ(panel->exec(), c.code) << c.what;
    }
}

TEST(ImageEffectWindowController, ColourChoiceOnTheKeyLineAndOverlayTabs)
{
    struct Case { const char* what; int tab; bool ok; RGBColor expected; bool colourWindow; };
    // The colour expected after OK is that of the matrix cell clicked below. After a cancel it is
    // the {5, 6, 7} the record began with.
    for (const Case& c : {Case{"key line ok", 1, true, {0xE2, 0x10, 0x09}, true},
                          Case{"key line cancel", 1, false, {5, 6, 7}, true},
                          Case{"overlay ok", 3, true, {0xE2, 0x10, 0x09}, true},
                          Case{"drop-shadow tab: no window", 0, true, {5, 6, 7}, false}}) {
        auto e = record();
        e->keylineColor = e->overlayColor = {5, 6, 7};
        e->isEnableKeyLine = e->isEnableOverlay = 1; // off kinds would start from the last-used effect
        auto panel = openPanel({e}, c.tab);
        PreviewLog log;
        bool opened = false;
        // showColorSelectWindow() blocks while the colour window is up, so this runs inside it and
        // finds the window as the active modal widget. On the drop-shadow tab no such window
        // appears and opened stays false.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<LORColorSelectWindowController*>(QApplication::activeModalWidget());
            if (!window)
                return;
            opened = true;
            QTest::mouseClick(window->safeColorMatrix(), Qt::LeftButton, {},
                              window->safeColorMatrix()->cellFrame(4, 6).center());
            // The pick previews at once, while the colour window is still up.
            EXPECT_EQ(log.count, 1);
            (c.ok ? window->okButton() : window->cancelButton())->click();
        });
        // The drop-shadow tab has no colour of its own here, so the key-line button is used to ask
        // for a window that must not open.
        ColorSelectButton* swatch = c.tab == 3 ? panel->overlayColorButton() : panel->keylineColorButton();
        panel->showColorSelectWindow(swatch);
        EXPECT_EQ(opened, c.colourWindow) << c.what;
        const RGBColor stored = c.tab == 3 ? panel->effect()->overlayColor : panel->effect()->keylineColor;
        EXPECT_EQ(stored, c.expected) << c.what;
        if (c.colourWindow) {
            // The pick makes the first post and closing the window the second. After a cancel the
            // second one is needed so that the preview returns to the old colour.
            EXPECT_EQ(log.count, 2) << c.what;
            EXPECT_EQ(c.tab == 3 ? panel->effect()->isEnableOverlay : panel->effect()->isEnableKeyLine, 1) << c.what;
            EXPECT_EQ(swatch->selectColorRGB()->selectColorRed(), c.expected.red) << c.what;
        } else {
            EXPECT_EQ(log.count, 0);
        }
    }
}

// The pictures are not compared with anything; the test only makes sure that they can be drawn and
// saved for viewing.
TEST(ImageEffectWindowController, Screenshot)
{
    auto e = record();
    e->isEnableDropShadow = 1;
    // The second object allows no tone and no overlay, so this panel is drawn for objects with
    // different permissions.
    auto panel = openPanel({e, record({true, true, false, false, true})}, 0);
    panel->show();
    EXPECT_TRUE(panel->grab().toImage().save(lumora::testing::shotPath(QStringLiteral("effectpanel-dropshadow.png"))));
    panel->clickTabButton(panel->tabButton(1));
    EXPECT_TRUE(panel->grab().toImage().save(lumora::testing::shotPath(QStringLiteral("effectpanel-keyline.png"))));
    auto tone = openPanel({record()}, 2);
    tone->show();
    EXPECT_TRUE(tone->grab().toImage().save(lumora::testing::shotPath(QStringLiteral("effectpanel-tone.png"))));
    panel->hide();
    tone->hide();
}

namespace {

// WCAG relative luminance of an sRGB pixel.
double luminance(QRgb p)
{
    // Undoes the sRGB curve for one channel, from 0 to 255 down to linear 0 to 1. The weights
    // below add up to 1, so black gives 0 and white gives 1.
    const auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(p)) + 0.7152 * lin(qGreen(p)) + 0.0722 * lin(qBlue(p));
}

// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05), and the 0.05 also
// keeps the divisor above zero.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a rendered button's caption: its ground is the commonest colour inside the
// button, its ink the pixel that stands out most from it.
double captionContrast(QWidget& button)
{
    // A single format without alpha, so that equal colours give equal keys in the count.
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    // Leaves out 4 pixels on each side, so that the button's frame is not taken for ink.
    for (int y = 4; y < shot.height() - 4; ++y)
        for (int x = 4; x < shot.width() - 4; ++x)
            ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // 1 is the contrast of the ground with itself. Smoothed letter edges lie between ground and
    // ink, so the largest value found belongs to the full ink.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), ground));
    return best;
}

} // namespace

TEST(ImageEffectWindowController, SliderKeysAndClicksStepInShownUnits)
{
    resetSaveEffect();
    auto panel = openPanel({record()}, 0);
    panel->show();
    // start and afterKeys are record values, while the keys move the shown value. For the angle, a
    // stored -45 is shown as -45; one step right shows -44, which is stored as -90 + 44 = -46.
    struct Case {
        const char* key;
        int tab;
        double start;              // record value
        std::vector<int> keys;     // pressed in order
        double afterKeys;          // record value
    } cases[] = {
        {"dropShadowSize", 0, 50, {Qt::Key_Right}, 51},
        {"dropShadowSize", 0, 50, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, 51},
        {"dropShadowSize", 0, 100, {Qt::Key_PageUp}, 110},                // a page: a tenth of 50..150
        {"dropShadowRange", 0, 10, {Qt::Key_PageUp, Qt::Key_PageUp}, 210}, // 0..1000: pages of 100
        {"dropShadowAngles", 0, -45, {Qt::Key_Right}, -46},               // shown -45 becomes -44
        {"toneColorGamma", 2, 1.0, {Qt::Key_Right, Qt::Key_Right}, 1.2},  // gamma in tenths
        {"toneColorGamma", 2, 9.85, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 10}, // stops at the end
    };
    for (const Case& c : cases) {
        // The tab is brought forward first, because a slider on a hidden page would not get the
        // focus and the keys.
        panel->clickTabButton(panel->tabButton(c.tab));
        panel->effect()->setValue(QString::fromLatin1(c.key), c.start);
        // Moves the slider to the start value just written into the record; without it the keys
        // would step from the old position.
        panel->updateControlsFromEffect();
        KROSlider* s = panel->slider(QString::fromLatin1(c.key));
        s->setFocus();
        for (int k : c.keys)
            QTest::keyClick(s, Qt::Key(k));
        // Tenths have no exact binary form, so the gamma cases need a small tolerance.
        EXPECT_NEAR(panel->effect()->value(QString::fromLatin1(c.key)), c.afterKeys, 1e-9) << c.key << " " << c.start;
    }

    // A click three quarters along the bar moves one page towards it, not a hundredth.
    panel->clickTabButton(panel->tabButton(0));
    panel->effect()->setValue(QStringLiteral("dropShadowSize"), 50);
    panel->updateControlsFromEffect();
    KROSlider* size = panel->slider(QStringLiteral("dropShadowSize"));
    // This point stands for about 125 on the scale of 50 to 150, but a click there only goes one
    // page of 10, from 50 to 60.
    const QPoint threeQuarters(size->width() * 3 / 4, size->height() / 2);
    QTest::mouseClick(size, Qt::LeftButton, {}, threeQuarters);
    EXPECT_EQ(panel->effect()->dropShadowSize, 60);
    EXPECT_EQ(panel->textField(QStringLiteral("dropShadowSize"))->text(), QStringLiteral("60"));
    // A drag lands on whole units.
    size->setSliderDown(true);
    size->setSliderPosition(7337); // 73.37 in the slider's fine positions
    size->setSliderDown(false);
    EXPECT_EQ(panel->effect()->dropShadowSize, 73);
    EXPECT_EQ(panel->textField(QStringLiteral("dropShadowSize"))->text(), QStringLiteral("73"));
    panel->hide();
}

TEST(ImageEffectWindowController, SlidersShowTheKeyboardFocusAndTheDisabledState)
{
    auto panel = openPanel({record()}, 0);
    panel->show();
    // A widget has the focus only in the active window, so hasFocus() below depends on this.
    QApplication::setActiveWindow(panel.get());
    KROSlider* s = panel->slider(QStringLiteral("dropShadowSize"));
    const QColor highlight = s->palette().color(QPalette::Highlight);
    const auto highlighted = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are added up before the comparison, so each pixel
                // adds 1 if their sum is below 60 and 0 otherwise.
                n += std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                         std::abs(c.blue() - highlight.blue()) < 60;
            }
        return n;
    };
    // Moves the focus away first, so that the resting picture cannot contain the ring.
    panel->cancelButton()->setFocus();
    const QImage resting = s->grab().toImage();
    s->setFocus();
    ASSERT_TRUE(s->hasFocus());
    const QImage focused = s->grab().toImage();
    EXPECT_EQ(highlighted(resting), 0);
    EXPECT_GT(highlighted(focused), 20) << "a ring in the highlight colour";

    // Disabled: the same pictures, clearly fainter against the window.
    const QColor window = s->palette().color(QPalette::Window);
    // Sums how far each pixel's grey lies from the window's own, so a fainter drawing gives a
    // smaller total.
    const auto ink = [&](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += std::abs(qGray(image.pixel(x, y)) - qGray(window.rgb()));
        return sum;
    };
    // The focus leaves the slider again; otherwise the ring would add to the enabled total and
    // make the disabled one look fainter than it is.
    panel->cancelButton()->setFocus();
    const double enabledInk = ink(s->grab().toImage().convertToFormat(QImage::Format_RGB32));
    s->setEnabled(false);
    const double disabledInk = ink(s->grab().toImage().convertToFormat(QImage::Format_RGB32));
    // The disabled slider may keep less than 60 percent of the enabled one's ink.
    EXPECT_LT(disabledInk, enabledInk * 0.6);
    s->setEnabled(true);
    panel->hide();
}

TEST(ImageEffectWindowController, TabCaptionsAreReadable)
{
    auto panel = openPanel({record()}, 2);
    panel->show();
    ASSERT_TRUE(panel->tabButton(2)->isChecked());
    // Tab 2 is checked and the other four are not, so the loop covers both looks of the buttons.
    // 4.5 is the WCAG AA minimum for normal text.
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_GE(captionContrast(*panel->tabButton(kind)), 4.5) << "tab " << kind;
    panel->hide();
}

TEST(ImageEffectWindowController, KindBoxesHaveNamesAndToolTips)
{
    auto panel = openPanel({record()}, 0);
    QSet<QString> names;
    for (int kind = 0; kind < 5; ++kind) {
        QCheckBox* box = panel->tabCheckBox(kind);
        EXPECT_FALSE(box->accessibleName().isEmpty()) << kind;
        EXPECT_TRUE(box->accessibleName().contains(ImageEffectWindowController::kindLabel(kind))) << kind;
        EXPECT_FALSE(box->toolTip().isEmpty()) << kind;
        // Collected in a set, so two boxes with the same name would leave fewer than five entries
        // at the end.
        names.insert(box->accessibleName());
    }
    EXPECT_EQ(names.size(), 5);
}

TEST(ImageEffectWindowController, SlidersStartAndEndAtTheSameXOnEveryTab)
{
    auto panel = openPanel({record()}, 0);
    panel->show();
    std::vector<std::pair<int, int>> spans; // first slider's left and right edge on screen, per tab
    for (int kind = 0; kind < 5; ++kind) {
        panel->clickTabButton(panel->tabButton(kind));
        // Lets pending layout and paint events run, so that the positions read next belong to the
        // tab just opened.
        QApplication::processEvents();
        // The first value row of the tab: its slider's bar as rendered in the panel.
        KROSlider* first = nullptr;
        // findChildren() returns the sliders of all pages; isVisible() keeps those of the open
        // one, and the smallest y in panel coordinates picks the topmost.
        for (KROSlider* s : panel->findChildren<KROSlider*>())
            if (s->isVisible() && (!first || s->mapTo(panel.get(), QPoint()).y() < first->mapTo(panel.get(), QPoint()).y()))
                first = s;
        ASSERT_NE(first, nullptr) << kind;
        const QImage shot = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = first->mapTo(panel.get(), QPoint());
        const int y = origin.y() + first->height() / 2;
        // Where the groove picture's grey is drawn along the slider's middle line.
        int left = -1, right = -1;
        // Greys below 175 count as the groove. The first hit stays as the left edge while the
        // right edge moves on to the last hit; both stay at -1 if nothing is dark enough, which
        // the check below catches.
        for (int x = origin.x(); x < origin.x() + first->width(); ++x)
            if (qGray(shot.pixel(x, y)) < 175) {
                left = left < 0 ? x : left;
                right = x;
            }
        ASSERT_GE(left, 0) << kind;
        spans.emplace_back(left, right);
    }
    // Tab 0 is the measure for the other four, with one pixel of play at either end.
    for (int kind = 1; kind < 5; ++kind) {
        EXPECT_NEAR(spans[size_t(kind)].first, spans[0].first, 1) << "tab " << kind;
        EXPECT_NEAR(spans[size_t(kind)].second, spans[0].second, 1) << "tab " << kind;
    }
    panel->hide();
}
