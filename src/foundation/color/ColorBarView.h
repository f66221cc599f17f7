#pragma once

#include "foundation/color/ColorRGB.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

namespace lumora {

class ColorPaletteView;

// The lightness bar of the colour window: 161 one-point rows from black (row 7) to white
// (row 167) in the hue and saturation of its source colour. Rows count with the y axis up.
class ColorBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kBarRectCount = 161;
    static constexpr int kFirstRow = 7;
    static constexpr int kLastRow = 167;
    static constexpr int kBarWidth = 25;

    explicit ColorBarView(QWidget* parent = nullptr);
    ~ColorBarView() override;

    void setPaletteView(ColorPaletteView* palette) { paletteView_ = palette; }

    void setBarColorList();
    // The row of the selected record's lightness.
    void setBarColorListFromTF();
    void setColorBarColorFromPalette(const QColor& color);
    void setColorBarColor(const std::optional<QColor>& color);
    // Reads the colour shown at (1, selected row) into the selected record.
    void postSelectedColor();

    qint64 selectedHeight() const { return selectedHeight_; }
    const ColorRGB& selectedColorRGB() const { return selectedColorRGB_; }
    const std::vector<QColor>& barColors() const { return barColors_; }
    bool isActive() const { return isActive_; }
    // The bar as drawn (without the marker), the size of the view.
    const QImage& image() const { return image_; }

    void mouseDraggedAt(QPointF widgetPoint);

    QSize sizeHint() const override { return {40, 175}; }

Q_SIGNALS:
    // The selected record was read again from the bar.
    void selectedColorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void renderBar();

    std::vector<QColor> barColors_;
    double selectColorRed_ = 0, selectColorGreen_ = 0, selectColorBlue_ = 0;
    qint64 selectedHeight_ = kFirstRow;
    ColorRGB selectedColorRGB_;
    bool isActive_ = false;
    QImage image_;
    ColorPaletteView* paletteView_ = nullptr;
};

} // namespace lumora
