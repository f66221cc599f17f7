/*
 * Sets up the process-wide state that saving and opening real books relies on, and takes it down
 * again. Derived fixtures call this SetUp before their own work, since the book definitions and
 * the engine must be in place first.
 */
#pragma once

#include "foundation/utils/KROUtilsPaths.h"
#include "model/ModelTestSupport.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROPageCache.h"
#include "platform/UserDefaults.h"
#include "project/workers/CProjectEngine.h"
#include "project/workers/ProjectEngine.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "support/BookDefinitions.h"

#include <QDir>

namespace lumora::testing {

// The project engine on the shipped book definitions, which opening a project reads, with the
// shared picture cache and no material refresh; everything put back afterwards.
class ProjectEngineTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Emptied first so that definitions from an earlier test cannot mix with those installed
        // next.
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
        installBookDefinitions();
        KROImageCacheServices::setInstance(&KROImageCache::sharedInstance());
        CProjectEngine::install();
        ProjectSaveLoadPIController::setMaterialRefresh([](PIController&) {});
    }
    void TearDown() override
    {
        ProjectSaveLoadPIController::setMaterialRefresh({});
        ProjectEngine::setFactory({});
        KROImageCache::sharedInstance().deleteCache();
        KROImageCacheServices::setInstance(nullptr);
        // Waiting comes before deleting, or a late write could put a page file back into the
        // emptied cache.
        KROPageCache::waitForPendingWrites();
        KROPageCache::deletePageCash();
        for (const char* key : {"office", "BookSpecFilePath", "OrderFormFilePath", "XMLFormatFilePath", "UIFilePath"})
            UserDefaults::standard().remove(key);
        ModelTest::TearDown();
    }
};

} // namespace lumora::testing
