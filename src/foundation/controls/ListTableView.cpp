#include "foundation/controls/ListTableView.h"

#include <QKeyEvent>

namespace lumora {

ListTableView::ListTableView(QWidget* parent) : QTableView(parent) {}

void ListTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
        event->accept(); // swallowed, not handed to the parent either
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

} // namespace lumora
