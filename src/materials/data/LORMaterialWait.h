#pragma once

#include <functional>

namespace lumora {

// Waits until `done` holds, checking every few milliseconds. On the main thread the event loop
// keeps running meanwhile, so a worker that hands work to the main thread can finish; elsewhere the
// thread sleeps between checks. Never spins.
void waitServingEvents(const std::function<bool()>& done);

} // namespace lumora
