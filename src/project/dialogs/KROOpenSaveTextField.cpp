/*
 * Tracks whether the user is editing the name and turns Return into a notification instead of
 * passing it to QLineEdit. In a read-only field Return goes to QLineEdit as usual.
 */
#include "project/dialogs/KROOpenSaveTextField.h"

#include "platform/NotificationCenter.h"

#include <QKeyEvent>

namespace lumora {

KROOpenSaveTextField::KROOpenSaveTextField(QWidget* parent) : QLineEdit(parent)
{
    // textEdited fires for the user's changes only, so setText does not mark the field as being
    // edited.
    connect(this, &QLineEdit::textEdited, this, [this] { _isEditing = true; });
}

void KROOpenSaveTextField::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
        // Cleared before posting, so whoever answers the notification finds the edit finished.
        _isEditing = false;
        event->accept();
        NotificationCenter::defaultCenter().post(kUpdateOutlineViewNotification, text(), {}, this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void KROOpenSaveTextField::focusOutEvent(QFocusEvent* event)
{
    _isEditing = false;
    QLineEdit::focusOutEvent(event);
}

} // namespace lumora
