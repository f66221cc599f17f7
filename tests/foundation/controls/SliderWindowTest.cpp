#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROSliderCell.h"
#include "foundation/controls/KROSliderView.h"
#include "foundation/controls/KROSliderWindow.h"
#include "foundation/controls/KROSliderWindowController.h"
#include "platform/NotificationCenter.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;

TEST(KROSliderWindowController, PlacementStaysWithinTheScreenHorizontally)
{
    const QRectF screen(0, 0, 1000, 800);
    const QSizeF window(160, 48);
    struct Case {
        QPointF point;
        bool reverse;
        QPointF topLeft;
    };
    const Case cases[] = {
        {{500, 100}, true, {420, 100}},   // centred under the point
        {{30, 100}, true, {0, 100}},      // flush with the left edge
        {{990, 100}, true, {840, 100}},   // flush with the right edge
        {{500, 300}, false, {420, 251}},  // above: bottom edge 1 above the point
        {{-50, 300}, false, {0, 251}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KROSliderWindowController::windowTopLeft(c.point, c.reverse, window, screen), c.topLeft)
            << c.point.x() << "," << c.point.y();
    // A screen that does not start at 0.
    EXPECT_EQ(KROSliderWindowController::windowTopLeft({1030, 0}, true, window, QRectF(1000, 0, 800, 600)),
              QPointF(1000, 0));
    EXPECT_EQ(KROSliderWindowController::windowTopLeft({1790, 0}, true, window, QRectF(1000, 0, 800, 600)),
              QPointF(1640, 0));
}

namespace {

struct Listener : QObject, KROSliderWindowController::Delegate {
    QList<float> values;
    void movedThumbnailSlider(KROSlider* slider) override { values.append(slider->floatValue()); }
};

} // namespace

TEST(KROSliderWindowController, SharedWindowTellsItsDelegate)
{
    KROSliderWindowController& controller = KROSliderWindowController::sharedInstance();
    EXPECT_EQ(&controller, &KROSliderWindowController::sharedInstance());
    KROSlider* slider = controller.thumbnailSlider();

    controller.setBackgroundColor();
    EXPECT_FLOAT_EQ(float(slider->cell()->backgroundColor().redF()), 0.8705882430076599f);

    controller.setSliderPosition(50);
    EXPECT_FLOAT_EQ(slider->floatValue(), float(slider->maxValue() / 2));

    // A delegate without the slider operation hears nothing; the slider still moves.
    QObject deaf;
    controller.setDelegate(&deaf);
    slider->setValue(slider->maximum());
    EXPECT_FLOAT_EQ(slider->floatValue(), float(slider->maxValue()));

    Listener listener;
    controller.setDelegate(&listener);
    controller.setSliderPosition(10); // set by code: not a movement
    EXPECT_TRUE(listener.values.isEmpty());
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(listener.values.size(), 1);
    EXPECT_GT(listener.values.front(), 10.0f);

    controller.setPosition(QPointF(40, 40), false);
    EXPECT_FALSE(controller.view()->isReverse());
    controller.setPosition(QPointF(40, 40), true);
    EXPECT_TRUE(controller.view()->isReverse());
    EXPECT_EQ(controller.window()->pos().y(), 40);

    // Losing the focus hides the window and clears its own delegate, not the controller's.
    controller.show();
    controller.window()->setDelegate(&listener);
    EXPECT_TRUE(controller.window()->isVisible());
    controller.window()->resignKeyWindow();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(controller.window()->delegate(), nullptr);
    EXPECT_EQ(controller.delegate(), &listener);
    controller.setDelegate(nullptr);
}

TEST(KROSliderWindowController, ListenersPostZoomAndThumbnailSize)
{
    // Single precision: 50 x 3.85 / 100 + 0.15.
    const float v = 50.0f;
    const float expected = v * 3.85f / 100.0f + 0.15f;
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(v), expected);
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(0.0f), 0.15f);
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(100.0f), 3.85f + 0.15f);

    KROSlider slider;
    slider.setFloatValue(50.0f);
    QVariant scale;
    QVariant size;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle a(center, center.addObserver(QStringLiteral("ChangeScaleDocumentWindow"),
                                                [&](const Notification& n) { scale = n.object; }));
    ObserverHandle b(center, center.addObserver(QStringLiteral("ChangeThumbnailSize"),
                                                [&](const Notification& n) { size = n.object; }));
    KROSliderWindowController::postChangeScaleDocumentWindow(&slider);
    KROSliderWindowController::postChangeThumbnailSize(&slider, 3);
    EXPECT_EQ(scale.typeId(), QMetaType::Float);
    EXPECT_EQ(scale.toFloat(), expected);
    const QVariantMap info = size.toMap();
    EXPECT_EQ(info.value(QStringLiteral("value")).toFloat(), 50.0f);
    EXPECT_EQ(info.value(QStringLiteral("type")).toInt(), 3);
}
