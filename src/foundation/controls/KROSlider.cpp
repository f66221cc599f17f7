#include "foundation/controls/KROSlider.h"

#include "foundation/controls/KROSliderCell.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <cmath>

namespace lumora {

KROSlider::KROSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), cell_(std::make_unique<KROSliderCell>())
{
    updateRange();
    connect(this, &QSlider::valueChanged, this, [this] { Q_EMIT moved(this); });
}

KROSlider::~KROSlider() = default;

void KROSlider::setMinValue(double v)
{
    minValue_ = v;
    updateRange();
}

void KROSlider::setMaxValue(double v)
{
    maxValue_ = v;
    updateRange();
}

void KROSlider::updateRange()
{
    const QSignalBlocker block(this);
    setRange(int(std::lround(minValue_ * kScale)), int(std::lround(maxValue_ * kScale)));
}

float KROSlider::floatValue() const { return float(value() / kScale); }

void KROSlider::setFloatValue(float v)
{
    const QSignalBlocker block(this);
    setValue(int(std::lround(double(v) * kScale)));
}

void KROSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The bar spans the knob's travel, vertically centred on the knob.
    const QRectF bar(0, handle.center().y() - 7.5, width(), 15);
    cell_->drawBarInside(painter, bar, false);
    const QRectF knob(handle.center().x() - 8, handle.center().y() - 8, 16, 16);
    cell_->drawKnob(painter, knob);
}

} // namespace lumora
