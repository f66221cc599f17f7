/*
 * Builds one slider window and routes its movements to the current delegate. A user's move travels
 * from the slider's moved signal through movethumbnailSlider() to the delegate, which can call one
 * of the static post methods to turn the slider value into a notification. The window is built
 * once, in the constructor, and reused, so position, colour and delegate stay from the previous
 * opening until they are set again.
 */
#include "foundation/controls/KROSliderWindowController.h"

#include "foundation/controls/KROSlider.h"
#include "foundation/controls/KROSliderCell.h"
#include "foundation/controls/KROSliderView.h"
#include "foundation/controls/KROSliderWindow.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace lumora {

namespace {
constexpr int kWindowWidth = 160;
constexpr int kWindowHeight = 48;
} // namespace

KROSliderWindowController& KROSliderWindowController::sharedInstance()
{
    // Lives for the whole run; never destroyed, so no widget outlives the application object.
    static KROSliderWindowController* instance = new KROSliderWindowController;
    return *instance;
}

KROSliderWindowController::KROSliderWindowController() { loadWindow(); }

KROSliderWindowController::~KROSliderWindowController()
{
    // Deleting the window also deletes the view, its child, and the slider, the view's child.
    delegate_ = nullptr;
    delete window_;
}

void KROSliderWindowController::loadWindow()
{
    window_ = new KROSliderWindow(QRect(0, 0, kWindowWidth, kWindowHeight));
    view_ = new KROSliderView(window_);
    view_->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    view_->setReverse(true);
    window_->setMask(view_->shapeRegion());
    thumbnailSlider_ = new KROSlider(view_);
    // Leaves 12 free on each side, so the slider is 136 wide.
    thumbnailSlider_->setGeometry(12, 18, kWindowWidth - 24, 22);
    connect(thumbnailSlider_, &KROSlider::moved, this, [this] { movethumbnailSlider(); });
    delegate_ = nullptr;
}

void KROSliderWindowController::setBackgroundColor()
{
    const float grey = 222.0f / 255.0f;
    thumbnailSlider_->cell()->setBackgroundColor(QColor::fromRgbF(grey, grey, grey, 1.0f));
    thumbnailSlider_->update();
}

// On a screen from 0 to 1920, a 160 wide window for point x 1900 would start at 1820 and end at
// 1980, so it is pulled back to 1760. The right edge is checked last and wins when the window is
// wider than the screen. Only x is limited; y follows the point even past the screen's edge.
QPointF KROSliderWindowController::windowTopLeft(const QPointF& point, bool isReverse,
                                                 const QSizeF& windowSize, const QRectF& screenFrame)
{
    double x = std::max(screenFrame.left(), point.x() - windowSize.width() / 2.0);
    const double screenRight = screenFrame.left() + screenFrame.width();
    if (screenRight < x + windowSize.width())
        x = screenRight - windowSize.width();
    const double y = isReverse ? point.y() : point.y() - windowSize.height() - 1.0;
    return {x, y};
}

void KROSliderWindowController::setPosition(const QPointF& point, bool isReverse)
{
    // A point outside every screen falls back to the primary one.
    QScreen* screen = QGuiApplication::screenAt(point.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF frame = screen ? QRectF(screen->geometry()) : QRectF();
    const QPointF topLeft = windowTopLeft(point, isReverse, QSizeF(window_->size()), frame);
    window_->move(topLeft.toPoint());
    // The direction must be set before the mask is computed, because shapeRegion() draws with it.
    view_->setReverse(isReverse);
    // The notch moves with the side the window opens on.
    window_->setMask(view_->shapeRegion());
}

void KROSliderWindowController::setSliderPosition(double percent)
{
    // The minimum does not enter the calculation: with a maximum of 200, 25 percent gives 50. The
    // delegate is not told of this change, since setFloatValue() sends no action.
    thumbnailSlider_->setFloatValue(float(thumbnailSlider_->maxValue() * percent / 100.0));
    window_->update();
}

void KROSliderWindowController::show()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KROSliderWindowController::movethumbnailSlider()
{
    // The QPointer yields null once the delegate is destroyed, and the cast yields null for an
    // object that does not implement Delegate; both cases end here quietly.
    if (auto* listener = dynamic_cast<Delegate*>(delegate_.data()))
        listener->movedThumbnailSlider(thumbnailSlider_);
}

// Linear: 0 gives 0.15, 50 gives 2.075 and 100 gives 4.0. Values outside 0 to 100 are not clamped.
float KROSliderWindowController::documentScaleForSliderValue(float value)
{
    const float scaled = value * 3.85f;
    const float ratio = scaled / 100.0f;
    return ratio + 0.15f;
}

void KROSliderWindowController::postChangeScaleDocumentWindow(const KROSlider* slider, const void* sender)
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ChangeScaleDocumentWindow"),
        QVariant(documentScaleForSliderValue(slider->floatValue())), {}, sender);
}

void KROSliderWindowController::postChangeThumbnailSize(const KROSlider* slider, int type, const void* sender)
{
    const QVariantMap info{{QStringLiteral("value"), QVariant(slider->floatValue())},
                           {QStringLiteral("type"), QVariant(type)}};
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeThumbnailSize"), QVariant(info), {},
                                             sender);
}

} // namespace lumora
