#pragma once

#include <QWidget>

#include <functional>

namespace lumora {

class CTextField;
class SpinEditFormatter;
class Stepper;

// A numeric text field with a stepper beside it. Integer mode (default) or float mode with steps
// of 0.1; the minus-one mode shows values one lower than they are; in Return-key mode the action
// is sent when the editing ends instead of on every typed change.
class NumberSpinBox : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(NumberSpinBox*)>;

    explicit NumberSpinBox(const QRect& frame, QWidget* parent = nullptr);
    explicit NumberSpinBox(QWidget* parent = nullptr) : NumberSpinBox(QRect(0, 0, 80, 22), parent) {}
    ~NumberSpinBox() override;

    // The box's range is both values truncated to integers; the stepper takes them unchanged.
    void setMinValue(double minValue, double maxValue);
    int minValue() const { return minValue_; }
    int maxValue() const { return maxValue_; }
    bool floatMode() const { return floatMode_; }
    void floatMode(bool on);
    CTextField* textField() const { return textField_; }
    Stepper* stepper() const { return stepper_; }
    SpinEditFormatter* formatter() const { return formatter_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setValueWraps(bool on);
    void setAutorepeat(bool on);
    void setIsMinus1mode(bool on) { isMinus1mode_ = on; }
    void setisReturnKeyMode(qint32 on) { isReturnKeyMode_ = on != 0; }
    // printf-style format with one conversion, for integer display and float stepper steps;
    // empty means the defaults ("%d", "%0.1f").
    void setFormatString(const QString& format) { formatString_ = format; }

    // Target and action in one callable, called with the box.
    void setAction(Action action) { action_ = std::move(action); }

    void setIntValue(qint32 value);
    qint32 intValue() const;
    QString stringValue() const;
    void setFloatValue(float value);
    float floatValue() const;
    void setEnabled(bool enabled);
    void noEditMode();

    // Typed text to stepper, then the action.
    void changeTextFiled();
    // The stepper's action.
    void changeSelf();
    void controlTextDidChange();
    void controlTextDidEndEditing();

private:
    void resizeEvent(QResizeEvent* event) override;
    QString formatted(double value, bool integer) const;

    CTextField* textField_ = nullptr;
    Stepper* stepper_ = nullptr;
    int minValue_ = 0;
    int maxValue_ = 9999;
    bool floatMode_ = false;
    Action action_;
    bool noEditMode_ = false;
    QString formatString_;
    int tag_ = 0;
    SpinEditFormatter* formatter_ = nullptr;
    bool isReturnKeyMode_ = false;
    bool isMinus1mode_ = false;
};

} // namespace lumora
