/*
 * Tests the channel mixer sub-panel, the summary box that shows its numbers, and the slots that
 * swap hue and chroma when one-colour mode is switched. The panel edits the ImageEffect record
 * while it is open: a field or slider writes into the row chosen in the pop-up and emits
 * mixerChanged. OK keeps the edits, Cancel puts back the values from the opening. The fixture
 * therefore works in the order setEffect(), prepareChannelmixerPanel(), edits, then OK or Cancel,
 * and the tests read the record directly to see what was stored.
 */
#include "effects/ChannelMixerPanel.h"
#include "effects/ChannelMixerSummaryPanel.h"
#include "effects/ImageEffect.h"
#include "effects/ToneColorUnifySlots.h"
#include "foundation/controls/KROTextFieldEx.h"

#include "support/TestShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;

namespace {

// The sub-panel opened on a record, without a blocking modal run.
struct MixerFixture : ::testing::Test {
    // Declared before the panel, so it is destroyed after the panel that points to it.
    ImageEffect effect;
    ChannelMixerPanel panel;
    // Signal counts over the whole test; reopening the panel does not reset them.
    int changed = 0, restored = 0, accepted = 0;
    void SetUp() override
    {
        panel.setEffect(&effect);
        QObject::connect(&panel, &ChannelMixerPanel::mixerChanged, [this] { ++changed; });
        QObject::connect(&panel, &ChannelMixerPanel::mixerRestored, [this] { ++restored; });
        QObject::connect(&panel, &ChannelMixerPanel::mixerAccepted, [this] { ++accepted; });
    }
    void open()
    {
        ASSERT_TRUE(panel.prepareChannelmixerPanel());
        panel.show();
    }
    void selectRow(int index)
    {
        // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the
        // action is called by hand.
        panel.channelPopUp()->setCurrentIndex(index);
        panel.channelmixerChangeChannel();
    }
    void type(int field, const QString& text)
    {
        // setText() does not emit editingFinished, so the helper emits it to stand for leaving the
        // field.
        panel.textField(field)->setText(text);
        Q_EMIT panel.textField(field)->editingFinished();
    }
    // The click toggles the box, so call this just when the state is to change; asking for the
    // state it already has fails the assertion.
    void setMono(bool on)
    {
        panel.monochromeCheck()->click(); // a user's click: the binding then the action
        ASSERT_EQ(panel.monochromeCheck()->isChecked(), on);
    }
    // Returns the keys kept as item data, such as "red", and not the labels on screen.
    QStringList popUpRows() const
    {
        QStringList out;
        for (int i = 0; i < panel.channelPopUp()->count(); ++i)
            out << panel.channelPopUp()->itemData(i).toString();
        return out;
    }
};

} // namespace

TEST_F(MixerFixture, TypedCoefficientsAreValidated)
{
    open();
    // Limits are -200 and 200, both included: 250 is stored as 200 and -300 as -200. Empty or
    // blank text counts as 0, and fractions are kept.
    struct Case {
        const char* typed;
        double stored;
    } cases[] = {{"250", 200}, {"-300", -200}, {"", 0}, {"  ", 0}, {"12.5", 12.5}, {"-200", -200}, {"200", 200}, {"0", 0}};
    for (const Case& c : cases) {
        // Field 1 is the green coefficient. The panel opens on the red row, so the value lands in
        // channelmixerRedG.
        type(1, c.typed);
        EXPECT_EQ(panel.channelmixerG(), c.stored) << c.typed;
        EXPECT_EQ(effect.channelmixer().channelmixerRedG, c.stored) << c.typed;
        // The slider holds whole numbers: 12.5 stays 12.5 in the record while the slider shows 13.
        EXPECT_EQ(panel.slider(1)->value(), int(std::lround(c.stored))) << c.typed;
    }
    // Text that is no number is not stored and reports nothing.
    const int before = changed;
    // The last case left 0 stored, so the value alone could not show whether "abc" was taken as 0.
    // The unchanged count can.
    type(1, "abc");
    EXPECT_EQ(effect.channelmixer().channelmixerRedG, 0);
    EXPECT_EQ(changed, before);
    EXPECT_TRUE(panel.isOpen());

    // validateValue() edits the variant in place. Called directly, it turns text that is no number
    // into 0, whereas typing such text stores nothing.
    QVariant v(QString("x"));
    panel.validateValue(&v, "channelmixerB");
    EXPECT_EQ(v.toInt(), 0);
    // 999 is beyond the mixer's limit, so its survival shows that keys outside the mixer are left
    // alone.
    QVariant other(999);
    panel.validateValue(&other, "toneColorTone");
    EXPECT_EQ(other.toInt(), 999);
    EXPECT_EQ(panel.channelmixerValueDic().value("channelmixerR").toMap().value("max").typeId(), QMetaType::Float);
}

TEST_F(MixerFixture, RowSwitchKeepsValuesAndCancelRestoresEverything)
{
    // A copy taken before opening, to compare with after Cancel.
    Channelmixer original = effect.channelmixer();
    open();
    EXPECT_EQ(panel.lastChannel(), "red");
    EXPECT_EQ(panel.channelmixerR(), 100);
    type(0, "40");
    type(1, "30");
    selectRow(1);
    EXPECT_EQ(panel.lastChannel(), "green");
    // Each row starts with 100 on its own colour, so red shows 100 in R and green shows 100 in G.
    EXPECT_EQ(panel.channelmixerG(), 100);
    EXPECT_EQ(effect.channelmixer().channelmixerRedR, 40);
    EXPECT_EQ(effect.channelmixer().channelmixerRedG, 30);
    // Slider 2 with the green row selected writes channelmixerGreenB; the red row keeps 40 and 30.
    panel.slider(2)->setValue(-50); // moving a slider previews at once
    EXPECT_EQ(effect.channelmixer().channelmixerGreenB, -50);
    EXPECT_GT(changed, 0);
    setMono(true);
    EXPECT_TRUE(effect.channelmixer().channelmixerMonochrome);

    panel.channelmixerCancel();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.result(), 0);
    EXPECT_EQ(restored, 1);
    // Edits were made in two rows, so the comparison runs over all coefficient keys and not just
    // the row on show. The monochrome flag is checked separately.
    for (const QString& key : Channelmixer::coefficientKeys())
        EXPECT_EQ(effect.channelmixer().value(key), original.value(key)) << key.toStdString();
    EXPECT_FALSE(effect.channelmixer().channelmixerMonochrome);
}

TEST_F(MixerFixture, MonochromePopUpAndLastChannelIndex)
{
    open();
    selectRow(2);
    setMono(true);
    // Monochrome mode replaces the three rows with a single gray one, and field 0 now writes
    // channelmixerGrayR.
    EXPECT_EQ(popUpRows(), QStringList{"gray"});
    EXPECT_FALSE(panel.channelPopUp()->isEnabled());
    EXPECT_EQ(panel.lastChannel(), "gray");
    EXPECT_EQ(panel.channelmixerR(), 33);
    type(0, "30");
    EXPECT_EQ(effect.channelmixer().channelmixerGrayR, 30);
    setMono(false);
    EXPECT_EQ(popUpRows(), (QStringList{"red", "green", "blue"}));
    // Leaving monochrome returns to row 2, chosen before the switch. The gray coefficients stay in
    // the record for the next time.
    EXPECT_EQ(panel.channelPopUp()->currentIndex(), 2);
    EXPECT_TRUE(panel.channelPopUp()->isEnabled());
    EXPECT_EQ(panel.lastChannel(), "blue");
    EXPECT_EQ(effect.channelmixer().channelmixerGrayR, 30);

    // OK in colour mode remembers the row for the next opening.
    panel.channelmixerOK();
    EXPECT_EQ(panel.result(), 1);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(panel.lastChannelIndex(), 2);
    open();
    EXPECT_EQ(panel.channelPopUp()->currentIndex(), 2);
    EXPECT_EQ(panel.lastChannel(), "blue");

    // OK while monochrome: the index becomes 0 and the next colour-mode opening shows red.
    setMono(true);
    panel.channelmixerOK();
    // Gray is the only row, at index 0, and that replaces the remembered 2.
    EXPECT_EQ(panel.lastChannelIndex(), 0);
    EXPECT_TRUE(effect.channelmixer().channelmixerMonochrome);
    open();
    EXPECT_EQ(popUpRows(), QStringList{"gray"});
    EXPECT_TRUE(panel.monochromeCheck()->isChecked());
    panel.channelmixerCancel();
    // Cancel goes back to the state at this opening, which was already monochrome, so the flag is
    // cleared in the record itself. The panel then opens on red, not blue.
    effect.channelmixer().channelmixerMonochrome = false;
    open();
    EXPECT_EQ(panel.channelPopUp()->currentIndex(), 0);
    EXPECT_EQ(panel.lastChannel(), "red");
}

TEST_F(MixerFixture, OpeningFailsWhenTheEffectEditingCannotEnd)
{
    // The hook is asked to end any open edit in the effect window first. A false answer stops the
    // opening, and channelmixerPanel() returns 0 without running.
    panel.setCommitEffectEditing([] { return false; });
    EXPECT_FALSE(panel.prepareChannelmixerPanel());
    EXPECT_EQ(panel.channelmixerPanel(), 0);
    EXPECT_FALSE(panel.isOpen());
    // OK with a field holding no number keeps the sub-panel open and stores nothing.
    panel.setCommitEffectEditing({});
    open();
    // The text is set without editingFinished, so OK itself has to read the pending field. "12x"
    // leaves 100 stored and the panel open; "12" is stored and closes it.
    panel.textField(0)->setText("12x");
    panel.channelmixerOK();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(effect.channelmixer().channelmixerRedR, 100);
    panel.textField(0)->setText("12");
    panel.channelmixerOK();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(effect.channelmixer().channelmixerRedR, 12);
}

TEST_F(MixerFixture, ScreenshotOfTheSubPanel)
{
    open();
    selectRow(1);
    type(0, "-40");
    panel.adjustSize();
    const QImage shot = panel.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(lumora::testing::shotPath(QStringLiteral("channelmixer-panel.png")));
    ChannelMixerSummaryPanel summary;
    // Taken before Cancel, while the record still holds the -40 typed in the green row.
    summary.setChannelMixerBox(effect.channelmixer());
    summary.resize(summary.minimumSize());
    summary.grab().toImage().save(lumora::testing::shotPath(QStringLiteral("channelmixer-summary.png")));
    panel.channelmixerCancel();
}

TEST(ToneTab, SummaryLayoutFollowsTheMode)
{
    ChannelMixerSummaryPanel summary;
    // isVisible() is true for a child just when its parents are shown too, so the checks below
    // need this call.
    summary.show();
    Channelmixer m;
    m.setDefaultChannelmixerRGB();
    const double x = summary.defaultKakkoX();
    struct Case {
        bool mono;
        // Monochrome moves the closing bracket 82 to the left of its default place. The third case
        // repeats the first to show that the shift starts from the default each time: x - 82
        // again, not x - 164.
        double bracketX;
    } cases[] = {{true, x - 82}, {false, x}, {true, x - 82}};
    for (const Case& c : cases) {
        m.channelmixerMonochrome = c.mono;
        m.channelmixerGrayG = 59;
        summary.setChannelMixerBox(m);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(summary.tojikakko(row)->x(), c.bracketX);
            EXPECT_EQ(summary.grayField(row)->isVisible(), c.mono);
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(summary.colourField(row, col)->isVisible(), !c.mono);
        }
        // Three rows of three numbers need two commas each, six in all.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(summary.comma(i)->isVisible(), !c.mono);
    }
    EXPECT_EQ(summary.grayField(1)->text(), "59");
    // The last case was monochrome, so this field is hidden, yet it still holds its number.
    EXPECT_EQ(summary.colourField(0, 0)->text(), "100");
}

TEST(ToneTab, OneColourSlots)
{
    ImageEffect e;
    ToneColorUnifySlots slots;
    e.toneColorTone = 12;
    e.toneColorColor = 7;
    struct Step {
        bool unify;
        double hue, chroma; // what the record holds afterwards
    } steps[] = {
        {true, 30, -60}, // first switch: the one-colour defaults
        {false, 12, 7},  // back: the values from before
        {true, 30, -60},
    };
    for (const Step& s : steps) {
        e.toneColorUnify = s.unify;
        // The flag already names the new mode while the arguments carry the old mode's pair. The
        // first step stores 12 and 7 in slot 0 and loads slot 1's 30 and -60; the second does the
        // reverse.
        slots.toneColorUnifyChanged(e, float(e.toneColorTone), float(e.toneColorColor));
        EXPECT_EQ(e.toneColorTone, s.hue);
        EXPECT_EQ(e.toneColorColor, s.chroma);
    }
    // Values last used in one-colour mode come back.
    e.toneColorTone = 45;
    // Still in one-colour mode, so 45 and -20 go to slot 1 on the way out and replace 30 and -60
    // there.
    e.toneColorColor = -20;
    e.toneColorUnify = false;
    slots.toneColorUnifyChanged(e, 45, -20);
    EXPECT_EQ(e.toneColorTone, 12);
    e.toneColorUnify = true;
    slots.toneColorUnifyChanged(e, float(e.toneColorTone), float(e.toneColorColor));
    EXPECT_EQ(e.toneColorTone, 45);
    EXPECT_EQ(e.toneColorColor, -20);

    // A preset applied: its pair into the current slot, the other slot back to its default.
    e.toneColorUnify = true;
    e.toneColorTone = 5;
    e.toneColorColor = 6;
    // The record's flag picks the slot: 5 and 6 go to slot 1, and slot 0 drops the earlier 12 and
    // 7 for its default 0 and 0.
    slots.presetApplied(e);
    EXPECT_EQ(slots.tmpToneData(1), 5);
    EXPECT_EQ(slots.tmpColorData(1), 6);
    EXPECT_EQ(slots.tmpToneData(0), 0);
    EXPECT_EQ(slots.tmpColorData(0), 0);
    e.toneColorUnify = false;
    slots.presetApplied(e);
    EXPECT_EQ(slots.tmpToneData(0), 5);
    EXPECT_EQ(slots.tmpToneData(1), 30);
    EXPECT_EQ(slots.tmpColorData(1), -60);
}
