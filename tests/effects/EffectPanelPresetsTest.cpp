/*
 * These tests run the effect panel with its preset list and channel mixer attached, and check that
 * clicks reach the working record, the controls and the stored presets. Presets are seeded into a
 * plist in a temporary folder through a short-lived store; open() then builds a panel for two
 * objects and attaches the binder to the same path. From there a test works the tabs, buttons and
 * list rows and reads back the record, the summary, the list or the file. Seeding has to come
 * before open(), so that the presets are on disk when the binder is attached.
 */
#include "effects/ChannelMixerPanel.h"
#include "effects/ChannelMixerSummaryPanel.h"
#include "effects/Channelmixer.h"
#include "effects/ImageEffectPresets.h"
#include "effects/ImageEffectPresetsBinder.h"
#include "effects/ImageEffectPresetsTableModel.h"
#include "effects/ImageEffectPresetsView.h"
#include "effects/ImageEffectWindowController.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/utils/KROUtilsColor.h"
#include "foundation/controls/ListTableView.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

struct Posts {
    // The callback writes to count through this, so a Posts must stay where it was built while it
    // is registered. The tests create it after open(), which keeps anything posted during opening
    // out of the count.
    Posts()
    {
        handle = ObserverHandle(NotificationCenter::defaultCenter(),
                                NotificationCenter::defaultCenter().addObserver(
                                    QStringLiteral("ImageEffectNotification"), [this](const Notification&) { ++count; }));
    }
    int count = 0;
    ObserverHandle handle;
};

struct PanelPresets : ::testing::Test {
    TempDir dir;
    // Initialised from dir, so dir has to stay declared above it.
    QString path = dir.file("com.zudidodi.LumoraEditor.imageEffect.plist");
    QStringList alerts;
    std::unique_ptr<ImageEffectWindowController> panel;
    ImageEffectPresetsBinder* binder = nullptr;

    void SetUp() override
    {
        // The handler is shared by the whole class and captures this fixture, so TearDown() has to
        // replace it before the fixture goes away.
        ImageEffectPresets::setAlertHandler([this](const QString&, const QString& m) { alerts << m; });
    }
    void TearDown() override
    {
        // The panel goes first, while the handler still points at a live fixture.
        panel.reset();
        ImageEffectPresets::setAlertHandler({});
    }

    // One preset of `kind` named `name`, taken from `values`.
    void seed(int kind, const QString& name, const ImageEffect& values)
    {
        // This store is gone when seed() returns, so only what reached the file is left for the
        // binder. The kind is chosen before adding, because addPreset() works on the list picked
        // by setSaveList(). A failed ASSERT here only leaves seed(), not the test that called it.
        ImageEffectPresets store(path);
        store.load();
        store.setSaveList(kind);
        const int row = store.addPreset(values);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(store.renamePreset(row, name));
    }

    // Sets the permissions on the caller's own record, then gives the panel a copy as its working
    // record. The entries hold the caller's record and another copy, so the panel sees two
    // selected objects and does not fill switched-off kinds from the last-used effect.
    void open(int tab, std::shared_ptr<ImageEffect> effect = std::make_shared<ImageEffect>())
    {
        effect->canSetDropShadow = effect->canSetKeyLine = effect->canSetTone = effect->canSetOverlay =
            effect->canSetInvisible = true;
        panel = std::make_unique<ImageEffectWindowController>();
        panel->setEffect(std::make_shared<ImageEffect>(*effect));
        panel->setEffectArray({{effect, {}, nullptr, {}}, {std::make_shared<ImageEffect>(*effect), {}, nullptr, {}}});
        panel->setSelectTabIndex(tab);
        binder = ImageEffectPresetsBinder::attach(*panel, path);
        panel->loadWindow();
        panel->show();
    }

    // Reads the first column of the list's model, so it tells what the panel shows now, not what
    // the file holds.
    QStringList shownNames() const
    {
        QStringList names;
        auto* model = binder->presetsView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->index(r, 0).data().toString();
        return names;
    }
};

TEST_F(PanelPresets, ApplyingAPresetSwitchesItsKindOnAndPreviews)
{
    ImageEffect shadow;
    shadow.dropShadowSize = 120;
    seed(ImageEffect::DropShadow, "Big", shadow);
    ImageEffect line;
    line.setKeyLineColor({10, 200, 30});
    seed(ImageEffect::KeyLine, "Green", line);
    ImageEffect tone;
    tone.toneColorUnify = 1;
    tone.toneColorTone = 12;
    tone.toneColorColor = -5;
    tone.channelmixer().channelmixerMonochrome = true;
    seed(ImageEffect::Tone, "Mono", tone);

    auto start = std::make_shared<ImageEffect>();
    // With the kinds off at the start, a state of 1 later on can only come from applying the
    // preset.
    start->isEnableDropShadow = start->isEnableKeyLine = start->isEnableTone = 0;
    open(ImageEffect::DropShadow, start);
    Posts posts;
    // The reference is kept through all three applies, so a preset has to be written into the
    // existing record rather than replace it.
    ImageEffect& working = *panel->effect();

    // Selecting the row is enough to apply the preset. Each apply adds one post, and the tab
    // switches in between add none, hence the counts 1, 2 and 3.
    binder->presetsView()->listTableView()->selectRow(0);
    EXPECT_EQ(working.isEnableDropShadow, 1);
    EXPECT_EQ(working.dropShadowSize, 120);
    EXPECT_EQ(panel->tabCheckBox(ImageEffect::DropShadow)->checkState(), Qt::Checked);
    EXPECT_EQ(panel->textField("dropShadowSize")->text(), "120");
    EXPECT_EQ(posts.count, 1);

    panel->tabButton(ImageEffect::KeyLine)->click();
    binder->presetsView()->listTableView()->selectRow(0);
    EXPECT_EQ(working.isEnableKeyLine, 1);
    EXPECT_EQ(KROUtilsColor::rgbColorFromColorRGB(*panel->keylineColorButton()->selectColorRGB()),
              (RGBColor{10, 200, 30}));
    EXPECT_EQ(posts.count, 2);

    // A tone preset lays out the summary for its mixer and keeps its hue and chroma in the
    // one-colour slot; the other slot is back at its default.
    panel->tabButton(ImageEffect::Tone)->click();
    binder->presetsView()->listTableView()->selectRow(0);
    EXPECT_EQ(working.isEnableTone, 1);
    // The preset's mixer is monochrome, so the summary shows the gray fields and hides the colour
    // ones.
    EXPECT_FALSE(binder->summary()->grayField(0)->isHidden());
    EXPECT_TRUE(binder->summary()->colourField(0, 0)->isHidden());
    // Slot 1 belongs to toneColorUnify = 1, the state stored in the preset, and so receives its 12
    // and -5.
    EXPECT_EQ(binder->toneSlots().tmpToneData(1), 12);
    EXPECT_EQ(binder->toneSlots().tmpColorData(1), -5);
    EXPECT_EQ(binder->toneSlots().tmpToneData(0), 0);
    EXPECT_EQ(posts.count, 3);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PanelPresets, SaveAddsUntitledPresetsOfTheShownKind)
{
    open(ImageEffect::Overlay);
    const QString t = localizedString("STR_EFFECT_SAVE_NAME_UNTITLED");
    panel->saveButton()->click();
    panel->saveButton()->click();
    // The second save finds the untitled name taken and gets a 1 after it.
    EXPECT_EQ(shownNames(), (QStringList{t, t + "1"}));

    // A fresh store reads the file, which proves that the saves reached the disk and that the
    // other four kinds stayed empty.
    ImageEffectPresets reread(path);
    ASSERT_TRUE(reread.load());
    for (int kind = 0; kind < 5; ++kind) {
        reread.setSaveList(kind);
        QStringList expected;
        if (kind == ImageEffect::Overlay)
            expected << t << t + "1";
        EXPECT_EQ(reread.saveListNameArray(), expected) << kind;
    }

    // A text that is no number stops the save.
    panel->textField("overlayApplyRate")->setText("x");
    panel->saveButton()->click();
    EXPECT_EQ(shownNames().size(), 2);
}

TEST_F(PanelPresets, TabsShowTheirOwnPresets)
{
    ImageEffect values;
    seed(ImageEffect::DropShadow, "Shadow", values);
    seed(ImageEffect::Tone, "Warm", values);
    seed(ImageEffect::Tone, "Cold", values);
    open(ImageEffect::DropShadow);
    EXPECT_EQ(shownNames(), QStringList{"Shadow"});
    panel->tabButton(ImageEffect::Tone)->click();
    // The rows keep the order in which they were added; sorted by name, Cold would come first.
    EXPECT_EQ(shownNames(), (QStringList{"Warm", "Cold"}));
    panel->tabButton(ImageEffect::Invisible)->click();
    EXPECT_EQ(shownNames(), QStringList{});
    panel->tabButton(ImageEffect::DropShadow)->click();
    EXPECT_EQ(shownNames(), QStringList{"Shadow"});
}

TEST_F(PanelPresets, MixerButtonOpensTheSubPanelAndOkUpdatesTheSummary)
{
    open(ImageEffect::Tone);
    int opened = 0;
    // The replacement runner shows the mixer without blocking and returns at once, so the test can
    // change values between the clicks. Its return value comes before any choice is made; the
    // outcome is given by the later calls to channelmixerOK() and channelmixerCancel().
    binder->setMixerRunner([&](ChannelMixerPanel& mixer) {
        ++opened;
        EXPECT_TRUE(mixer.prepareChannelmixerPanel());
        mixer.show();
        return 0;
    });
    ChannelMixerPanel& mixer = *binder->mixerPanel();
    ImageEffect& working = *panel->effect();
    // Switched off by hand, so the 1 expected below has to come from the mixer's OK.
    working.isEnableTone = 0;
    Posts posts;

    panel->channelmixerButton()->click();
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(mixer.isOpen());
    mixer.setChannelmixerR(50);
    mixer.channelmixerOK();
    EXPECT_EQ(working.channelmixer().channelmixerRedR, 50);
    EXPECT_EQ(binder->summary()->colourField(0, 0)->text(), "50");
    EXPECT_EQ(working.isEnableTone, 1);
    EXPECT_GE(posts.count, 1);

    // Monochrome: the summary shows the gray row with the brackets moved left.
    const double kakko = binder->summary()->defaultKakkoX();
    panel->channelmixerButton()->click();
    mixer.monochromeCheck()->click();
    mixer.channelmixerOK();
    EXPECT_FALSE(binder->summary()->grayField(0)->isHidden());
    // x() is a whole pixel position, so the expected value is cut to an int as well.
    EXPECT_EQ(binder->summary()->tojikakko(0)->x(), int(kakko - 82));

    // Cancel puts the mixer back and leaves the summary as it was.
    panel->channelmixerButton()->click();
    // Monochrome is on from the step before, so this click turns it off and the cancel has to
    // bring it back.
    mixer.monochromeCheck()->click();
    mixer.channelmixerCancel();
    EXPECT_TRUE(working.channelmixer().channelmixerMonochrome);
    EXPECT_FALSE(binder->summary()->grayField(0)->isHidden());

    // An unreadable value field keeps the sub-panel shut.
    panel->textField("toneColorExposure")->setText("?");
    panel->channelmixerButton()->click();
    // Three clicks opened the mixer; the fourth was refused.
    EXPECT_EQ(opened, 3);
}

TEST_F(PanelPresets, OneColourSwitchSwapsHueAndChroma)
{
    open(ImageEffect::Tone);
    ImageEffect& working = *panel->effect();
    // Written straight into the record, so the controls have to be refreshed before the switch is
    // clicked.
    working.toneColorTone = 7;
    working.toneColorColor = 3;
    panel->updateControlsFromEffect();
    QCheckBox* unify = panel->flagCheckBox("toneColorUnify");
    unify->click();
    // Each state of the switch has its own pair. The first change to one colour brings 30 and -60,
    // and changing back returns the 7 and 3 that were put aside.
    EXPECT_EQ(working.toneColorTone, 30);
    EXPECT_EQ(working.toneColorColor, -60);
    EXPECT_EQ(panel->textField("toneColorTone")->text(), "30");
    unify->click();
    EXPECT_EQ(working.toneColorTone, 7);
    EXPECT_EQ(working.toneColorColor, 3);

    // Reset brings back the first-time pair.
    panel->clickResetButton();
    unify->click();
    EXPECT_EQ(working.toneColorTone, 30);
}

} // namespace
