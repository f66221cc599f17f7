/*
 * Owns the tab list and passes work between the tab-menu manager, the material downloads and the
 * tab view. Adding a tab appends its entry to the list first and then lets the view read that
 * entry back. Size-slider notifications and finished downloads are routed by tab type, while
 * resizing and collapsing touch just the selected pane. On teardown the incoming calls are cut off
 * before the grids' threads are stopped.
 */
#include "tabmenu/LORTabMenuViewController.h"

#include "materials/data/LORMaterialManager.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "tabmenu/LORTabMenuManager.h"
#include "tabmenu/LORMenuView.h"
#include "tabmenu/LORTabMenuView.h"

#include <QVBoxLayout>

namespace lumora {

LORTabMenuViewController::LORTabMenuViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LORTabMenuView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    _tabMenuView = new LORTabMenuView(&_tabArrayController, this);
    layout->addWidget(_tabMenuView);
}

LORTabMenuViewController::~LORTabMenuViewController()
{
    // No download report may reach the panes once they go.
    if (LORMaterialManager* manager = LORTabMenuManager::sharedInstance().materialManager()) {
        // The delegate is cleared only if it is still this controller, so one set by another owner
        // keeps its reports.
        if (manager->delegate() == this) {
            manager->setDelegate(nullptr);
            manager->waitStopDownloadMaterialThread();
        }
    }
    _observers.clear();
    stopThumbnailThreads();
}

void LORTabMenuViewController::stopThumbnailThreads() { _tabMenuView->stopThumbnailThreads(); }

void LORTabMenuViewController::addDockingTabItem(qint64 tabType, const QString& folderPath, double thumbRate)
{
    _tabArrayController.content.append(LORTabArrayController::entry(tabType, folderPath, thumbRate));
    _tabMenuView->addDockingTabViewItem();
    // One observer serves all tabs: without the flag, seven added tabs would leave seven
    // observers, and each slider change would be applied seven times.
    if (!_isNCRun) {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        _observers.emplace_back(center, center.addObserver(QStringLiteral("ChangeThumbnailSize"), [this](const Notification& n) {
            const QVariantMap info = n.object.toMap();
            _tabMenuView->setThumbnailRateAllPane(info.value(QStringLiteral("value")).toDouble(),
                                                   info.value(QStringLiteral("type")).toLongLong());
        }));
        _isNCRun = true;
    }
}

void LORTabMenuViewController::updateTabArrayController(qint64 /*index*/)
{
    // The tab list is the array controller's content itself: nothing to copy.
}

void LORTabMenuViewController::onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material,
                                                  qint64 downloadType, bool success)
{
    // Download type 0 belongs to pane 2, so type 1 goes to pane 3; a sum outside 0 to 6 gives no
    // pane and the report is dropped.
    if (LORMenuView* pane = _tabMenuView->paneOfType(downloadType + 2))
        pane->thumbnailView()->setNeedDisplayThumbnail(material, success);
}

void LORTabMenuViewController::updateView(bool show)
{
    if (LORMenuView* pane = _tabMenuView->currentTabViewItem()) {
        pane->setAllowScrollerShow(show);
        pane->adjustScrollView();
        pane->horizonScrollUpdate();
    }
}

void LORTabMenuViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (LORMenuView* pane = _tabMenuView->currentTabViewItem())
        pane->adjustScrollView();
}

} // namespace lumora
