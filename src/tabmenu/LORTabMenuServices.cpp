/*
 * Keeps one process-wide services pointer in an atomic, null until set, and neither owns nor
 * deletes its target.
 */
#include "tabmenu/LORTabMenuServices.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<LORTabMenuServices*> installed{nullptr};
}

LORTabMenuServices* LORTabMenuServices::instance() { return installed.load(); }

void LORTabMenuServices::setInstance(LORTabMenuServices* services) { installed.store(services); }

} // namespace lumora
