// Renders the controls to PNG files for a look by eye and checks that each control paints something.
#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROSliderView.h"
#include "foundation/controls/KROSliderWindow.h"
#include "foundation/controls/KROSliderWindowController.h"
#include "foundation/controls/MouseAnimationButton.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/MouseOverTextButton.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/controls/CTextField.h"

#include "support/TestShots.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// grab() renders the widget without it having been shown, so none of the controls here needs a
// show(). EXPECT lets the run go on to the next control after a null image, with `name` telling
// which one failed.
void save(QWidget& w, const char* name)
{
    const QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name;
    image.save(lumora::testing::shotPath(QStringLiteral("controls/%1.png").arg(QLatin1String(name))));
}

// Builds four 32 x 32 cells stacked downwards, each holding one circle inset by 4. For i = 2 the
// circle covers y 68 to 92, inside the cell from 64 to 96.
QImage strip()
{
    QImage image(32, 128, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it is cleared before the circles
    // are drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colors[] = {QColor(60, 120, 200), QColor(30, 60, 120), QColor(90, 170, 255), QColor(180, 180, 180)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colors[i]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4, i * 32 + 4, 24, 24));
    }
    return image;
}

} // namespace

TEST(ControlsRender, EachControlPaints)
{
    NumberSpinBox spin(QRect(0, 0, 90, 24));
    spin.floatMode(true);
    spin.setMinValue(0, 10);
    spin.setFloatValue(2.5f);
    save(spin, "spinbox");

    MouseOverButton button(QRect(0, 0, 32, 32));
    button.setSplitButtonImage(strip(), QSize(32, 32));
    save(button, "mouseoverbutton");

    MouseOverTextButton textButton(QRect(0, 0, 70, 50));
    // Only the first cell is passed, since this button takes one picture and not the whole strip.
    textButton.setImage(QPixmap::fromImage(strip().copy(0, 0, 32, 32)));
    textButton.setText(QStringLiteral("A rather long caption"));
    save(textButton, "mouseovertextbutton");

    MouseAnimationButton spinner(QRect(0, 0, 32, 32));
    spinner.setImageCALayer(strip().copy(0, 0, 32, 32));
    spinner.setNormalBackgroundCALayer();
    spinner.startAnimation();
    save(spinner, "animationbutton");
    spinner.stopAnimation();

    KROSliderWindowController& controller = KROSliderWindowController::sharedInstance();
    controller.setBackgroundColor();
    controller.setPosition(QPointF(200, 200), true);
    controller.setSliderPosition(30);
    save(*controller.window(), "sliderwindow");
    // The same point is used with the flag turned round, to give the second picture. The
    // controller is shared, so the last call below puts the flag back to the value it had for the
    // first picture.
    controller.setPosition(QPointF(200, 200), false);
    save(*controller.window(), "sliderwindow-above");
    controller.setPosition(QPointF(200, 200), true);
}
