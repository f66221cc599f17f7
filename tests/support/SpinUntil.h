#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace lumora::testing {

// Long enough for a heavily loaded machine: a condition that never comes still fails, in minutes.
constexpr int kGenerousWaitMs = 120000;

// Serves events until `done` holds or `milliseconds` pass; the last answer of `done`.
inline bool spinUntil(const std::function<bool()>& done, int milliseconds = kGenerousWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace lumora::testing
