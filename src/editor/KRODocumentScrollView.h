#pragma once

#include <QScrollArea>

namespace lumora {

class SubRulerView;

// The scroll view of the page editing view: a scroll area that can show a horizontal ruler above
// and a vertical ruler left of the visible page, each `ruleThickness` thick.
class KRODocumentScrollView : public QScrollArea {
public:
    explicit KRODocumentScrollView(QWidget* parent = nullptr);

    void setHorizontalRulerView(SubRulerView* ruler);
    void setVerticalRulerView(SubRulerView* ruler);
    SubRulerView* horizontalRulerView() const { return _horizontalRuler; }
    SubRulerView* verticalRulerView() const { return _verticalRuler; }
    void setRulersVisible(bool visible);
    bool rulersVisible() const { return _rulersVisible; }
    void setRuleThickness(double thickness);
    double ruleThickness() const { return _ruleThickness; }
    // The part of the document view shown, in its coordinates.
    QRectF documentVisibleRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutRulers();

    SubRulerView* _horizontalRuler = nullptr;
    SubRulerView* _verticalRuler = nullptr;
    bool _rulersVisible = false;
    double _ruleThickness = 15.0;
};

} // namespace lumora
