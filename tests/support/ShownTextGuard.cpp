/*
 * Watches the whole application for windows being shown and checks the texts they hold at that
 * moment. install() hooks one shared guard into the application; on a Show event eventFilter()
 * gathers texts through textsOf(), appends them to `shown` and reports a test failure for a key.
 */
#include "support/ShownTextGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace lumora::testing {

ShownTextGuard& ShownTextGuard::install()
{
    // Made and hooked in on the first call only, so repeated calls do not report a text twice.
    // qApp must exist by then.
    static ShownTextGuard* guard = [] {
        auto* made = new ShownTextGuard;
        qApp->installEventFilter(made);
        return made;
    }();
    return *guard;
}

QStringList ShownTextGuard::textsOf(const QWidget& widget)
{
    QStringList texts;
    if (widget.isWindow())
        texts << widget.windowTitle();
    if (const auto* box = qobject_cast<const QMessageBox*>(&widget))
        texts << box->text() << box->informativeText() << box->detailedText();
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        texts << button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        texts << group->title();
    for (const QWidget* child : widget.findChildren<QWidget*>())
        if (!child->isWindow())
            for (const QString& text : textsOf(*child))
                texts << text;
    return texts;
}

bool ShownTextGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Child widgets get Show events too; they are passed over because their window's texts include
    // theirs.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            for (const QString& text : textsOf(*widget)) {
                shown << text;
                // Leading blanks are ignored, so "  STR_OK" fails as well. ADD_FAILURE does not
                // end the test, and the remaining texts are still checked.
                if (text.trimmed().startsWith(QLatin1String("STR_")))
                    ADD_FAILURE() << "shown as a key: " << text.toStdString() << " (in "
                                  << widget->metaObject()->className() << ")";
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumora::testing
