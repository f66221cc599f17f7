#pragma once

#include <QSlider>

#include <memory>

namespace lumora {

class KROSliderCell;

// The magnifier window's horizontal slider: a float value between a minimum and a maximum,
// drawn by its KROSliderCell.
class KROSlider : public QSlider {
    Q_OBJECT
public:
    explicit KROSlider(QWidget* parent = nullptr);
    ~KROSlider() override;

    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinValue(double v);
    void setMaxValue(double v);
    float floatValue() const;
    // Moves the knob without sending the slider's action.
    void setFloatValue(float v);

    KROSliderCell* cell() const { return cell_.get(); }

Q_SIGNALS:
    // The slider's action: the user moved the knob.
    void moved(lumora::KROSlider* slider);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateRange();

    // Positions per unit of value, so the knob is not limited to whole values.
    static constexpr double kScale = 100.0;
    double minValue_ = 0.0;
    double maxValue_ = 100.0;
    std::unique_ptr<KROSliderCell> cell_;
};

} // namespace lumora
