#pragma once

#include "foundation/color/ColorRGB.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace lumora {

class ColorBarView;

// The hue and saturation palette of the colour window: 360 columns of hue (degrees) by 161 rows
// of saturation (row / 160) at lightness 0.5. Points are kept with the y axis pointing up, row 0
// at the bottom. A drag hands the colour under the marker to the lightness bar.
class ColorPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 161;
    static constexpr qint64 kPaletteRectCount = qint64(kWidth) * kHeight;

    explicit ColorPaletteView(QWidget* parent = nullptr);
    ~ColorPaletteView() override;

    void setColorBarView(ColorBarView* bar) { colorBarView_ = bar; }

    void setPaletteColorList();
    // Moves the marker to the colour's hue and saturation; nothing when it is the selected one.
    // Nothing given: the marker only becomes inactive.
    void setColorPaletteColor(const std::optional<QColor>& color);
    void setSelectedColorRGB(const ColorRGB& color);
    const ColorRGB& selectedColorRGB() const { return selectedColorRGB_; }

    // The palette as drawn (360 x 161); the colour of a shown pixel is read back from it.
    const QImage& image() const { return image_; }
    // The colour drawn at a point (y up); nothing outside the picture.
    std::optional<QColor> colorAt(QPoint point) const;

    bool isActive() const { return isActive_; }
    QPointF mousePoint() const { return mousePoint_; }

    // A press, drag or release at a point in widget coordinates (may lie outside the view).
    void mouseDraggedAt(QPointF widgetPoint);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    ColorRGB selectedColorRGB_;
    bool isActive_ = false;
    QPointF mousePoint_;
    ColorBarView* colorBarView_ = nullptr;
};

} // namespace lumora
