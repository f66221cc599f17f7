// The delegate's part in the print service's materials: the one material manager, the material
// refresh the book workers run, and the update-material command.
#include "app/delegate/KROAppllicationDelegate.h"

#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/progress/PIController.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/download/LORUpdateMaterialPIController.h"
#include "project/workers/ProjectSaveLoadPIController.h"
#include "tabmenu/LORTabMenuManager.h"

#include <QApplication>

namespace lumora {

void KROAppllicationDelegate::installMaterialHooks()
{
    materialManager_ = std::make_unique<LORMaterialManager>();
    // The tab menus list, download and apply through the one manager.
    LORTabMenuManager::sharedInstance().setMaterialManager(materialManager_.get());
    // After a book is made, loaded, converted or recovered its product's lists are fetched;
    // without this no list would ever be fetched and every material pane would stay empty. The
    // book comes up at once: the lists fill their panes when they arrive.
    ProjectSaveLoadPIController::setMaterialRefresh([manager = materialManager_.get()](PIController&) {
        manager->requestCategoryListRefresh();
    });
}

void KROAppllicationDelegate::removeMaterialHooks()
{
    ProjectSaveLoadPIController::setMaterialRefresh({});
    if (LORTabMenuManager::sharedInstance().materialManager() == materialManager_.get())
        LORTabMenuManager::sharedInstance().setMaterialManager(nullptr);
    materialManager_.reset();
}

void KROAppllicationDelegate::updateMaterial()
{
    QWidget* parent = mainWindowCtrl_ ? mainWindowCtrl_->window() : QApplication::activeWindow();
    LORUpdateMaterialPIController window(parent);
    window.setMaterialManager(materialManager_.get());
    window.runModal();
}

} // namespace lumora
