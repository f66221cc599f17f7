// What the colour window's views put on screen: the palette and the lightness bar the right way
// up with their marker pictures, and the window opening over the panel that asked for it.
#include "foundation/color/ColorBarView.h"
#include "foundation/color/ColorPaletteView.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/extensions/ImageExtensions.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

bool near(QRgb p, QColor c, int tolerance = 3)
{
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
           std::abs(qBlue(p) - c.blue()) <= tolerance;
}

QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The marker picture laid over the palette's own picture with its top-left corner at `at`.
QRgb over(const QImage& marker, QPoint at, const QImage& background, QPoint p)
{
    const QRgb m = marker.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(p - at);
    const QRgb b = background.pixel(p);
    const int a = qAlpha(m);
    const auto mix = [a](int top, int under) { return top + under * (255 - a) / 255; };
    return qRgb(mix(qRed(m), qRed(b)), mix(qGreen(m), qGreen(b)), mix(qBlue(m), qBlue(b)));
}

} // namespace

TEST(ColorPaletteView, ShowsFullSaturationAtTheTopAndHueAcross)
{
    ColorPaletteView palette;
    palette.setColorPaletteColor(QColor(0, 128, 128)); // marker away from the corners checked
    const QImage s = shot(palette);
    ASSERT_EQ(s.size(), QSize(360, 161));
    // Top row saturation 1: red at the left, cyan in the middle; bottom row grey everywhere.
    EXPECT_TRUE(near(s.pixel(0, 0), QColor(255, 0, 0))) << std::hex << s.pixel(0, 0);
    EXPECT_TRUE(near(s.pixel(180, 0), QColor(0, 255, 255)));
    EXPECT_TRUE(near(s.pixel(359, 160), QColor(128, 128, 128)));
    EXPECT_TRUE(near(s.pixel(0, 160), QColor(128, 128, 128)));
    // The colour read back for a y-up point is the one shown there.
    for (const QPoint up : {QPoint(10, 150), QPoint(300, 20), QPoint(90, 100)}) {
        const std::optional<QColor> c = palette.colorAt(up);
        ASSERT_TRUE(c);
        EXPECT_TRUE(near(s.pixel(up.x(), 160 - up.y()), *c, 0)) << up.x() << "," << up.y();
    }
}

TEST(ColorPaletteView, MarkerIsTheShippedCrossInItsTwoForms)
{
    struct Case {
        bool active;
        const char* picture;
    } cases[] = {{false, "cursor_cross_off"}, {true, "cursor_cross_on"}};
    for (const Case& c : cases) {
        ColorPaletteView palette;
        palette.mouseDraggedAt(QPointF(200, 41)); // y-up point (200, 120), active
        if (!c.active)
            palette.setColorPaletteColor(std::nullopt); // resting, where it is
        ASSERT_EQ(palette.isActive(), c.active);
        ASSERT_EQ(palette.mousePoint(), QPointF(200, 120));
        const QImage marker = ImageExtensions::imageNamed(QString::fromLatin1(c.picture));
        ASSERT_FALSE(marker.isNull());
        const QImage s = shot(palette);
        // Centred on the pixel of the point: (200.5, 40.5) on screen; every pixel it covers is the
        // picture over the palette, its soft edge included.
        const QPoint at(200 - marker.width() / 2, 40 - marker.height() / 2);
        int covered = 0;
        for (int y = 0; y < marker.height(); ++y)
            for (int x = 0; x < marker.width(); ++x) {
                const QPoint p = at + QPoint(x, y);
                covered += qAlpha(marker.pixel(x, y)) > 0;
                EXPECT_TRUE(near(s.pixel(p), QColor(over(marker, at, palette.image(), p)), 3))
                    << c.picture << " " << x << "," << y;
            }
        EXPECT_GT(covered, 20) << c.picture;
    }
}

TEST(ColorBarView, ShowsWhiteAtTheTopAndTheMarkerAtTheSelectedRow)
{
    ColorBarView bar;
    bar.resize(40, 175);
    bar.setColorBarColorFromPalette(QColor(0, 0, 255));
    bar.mouseDraggedAt(QPointF(1, 175 - 47)); // y-up row 47, active
    ASSERT_EQ(bar.selectedHeight(), 47);
    const QImage s = shot(bar);
    // Row 167 (lightness 1) is the top of the bar, row 7 (lightness 0) its bottom.
    EXPECT_TRUE(near(s.pixel(5, 175 - 1 - 167), Qt::white));
    EXPECT_TRUE(near(s.pixel(5, 175 - 1 - 7), Qt::black));
    EXPECT_TRUE(near(s.pixel(5, 175 - 1 - 87), QColor(0, 0, 255), 4));
    // The active arrow, 10 x 10 from x 28, centred on row 47: dark ink at its middle.
    const int middle = 175 - 47;
    EXPECT_LT(qGray(s.pixel(34, middle)), 80);
    EXPECT_GT(qGray(s.pixel(34, middle - 9)), 150) << "nothing drawn well above the row";
    EXPECT_GT(qGray(s.pixel(34, middle + 9)), 150) << "nothing drawn well below the row";
}

TEST(LORColorSelectWindowController, OpensOverTheWindowOfItsSwatch)
{
    // A panel in the top-left corner of the screen, far from the screen's centre.
    QWidget panel;
    panel.setGeometry(10, 10, 260, 200);
    auto* swatch = new ColorSelectButton(&panel);
    swatch->setGeometry(20, 20, 40, 24);
    panel.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* parent = nullptr;
    QRect frame;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<LORColorSelectWindowController*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        parent = window->parentWidget();
        frame = window->frameGeometry();
        window->cancelButton()->click();
    });
    EXPECT_EQ(LORColorSelectWindowController::showColorSelectWindow(swatch), LORColorSelectWindowController::kResultCancel);
    EXPECT_EQ(parent, &panel);
    // Centred over the panel as far as the screen allows: nearer the panel's centre than the
    // screen's.
    const QPoint c = frame.center();
    const auto distance = [&](QPoint p) { return (c - p).manhattanLength(); };
    EXPECT_LT(distance(panel.frameGeometry().center()), distance(screen.center()))
        << c.x() << "," << c.y() << " screen " << screen.width() << "x" << screen.height();
}
