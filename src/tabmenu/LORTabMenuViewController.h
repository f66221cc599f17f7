#pragma once

#include "materials/data/LORMaterialManagerDelegate.h"
#include "platform/NotificationCenter.h"
#include "tabmenu/LORTabArrayController.h"

#include <QWidget>

#include <vector>

namespace lumora {

class LORTabMenuView;

// The tab area of the main window: the tab list and the tab view with its seven panes. The shell
// puts it into the main window's tab-menu place and hands it to the tab-menu manager, which adds
// the tabs at start-up.
class LORTabMenuViewController : public QWidget, public LORMaterialManagerDelegate {
    Q_OBJECT
public:
    explicit LORTabMenuViewController(QWidget* parent = nullptr);
    ~LORTabMenuViewController() override;

    // Appends the tab entry {type, path, rate} and lets the tab view add its tab.
    void addDockingTabItem(qint64 tabType, const QString& folderPath, double thumbRate);
    // Copies the array controller's entry at the index into the tab list (they are one list here).
    void updateTabArrayController(qint64 index);
    LORTabMenuView* tabView() const { return _tabMenuView; }
    LORTabArrayController& tabArrayController() { return _tabArrayController; }
    const QVariantList& tabArray() const { return _tabArrayController.content; }
    // The current pane may show its horizontal scroller (false while the tab area is collapsed).
    void updateView(bool show);
    // Ends the grids' threads; the window calls it before it takes its widgets down.
    void stopThumbnailThreads();

    // The material manager's reports, on its download thread: a finished thumbnail goes to the
    // grid of its kind's pane.
    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64 downloadType,
                            bool success) override;
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}

    // The split view may make the tab area as low as it likes, down to collapsed.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LORTabMenuView* _tabMenuView = nullptr;
    LORTabArrayController _tabArrayController;
    bool _isNCRun = false;
    std::vector<ObserverHandle> _observers;
};

} // namespace lumora
