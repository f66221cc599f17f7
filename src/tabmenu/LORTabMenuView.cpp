/*
 * Stacks seven panes in tab-type order, so that the tab type, the slot in _panes and the stack
 * page are the same number. All panes exist from construction, but a pane is configured only when
 * addDockingTabViewItem finds its type in the tab list's last entry. The selection lives in the
 * shared tab list, not here: a DockingTabChanged notification makes showSelectedTab read it and
 * switch pages. Thread stopping, slider rates and the material manager are passed on to the panes.
 */
#include "tabmenu/LORTabMenuView.h"

#include "materials/grid/LORTabMenuThumbnailView.h"
#include "platform/MainThread.h"
#include "materials/data/LORMaterialManager.h"
#include "tabmenu/LORBoardView.h"
#include "tabmenu/LORDesignBoardView.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORIllustView.h"
#include "tabmenu/LORKatanukiView.h"
#include "tabmenu/LORPageView.h"
#include "tabmenu/LORTabArrayController.h"
#include "tabmenu/boxlayout/LORBoxView.h"

namespace lumora {

LORTabMenuView::LORTabMenuView(LORTabArrayController* controller, QWidget* parent)
    : QStackedWidget(parent), _tabArrayController(controller)
{
    _folderView = new LORFolderView(this);
    _pageView = new LORPageView(this);
    _panes[0] = _folderView;
    _panes[1] = _pageView;
    _boxView = new LORBoxView(this);
    _panes[2] = _boxView;
    // The four material panes list the service's materials of their kind.
    _panes[3] = new LORIllustView(this);
    _panes[4] = new LORKatanukiView(this);
    _panes[5] = new LORBoardView(this);
    _panes[6] = new LORDesignBoardView(this);
    for (LORMenuView* pane : _panes) {
        pane->setTabArrayController(controller);
        addWidget(pane);
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    _observers.emplace_back(center, center.addObserver(QStringLiteral("DockingTabChanged"), [this](const Notification&) {
        // The stack is a widget, so the switch runs on the main thread wherever the notification
        // was posted, and the poster waits for it.
        runOnMainThreadAndWait([this] { showSelectedTab(); });
    }));
}

LORTabMenuView::~LORTabMenuView()
{
    // Observers go first so that no notification reaches a half-destroyed view; the panes still
    // exist here, as the QWidget base deletes its children later.
    _observers.clear();
    stopThumbnailThreads();
}

void LORTabMenuView::stopThumbnailThreads()
{
    for (LORMenuView* pane : _panes)
        pane->thumbnailView()->stopThumbnailThreads();
}

void LORTabMenuView::setMaterialManager(LORMaterialManager* manager)
{
    // Type 2, the box-layout pane, gets the manager along with the four material panes.
    for (qint64 type = 2; type <= 6; ++type)
        _panes[size_t(type)]->thumbnailView()->setMaterialManager(manager);
}

void LORTabMenuView::addDockingTabViewItem()
{
    if (_tabArrayController->content.isEmpty())
        return;
    // Only the last entry is read, so this has to be called after each append; two appends in a
    // row would leave the first tab unconfigured.
    const QVariantMap entry = _tabArrayController->content.last().toMap();
    const qint64 type = entry.value(QStringLiteral("tabType")).toLongLong();
    if (type < 0 || type > 6 || _added[size_t(type)])
        return;
    LORMenuView* pane = _panes[size_t(type)];
    pane->setViewType(type);
    pane->thumbnailView()->setType(type);
    if (type == 0) {
        pane->setFolderPath(entry.value(QStringLiteral("tabPath")).toString());
        _folderView->makeChildFolder();
    } else if (type == 1) {
        pane->setFolderPath(entry.value(QStringLiteral("tabPath")).toString());
    } else if (type >= 3) {
        pane->thumbnailView()->setQueueKey(LORMaterialManager::getMaterialInfoKey(LORMenuView::getDownloadType(type)));
        pane->makeCategory();
    }
    pane->setThumbRate(entry.value(QStringLiteral("tabThumbSizeRate")).toDouble());
    _added[size_t(type)] = true;
}

LORMenuView* LORTabMenuView::paneOfType(qint64 type) const
{
    return type >= 0 && type <= 6 ? _panes[size_t(type)] : nullptr;
}

LORMenuView* LORTabMenuView::currentTabViewItem() const { return paneOfType(_tabArrayController->selectionIndex); }

qint64 LORTabMenuView::currentTabIndex() const { return _tabArrayController->selectionIndex; }

// The folder pane's rate stands for the whole view, whichever tab is selected.
double LORTabMenuView::thumbnailRatio() const { return _folderView->thumbnailView()->thumbnailSizeRate(); }

QString LORTabMenuView::currentFolderPath() const { return _folderView->folderPath(); }

void LORTabMenuView::selectTab(qint64 index) { _folderView->selectTab(index); }

void LORTabMenuView::showSelectedTab()
{
    const qint64 index = _tabArrayController->selectionIndex;
    if (index < 0 || index > 6)
        return;
    setCurrentIndex(int(index));
    if (LORMenuView* pane = currentTabViewItem())
        pane->thumbnailView()->update();
}

void LORTabMenuView::setThumbnailRateAllPane(double value, qint64 type)
{
    for (qint64 i = 0; i < 7; ++i)
        _panes[size_t(i)]->selectThumbnailRate(value, i);
    // For a type outside 0 to 6 the panes still take the rate, but none has its window size
    // updated.
    if (LORMenuView* pane = paneOfType(type))
        pane->updateWindowSize();
}

bool LORTabMenuView::isDraggingObj() const
{
    const LORMenuView* pane = currentTabViewItem();
    return pane && pane->isDraggingObj();
}

} // namespace lumora
