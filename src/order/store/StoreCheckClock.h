#pragma once

#include <functional>

namespace lumora {

// The one-shot timers of the store form's checks. The application's clock runs them as Qt timers
// on the main thread; tests install a clock of their own and move its time by hand.
class StoreCheckClock {
public:
    virtual ~StoreCheckClock() = default;
    // Calls `fire` once after `ms` milliseconds on the main thread; the answer names the timer.
    virtual int start(int ms, std::function<void()> fire) = 0;
    // Nothing happens for a timer that fired or was stopped.
    virtual void stop(int timer) = 0;

    static StoreCheckClock& applicationClock();
};

} // namespace lumora
