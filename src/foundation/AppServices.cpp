#include "foundation/AppServices.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<AppServices*> installed{nullptr};
}

AppServices* AppServices::instance() { return installed.load(); }
void AppServices::setInstance(AppServices* services) { installed.store(services); }

} // namespace lumora
