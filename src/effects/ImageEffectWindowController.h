#pragma once

#include "effects/ImageEffect.h"
#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QList>
#include <QMetaType>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace lumora {

class ColorRGB;
class ColorSelectButton;
class KROSlider;
class KROTextFieldEx;
class Stepper;

// One selected object as the page editing view hands it to the effect panel.
struct ImageEffectEntry {
    std::shared_ptr<ImageEffect> imageEffect;   // the object's record when the panel opened
    QString sloppyFilePath;                      // image boxes with a sloppy border
    std::shared_ptr<const ColorRGB> sloppyColor; // with the path, or null
    QString stencilFilePath;                     // image boxes with a stencil
};
using ImageEffectEntryList = QList<ImageEffectEntry>;

class ImageEffectEffectCheckBox;

// The modal effect panel: edits one working record for the selected objects, previews every
// change through "ImageEffectNotification" (object: the entry list, user info {"imageEffect":
// the working record}) and ends with 128 (OK) or 129 (Cancel). The caller closes the window.
class ImageEffectWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = 128;
    static constexpr int kResultCancel = 129;

    // What the preset list and the tone tab's mixer sub-panel add to the panel. Unset hooks do
    // nothing.
    struct Hooks {
        std::function<void(ImageEffectWindowController&)> clearPresetSelection; // and reload the list
        std::function<void(ImageEffectWindowController&)> setSaveList;          // presets of the shown tab
        std::function<void(ImageEffectWindowController&)> clickSaveButton;
        std::function<void(ImageEffectWindowController&)> channelmixerPanel;    // the mixer button
        std::function<void(ImageEffectWindowController&)> toneUnifySwap;        // before the one-colour box acts
        std::function<void(ImageEffectWindowController&)> initTone;             // end of the window set-up
        std::function<void(ImageEffectWindowController&)> resetTone;            // after the tone defaults
    };
    // Hooks given to every panel made afterwards.
    static void setDefaultHooks(Hooks hooks);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    explicit ImageEffectWindowController(const QString& windowNibName = QStringLiteral("ImageEffectWindow"),
                                         QWidget* parent = nullptr);
    ~ImageEffectWindowController() override;

    // --- inputs, in the caller's order ---
    void setEffect(std::shared_ptr<ImageEffect> effect) { effect_ = std::move(effect); }
    const std::shared_ptr<ImageEffect>& effect() const { return effect_; }
    void setSloppySettingColor(const QString& path, std::shared_ptr<const ColorRGB> color);
    void setStencilSetting(const QString& path) { stencilPath_ = path; }
    void setEffectArray(ImageEffectEntryList entries);
    const ImageEffectEntryList& effectArray() const { return effectArray_; }
    void setSelectTabIndex(qint64 index) { selectTabIndex_ = index; }
    qint64 selectTabIndex() const { return selectTabIndex_; }
    void setObjectType(qint64 type) { objectType_ = type; }
    qint64 objectType() const { return objectType_; }
    const QString& sloppyPath() const { return sloppyPath_; }
    const std::shared_ptr<const ColorRGB>& sloppyColor() const { return sloppyColor_; }
    const QString& stencilPath() const { return stencilPath_; }

    // Loads the window: runs the set-up once. Every input must be in place.
    void loadWindow();
    bool isWindowLoaded() const { return loaded_; }

    // --- the last-used effect of the process ---
    static void setSaveEffect(const ImageEffect& effect);
    static const ImageEffect& saveEffect();
    void usedSaveImageEffect();

    // --- kinds over the entries ---
    bool canSetDropShadow() const { return canSet(ImageEffect::DropShadow); }
    bool canSetKeyLine() const { return canSet(ImageEffect::KeyLine); }
    bool canSetTone() const { return canSet(ImageEffect::Tone); }
    bool canSetOverlay() const { return canSet(ImageEffect::Overlay); }
    bool canSetInvisible() const { return canSet(ImageEffect::Invisible); }
    bool canSet(int kind) const;
    qint64 isEnableDropShadow() { return commonState(ImageEffect::DropShadow); }
    qint64 isEnableKeyLine() { return commonState(ImageEffect::KeyLine); }
    qint64 isEnableTone() { return commonState(ImageEffect::Tone); }
    qint64 isEnableOverlay() { return commonState(ImageEffect::Overlay); }
    qint64 isEnableInvisible() { return commonState(ImageEffect::Invisible); }
    qint64 commonState(int kind);
    void setMixedDropShadow() { setMixed(ImageEffect::DropShadow); }
    void setMixedKeyLine() { setMixed(ImageEffect::KeyLine); }
    void setMixedTone() { setMixed(ImageEffect::Tone); }
    void setMixedOverlay() { setMixed(ImageEffect::Overlay); }
    void setMixedInvisible() { setMixed(ImageEffect::Invisible); }
    void setMixed(int kind);

    // --- actions ---
    void setTabCheckOnState(QObject* sender);
    void postImageEffect();
    void clickTabButton(QPushButton* sender);
    void clickOkButton();
    void clickCancelButton();
    void clickResetButton();
    void actionControl(QObject* sender);
    void effectChangeValue(QObject* sender);
    void showColorSelectWindow(ColorSelectButton* swatch);
    void notifySelectedColorChangedNotification(const Notification& notification);
    // Typed text in a value field: stores what parses, switches the shown kind on, previews.
    void controlTextDidChange(KROTextFieldEx* field);
    // Ends editing of the value fields; false when a text cannot be turned into a value.
    bool commitEditing();
    // Shows the working record in every control (after a change made outside the controls).
    void updateControlsFromEffect();

    static RGBColor convertNSColor(const QColor& color);
    static QColor convertRGBColor(RGBColor rgb);

    // The kind shown now (the selected tab item), and the five texts that name the kinds.
    int currentKind() const;
    static QString kindLabel(int kind);
    QString selectedTabLabel() const;

    // --- state used by presets and the tone tab ---
    const QString& oldTabLabel() const { return oldTabLabel_; }
    void setOldTabLabel(const QString& label) { oldTabLabel_ = label; }
    bool isEditTabChange = false;
    bool isEditSaveListNow = false;

    // --- the window's controls ---
    QPushButton* tabButton(int kind) const { return tabButtons_[size_t(kind)]; }
    QCheckBox* tabCheckBox(int kind) const;
    QTabWidget* imageEffectTabView() const { return tabView_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* resetButton() const { return resetButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    ColorSelectButton* keylineColorButton() const { return keylineSwatch_; }
    ColorSelectButton* overlayColorButton() const { return overlaySwatch_; }
    QComboBox* keyLineWidthComboBox() const { return keyLineWidthCombo_; }
    QGroupBox* channelmixerBox() const { return mixerBox_; }
    QPushButton* channelmixerButton() const { return mixerButton_; }
    QCheckBox* flagCheckBox(const QString& key) const;
    // Places the preset list beside the tabs (the window widens to hold it).
    void setPresetListView(QWidget* list);
    // Shows `summary` in the tone tab's mixer box in place of its plain row labels.
    void setChannelmixerSummary(QWidget* summary);
    KROSlider* slider(const QString& key) const;
    KROTextFieldEx* textField(const QString& key) const;
    Stepper* stepper(const QString& key) const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Shown { Plain, Angle, Gamma };
    struct ValueRow {
        QString key;
        int kind = 0;
        KROSlider* slider = nullptr;
        KROTextFieldEx* field = nullptr;
        Stepper* stepper = nullptr;
        Shown sliderShown = Shown::Plain;
        Shown fieldShown = Shown::Plain;
        int decimals = 0; // of the number the field shows; slider moves keep to it
    };
    struct FlagBox {
        QString key;
        int kind = 0;
        QCheckBox* box = nullptr;
    };

    void buildWindow();
    QWidget* buildPage(int kind);
    // Gives the label, field, stepper and unit columns of every tab the widest width any tab
    // needs, so the sliders start and end at the same x on each tab.
    void alignColumnsAcrossTabs();
    void addValueRow(QWidget* page, QGridLayout* grid, int kind, const QString& labelKey, const QString& key,
                     const QString& unitKey, Shown shown, bool withStepper);
    void addFlagRow(QWidget* page, QGridLayout* grid, int kind, const QString& titleKey, const QString& key);
    void initDropShadow();
    void initKeyline();
    void initTone();
    void initOverlay();
    void initInvisible();
    void initRanges(int kind);
    void hideTabs();
    void highlightTabButton(QPushButton* button, bool on);
    void storeValue(const ValueRow& row, double recordValue);
    void showRow(const ValueRow& row, bool includingField);
    const ValueRow* rowOf(const QObject* control) const;
    void clearPresetSelection();
    ColorSelectButton* swatchOf(int kind) const;

    static double toShown(Shown shown, double v);
    static double fromShown(Shown shown, double t);
    // The record value for the slider's position, at the field's number of decimals.
    static double sliderRecordValue(const ValueRow& row);

    qint64 selectTabIndex_ = -1;
    QString sloppyPath_;
    std::shared_ptr<const ColorRGB> sloppyColor_;
    QString stencilPath_;
    QString oldTabLabel_;
    ImageEffectEntryList effectArray_;
    std::array<QPushButton*, 5> tabButtons_ = {};
    std::array<ImageEffectEffectCheckBox*, 5> checkBoxes_ = {};
    QTabWidget* tabView_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    ColorSelectButton* keylineSwatch_ = nullptr;
    ColorSelectButton* overlaySwatch_ = nullptr;
    QComboBox* keyLineWidthCombo_ = nullptr;
    QGroupBox* mixerBox_ = nullptr;
    QPushButton* mixerButton_ = nullptr;
    std::vector<ValueRow> rows_;
    std::vector<FlagBox> flags_;
    std::vector<std::pair<QLabel*, QString>> labels_;
    std::shared_ptr<ImageEffect> effect_;
    qint64 objectType_ = 0;
    Hooks hooks_;
    ObserverHandle colorObserver_;
    bool loaded_ = false;
    bool syncing_ = false; // controls are being set from the record
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::ImageEffectEntryList)
Q_DECLARE_METATYPE(std::shared_ptr<lumora::ImageEffect>)
