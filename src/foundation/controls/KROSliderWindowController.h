#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

namespace lumora {

class KROSlider;
class KROSliderView;
class KROSliderWindow;

// The one magnifier slider window of the run. Whoever opens it becomes its delegate and hears
// every slider movement. Callers: set the delegate, setBackgroundColor(), setPosition() with the
// middle of the magnifier button's bottom edge (global coordinates) and true, setSliderPosition()
// with the current value, then show().
class KROSliderWindowController : public QObject {
    Q_OBJECT
public:
    // What a delegate implements to hear the slider; a delegate without it hears nothing.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void movedThumbnailSlider(KROSlider* slider) = 0;
    };

    static KROSliderWindowController& sharedInstance();

    // Not owned; forgotten when it is destroyed.
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }

    void setBackgroundColor();
    void setPosition(const QPointF& point, bool isReverse);
    // The slider at `percent` of its maximum.
    void setSliderPosition(double percent);
    void show();

    KROSliderWindow* window() const { return window_; }
    KROSliderView* view() const { return view_; }
    KROSlider* thumbnailSlider() const { return thumbnailSlider_; }

    // The slider's action.
    void movethumbnailSlider();

    // Where the window's top-left corner goes (global coordinates, y down) for the point, so
    // that the window stays within the screen horizontally: below the point when reverse, else
    // with its bottom edge 1 above it.
    static QPointF windowTopLeft(const QPointF& point, bool isReverse, const QSizeF& windowSize,
                                 const QRectF& screenFrame);

    // What the slider's listeners post. The page zoom for a slider value, in single precision.
    static float documentScaleForSliderValue(float value);
    // "ChangeScaleDocumentWindow" with the zoom factor as the object.
    static void postChangeScaleDocumentWindow(const KROSlider* slider, const void* sender = nullptr);
    // "ChangeThumbnailSize" with {"value": slider value, "type": thumbnail kind} as the object.
    static void postChangeThumbnailSize(const KROSlider* slider, int type, const void* sender = nullptr);

private:
    KROSliderWindowController();
    ~KROSliderWindowController() override;
    void loadWindow();

    QPointer<QObject> delegate_;
    KROSliderWindow* window_ = nullptr;
    KROSliderView* view_ = nullptr;
    KROSlider* thumbnailSlider_ = nullptr;
};

} // namespace lumora
