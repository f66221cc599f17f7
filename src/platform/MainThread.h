#pragma once

#include <functional>

namespace lumora {

bool isMainThread();
// Runs `work` on the main thread and returns when it has run. On the main thread it runs at once.
// Without an application object (plain command-line use) it runs on the calling thread.
void runOnMainThreadAndWait(const std::function<void()>& work);
// Queues `work` for the main thread's event loop and returns at once.
void runOnMainThread(std::function<void()> work);

} // namespace lumora
