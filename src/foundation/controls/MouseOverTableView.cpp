/*
 * Tracks the cell under the pointer and repaints cells as it changes, so a delegate can highlight
 * that cell. Each move compares the new cell with the stored one, stores it, then redraws the old
 * and the new; leaving the view clears the record.
 */
#include "foundation/controls/MouseOverTableView.h"

#include <QMouseEvent>

namespace lumora {

MouseOverTableView::MouseOverTableView(QWidget* parent) : QTableView(parent)
{
    setMouseTracking(true);
    // Without tracking, moves arrive only while a mouse button is held.
    viewport()->setMouseTracking(true);
}

void MouseOverTableView::enterEvent(QEnterEvent* event)
{
    QTableView::enterEvent(event);
    mouseOverView_ = true;
}

void MouseOverTableView::leaveEvent(QEvent* event)
{
    QTableView::leaveEvent(event);
    mouseOverView_ = false;
    // update() only schedules painting, so the row is drawn after the fields below are reset,
    // without a highlight.
    if (mouseOverRow_ >= 0)
        redisplayCell(mouseOverRow_, -1);
    mouseOverRow_ = -1;
    mouseOverColumn_ = -1;
}

void MouseOverTableView::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    if (!dynamic_cast<CellDisplayDelegate*>(itemDelegate()))
        return;
    const QPoint at = event->position().toPoint();
    if (!viewport()->rect().contains(at))
        return;
    const qint64 row = rowAt(at.y());
    const qint64 column = columnAt(at.x());
    // Moves inside one cell cause no repaint.
    if (row == mouseOverRow_ && column == mouseOverColumn_)
        return;
    const qint64 oldRow = mouseOverRow_;
    const qint64 oldColumn = mouseOverColumn_;
    mouseOverRow_ = row;
    mouseOverColumn_ = column;
    if (oldRow >= 0 && oldColumn >= 0)
        redisplayCell(oldRow, oldColumn);
    if (row >= 0 && column >= 0)
        redisplayCell(row, column);
}

void MouseOverTableView::redisplayCell(qint64 row, qint64 column)
{
    if (!model())
        return;
    if (column < 0) {
        viewport()->update(QRect(0, rowViewportPosition(int(row)), viewport()->width(), rowHeight(int(row))));
        return;
    }
    viewport()->update(visualRect(model()->index(int(row), int(column), rootIndex())));
}

} // namespace lumora
