#pragma once

#include "platform/NotificationCenter.h"
#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <vector>

namespace lumora {

class KRODocumentScrollView;
class KROPageObject;
class SubRulerView;
namespace gfx {
class Context;
}

// The view in which one page of the book is edited: the page drawn through the page's own
// drawing at the current zoom, guide lines and the origin cross over it, the two rulers of its
// scroll view, one tool tip per object, and the selection report for the property bar. All
// geometry comes from the page's view mapping (view units, y down). Main thread only.
class KRODocumentView : public QWidget {
public:
    explicit KRODocumentView(QWidget* parent = nullptr);
    ~KRODocumentView() override;

    void setPageObject(KROPageObject* page) { _pageObject = page; }
    KROPageObject* getPageObject() const { return _pageObject; }
    // The scroll view holding this view (its document view), when there is one.
    KRODocumentScrollView* documentScrollView() const;

    // --- geometry and zoom ---
    // Sizes the view for the page in the area: the larger of the area and the page's view size.
    void calcViewSize(bool isCalc, const gfx::Rect& rect);
    // The scale one zoom step gives: +0.2 (lupe mode 1) or -0.2 (mode 2), reversed by `reverse`,
    // clamped to 0.15 ... 4.0; any other mode keeps the scale.
    static double steppedScaleRatio(double scale, bool reverse, int lupeMode);
    // Posts "ChangeScaleDocumentWindow" with the stepped scale and the layer point under the
    // view point as {"centerPoint"}.
    void changeScaleRatio(bool reverse, QPointF localPoint, int lupeMode);
    void setScaleRatio(double scale);
    double getScaleRatio() const;
    void scrollPoint(QPointF point);

    // --- rulers and guide lines ---
    void setShowRulerSwitch(bool show, int unit);
    void setShowGuideLineSwitch(bool show);
    void setAdsorbToGuideLine(bool on);
    bool isShowingRuler() const { return _showRulerSwitch; }
    bool isShowingGuideLine() const { return _showGuideLineSwitch; }
    bool isAdsorbToGuideLine() const { return _adsorbToGuideLine; }
    void setRulerDraggMode(int mode) { _rulerDraggMode = mode; }
    int rulerDraggMode() const { return _rulerDraggMode; }
    qint64 draggingGuidIdx() const { return _draggingGuidIdx; }
    SubRulerView* horizontalRulerView() const { return _subHorizontalRulerView; }
    SubRulerView* verticalRulerView() const { return _subVerticalRulerView; }
    void rulerViewSetNeedDisplay();
    void updateHorizontalRuler();
    void updateVerticalRuler();
    // Starts dragging the guide line under the view point; false when there is none or guides
    // are hidden.
    bool GuideLineStartOperation(QPointF viewPoint);
    // Ends a guide-line drag at the view point: the guide is added, moved, or removed when it was
    // dropped back over its ruler.
    bool GuideLineEndOperation(QPointF viewPoint);
    // Applies the "DocumentWindowSetting" defaults (rulers, unit, guides, snapping).
    void applyDocumentWindowSetting();
    // The set-up once the view is in its window: empty report, settings applied.
    void awakeFromNib();

    // --- drawing ---
    // The view's drawing of a rectangle (view units) as an image of that rectangle's size.
    QImage renderRect(const QRect& dirtyRect);
    void drawGuideLine(gfx::Context& context, const gfx::Rect& dirtyRect);
    void drawRulerGuideLine(gfx::Context& context);

    // --- position texts, tool tips, cursors ---
    // A typed position text; an alert and false when it is not one.
    bool checkValue(const QString& text);
    void makeTooltip();
    // The tool-tip rectangles (view units) and the attribute dictionary of object `index`.
    const std::vector<QRectF>& tooltipRects() const { return _tooltipRects; }
    QVariantMap getTooltipDictionary(qint64 index) const;
    QString getTooltipString(qint64 index) const;
    void resetCursorRects();

    // --- reports ---
    // Posts "DOCWNDSELECTOBJECT" with the selection report.
    void sendSelectedObjectInfo();
    // Posts "DOCWNDSELECTOBJECT" with the report of the shape being drawn.
    void sendTempShapeObjectInfo();

    // True when `view` or any of its descendants has the keyboard focus.
    static bool isFirstResponder(const QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool draggingForm() const;

    KROPageObject* _pageObject = nullptr;
    bool _showRulerSwitch = false;
    bool _didInitRulerFlag = false;
    SubRulerView* _subHorizontalRulerView = nullptr;
    SubRulerView* _subVerticalRulerView = nullptr;
    bool _showGuideLineSwitch = false;
    bool _adsorbToGuideLine = false;
    int _rulerDraggMode = 0;
    qint64 _draggingGuidIdx = -1;
    QStringList _tooltipArray;
    std::vector<QRectF> _tooltipRects;
    std::vector<ObserverHandle> _observers;
};

} // namespace lumora
