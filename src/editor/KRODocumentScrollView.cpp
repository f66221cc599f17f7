/*
 * Reserves margins above and left of the viewport and lays two optional rulers into them. The
 * ruler setters and each resize end in layoutRulers, the one place that sets margins, ruler
 * geometry and visibility; scrolling only repaints the rulers.
 */
#include "editor/KRODocumentScrollView.h"

#include "editor/SubRulerView.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

namespace lumora {

KRODocumentScrollView::KRODocumentScrollView(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
}

void KRODocumentScrollView::setHorizontalRulerView(SubRulerView* ruler)
{
    _horizontalRuler = ruler;
    // The parent is the scroll area, not its viewport, so the ruler stays in place while the page
    // moves under it.
    if (ruler)
        ruler->setParent(this);
    layoutRulers();
}

void KRODocumentScrollView::setVerticalRulerView(SubRulerView* ruler)
{
    _verticalRuler = ruler;
    if (ruler)
        ruler->setParent(this);
    layoutRulers();
}

void KRODocumentScrollView::setRulersVisible(bool visible)
{
    _rulersVisible = visible;
    layoutRulers();
}

void KRODocumentScrollView::setRuleThickness(double thickness)
{
    _ruleThickness = thickness;
    layoutRulers();
}

QRectF KRODocumentScrollView::documentVisibleRect() const
{
    // The page is aligned left and top, so the scroll bar values are the view coordinates of the
    // viewport's corner.
    return QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                  viewport()->height());
}

void KRODocumentScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRulers();
}

void KRODocumentScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (_horizontalRuler)
        _horizontalRuler->update();
    if (_verticalRuler)
        _verticalRuler->update();
}

void KRODocumentScrollView::layoutRulers()
{
    const int t = int(std::lround(_ruleThickness));
    const int margin = _rulersVisible ? t : 0;
    setViewportMargins(margin, margin, 0, 0);
    const QRect area = contentsRect();
    // The horizontal ruler holds the corner square at its start; the vertical one runs below it.
    if (_horizontalRuler) {
        _horizontalRuler->setGeometry(area.left(), area.top(), area.width(), t);
        _horizontalRuler->setVisible(_rulersVisible);
        _horizontalRuler->raise();
    }
    if (_verticalRuler) {
        // In an area 600 high with thickness 15 this ruler starts at 15 and is 585 high; an area
        // lower than the thickness gives 0.
        _verticalRuler->setGeometry(area.left(), area.top() + t, t, std::max(0, area.height() - t));
        _verticalRuler->setVisible(_rulersVisible);
        _verticalRuler->raise();
    }
}

} // namespace lumora
