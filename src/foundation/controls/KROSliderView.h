#pragma once

#include <QRegion>
#include <QWidget>

namespace lumora {

// The magnifier window's content: its background picture, upright when the window hangs below
// the button (reverse), turned over when it stands above it.
class KROSliderView : public QWidget {
    Q_OBJECT
public:
    explicit KROSliderView(QWidget* parent = nullptr);

    bool isReverse() const { return isReverse_; }
    void setReverse(bool reverse);
    // The part of the view the background covers (alpha of at least one half): the window's mask,
    // so that without a compositor its transparent corners do not show black.
    QRegion shapeRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isReverse_ = true;
};

} // namespace lumora
