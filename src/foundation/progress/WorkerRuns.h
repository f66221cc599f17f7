#pragma once

#include <QString>

namespace lumora {

// Whether a progress window's worker is running. Such a worker may change the book's pages and
// objects while it runs (a picture optimisation, a page load, a save that moves pictures), so a
// view that reads them on the main thread shows what it showed before the run instead, and draws
// again once the last worker has ended. Main thread only, but for workerDidEnd.
class WorkerRuns {
public:
    static bool running();
    // Posted on the main thread before the first worker starts, and after the last one has ended.
    static QString willStartNotification();
    static QString didEndNotification();

    // The progress window's side: before its worker thread starts, and as that thread's last step
    // (from the worker).
    static void workerWillStart();
    static void workerDidEnd();
};

} // namespace lumora
