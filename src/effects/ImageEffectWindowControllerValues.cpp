/*
 * Carries values between the panel's controls and the effect record. A row ties a key to a slider,
 * a field and perhaps a stepper; slider and field may show the record value on different scales,
 * so input passes through fromShown and display through toShown. Input is stored with validation
 * and then read back for display, which makes clamping visible. While showRow writes to the
 * controls it holds syncing_, and the change handlers that test this flag return early.
 */
#include "effects/ImageEffectWindowController.h"

#include "effects/AngleTransformer.h"
#include "effects/GammaTransformer.h"
#include "effects/ImageEffectEffectCheckBox.h"
#include "effects/ImageEffectWindowControllerSupport.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROTextFieldEx.h"
#include "foundation/controls/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

#include <cmath>

namespace lumora {

using effectpanel::formatValue;
using effectpanel::S;
using effectpanel::stateOf;

// --- values and controls ----------------------------------------------------------------------

double ImageEffectWindowController::toShown(Shown shown, double v)
{
    switch (shown) {
    case Shown::Angle: return AngleTransformer::transformedValue(v);
    case Shown::Gamma: return GammaTransformer::transformedValue(v);
    default: return v;
    }
}

double ImageEffectWindowController::fromShown(Shown shown, double t)
{
    switch (shown) {
    case Shown::Angle: return AngleTransformer::reverseTransformedValue(t);
    case Shown::Gamma: return GammaTransformer::reverseTransformedValue(t);
    default: return t;
    }
}

double ImageEffectWindowController::sliderRecordValue(const ValueRow& row)
{
    // Rounds on the field's scale, not the slider's, so the record gets a value the field can
    // display. With one decimal and no transform, 12.34 becomes 123 / 10 = 12.3.
    const double scale = std::pow(10.0, row.decimals);
    const double shown = toShown(row.fieldShown, fromShown(row.sliderShown, double(row.slider->floatValue())));
    return fromShown(row.fieldShown, std::round(shown * scale) / scale);
}

const ImageEffectWindowController::ValueRow* ImageEffectWindowController::rowOf(const QObject* control) const
{
    // A row may have no stepper, so a null control would otherwise match the first such row.
    if (!control)
        return nullptr;
    for (const ValueRow& r : rows_)
        if (r.slider == control || r.field == control || r.stepper == control)
            return &r;
    return nullptr;
}

// Values reach the record through its validation: clamped, angles folded.
void ImageEffectWindowController::storeValue(const ValueRow& row, double recordValue)
{
    if (!effect_)
        return;
    QVariant v(recordValue);
    effect_->validateValue(&v, row.key);
    effect_->setValue(row.key, v.toDouble());
}

void ImageEffectWindowController::showRow(const ValueRow& row, bool includingField)
{
    if (!effect_)
        return;
    // The earlier state is restored at the end rather than cleared, so a call made while syncing_
    // is already set does not end that guard.
    const bool was = syncing_;
    syncing_ = true;
    const double v = effect_->value(row.key);
    row.slider->setFloatValue(float(toShown(row.sliderShown, v)));
    if (row.stepper)
        row.stepper->setDoubleValue(toShown(row.fieldShown, v));
    if (includingField)
        row.field->setText(formatValue(toShown(row.fieldShown, v)));
    // This combo shows the record value itself, with no transform, and is updated even when the
    // field is left alone.
    if (row.key == QLatin1String("keyLineWidth") && keyLineWidthCombo_)
        keyLineWidthCombo_->setEditText(formatValue(v));
    syncing_ = was;
}

void ImageEffectWindowController::updateControlsFromEffect()
{
    if (!effect_)
        return;
    for (const ValueRow& row : rows_)
        showRow(row, true);
    for (const FlagBox& flag : flags_)
        flag.box->setChecked(effect_->value(flag.key) != 0);
    keylineSwatch_->setSelectRGBColor(effect_->keylineColor);
    overlaySwatch_->setSelectRGBColor(effect_->overlayColor);
    for (int kind = 0; kind < 5; ++kind) {
        QCheckBox* box = checkBoxes_[size_t(kind)];
        const int64_t state = stateOf(*effect_, kind);
        // -1 marks a mixed state; 1 is on, and other values show as unchecked.
        if (state == -1) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            box->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
}

bool ImageEffectWindowController::commitEditing()
{
    if (!effect_)
        return true;
    // Empty or unparsable text stops the commit at that row: the rows before it are already
    // stored, but no field is rewritten, so the typed text stays.
    for (const ValueRow& row : rows_) {
        bool ok = false;
        const double shown = QLocale::c().toDouble(row.field->text().trimmed(), &ok);
        if (!ok)
            return false;
        storeValue(row, fromShown(row.fieldShown, shown));
    }
    for (const ValueRow& row : rows_)
        showRow(row, true);
    return true;
}

void ImageEffectWindowController::controlTextDidChange(KROTextFieldEx* field)
{
    if (const ValueRow* row = rowOf(field)) {
        bool ok = false;
        const double shown = QLocale::c().toDouble(field->text().trimmed(), &ok);
        // Half-typed text such as a lone minus sign leaves the record's value as it was, yet the
        // steps below still run.
        if (ok) {
            storeValue(*row, fromShown(row->fieldShown, shown));
            showRow(*row, false); // the text being typed stays as it is
        }
    }
    clearPresetSelection();
    setTabCheckOnState(nullptr);
    postImageEffect();
}

void ImageEffectWindowController::effectChangeValue(QObject*)
{
    if (syncing_ || !commitEditing())
        return;
    clearPresetSelection();
}

void ImageEffectWindowController::clearPresetSelection()
{
    if (hooks_.clearPresetSelection)
        hooks_.clearPresetSelection(*this);
}

void ImageEffectWindowController::actionControl(QObject* sender)
{
    if (syncing_)
        return;
    // The swap hook runs ahead of the post, so whatever it changes is in place by then.
    if (sender && sender == flagCheckBox(S("toneColorUnify")) && hooks_.toneUnifySwap)
        hooks_.toneUnifySwap(*this);
    setTabCheckOnState(sender);
    postImageEffect();
}

} // namespace lumora
