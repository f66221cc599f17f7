/*
 * Connects an effect panel with its preset view, channel mixer and one-colour slots. The panel
 * calls in through hooks; the view and the mixer answer through Qt signals. A hook keeps no panel
 * state: it looks the binder up among the children of the panel it is given, so the same set can
 * serve several panels. The view and the mixer hold a plain pointer to the panel's working effect,
 * which has to be handed over again when the panel replaces that record. A preset picked in the
 * view changes the effect first; the panel then refreshes its controls and posts it.
 */
#include "effects/ImageEffectPresetsBinder.h"

#include "effects/ChannelMixerPanel.h"
#include "effects/ChannelMixerSummaryPanel.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectPresetsView.h"
#include "foundation/controls/KROTextFieldEx.h"

#include "foundation/controls/ListTableView.h"

#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace lumora {

namespace {

// Parses with the C locale, so the decimal sign is a point whatever the user's settings. " 12.5 "
// gives 12.5; text that isn't a number gives 0, just as a null field does.
float fieldValue(KROTextFieldEx* field)
{
    return field ? QLocale::c().toFloat(field->text().trimmed()) : 0.0f;
}

// The delete column's value is its row; only its button is shown.
class DeleteColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call has to come first: it fills the text from the model's row number, and
        // clearing before it would be undone.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
    }
};

} // namespace

ImageEffectWindowController::Hooks ImageEffectPresetsBinder::hooks()
{
    // Each hook finds its panel's binder; a panel given these hooks without one gets one.
    auto on = [](void (ImageEffectPresetsBinder::*member)()) {
        // The member pointer is copied into the returned hook, so the hook stays usable after
        // hooks() has returned.
        return [member](ImageEffectWindowController& panel) { (binderOf(panel)->*member)(); };
    };
    ImageEffectWindowController::Hooks h;
    h.clearPresetSelection = [](ImageEffectWindowController& panel) { binderOf(panel)->view_->clearSelectionAndReload(); };
    h.setSaveList = on(&ImageEffectPresetsBinder::setSaveList);
    h.clickSaveButton = on(&ImageEffectPresetsBinder::clickSaveButton);
    h.channelmixerPanel = on(&ImageEffectPresetsBinder::openChannelmixerPanel);
    h.toneUnifySwap = on(&ImageEffectPresetsBinder::toneUnifySwap);
    h.initTone = on(&ImageEffectPresetsBinder::initTone);
    h.resetTone = on(&ImageEffectPresetsBinder::resetTone);
    return h;
}

void ImageEffectPresetsBinder::installDefaultHooks() { ImageEffectWindowController::setDefaultHooks(hooks()); }

ImageEffectPresetsBinder* ImageEffectPresetsBinder::of(const ImageEffectWindowController& panel)
{
    // An empty name matches a child of any name. The constructor parents the binder to the panel
    // itself, so direct children are enough; null means none has been made yet.
    return panel.findChild<ImageEffectPresetsBinder*>(QString(), Qt::FindDirectChildrenOnly);
}

// Used inside the hooks: it must not replace the hook that is running.
ImageEffectPresetsBinder* ImageEffectPresetsBinder::binderOf(ImageEffectWindowController& panel, const QString& presetPath)
{
    // An existing binder wins: a different presetPath passed later is ignored and the first file
    // stays in use.
    if (ImageEffectPresetsBinder* existing = of(panel))
        return existing;
    return new ImageEffectPresetsBinder(panel, presetPath);
}

ImageEffectPresetsBinder* ImageEffectPresetsBinder::attach(ImageEffectWindowController& panel, const QString& presetPath)
{
    ImageEffectPresetsBinder* binder = binderOf(panel, presetPath);
    panel.setHooks(hooks());
    return binder;
}

ImageEffectPresetsBinder::ImageEffectPresetsBinder(ImageEffectWindowController& panel, const QString& presetPath)
    : QObject(&panel), panel_(panel), mixerRunner_([](ChannelMixerPanel& mixer) { return mixer.channelmixerPanel(); })
{
    view_ = new ImageEffectPresetsView(presetPath);
    view_->saveButton()->hide(); // the panel's own save button adds presets
    // Replaces the delegate the view set for this column. A view doesn't own its column delegates,
    // so the list is also made the parent.
    view_->listTableView()->setItemDelegateForColumn(1, new DeleteColumnDelegate(view_->listTableView()));
    view_->setCommitEditing([this] { return panel_.commitEditing(); });
    panel_.setPresetListView(view_);

    summary_ = new ChannelMixerSummaryPanel;
    summary_->toneColorChangeButton()->hide(); // the mixer box keeps the panel's button
    panel_.setChannelmixerSummary(summary_);

    mixer_ = new ChannelMixerPanel(&panel_);
    mixer_->setCommitEffectEditing([this] { return panel_.commitEditing(); });

    connect(view_, &ImageEffectPresetsView::presetApplied, this, &ImageEffectPresetsBinder::presetApplied);
    connect(mixer_, &ChannelMixerPanel::mixerChanged, this, [this] {
        panel_.setTabCheckOnState(mixer_);
        panel_.postImageEffect();
    });
    connect(mixer_, &ChannelMixerPanel::mixerRestored, this, [this] { panel_.postImageEffect(); });
    // Clearing the selection lets the same preset be picked again: a row that stays selected sends
    // no new selection change and would not be applied.
    connect(mixer_, &ChannelMixerPanel::mixerAccepted, this, [this] {
        view_->clearSelectionAndReload();
        showMixer();
    });
    // Comes last because it needs both view_ and mixer_.
    takeEffect();
}

// The panel makes its working record when its window loads: the pieces follow it.
void ImageEffectPresetsBinder::takeEffect()
{
    // May be null while the panel has no record; the view then refuses to save or apply a preset.
    ImageEffect* effect = panel_.effect().get();
    view_->setEffect(effect);
    mixer_->setEffect(effect);
}

void ImageEffectPresetsBinder::showMixer()
{
    if (const auto& effect = panel_.effect())
        summary_->setChannelMixerBox(effect->channelmixer());
}

void ImageEffectPresetsBinder::setSaveList()
{
    takeEffect();
    const int kind = panel_.currentKind();
    // The flag is set before the read, so a failed load isn't repeated on the next tab switch.
    // Later calls only change the kind and keep the lists in memory.
    if (!presetsLoaded_) {
        presetsLoaded_ = true;
        view_->loadPresets(kind);
    } else {
        view_->setShownKind(kind);
    }
}

void ImageEffectPresetsBinder::clickSaveButton()
{
    takeEffect();
    view_->clickSaveButton();
}

void ImageEffectPresetsBinder::openChannelmixerPanel()
{
    takeEffect();
    // An empty runner is allowed and makes the hook do nothing more.
    if (mixerRunner_)
        mixerRunner_(*mixer_);
}

void ImageEffectPresetsBinder::toneUnifySwap()
{
    const auto& effect = panel_.effect();
    if (!effect)
        return;
    // Hands over the numbers as they stand in the two text fields along with the effect, then
    // refreshes the controls from the effect.
    slots_.toneColorUnifyChanged(*effect, fieldValue(panel_.textField(QStringLiteral("toneColorTone"))),
                                 fieldValue(panel_.textField(QStringLiteral("toneColorColor"))));
    panel_.updateControlsFromEffect();
}

void ImageEffectPresetsBinder::initTone()
{
    takeEffect();
    slots_.initTmpToneData();
    showMixer();
}

// Unlike initTone, this leaves the pointers held by the view and the mixer as they are.
void ImageEffectPresetsBinder::resetTone()
{
    slots_.initTmpToneData();
    showMixer();
}

void ImageEffectPresetsBinder::presetApplied(int kind)
{
    const auto& effect = panel_.effect();
    if (!effect)
        return;
    // Only a tone preset concerns the mixer summary and the colour slots. They are handled before
    // the refresh below, so the controls and the posted effect come after the slots have seen the
    // preset.
    if (kind == ImageEffect::Tone) {
        showMixer();
        slots_.presetApplied(*effect);
    }
    // Shows the new values, the key-line and overlay swatches among them.
    panel_.updateControlsFromEffect();
    panel_.postImageEffect();
}

} // namespace lumora
