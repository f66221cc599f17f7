#pragma once

#include "foundation/controls/KROSliderWindowController.h"
#include "platform/NotificationCenter.h"

#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QScrollBar;

namespace lumora {

class DocumentBaseViewController;
class KRODocumentScrollView;
class KRODocumentView;
class KROPageObject;
class MouseOverButton;

// The document area: the page editing view in its scroll view, and below it a status line with
// the book's description, the page size in the ruler unit, the zoom box and the magnifier button
// that opens the zoom slider. It applies every "ChangeScaleDocumentWindow" request and hands the
// display settings the menus change on to the page editing view. Main thread only.
class LORDocumentMainView : public QWidget, public KROSliderWindowController::Delegate {
    Q_OBJECT
public:
    static constexpr double kMinimumScale = 0.15;
    static constexpr double kMaximumScale = 4.0;

    explicit LORDocumentMainView(QWidget* parent = nullptr);
    ~LORDocumentMainView() override;

    KRODocumentView* documentView() const { return documentView_; }
    KRODocumentScrollView* scrollView() const { return scrollView_; }
    DocumentBaseViewController* documentBaseViewController() const { return controller_; }
    QComboBox* zoomBox() const { return zoomBox_; }
    QLabel* pageSizeLabel() const { return pageSizeText_; }
    QLabel* bookDescriptionLabel() const { return bookDescription_; }
    MouseOverButton* magnifierButton() const { return magnifier_; }

    void setPageObject(KROPageObject* page);
    KROPageObject* getPageObject() const { return page_; }
    // The scroll view's content size less 1 each way, at the origin.
    QRectF getDocViewSize() const;
    void updateStatusBar();

    // --- zoom ---
    // The zoom box's entries for a system-settings dictionary: the fit entry, then every level of
    // "ZOOMLEVEL" that is neither "-1" nor "0", with a percent sign.
    static QStringList zoomBoxItems(const QVariantMap& settings);
    // A negative scale asks for the fit; others are held to 0.15 ... 4.0.
    static double clampedScale(double scale);
    // What the zoom box posts for its text: the scale, or nothing for a text that is no zoom.
    static std::optional<double> scaleForZoomText(const QString& text);
    // The slider runs over 0 ... 100 for the scales 0.15 ... 4.0.
    static double sliderPercentForScale(double scale);
    static double scaleForSliderPercent(double percent);
    // The zoom box's action for the chosen entry index (0 is the fit) or the typed text.
    void editScaleComboBox();
    void openScaleSliderWnd();
    void movedThumbnailSlider(KROSlider* slider) override;
    // Applies a zoom request; `centerPoint` in page coordinates.
    void changeScale(double scale, std::optional<QPointF> centerPoint = std::nullopt);

    // --- scrollers ---
    enum class ScrollerPart { DecrementPage, IncrementPage, DecrementLine, IncrementLine, Knob, KnobSlot, NoPart };
    // The scroller value after a hit on the part (0 ... 1).
    static double scrollerValueForPart(ScrollerPart part, double value);
    void scrollDocumentWnd(bool horizontal, ScrollerPart part, double value);

    // --- book description ---
    // The five values of the book attributes, the empty ones left out, through the
    // character-set table, joined by blanks.
    static QString bookDescriptionText(const QVariantMap& bookAttributes,
                                       const std::function<QString(const QString&)>& fromCharset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusLine();
    void observe();
    void applyRulerSetting();
    void scrollerAction(QScrollBar* bar, bool horizontal, int action);

    KRODocumentScrollView* scrollView_ = nullptr;
    KRODocumentView* documentView_ = nullptr;
    DocumentBaseViewController* controller_ = nullptr;
    QLabel* bookDescription_ = nullptr;
    QLabel* pageSizeText_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    MouseOverButton* magnifier_ = nullptr;
    QWidget* statusLine_ = nullptr;
    KROPageObject* page_ = nullptr;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
