/*
 * Makes a plain combo box editable and filters its inner line edit's events, so a left-button
 * release there queues a select-all.
 */
#include "foundation/controls/KROConboBoxEx.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace lumora {

KROConboBoxEx::KROConboBoxEx(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    if (lineEdit())
        lineEdit()->installEventFilter(this);
}

bool KROConboBoxEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Select once the line edit has finished the click.
        QMetaObject::invokeMethod(lineEdit(), &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    // The filter only listens: the event goes on to the base class, and its answer is returned.
    return QComboBox::eventFilter(watched, event);
}

} // namespace lumora
