/*
 * Paints a field of hue against saturation into an image and keeps a marker above it. A mouse
 * event clamps its point to the view, reads the pixel there and hands that colour to the lightness
 * bar, which rebuilds itself from it. In the other direction, the bar's own drag calls
 * setColorPaletteColor with no colour, which only switches this marker off. Positions are stored
 * with y up and flipped where they meet the image or the widget. The bar is held by a plain
 * pointer that may be null.
 */
#include "foundation/color/ColorPaletteView.h"

#include "foundation/color/ColorBarView.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/extensions/WidgetExtensions.h"
#include "foundation/utils/KROUtilsColor.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lumora {

ColorPaletteView::ColorPaletteView(QWidget* parent) : QWidget(parent)
{
    // The fixed size equals the image's, so a point clamped to the view is also a pixel of the
    // image.
    setFixedSize(kWidth, kHeight);
    setPaletteColorList();
}

ColorPaletteView::~ColorPaletteView() = default;

void ColorPaletteView::setPaletteColorList()
{
    image_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
    for (int row = 0; row < kHeight; ++row) {
        // Row 0 gives saturation 0 and row 160 gives 1; column 120 in row 80 shows hue 120 at
        // saturation 0.5.
        const double saturation = double(row) / 160.0;
        for (int column = 0; column < kWidth; ++column) {
            double r = 0, g = 0, b = 0;
            KROUtilsColor::HLStoRGB(column, 0.5, saturation, &r, &g, &b);
            image_.setPixelColor(column, WidgetExtensions::yUpRow(row, kHeight),
                                 QColor::fromRgbF(float(r), float(g), float(b), 1.0f));
        }
    }
    update();
}

std::optional<QColor> ColorPaletteView::colorAt(QPoint point) const
{
    if (point.x() < 0 || point.x() >= image_.width() || point.y() < 0 || point.y() >= image_.height())
        return std::nullopt;
    // Taken from the picture and not computed again, so the result has the 8-bit components that
    // are on screen.
    return image_.pixelColor(point.x(), WidgetExtensions::yUpRow(point.y(), image_.height()));
}

// Copies the three components only. The marker neither moves nor is repainted, and a later
// setColorPaletteColor with the same colour returns early.
void ColorPaletteView::setSelectedColorRGB(const ColorRGB& color)
{
    selectedColorRGB_.setSelectColorRedGreenBlue(color.selectColorRed(), color.selectColorGreen(),
                                                 color.selectColorBlue());
}

void ColorPaletteView::setColorPaletteColor(const std::optional<QColor>& color)
{
    if (color) {
        const qint64 red = qint64(color->redF() * 255), green = qint64(color->greenF() * 255),
                     blue = qint64(color->blueF() * 255);
        // This return comes before isActive_ is cleared, so an active marker stays active when the
        // same colour is set again.
        if (red == selectedColorRGB_.selectColorRed() && green == selectedColorRGB_.selectColorGreen() &&
            blue == selectedColorRGB_.selectColorBlue())
            return;
        selectedColorRGB_.setSelectColorRedGreenBlue(red, green, blue);
        int hue = 0;
        double lightness = 0, saturation = 0;
        KROUtilsColor::RGBtoHLS(color->redF(), color->greenF(), color->blueF(), &hue, &lightness, &saturation);
        // The inverse of the picture's layout: hue 200 with saturation 0.25 lands on (200, 40).
        // Lightness has no place here, as the whole palette is drawn at 0.5.
        mousePoint_ = QPointF(hue, saturation * 160.0);
    }
    isActive_ = false;
    update();
}

void ColorPaletteView::mouseDraggedAt(QPointF widgetPoint)
{
    const QPointF up = WidgetExtensions::yUpPoint(widgetPoint, height());
    double x = up.x();
    double y = up.y();
    // A drag may leave the view while the button is held; clamping lets the marker slide along the
    // edge. At width 360 an x of -12 becomes 0 and 400 becomes 359.
    if (x < 0)
        x = 0;
    else if (x >= width())
        x = width() - 1;
    if (y < 0)
        y = 0;
    else if (y >= height())
        y = height() - 1;
    mousePoint_ = QPointF(x, y);
    isActive_ = true;
    update();
    // The marker keeps its fractional position, while the pixel is found by cutting the fraction
    // off: (10.7, 20.2) reads pixel (10, 20).
    const std::optional<QColor> shown = colorAt(QPoint(int(x), int(y)));
    if (shown && colorBarView_)
        colorBarView_->setColorBarColorFromPalette(*shown);
}

void ColorPaletteView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    // Half a unit moves the marker from the pixel's corner to its centre.
    const QPointF c = WidgetExtensions::yUpPoint(mousePoint_ + QPointF(0.5, 0.5), height());
    const QImage marker =
        ImageExtensions::imageNamed(isActive_ ? QStringLiteral("cursor_cross_on") : QStringLiteral("cursor_cross_off"));
    if (!marker.isNull()) {
        p.drawImage(c - QPointF(marker.width() / 2.0, marker.height() / 2.0), marker);
        return;
    }
    // Without the picture: a small cross centred on the point, white when active.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isActive_ ? Qt::white : QColor(40, 40, 40), 1.5));
    // Each arm runs from 2 to 6 units off the centre, which leaves the chosen colour visible in
    // the gap.
    p.drawLine(c + QPointF(-6, 0), c + QPointF(-2, 0));
    p.drawLine(c + QPointF(2, 0), c + QPointF(6, 0));
    p.drawLine(c + QPointF(0, -6), c + QPointF(0, -2));
    p.drawLine(c + QPointF(0, 2), c + QPointF(0, 6));
}

void ColorPaletteView::mousePressEvent(QMouseEvent* event) { mouseDraggedAt(event->position()); }
void ColorPaletteView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held, as with mouse tracking on, must not change the colour.
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedAt(event->position());
}
void ColorPaletteView::mouseReleaseEvent(QMouseEvent* event) { mouseDraggedAt(event->position()); }

} // namespace lumora
