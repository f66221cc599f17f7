/*
 * Couples a text field and a stepper around one number. The text is what the getters read back:
 * typed changes go through changeTextFiled() to the stepper, steps go through changeSelf() to the
 * text, and both then call the action. When editing ends, the text is first rewritten by the
 * formatter, which also serves as the field's validator.
 */
#include "foundation/controls/NumberSpinBox.h"

#include "foundation/controls/CTextField.h"
#include "foundation/controls/SpinEditFormatter.h"
#include "foundation/controls/Stepper.h"

namespace lumora {

namespace {

constexpr int kStepperWidth = 19;

// Formats with a caller's printf-style format, passing the value as the type its one conversion
// expects, so a format meant for integers never reads a double or the other way round.
QString formatWith(const QString& format, double value, const char* fallback)
{
    // The format is used only with exactly one conversion of a listed kind. "%03d" with 7 gives
    // "007"; "%d/%d", "%ld" (its kind reads as 'l') and a trailing "%" take the fallback.
    if (!format.isEmpty()) {
        const QByteArray f = format.toUtf8();
        int conversions = 0;
        char kind = 0;
        for (qsizetype i = 0; i < f.size(); ++i) {
            if (f[i] != '%')
                continue;
            // "%%" takes no argument, so "%d%%" still counts as one conversion.
            if (i + 1 < f.size() && f[i + 1] == '%') {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < f.size() && QByteArrayView("-+ #0123456789.").contains(f[j]))
                ++j;
            if (j >= f.size()) {
                conversions = -1;
                break;
            }
            kind = f[j];
            ++conversions;
            i = j;
        }
        if (conversions == 1) {
            if (QByteArrayView("di").contains(kind))
                return SpinEditFormatter::formatC(f.constData(), int(value));
            if (QByteArrayView("feEgG").contains(kind))
                return SpinEditFormatter::formatC(f.constData(), value);
        }
    }
    // The fallback's second character tells its argument type: "%d" takes an int, "%0.1f" a
    // double.
    if (fallback[1] == 'd')
        return SpinEditFormatter::formatC(fallback, int(value));
    return SpinEditFormatter::formatC(fallback, value);
}

} // namespace

NumberSpinBox::NumberSpinBox(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    // A hidden widget gets its resize event when shown, so resizeEvent() does not run here before
    // the children exist.
    setGeometry(frame);
    const int w = frame.width();
    const int h = frame.height();

    textField_ = new CTextField(this);
    textField_->setGeometry(0, 0, w - kStepperWidth, h);
    textField_->setAction([this](CTextField*) { changeTextFiled(); });
    connect(textField_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(textField_, &QLineEdit::editingFinished, this, [this] {
        // Commit through the formatter first, as a field does when its editing ends.
        const QString committed = formatter_->getObjectValue(textField_->text());
        // setText() does not emit textEdited, so this rewrite does not run controlTextDidChange().
        if (committed != textField_->text())
            textField_->setText(committed);
        controlTextDidEndEditing();
    });

    stepper_ = new Stepper(this);
    stepper_->setGeometry(textField_->width(), 0, kStepperWidth, h);
    stepper_->setValueWraps(false);
    stepper_->setAutorepeat(true);
    connect(stepper_, &Stepper::stepped, this, [this] { changeSelf(); });

    formatter_ = new SpinEditFormatter(this);
    formatter_->setNumberSpinBox(this);
    textField_->setValidator(formatter_);
}

NumberSpinBox::~NumberSpinBox() = default;

void NumberSpinBox::resizeEvent(QResizeEvent*)
{
    // The field goes first because the stepper's position is read from its width: a box 80 wide
    // gives a field of 61 and a stepper at x = 61.
    textField_->setGeometry(0, 0, width() - kStepperWidth, height());
    stepper_->setGeometry(textField_->width(), 0, kStepperWidth, height());
}

void NumberSpinBox::setMinValue(double minValue, double maxValue)
{
    minValue_ = int(minValue);
    maxValue_ = int(maxValue);
    stepper_->setMinValue(minValue);
    stepper_->setMaxValue(maxValue);
}

void NumberSpinBox::floatMode(bool on)
{
    floatMode_ = on;
    stepper_->setIncrement(on ? 0.1 : 1.0);
}

void NumberSpinBox::setValueWraps(bool on) { stepper_->setValueWraps(on); }
void NumberSpinBox::setAutorepeat(bool on) { stepper_->setAutorepeat(on); }

QString NumberSpinBox::formatted(double value, bool integer) const
{
    return formatWith(formatString_, value, integer ? "%d" : "%0.1f");
}

void NumberSpinBox::setIntValue(qint32 value)
{
    // A value out of range is ignored, not clamped; text and stepper keep what they had.
    if (value < minValue_ || value > maxValue_)
        return;
    // In minus-one mode 5 is shown and stepped as 4, and intValue() adds the one back.
    const qint32 shown = isMinus1mode_ ? value - 1 : value;
    textField_->setText(formatted(shown, true));
    textField_->update();
    stepper_->setIntValue(shown);
}

qint32 NumberSpinBox::intValue() const
{
    const int v = SpinEditFormatter::intValueOf(textField_->text());
    return isMinus1mode_ ? v + 1 : v;
}

QString NumberSpinBox::stringValue() const
{
    if (isMinus1mode_)
        return SpinEditFormatter::formatC("%d", SpinEditFormatter::intValueOf(textField_->text()) + 1);
    return textField_->text();
}

void NumberSpinBox::setFloatValue(float value)
{
    // Has one decimal whatever the format string is, and is not checked against the range.
    textField_->setText(SpinEditFormatter::formatC("%0.1f", double(value)));
    stepper_->setFloatValue(value);
}

float NumberSpinBox::floatValue() const { return SpinEditFormatter::floatValueOf(textField_->text()); }

void NumberSpinBox::setEnabled(bool enabled)
{
    textField_->setEnabled(enabled);
    stepper_->setEnabled(enabled);
}

void NumberSpinBox::noEditMode()
{
    noEditMode_ = true;
    // Only typing is blocked; the stepper can still change the value.
    textField_->setReadOnly(true);
}

void NumberSpinBox::changeTextFiled()
{
    // Text out of range stays in the field but neither reaches the stepper nor sends the action.
    // With a range of 10 to 99, typing 42 has no effect at the 4 and takes effect at the 2.
    if (floatMode_) {
        const float v = SpinEditFormatter::floatValueOf(textField_->text());
        if (v < float(minValue_) || v > float(maxValue_))
            return;
        stepper_->setFloatValue(v);
    } else {
        const int v = SpinEditFormatter::intValueOf(textField_->text());
        if (v < minValue_ || v > maxValue_)
            return;
        stepper_->setIntValue(v);
    }
    if (action_)
        action_(this);
}

void NumberSpinBox::changeSelf()
{
    if (floatMode_) {
        textField_->setText(formatted(stepper_->floatValue(), false));
    } else {
        const int v = stepper_->intValue();
        if (v < minValue_ || v > maxValue_)
            return;
        // Text set by code does not come back through controlTextDidChange(), so the action is
        // sent below.
        textField_->setText(formatted(v, true));
    }
    textField_->update();
    if (action_)
        action_(this);
}

void NumberSpinBox::controlTextDidChange()
{
    if (!isReturnKeyMode_)
        changeTextFiled();
}

void NumberSpinBox::controlTextDidEndEditing()
{
    // The editingFinished handler has already committed the text, so changeTextFiled() reads the
    // formatter's result.
    if (isReturnKeyMode_)
        changeTextFiled();
}

} // namespace lumora
