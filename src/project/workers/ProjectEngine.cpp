/*
 * Builds engines through one shared, mutex-guarded factory and falls back to CProjectEngine when
 * none is set.
 */
#include "project/workers/ProjectEngine.h"

#include "project/workers/CProjectEngine.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex& projectEngineFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProjectEngine::Factory& projectEngineFactory()
{
    static ProjectEngine::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProjectEngine> ProjectEngine::create()
{
    // Copied under the lock and run after it is released, so a factory that itself calls create or
    // setFactory does not deadlock.
    Factory factory;
    {
        std::lock_guard lock(projectEngineFactoryMutex());
        factory = projectEngineFactory();
    }
    return factory ? factory() : std::make_unique<CProjectEngine>();
}

void ProjectEngine::setFactory(Factory factory)
{
    std::lock_guard lock(projectEngineFactoryMutex());
    projectEngineFactory() = std::move(factory);
}

} // namespace lumora
