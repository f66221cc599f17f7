/*
 * Keeps one atomic pointer to the installed order services, which it does not own; instance()
 * returns null until setInstance() has run.
 */
#include "order/road/LOROrderServices.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<LOROrderServices*> s_orderServices{nullptr};
}

LOROrderServices* LOROrderServices::instance() { return s_orderServices.load(); }

void LOROrderServices::setInstance(LOROrderServices* services) { s_orderServices = services; }

} // namespace lumora
