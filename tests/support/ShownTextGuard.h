#pragma once

#include <QObject>
#include <QStringList>

namespace lumora::testing {

// Fails the running test when a window, alert, label or button is shown with a text that is a
// text key ("STR_..."): the user must see the key's text. Installed on the application for
// every test; `shown` keeps what was seen for tests that look at it.
class ShownTextGuard : public QObject {
public:
    static ShownTextGuard& install();
    // The texts of the widget and its children that a user reads.
    static QStringList textsOf(const QWidget& widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QStringList shown;
};

} // namespace lumora::testing
