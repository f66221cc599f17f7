#pragma once

#include <QWidget>

class QTimer;

namespace lumora {

// A pair of up and down arrows that step a value between a minimum and a maximum, the stand-in
// for the platform's stepper control. New steppers range from 0 to 59 in steps of 1, wrap at the
// ends and repeat while an arrow is held.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinValue(double v);
    void setMaxValue(double v);
    double increment() const { return increment_; }
    void setIncrement(double v) { increment_ = v; }
    bool valueWraps() const { return valueWraps_; }
    void setValueWraps(bool on) { valueWraps_ = on; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool on) { autorepeat_ = on; }

    // Values are kept within the range.
    double doubleValue() const { return value_; }
    void setDoubleValue(double v);
    float floatValue() const { return float(value_); }
    void setFloatValue(float v) { setDoubleValue(double(v)); }
    int intValue() const { return int(value_); }
    void setIntValue(int v) { setDoubleValue(double(v)); }

    // One step up or down, as a click on an arrow does; emits stepped().
    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

    QSize sizeHint() const override { return {19, 27}; }

Q_SIGNALS:
    // The stepper's action: the user changed the value.
    void stepped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void step(int direction);

    double minValue_ = 0.0;
    double maxValue_ = 59.0;
    double increment_ = 1.0;
    double value_ = 0.0;
    bool valueWraps_ = true;
    bool autorepeat_ = true;
    int pressed_ = 0; // +1 up arrow held, -1 down arrow held
    QTimer* repeatTimer_ = nullptr;
};

} // namespace lumora
