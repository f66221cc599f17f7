#pragma once

#include "platform/NotificationCenter.h"

#include <QStackedWidget>

#include <array>
#include <vector>

namespace lumora {

class LORBoxView;
class LORFolderView;
class LORMenuView;
class LORPageView;
struct LORTabArrayController;
class LORMaterialManager;

// The tab view: the seven panes in tab-type order, one shown at a time, the one of the tab list's
// selection index. Tab 2 holds the box-layout pane, tabs 3 to 6 the material panes.
class LORTabMenuView : public QStackedWidget {
    Q_OBJECT
public:
    LORTabMenuView(LORTabArrayController* controller, QWidget* parent = nullptr);
    ~LORTabMenuView() override;

    // Adds the tab of the tab list's last entry.
    void addDockingTabViewItem();
    // The pane of the selected tab; null beyond 6.
    LORMenuView* currentTabViewItem() const;
    LORMenuView* paneOfType(qint64 type) const;
    qint64 currentTabIndex() const;
    double thumbnailRatio() const;
    QString currentFolderPath() const;
    void selectTab(qint64 index);
    // A size slider value for all seven panes; the pane of `type` redraws.
    void setThumbnailRateAllPane(double value, qint64 type);
    bool isDraggingObj() const;
    // Ends the listing and thumbnail threads of every pane's grid (before the panes go).
    void stopThumbnailThreads();
    // The material manager every material grid reads (null when the run's manager goes).
    void setMaterialManager(LORMaterialManager* manager);

    LORFolderView* folderView() const { return _folderView; }
    LORPageView* pageView() const { return _pageView; }
    LORBoxView* boxView() const { return _boxView; }

private:
    void showSelectedTab();

    LORTabArrayController* _tabArrayController;
    LORFolderView* _folderView = nullptr;
    LORPageView* _pageView = nullptr;
    LORBoxView* _boxView = nullptr;
    std::array<LORMenuView*, 7> _panes{};
    std::array<bool, 7> _added{};
    std::vector<ObserverHandle> _observers;
};

} // namespace lumora
