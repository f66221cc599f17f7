/*
 * Holds one program-wide factory for page strips behind a mutex, so that create can build a strip
 * without knowing its class.
 */
#include "output/preview/PreviewPageStrip.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

PreviewPageStrip::Factory& factory()
{
    static PreviewPageStrip::Factory installed;
    return installed;
}

} // namespace

void PreviewPageStrip::setFactory(Factory made)
{
    const std::lock_guard<std::mutex> guard(factoryLock());
    factory() = std::move(made);
}

std::unique_ptr<PreviewPageStrip> PreviewPageStrip::create()
{
    Factory made;
    {
        const std::lock_guard<std::mutex> guard(factoryLock());
        // Copied under the lock but called after it, so a factory may itself call setFactory.
        made = factory();
    }
    return made ? made() : nullptr;
}

} // namespace lumora
