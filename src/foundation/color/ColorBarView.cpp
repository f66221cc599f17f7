/*
 * Draws a bar of lightness steps into an image and lets the mouse pick a row, whose pixel becomes
 * the selected colour. The source components (0 to 1) set the bar's hue and saturation, while the
 * selected record holds the 8-bit colour at the marker. A colour from the palette rebuilds the bar
 * but keeps the row; a new colour set through setColorBarColor also moves the row; a drag moves
 * the row and leaves the bar alone. Because the selection is read back from the image, the image
 * has to be rendered before postSelectedColor runs.
 */
#include "foundation/color/ColorBarView.h"

#include "foundation/color/ColorPaletteView.h"
#include "foundation/extensions/ImageExtensions.h"
#include "foundation/extensions/WidgetExtensions.h"
#include "foundation/utils/KROUtilsColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace lumora {

ColorBarView::ColorBarView(QWidget* parent) : QWidget(parent), barColors_(size_t(kBarRectCount))
{
    // The size is set before the list is built, since renderBar makes the image as large as the
    // view is at that moment.
    resize(sizeHint());
    setMinimumSize(sizeHint());
    setBarColorList();
}

ColorBarView::~ColorBarView() = default;

void ColorBarView::setBarColorList()
{
    int hue = 0;
    double lightness = 0, saturation = 0;
    // The source's own lightness is computed but not used here: row i gets i / 160, so row 0 has
    // 0, row 80 has 0.5 and row 160 has 1.
    KROUtilsColor::RGBtoHLS(selectColorRed_, selectColorGreen_, selectColorBlue_, &hue, &lightness, &saturation);
    for (qint64 i = 0; i < kBarRectCount; ++i) {
        double r = 0, g = 0, b = 0;
        KROUtilsColor::HLStoRGB(hue, double(i) / 160.0, saturation, &r, &g, &b);
        barColors_[size_t(i)] = QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
    }
    renderBar();
}

void ColorBarView::renderBar()
{
    image_ = QImage(size(), QImage::Format_ARGB32);
    image_.fill(Qt::transparent);
    for (qint64 i = 0; i < kBarRectCount; ++i) {
        // Bar row 0 lies on y-up row 7 and bar row 160 on row 167, so the full bar needs a height
        // of at least 168. In a lower view the loop stops early and the lightest rows are left
        // out.
        const int y = kFirstRow + int(i);
        if (y >= image_.height())
            break;
        for (int x = 0; x < kBarWidth && x < image_.width(); ++x)
            image_.setPixelColor(x, WidgetExtensions::yUpRow(y, image_.height()), barColors_[size_t(i)]);
    }
    update();
}

void ColorBarView::setBarColorListFromTF()
{
    int hue = 0;
    double lightness = 0, saturation = 0;
    KROUtilsColor::RGBtoHLS(double(selectedColorRGB_.selectColorRed()) / 255.0,
                            double(selectedColorRGB_.selectColorGreen()) / 255.0,
                            double(selectedColorRGB_.selectColorBlue()) / 255.0, &hue, &lightness, &saturation);
    // Inverse of the row layout in renderBar: lightness 0.5 gives 80 + 7 = row 87, and 0 and 1
    // give the end rows 7 and 167.
    selectedHeight_ = qint64(std::lround(lightness * 160.0 + kFirstRow));
}

// selectedHeight_ stays as it is, so the user keeps the chosen lightness while the hue and
// saturation change. postSelectedColor must follow setBarColorList, or it would read a pixel of
// the previous bar.
void ColorBarView::setColorBarColorFromPalette(const QColor& color)
{
    selectColorRed_ = color.redF();
    selectColorGreen_ = color.greenF();
    selectColorBlue_ = color.blueF();
    setBarColorList();
    isActive_ = false;
    update();
    postSelectedColor();
}

void ColorBarView::setColorBarColor(const std::optional<QColor>& color)
{
    if (color) {
        selectColorRed_ = color->redF();
        selectColorGreen_ = color->greenF();
        selectColorBlue_ = color->blueF();
        const qint64 red = qint64(color->redF() * 255), green = qint64(color->greenF() * 255),
                     blue = qint64(color->blueF() * 255);
        // The bar and the row are recomputed only when the 8-bit values differ from the selected
        // record. This path does not emit selectedColorChanged; the marker becomes inactive either
        // way.
        if (red != selectedColorRGB_.selectColorRed() || green != selectedColorRGB_.selectColorGreen() ||
            blue != selectedColorRGB_.selectColorBlue()) {
            selectedColorRGB_.setSelectColorRedGreenBlue(red, green, blue);
            setBarColorList();
            setBarColorListFromTF();
        }
    }
    isActive_ = false;
    update();
}

void ColorBarView::postSelectedColor()
{
    const int y = WidgetExtensions::yUpRow(int(selectedHeight_), image_.height());
    // Column 1 is read, so the image must be at least 2 wide. With no such pixel the record stays
    // unchanged and no signal is sent.
    if (y < 0 || y >= image_.height() || image_.width() < 2)
        return;
    // The pixel holds 8-bit components: component x 255 is the stored byte itself.
    const QRgb pixel = image_.pixel(1, y);
    selectedColorRGB_.setSelectColorRedGreenBlue(qRed(pixel), qGreen(pixel), qBlue(pixel));
    Q_EMIT selectedColorChanged();
}

void ColorBarView::mouseDraggedAt(QPointF widgetPoint)
{
    double y = WidgetExtensions::yUpPoint(widgetPoint, height()).y();
    if (y < 0)
        y = 0;
    else if (y >= height())
        y = height() - 1;
    // The marker can rest only on a row of the bar: a y-up position of 3.6 is cut to 3 and raised
    // to 7, and 170.2 becomes 167.
    selectedHeight_ = std::clamp<qint64>(qint64(y), kFirstRow, kLastRow);
    if (paletteView_)
        paletteView_->setColorPaletteColor(std::nullopt);
    postSelectedColor();
    // Set after the signal, so a directly connected handler that calls setColorBarColor cannot
    // leave the marker inactive during a drag.
    isActive_ = true;
    update();
}

// With y pointing up, selected row + 5 is the upper edge of the 10-high marker, which centres it
// on the row. The arrow drawn in place of a null picture fills the same square, with its tip at
// the left, towards the bar.
void ColorBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    // The marker: 10 x 10 at x 28, pointing at the selected row.
    const double top = WidgetExtensions::yUpPoint(QPointF(28, double(selectedHeight_) + 5.0), height()).y();
    const QImage marker =
        ImageExtensions::imageNamed(isActive_ ? QStringLiteral("curosr_arrow_on") : QStringLiteral("curosr_arrow_off"));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!marker.isNull()) {
        p.drawImage(QRectF(28, top, 10, 10), marker);
        return;
    }
    // Without the picture: an arrow filled when active.
    QPolygonF arrow;
    arrow << QPointF(28, top + 5) << QPointF(38, top) << QPointF(38, top + 10);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(isActive_ ? QBrush(Qt::black) : QBrush(Qt::white));
    p.drawPolygon(arrow);
}

// The image must follow the view's height, because rows are flipped against the image and mouse
// points against the view.
void ColorBarView::resizeEvent(QResizeEvent*) { renderBar(); }

void ColorBarView::mousePressEvent(QMouseEvent* event) { mouseDraggedAt(event->position()); }
void ColorBarView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedAt(event->position());
}
// Picks once more, so the row matches the place of release even if no move event arrived there.
void ColorBarView::mouseReleaseEvent(QMouseEvent* event) { mouseDraggedAt(event->position()); }

} // namespace lumora
