/*
 * Clicks, stepUp(), stepDown() and the repeat timer all go through step(), which adds one signed
 * increment, handles the ends and emits stepped(). The value changes in setDoubleValue() alone,
 * which keeps it in range and repaints but emits nothing. pressed_ links the mouse handlers to the
 * timer and the painting.
 */
#include "foundation/controls/Stepper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace lumora {

namespace {
constexpr int kInitialRepeatDelayMs = 500;
constexpr int kRepeatIntervalMs = 100;
} // namespace

Stepper::Stepper(QWidget* parent) : QWidget(parent), repeatTimer_(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    connect(repeatTimer_, &QTimer::timeout, this, [this] {
        // A press starts the timer at 500 ms; after the first timeout it runs at 100 ms, until the
        // next press sets the long delay again.
        repeatTimer_->setInterval(kRepeatIntervalMs);
        if (pressed_ != 0)
            step(pressed_);
    });
}

void Stepper::setMinValue(double v)
{
    minValue_ = v;
    setDoubleValue(value_);
}

void Stepper::setMaxValue(double v)
{
    maxValue_ = v;
    setDoubleValue(value_);
}

void Stepper::setDoubleValue(double v)
{
    // std::clamp needs a minimum no greater than the maximum. While the two are crossed, the value
    // rests on the minimum.
    value_ = maxValue_ >= minValue_ ? std::clamp(v, minValue_, maxValue_) : minValue_;
    update();
}

void Stepper::step(int direction)
{
    double next = value_ + direction * increment_;
    // With wrapping, an overshoot lands on the far end and the excess is dropped: 57 plus 5 in the
    // range 0 to 59 gives 0, not 2.
    if (next > maxValue_)
        next = valueWraps_ ? minValue_ : maxValue_;
    else if (next < minValue_)
        next = valueWraps_ ? maxValue_ : minValue_;
    setDoubleValue(next);
    Q_EMIT stepped();
}

void Stepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect upper(0, 0, width(), height() / 2);
    const QRect lower(0, height() / 2, width(), height() - height() / 2);
    for (int half = 0; half < 2; ++half) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = half == 0 ? upper : lower;
        if (pressed_ == (half == 0 ? 1 : -1))
            button.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        option.rect = button.rect.adjusted(4, 2, -4, -2);
        style()->drawPrimitive(half == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &option, &painter, this);
    }
}

void Stepper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
    step(pressed_);
    if (autorepeat_)
        repeatTimer_->start(kInitialRepeatDelayMs);
}

void Stepper::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    pressed_ = 0;
    repeatTimer_->stop();
    update();
}

} // namespace lumora
