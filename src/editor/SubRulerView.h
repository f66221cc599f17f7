#pragma once

#include <QString>
#include <QWidget>

class QMenu;

namespace lumora {

class KRODocumentView;
class KROPageObject;

// One of the two rulers of the page editing view: ticks and labels in the page's ruler unit
// measured from the page's origin point, marks of the guide lines, dragging a guide line out of
// the ruler or the origin out of the corner square, and the unit and guide-line menu.
class SubRulerView : public QWidget {
public:
    // How ticks are laid out for a unit at a zoom.
    struct TickLayout {
        bool valid = false;       // the unit is one of 1 to 4
        double tickStep = 0;      // in the unit
        double spacing = 0;       // view points between neighbouring ticks
        qint64 skip = 1;          // only every skip-th tick is drawn
        qint64 labelEvery = 0;    // a drawn tick whose index is a multiple of this carries a label
        QString labelFormat;      // "%d" or "%d%%"
        // The label of the tick at that index.
        QString labelAt(qint64 index) const;
    };
    // `pixelsPerUnit` is getDrawPixelForUnit.
    static TickLayout tickLayout(int unit, double pixelsPerUnit);
    // 1 the corner square, 2 the rest of a horizontal ruler, 3 the rest of a vertical one, 0 none.
    static int hitDraggTest(QPointF point, QSizeF rulerSize);

    SubRulerView(KRODocumentView* client, QWidget* parent = nullptr);

    void setRulerType(int type) { _rulerType = type; }
    int rulerType() const { return _rulerType; }
    void setHorizontalRulerView(SubRulerView* ruler) { _horizontalRulerView = ruler; }
    void setVertivalRulerView(SubRulerView* ruler) { _verticalRulerView = ruler; }
    void setDraggMode(int mode) { _draggingFlag = mode; }
    int draggMode() const { return _draggingFlag; }
    void setRuleThickness(double thickness) { _ruleThickness = thickness; }
    double ruleThickness() const { return _ruleThickness; }

    // View points per unit of the page's ruler unit at the current zoom; 0 without a page.
    double getDrawPixelForUnit() const;
    // Where the page's origin point lies along this ruler, in the ruler's coordinates.
    double originPosition() const;
    // Where a page-view coordinate along this ruler lies in the ruler.
    double rulerPositionOfView(double viewPosition) const;

    // The unit and guide-line menu; its actions carry the unit codes (0 for the guide lines).
    QMenu* menuForEvent(QWidget* parent);
    void handleMenuRulerUnit(int unit);
    void handleMenuRulerGuide(bool currentlyShown);

    // Draws the ruler into an image of its size (what paintEvent shows).
    QImage renderImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    KROPageObject* page() const;
    // The pointer's position on the page (page units), with the view point it came from.
    QPointF pageViewPoint(QPointF rulerPoint) const;
    void setDragModeOnBoth(int mode);
    void redisplayAll();
    void showGuidePosition(QPointF rulerPoint, bool place);

    double _largeTickPixel = 100.0;
    double _smallTickPixel = 10.0;
    int _rulerType = 0;
    int _draggingFlag = 0;
    SubRulerView* _horizontalRulerView = nullptr;
    SubRulerView* _verticalRulerView = nullptr;
    int _tag = 0;
    double _ruleThickness = 15.0;
    KRODocumentView* _client = nullptr;
};

} // namespace lumora
