/*
 * Limits how many digits can be typed and turns Return and Enter into a notification. Each edit by
 * the user runs textDidChange(), which counts the digits and puts back the last accepted text when
 * there are too many.
 */
#include "foundation/controls/MenuTextField.h"

#include "platform/NotificationCenter.h"

#include <QKeyEvent>

namespace lumora {

MenuTextField::MenuTextField(QWidget* parent) : KROTextFieldEx(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

// Spaces are skipped, and the first unexpected character ends the count: "-12.5 3a9" gives 4,
// because the walk stops at the "a". A minus is accepted at any position, but only once.
qint64 MenuTextField::getDigitFromInput(const QString& input)
{
    qint64 digits = 0;
    bool minusSeen = false;
    bool pointSeen = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == u'-') {
            if (minusSeen)
                break;
            minusSeen = true;
        } else if (c == u'.') {
            // A leading point or a second point ends the number.
            if (i == 0 || pointSeen)
                break;
            pointSeen = true;
        } else if (c == u' ') {
            continue;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
        } else {
            break;
        }
    }
    return digits;
}

void MenuTextField::textDidChange()
{
    // setText() does not emit textEdited, so restoring the old text does not call this method
    // again. With the initial limit of 0, every counted digit is refused.
    if (getDigitFromInput(text()) > limit_)
        setText(oldString_);
    oldString_ = text();
}

void MenuTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        NotificationCenter::defaultCenter().post(QStringLiteral("TEXTFIELDENTER"),
                                                 QVariant::fromValue(static_cast<QObject*>(this)),
                                                 {}, this);
        return;
    }
    KROTextFieldEx::keyPressEvent(event);
}

} // namespace lumora
