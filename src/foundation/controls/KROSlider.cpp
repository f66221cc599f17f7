#include "foundation/controls/KROSlider.h"

#include "foundation/controls/KROSliderCell.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace lumora {

KROSlider::KROSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), cell_(std::make_unique<KROSliderCell>())
{
    updateRange();
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this] { Q_EMIT moved(this); });
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { stepInShownUnits(action); });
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

void KROSlider::setDisplayStep(double unit, std::function<double(double)> toShown,
                               std::function<double(double)> fromShown)
{
    unit_ = unit > 0 ? unit : 0.0;
    toShown_ = std::move(toShown);
    fromShown_ = std::move(fromShown);
}

double KROSlider::displayPage() const
{
    if (unit_ <= 0)
        return 0.0;
    const double span = std::fabs(shown(maxValue_) - shown(minValue_));
    return unit_ * std::max(1.0, std::round(span / 10.0 / unit_));
}

// Runs before the action's position becomes the value, so the position can still be replaced.
void KROSlider::stepInShownUnits(int action)
{
    if (unit_ <= 0 || stepping_)
        return;
    const double before = shown(value() / kScale);
    const double whole = std::round(before / unit_) * unit_;
    double target = 0;
    switch (action) {
    case SliderSingleStepAdd: target = whole + unit_; break;
    case SliderSingleStepSub: target = whole - unit_; break;
    case SliderPageStepAdd: target = whole + displayPage(); break;
    case SliderPageStepSub: target = whole - displayPage(); break;
    case SliderMove: target = std::round(shown(sliderPosition() / kScale) / unit_) * unit_; break;
    default: return; // to the ends: the range's own limits
    }
    const double low = std::min(shown(minValue_), shown(maxValue_));
    const double high = std::max(shown(minValue_), shown(maxValue_));
    target = std::clamp(target, low, high);
    stepping_ = true;
    setSliderPosition(int(std::lround(unshown(target) * kScale)));
    stepping_ = false;
}

void KROSlider::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The bar spans the knob's travel, vertically centred on the knob.
    const QRectF bar(0, handle.center().y() - 7.5, width(), 15);
    const QRectF knob(handle.center().x() - 8, handle.center().y() - 8, 16, 16);
    // Drawn apart first: a disabled slider shows the same pictures faded.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter cellPainter(&layer);
        cell_->drawBarInside(cellPainter, bar, false);
        cell_->drawKnob(cellPainter, knob);
    }
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    painter.drawImage(QPointF(0, 0), layer);
    painter.setOpacity(1.0);
    if (hasFocus()) {
        // The keyboard goes to this slider: a ring in the highlight colour on the knob's edge,
        // kept inside the knob's square so a slider no taller than the knob does not clip it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(knob.adjusted(1, 1, -1, -1));
    }
}

} // namespace lumora
