/*
 * Blocks the caller until a condition holds, by a nested event loop on the main thread and by
 * sleeping elsewhere; the condition is evaluated on the calling thread in both cases.
 */
#include "materials/data/LORMaterialWait.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace lumora {

namespace {
constexpr int kCheckIntervalMs = 5;
}

void waitServingEvents(const std::function<bool()>& done)
{
    if (done())
        return;
    // Without an application object there are no events to serve, so even the main thread sleeps.
    if (!isMainThread() || !QCoreApplication::instance()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckIntervalMs));
        return;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(kCheckIntervalMs);
    loop.exec();
}

} // namespace lumora
