/*
 * Checks a small slider window: where it is placed, whom it tells about movement, what it posts
 * and which pixels belong to its shape. Placement and zoom are static functions tested with plain
 * numbers; the other tests mostly go through the one shared controller, which owns state that
 * lasts from test to test. A test that sets a delegate on it therefore clears it again, and the
 * mask test restores the mask it takes off.
 */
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
    // The left edge is the point less half the width, 500 - 80 = 420, then held between 0 and 1000
    // - 160 = 840. With reverse the top is the point's own y; without it, 300 - 48 - 1 = 251.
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
    // The centred left edge would be 1790 - 80 = 1710, but the right limit counts from the
    // screen's own origin: 1000 + 800 - 160 = 1640.
    EXPECT_EQ(KROSliderWindowController::windowTopLeft({1790, 0}, true, window, QRectF(1000, 0, 800, 600)),
              QPointF(1640, 0));
}

namespace {

// It is a QObject as well as a Delegate because setDelegate also takes a plain QObject, as the
// deaf one below shows.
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

    // Position 50 lands halfway along the slider's range.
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
    // A page step goes through the same path as a user's movement, unlike setSliderPosition, so
    // the delegate hears it exactly once.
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
    // The window has a delegate of its own besides the controller's, here set to the same object
    // so that the two can be told apart after the focus is lost.
    controller.window()->setDelegate(&listener);
    EXPECT_TRUE(controller.window()->isVisible());
    controller.window()->resignKeyWindow();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(controller.window()->delegate(), nullptr);
    EXPECT_EQ(controller.delegate(), &listener);
    // The shared controller outlives listener, which is on the stack, so the link is dropped
    // before this test returns.
    controller.setDelegate(nullptr);
}

TEST(KROSliderWindowController, ListenersPostZoomAndThumbnailSize)
{
    // Single precision: 50 x 3.85 / 100 + 0.15.
    const float v = 50.0f;
    const float expected = v * 3.85f / 100.0f + 0.15f;
    // The comparison is exact, so the function has to multiply, divide and add in this order in
    // single precision. For 50 the scale is about 2.075; the ends of the range give 0.15 and 4.
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(v), expected);
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(0.0f), 0.15f);
    EXPECT_EQ(KROSliderWindowController::documentScaleForSliderValue(100.0f), 3.85f + 0.15f);

    KROSlider slider;
    slider.setFloatValue(50.0f);
    QVariant scale;
    QVariant size;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The handles are declared after the variables their callbacks write to, and so are destroyed
    // before them.
    ObserverHandle a(center, center.addObserver(QStringLiteral("ChangeScaleDocumentWindow"),
                                                [&](const Notification& n) { scale = n.object; }));
    ObserverHandle b(center, center.addObserver(QStringLiteral("ChangeThumbnailSize"),
                                                [&](const Notification& n) { size = n.object; }));
    KROSliderWindowController::postChangeScaleDocumentWindow(&slider);
    KROSliderWindowController::postChangeThumbnailSize(&slider, 3);
    // The values are read straight after posting, with no event loop in between, so observers have
    // to be called within the post. The scale must travel as a float, not a double.
    EXPECT_EQ(scale.typeId(), QMetaType::Float);
    EXPECT_EQ(scale.toFloat(), expected);
    const QVariantMap info = size.toMap();
    EXPECT_EQ(info.value(QStringLiteral("value")).toFloat(), 50.0f);
    EXPECT_EQ(info.value(QStringLiteral("type")).toInt(), 3);
}

TEST(KROSliderWindowController, WindowMaskFollowsTheBackgroundShape)
{
    // Without a compositor the window's transparent pixels would show black: the mask leaves
    // out what the background does not cover, and the notch moves with the side it opens on.
    KROSliderWindowController& controller = KROSliderWindowController::sharedInstance();
    QWidget* window = controller.window();
    // The points are in window coordinates and mostly mirrored between the two sides: the clear
    // strip beside the notch at (5, 2) moves to (5, 45), and the body's corner at (0, 8) to (0,
    // 39), since 47 - 8 = 39.
    struct Case {
        bool reverse;
        QPoint inside[3];
        QPoint outside[3];
    } cases[] = {
        {true, {{80, 2}, {80, 30}, {5, 40}}, {{0, 8}, {5, 2}, {159, 47}}},   // hangs below: notch on top
        {false, {{80, 45}, {80, 20}, {5, 5}}, {{0, 39}, {5, 45}, {159, 0}}}, // stands above: notch below
    };
    for (const Case& c : cases) {
        controller.setPosition(QPointF(300, 300), c.reverse);
        // This copy is what puts the mask back after the window has been painted without it.
        const QRegion mask = window->mask();
        ASSERT_FALSE(mask.isEmpty());
        for (const QPoint& p : c.inside)
            EXPECT_TRUE(mask.contains(p)) << c.reverse << " " << p.x() << "," << p.y();
        for (const QPoint& p : c.outside)
            EXPECT_FALSE(mask.contains(p)) << c.reverse << " " << p.x() << "," << p.y();
        // The mask is what the window paints opaquely.
        window->clearMask();
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        window->setMask(mask);
        // A pixel counts as covered from alpha 128, about half opaque. Up to four pixels may
        // differ on each side.
        int disagreeing = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                disagreeing += (qAlpha(shot.pixel(x, y)) >= 128) != mask.contains(QPoint(x, y));
        EXPECT_LE(disagreeing, 4) << c.reverse;
    }
    controller.setPosition(QPointF(300, 300), true);
}
