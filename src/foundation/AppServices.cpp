/*
 * Keeps one process-wide services pointer, which it does not own, and joins four named values into
 * the version text.
 */
#include "foundation/AppServices.h"

#include <atomic>

namespace lumora {

namespace {
std::atomic<AppServices*> installed{nullptr};
}

AppServices* AppServices::instance() { return installed.load(); }
void AppServices::setInstance(AppServices* services) { installed.store(services); }

QString AppServices::versionString() const
{
    // A single arg call fills all four places together, so a value containing "%2" stays literal.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(getSystemValue(QStringLiteral("version-major")), getSystemValue(QStringLiteral("version-minor")),
             getSystemValue(QStringLiteral("version-revision")), getSystemValue(QStringLiteral("version-build")));
}

} // namespace lumora
