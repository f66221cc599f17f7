/*
 * Runs the effect dialog around one shared working record: the caller hands in the record, the
 * entries and a start tab, the first show fills the controls, and the actions change the record
 * and post it as a preview. The index of the tab view serves as the current effect kind, so tab
 * buttons, check boxes, pages and label tables follow the same order from 0 to 4. OK, reset and a
 * tab change call commitEditing first and stop when it refuses. Set the record before the entries,
 * because a single entry makes setEffectArray fill that record at once.
 */
#include "effects/ImageEffectWindowController.h"

#include "effects/ImageEffectEffectCheckBox.h"
#include "effects/ImageEffectWindowControllerSupport.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/Stepper.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace lumora {

using effectpanel::formatValue;
using effectpanel::S;
using effectpanel::stateOf;
using effectpanel::tr_;

namespace {

ImageEffectWindowController::Hooks& defaultHooks()
{
    // Built on the first call, so hooks can be registered before the first panel exists.
    static ImageEffectWindowController::Hooks hooks;
    return hooks;
}

} // namespace

// Replaces the whole set, so a hook left empty in the new one is gone for later panels. Panels
// already made keep the copy taken in their constructor.
void ImageEffectWindowController::setDefaultHooks(Hooks hooks) { defaultHooks() = std::move(hooks); }

// Builds the controls without texts, ranges or values; loadWindow adds those once the inputs are
// in place.
ImageEffectWindowController::ImageEffectWindowController(const QString& windowNibName, QWidget* parent)
    : QDialog(parent), hooks_(defaultHooks())
{
    setObjectName(windowNibName);
    saveEffect(); // the last-used effect exists, at the defaults, from the first panel on
    buildWindow();
}

ImageEffectWindowController::~ImageEffectWindowController() = default;

// --- inputs -----------------------------------------------------------------------------------

void ImageEffectWindowController::setSloppySettingColor(const QString& path, std::shared_ptr<const ColorRGB> color)
{
    sloppyPath_ = path;
    sloppyColor_ = std::move(color);
}

void ImageEffectWindowController::setEffectArray(ImageEffectEntryList entries)
{
    effectArray_ = std::move(entries);
    // With one entry, the last-used values go into the kinds that are off in the working record.
    // With several, the record is left alone here and loadWindow compares the entries instead.
    if (effectArray_.size() == 1)
        usedSaveImageEffect();
}

// --- window set-up ----------------------------------------------------------------------------

void ImageEffectWindowController::showEvent(QShowEvent* event)
{
    loadWindow();
    QDialog::showEvent(event);
}

void ImageEffectWindowController::loadWindow()
{
    if (loaded_)
        return;
    // Set at the start, so a nested call during the set-up, such as from a hook, returns at once.
    loaded_ = true;
    // A panel opened without a record works on a default one, so the steps below can use effect_
    // without checks.
    if (!effect_)
        effect_ = std::make_shared<ImageEffect>();

    setWindowTitle(tr_("STR_EFFECT_TITLE"));
    static const char* const boxNames[5] = {"STR_EFFECT_DS_ON_CHK", "STR_EFFECT_KL_ON_CHK", "STR_EFFECT_CL_ON_CHK",
                                            "STR_EFFECT_OL_ON_CHK", "STR_EFFECT_TR_ON_CHK"};
    static const char* const boxTips[5] = {"STR_EFFECT_DS_ON_TIP", "STR_EFFECT_KL_ON_TIP", "STR_EFFECT_CL_ON_TIP",
                                           "STR_EFFECT_OL_ON_TIP", "STR_EFFECT_TR_ON_TIP"};
    for (int kind = 0; kind < 5; ++kind) {
        tabButtons_[size_t(kind)]->setText(kindLabel(kind));
        highlightTabButton(tabButtons_[size_t(kind)], false);
        // The boxes have no title of their own: screen readers and the pointer still learn what they do.
        checkBoxes_[size_t(kind)]->setAccessibleName(tr_(boxNames[kind]));
        checkBoxes_[size_t(kind)]->setToolTip(tr_(boxTips[kind]));
    }
    hideTabs();
    for (int kind = 0; kind < 5; ++kind) {
        // A result of -1 means that commonState has already put the box and the record in the
        // mixed state through setMixed, so the box is set here only for the other results.
        const qint64 state = commonState(kind);
        if (state != -1)
            checkBoxes_[size_t(kind)]->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
    }
    if (selectTabIndex_ >= 0 && selectTabIndex_ < 5) {
        tabView_->setCurrentIndex(int(selectTabIndex_));
        for (int kind = 0; kind < 5; ++kind)
            if (checkBoxes_[size_t(kind)]->property("tag").toInt() == selectTabIndex_)
                highlightTabButton(tabButtons_[size_t(kind)], true);
    }
    // The tab bar is hidden, but selectedTabLabel reads these texts, so they must be in place
    // before oldTabLabel_ is taken below.
    for (int kind = 0; kind < 5; ++kind)
        tabView_->setTabText(kind, kindLabel(kind));
    okButton_->setText(tr_("STR_EFFECT_OK_BTN"));
    cancelButton_->setText(tr_("STR_EFFECT_CANCEL_BTN"));
    resetButton_->setText(tr_("STR_EFFECT_DS_RESET_BTN"));
    saveButton_->setText(tr_("STR_EFFECT_DS_SAVE_BTN"));
    // Texts and ranges come first, then the column widths, which are measured from those texts,
    // then the record's values. The hooks run after that and find a filled panel.
    initDropShadow();
    initKeyline();
    initTone();
    initOverlay();
    initInvisible();
    alignColumnsAcrossTabs();
    updateControlsFromEffect();
    if (hooks_.initTone)
        hooks_.initTone(*this);
    if (hooks_.setSaveList)
        hooks_.setSaveList(*this);
    cancelButton_->setFocus();
    oldTabLabel_ = selectedTabLabel();
}

void ImageEffectWindowController::initRanges(int kind)
{
    for (ValueRow& row : rows_) {
        if (row.kind != kind)
            continue;
        // A key absent from the dictionary yields an empty map, hence 0 for both limits.
        const QVariantMap entry = effect_->effectValueDic().value(row.key).toMap();
        const double min = entry.value(S("min")).toDouble(), max = entry.value(S("max")).toDouble();
        if (row.sliderShown == Shown::Gamma) {
            // This slider runs on log10 of the value, so -1 to 1 stands for 0.1 to 10. The stepper
            // counts in the field's plain units and keeps the record's own limits.
            row.slider->setMinValue(-1.0);
            row.slider->setMaxValue(1.0);
        } else {
            row.slider->setMinValue(min);
            row.slider->setMaxValue(max);
        }
        if (row.stepper) {
            row.stepper->setMinValue(min);
            row.stepper->setMaxValue(max);
        }
    }
    // Labels and flag titles are not filtered by kind, so one call sets the texts of all tabs.
    for (auto& [label, key] : labels_)
        label->setText(localizedString(key));
    for (FlagBox& flag : flags_)
        flag.box->setText(localizedString(flag.box->property("titleKey").toString()));
}

void ImageEffectWindowController::initDropShadow() { initRanges(ImageEffect::DropShadow); }

void ImageEffectWindowController::initKeyline()
{
    initRanges(ImageEffect::KeyLine);
    keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
    // Order matters: adding items to an empty combo box selects the first and would show 6, so the
    // record's width is written last.
    keyLineWidthCombo_->clear();
    keyLineWidthCombo_->addItems({S("6"), S("12")});
    keyLineWidthCombo_->setEditText(formatValue(effect_->keyLineWidth));
}

void ImageEffectWindowController::initTone()
{
    initRanges(ImageEffect::Tone);
    mixerBox_->setTitle(tr_("STR_EFFECT_CL_MIXER"));
    mixerButton_->setText(tr_("STR_EFFECT_CL_MIXER_BTN"));
}

void ImageEffectWindowController::initOverlay()
{
    initRanges(ImageEffect::Overlay);
    overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
}

void ImageEffectWindowController::initInvisible() { initRanges(ImageEffect::Invisible); }

// Kinds that no entry allows lose their button and box; the later ones close up from the left.
void ImageEffectWindowController::hideTabs()
{
    for (int kind = 0; kind < 5; ++kind) {
        if (canSet(kind))
            continue;
        tabButtons_[size_t(kind)]->hide();
        checkBoxes_[size_t(kind)]->hide();
        // Runs from the right so each button takes its left neighbour's place before that
        // neighbour moves. Buttons start at x 12, 127, 242, 357 and 472; with kind 1 gone, 4 goes
        // to 357, 3 to 242 and 2 to 127. If kind 2 goes too, the next round puts 4 at 242 and 3 at
        // 127.
        for (int j = 4; j > kind; --j) {
            tabButtons_[size_t(j)]->move(tabButtons_[size_t(j - 1)]->pos());
            checkBoxes_[size_t(j)]->move(checkBoxes_[size_t(j - 1)]->pos());
        }
    }
}

void ImageEffectWindowController::highlightTabButton(QPushButton* button, bool on)
{
    // setChecked does not emit clicked, so this cannot start clickTabButton again.
    button->setChecked(on);
    // White bold text needs a dark ground to be read: #505050 gives it a contrast of about 8:1.
    button->setStyleSheet(on ? S("QPushButton { color: white; font-weight: bold; font-size: 10pt;"
                                 " background-color: #505050; border: 1px solid #303030; border-radius: 3px; }")
                             : S("QPushButton { color: black; font-size: 10pt; text-align: left; }"));
}

QString ImageEffectWindowController::kindLabel(int kind)
{
    static const char* keys[5] = {"STR_EFFECT_DS", "STR_EFFECT_KL", "STR_EFFECT_CL", "STR_EFFECT_OL", "STR_EFFECT_TR"};
    return kind >= 0 && kind < 5 ? tr_(keys[kind]) : QString();
}

int ImageEffectWindowController::currentKind() const { return tabView_->currentIndex(); }

QString ImageEffectWindowController::selectedTabLabel() const { return tabView_->tabText(tabView_->currentIndex()); }

QCheckBox* ImageEffectWindowController::tabCheckBox(int kind) const { return checkBoxes_[size_t(kind)]; }

QCheckBox* ImageEffectWindowController::flagCheckBox(const QString& key) const
{
    for (const FlagBox& f : flags_)
        if (f.key == key)
            return f.box;
    return nullptr;
}

KROSlider* ImageEffectWindowController::slider(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.slider;
    return nullptr;
}

KROTextFieldEx* ImageEffectWindowController::textField(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.field;
    return nullptr;
}

// Null for an unknown key and also for a row built without a stepper, such as overlayFadeinRate,
// so callers must check.
Stepper* ImageEffectWindowController::stepper(const QString& key) const
{
    for (const ValueRow& r : rows_)
        if (r.key == key)
            return r.stepper;
    return nullptr;
}

// --- actions ----------------------------------------------------------------------------------

void ImageEffectWindowController::setTabCheckOnState(QObject* sender)
{
    const int kind = currentKind();
    for (int k = 0; k < 5; ++k) {
        if (sender != checkBoxes_[size_t(k)])
            continue;
        // For one of the five boxes only the tab changes here; the click handler in buildWindow
        // has stored the new state. The user has now decided, so the third, mixed state is given
        // up.
        checkBoxes_[size_t(k)]->setTristate(false);
        setSelectTabIndex(k);
        clickTabButton(tabButtons_[size_t(k)]);
        return;
    }
    if (!effect_ || kind < 0 || kind > 4)
        return;
    // Another sender, null included, stands for a change to the shown kind and switches it on, so
    // an edit takes hold without a click on the box.
    stateOf(*effect_, kind) = 1;
    checkBoxes_[size_t(kind)]->setCheckState(Qt::Checked);
}

void ImageEffectWindowController::postImageEffect()
{
    // The record goes out as a shared pointer, so receivers see the live working record and not a
    // snapshot.
    NotificationCenter::defaultCenter().post(S("ImageEffectNotification"), QVariant::fromValue(effectArray_),
                                             {{S("imageEffect"), QVariant::fromValue(effect_)}}, this);
}

void ImageEffectWindowController::clickTabButton(QPushButton* sender)
{
    if (!sender)
        return;
    if (isEditSaveListNow) {
        isEditTabChange = true;
        // The label of the tab being left must be read before the page changes below.
        oldTabLabel_ = selectedTabLabel();
    } else {
        isEditTabChange = false;
    }
    if (!commitEditing())
        return;
    for (QPushButton* button : tabButtons_)
        highlightTabButton(button, false);
    tabView_->setCurrentIndex(sender->property("tag").toInt());
    highlightTabButton(sender, true);
    if (hooks_.setSaveList)
        hooks_.setSaveList(*this);
}

void ImageEffectWindowController::clickOkButton()
{
    if (!commitEditing())
        return;
    clearPresetSelection();
    // Neither 128 nor 129 is one of QDialog's own result codes, so accepted() and rejected() are
    // not emitted; the caller has to look at the result or at finished().
    done(kResultOK);
}

// Leaves out commitEditing, so a text that cannot be parsed does not block leaving. Changes
// already made to the working record are not taken back here.
void ImageEffectWindowController::clickCancelButton()
{
    clearPresetSelection();
    done(kResultCancel);
}

// Escape arrives here; without the override the dialog would end with 0 instead of 129.
void ImageEffectWindowController::reject() { clickCancelButton(); }

void ImageEffectWindowController::closeEvent(QCloseEvent* event)
{
    clickCancelButton();
    event->accept();
}

void ImageEffectWindowController::clickResetButton()
{
    if (!commitEditing() || !effect_)
        return;
    clearPresetSelection();
    switch (currentKind()) {
    case ImageEffect::DropShadow: effect_->setDefaultDropShadow(); break;
    case ImageEffect::KeyLine:
        effect_->setDefaultKeyline();
        keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
        break;
    case ImageEffect::Tone:
        effect_->setDefaultToneColor();
        // Runs once the defaults are in the record but before the controls are refreshed and the
        // preview goes out.
        if (hooks_.resetTone)
            hooks_.resetTone(*this);
        break;
    case ImageEffect::Overlay:
        effect_->setDefaultOverlay();
        overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
        break;
    case ImageEffect::Invisible: effect_->setDefaultInvisible(); break;
    default: break;
    }
    updateControlsFromEffect();
    postImageEffect();
}

} // namespace lumora
