#include "foundation/progress/WorkerRuns.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <atomic>

namespace lumora {

namespace {
// Changed on the main thread only; atomic for the run without an application, whose hand-off to
// the main thread runs on the worker.
std::atomic<int> s_running{0};
} // namespace

bool WorkerRuns::running() { return s_running.load(std::memory_order_relaxed) > 0; }

QString WorkerRuns::willStartNotification() { return QStringLiteral("ProgressWorkerWillStart"); }

QString WorkerRuns::didEndNotification() { return QStringLiteral("ProgressWorkersDidEnd"); }

void WorkerRuns::workerWillStart()
{
    // Told before the count rises, so that what a view keeps is still drawn from the book.
    if (s_running.load() == 0)
        NotificationCenter::defaultCenter().post(willStartNotification());
    s_running.fetch_add(1);
}

void WorkerRuns::workerDidEnd()
{
    // Queued behind whatever the worker handed to the main thread before it ended.
    runOnMainThread([] {
        if (s_running.fetch_sub(1) == 1)
            NotificationCenter::defaultCenter().post(didEndNotification());
    });
}

} // namespace lumora
