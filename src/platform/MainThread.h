#pragma once

#include <functional>

class QObject;

namespace lumora {

// Every hand-off below makes what the caller did before it visible to `work`, and what `work`
// did visible to a waiting caller, through locks of our own: Qt's own queue locks are not seen by
// ThreadSanitizer (Qt is not built with it), which would otherwise report each hand-off.

bool isMainThread();
// Runs `work` on the main thread and returns when it has run. On the main thread it runs at once.
// Without an application object (plain command-line use) it runs on the calling thread.
void runOnMainThreadAndWait(const std::function<void()>& work);
// Queues `work` for the main thread's event loop and returns at once.
void runOnMainThread(std::function<void()> work);
// Queues `work` for the event loop of the thread `context` lives on; dropped when `context` goes
// first. Queued calls keep their order with every other queued call and event.
void runQueued(QObject* context, std::function<void()> work);
// Runs `work` on a thread of its own and returns when it has run. Called on the main thread
// (with an application object), it waits in an event loop that keeps the windows painting and
// the timers firing while the user's input waits, so that nothing the user does starts the
// work again or closes its window under it; called elsewhere, it runs `work` at once.
void runAwayFromMainThreadAndWait(const std::function<void()>& work);
// Runs `work` on the thread `context` lives on and returns when it has run, or at once when
// `context` went before it could (then `work` does not run). On that thread it runs at once.
void runQueuedAndWait(QObject* context, const std::function<void()>& work);

} // namespace lumora
