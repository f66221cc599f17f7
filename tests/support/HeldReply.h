#pragma once

#include "support/SamplePrintService.h"

#include <httplib.h>

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace lumora::testing {

// A service reply held until the main thread's timer has fired a few times (or the poll limit,
// 10 ms each, has passed): a caller that blocks the main thread while it waits shows as too few
// ticks. `startTicking` on the main thread, `serve` from the server's handler.
struct HeldReply {
    void startTicking()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(1);
    }
    // The next reply; the count of ticks starts again.
    void set(const QByteArray& xml)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = xml;
        ticks = 0;
    }
    void serve(httplib::Response& response, int polls)
    {
        for (int i = 0; i < polls && ticks.load() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> lock(mutex);
        response.set_content(reply.toStdString(), "text/xml");
    }

    std::mutex mutex;
    QByteArray reply;
    std::atomic<int> ticks{0};
    QTimer timer;
};

// The sample service's held replies let go once the main thread's timer has fired three times
// while one is held: a caller that blocks the main thread while it waits never sees them go.
struct HeldServiceRelease {
    explicit HeldServiceRelease(SamplePrintService& service)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &service] {
            if (service.service().heldRequests() > 0 && ++ticks == 3)
                service.service().holdReplies(false);
        });
        timer.start(1);
    }

    int ticks = 0;
    QTimer timer;
};

} // namespace lumora::testing
