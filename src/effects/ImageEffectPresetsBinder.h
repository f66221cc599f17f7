#pragma once

#include "effects/ImageEffectWindowController.h"
#include "effects/ToneColorUnifySlots.h"

#include <QObject>

#include <functional>

namespace lumora {

class ChannelMixerPanel;
class ChannelMixerSummaryPanel;
class ImageEffectPresetsView;

// Joins the effect panel to its preset list, the tone tab's mixer sub-panel and summary and the
// one-colour slots. One binder lives as a child of each panel; the panel reaches it through its
// hooks.
class ImageEffectPresetsBinder : public QObject {
    Q_OBJECT
public:
    // Runs the mixer sub-panel; the default is its modal run.
    using MixerRunner = std::function<int(ChannelMixerPanel&)>;

    // Hooks that find (or make, on the user's preset file) the binder of the panel they serve.
    static ImageEffectWindowController::Hooks hooks();
    // Makes every later panel use them.
    static void installDefaultHooks();
    // The panel's binder, made on `presetPath` (empty: the user's file) when it has none yet;
    // the panel gets the hooks.
    static ImageEffectPresetsBinder* attach(ImageEffectWindowController& panel, const QString& presetPath = QString());
    static ImageEffectPresetsBinder* of(const ImageEffectWindowController& panel);

    void setMixerRunner(MixerRunner runner) { mixerRunner_ = std::move(runner); }

    ImageEffectPresetsView* presetsView() const { return view_; }
    ChannelMixerPanel* mixerPanel() const { return mixer_; }
    ChannelMixerSummaryPanel* summary() const { return summary_; }
    const ToneColorUnifySlots& toneSlots() const { return slots_; }

private:
    ImageEffectPresetsBinder(ImageEffectWindowController& panel, const QString& presetPath);
    static ImageEffectPresetsBinder* binderOf(ImageEffectWindowController& panel, const QString& presetPath = QString());

    void setSaveList();
    void clickSaveButton();
    void openChannelmixerPanel();
    void toneUnifySwap();
    void initTone();
    void resetTone();
    void presetApplied(int kind);
    void showMixer();
    void takeEffect();

    ImageEffectWindowController& panel_;
    ImageEffectPresetsView* view_ = nullptr;
    ChannelMixerPanel* mixer_ = nullptr;
    ChannelMixerSummaryPanel* summary_ = nullptr;
    ToneColorUnifySlots slots_;
    MixerRunner mixerRunner_;
    bool presetsLoaded_ = false;
};

} // namespace lumora
