#pragma once

#include <QSlider>

#include <functional>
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

    // Steps in what the user reads beside the slider: an arrow key moves one `unit`, a page key
    // or a click beside the knob one page towards it (a tenth of the range in whole units), and
    // a drag lands on whole units. `toShown` and `fromShown` map a slider value to the number
    // shown and back (the same number when not given). Without a unit the slider moves finely.
    void setDisplayStep(double unit, std::function<double(double)> toShown = {},
                        std::function<double(double)> fromShown = {});
    double displayUnit() const { return unit_; }
    // One page in shown units.
    double displayPage() const;

Q_SIGNALS:
    // The slider's action: the user moved the knob.
    void moved(lumora::KROSlider* slider);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateRange();
    void stepInShownUnits(int action);
    double shown(double sliderValue) const { return toShown_ ? toShown_(sliderValue) : sliderValue; }
    double unshown(double shownValue) const { return fromShown_ ? fromShown_(shownValue) : shownValue; }

    // Positions per unit of value, so the knob is not limited to whole values.
    static constexpr double kScale = 100.0;
    double minValue_ = 0.0;
    double maxValue_ = 100.0;
    std::unique_ptr<KROSliderCell> cell_;
    double unit_ = 0.0;
    std::function<double(double)> toShown_, fromShown_;
    bool stepping_ = false;
};

} // namespace lumora
