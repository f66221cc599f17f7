#pragma once

#include <QObject>

#include <gtest/gtest.h>
#include <QStringList>

namespace lumora::testing {

// Fails the running test when a window, alert, label or button is shown with a text that is a
// text key ("STR_..."): the user must see the key's text. A suite installs it for all its tests
// with ShownTextGuard::Environment; `shown` keeps what was seen for tests that look at it.
class ShownTextGuard : public QObject {
public:
    static ShownTextGuard& install();
    // The texts of the widget and its children that a user reads.
    static QStringList textsOf(const QWidget& widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QStringList shown;

    // Installs the guard when the suite's tests start (the application exists by then).
    class Environment;
};

class ShownTextGuard::Environment : public ::testing::Environment {
public:
    void SetUp() override { ShownTextGuard::install(); }
};

} // namespace lumora::testing
