#include "project/workers/ProjectEngine.h"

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
    Factory factory;
    {
        std::lock_guard lock(projectEngineFactoryMutex());
        factory = projectEngineFactory();
    }
    return factory ? factory() : nullptr;
}

void ProjectEngine::setFactory(Factory factory)
{
    std::lock_guard lock(projectEngineFactoryMutex());
    projectEngineFactory() = std::move(factory);
}

} // namespace lumora
