#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace lumora::testing {

// Answers every message box the code under test raises as soon as it shows, handing it to
// `seen` first when given, so a test of the real delegate never waits on a question.
class AlertCloser {
public:
    explicit AlertCloser(std::function<void(const QMessageBox&)> seen = {}) : seen_(std::move(seen))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    if (seen_)
                        seen_(*box);
                    box->done(0);
                }
        });
        timer_.start(20);
    }

private:
    std::function<void(const QMessageBox&)> seen_;
    QTimer timer_;
};

} // namespace lumora::testing
