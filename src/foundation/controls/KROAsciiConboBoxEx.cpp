/*
 * Makes the combo box editable and watches its inner line edit, queueing a select-all when the
 * left button is released there.
 */
#include "foundation/controls/KROAsciiConboBoxEx.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace lumora {

KROAsciiConboBoxEx::KROAsciiConboBoxEx(QWidget* parent) : NSAsciiCombobox(parent)
{
    setEditable(true);
    if (lineEdit())
        lineEdit()->installEventFilter(this);
}

bool KROAsciiConboBoxEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Select once the line edit has finished the click.
        QMetaObject::invokeMethod(lineEdit(), &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    // The release is passed on, not swallowed; the queued selection runs later, from the event
    // loop.
    return NSAsciiCombobox::eventFilter(watched, event);
}

} // namespace lumora
