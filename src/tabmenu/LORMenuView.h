#pragma once

#include "foundation/controls/KROSliderWindowController.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/NotificationCenter.h"

#include <QWidget>

#include <array>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QScrollBar;

namespace lumora {

class LORTabMenuThumbnailView;
class MouseOverButton;
struct LORTabArrayController;

// The base of the seven tab panes: a header of seven tab buttons that switch the tab area, a row
// for the pane's own tools, the grid in a scroll area, and below it a status line and the pane's
// own horizontal scroller, used while the grid shows one long row. It also holds the size slider
// button and the commands all panes share (reveal the folder, list again, information windows,
// open with another application).
class LORMenuView : public QWidget, public LORThumbnailPaneHost, public KROSliderWindowController::Delegate {
    Q_OBJECT
public:
    static constexpr int kHeaderH = 26;
    static constexpr int kToolbarH = 30;
    static constexpr int kLineScroll = 50;

    // The pane owns the grid.
    LORMenuView(LORTabMenuThumbnailView* grid, QWidget* parent = nullptr);
    ~LORMenuView() override;

    qint64 viewType() const override { return _viewType; }
    void setViewType(qint64 type) { _viewType = type; }
    QString folderPath() const { return _folderPath; }
    // A new folder (an equal one changes nothing) is listed in the grid.
    void setFolderPath(const QString& path);
    LORTabMenuThumbnailView* thumbnailView() const { return _thumbnailView; }
    QScrollArea* scrollView() const { return _scrollView; }
    QScrollBar* scrollerHorizon() const override { return _scrollerHorizon; }
    void setAllowScrollerShow(bool allow) { _allowScrollerShow = allow; }
    bool isDraggingObj() const;
    void setTabArrayController(LORTabArrayController* controller) { _tabArrayController = controller; }
    LORTabArrayController* tabArrayController() const { return _tabArrayController; }

    // --- layout and scrolling ---
    void adjustScrollView();
    void horizonScrollUpdate() override;
    bool isHorizonScrollerNecessary() const;
    // The scroller's action (a QAbstractSlider::SliderAction).
    void horizontalScroll(int action);
    void updateWindowSize();
    virtual void adjustThumbnaiView();
    void setThumbRate(double rate);

    // --- tabs ---
    // Selects the tab, announces it ("DockingTabChanged", "OpenPane") and starts its downloads.
    void selectTab(qint64 index);
    void buttonChange(qint64 index);
    MouseOverButton* tabButton(int index) const { return _tabButtons[size_t(index)]; }

    // --- status line ---
    void waitTumbnail() override;
    void updateTumbnail() override;
    bool isUpdateNow() const { return _isUpdateNow; }
    QString statusText() const;

    // --- materials ---
    void runDownloadMaterialThread(qint64 tabType);
    static qint64 getDownloadType(qint64 tabType);

    // --- size slider ---
    void openThumbnailSliderWnd();
    void movedThumbnailSlider(KROSlider* slider) override;
    // Takes a slider value (0 to 100) for tab i: the entry's rate and the grid's.
    void selectThumbnailRate(double value, qint64 index);
    // rate = value / 100 + 0.5, kept within 0.5 to 1.5.
    static double rateOfSliderValue(double value);

    // --- commands shared by the panes ---
    void updateFolder();
    void deleteSelectedFile();
    void openProperty();
    void openReferenceFolder();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The row for the pane's own controls, between the header and the grid.
    QHBoxLayout* toolRow() const { return _toolRow; }
    QHBoxLayout* headerRow() const { return _headerRow; }
    MouseOverButton* sliderButton() const { return _thumbnailSliderBtn; }
    QLabel* statusLabel() const { return _statusLabel; }
    // A button with the named images (base, "_pus", "_ovr", "_dis"), drawn from a label when the
    // shared data folder lacks them.
    static MouseOverButton* makeImageButton(const QString& baseName, const QString& label, QWidget* parent);

    qint64 _viewType = 0;
    QString _folderPath = QStringLiteral("");
    LORTabMenuThumbnailView* _thumbnailView = nullptr;
    LORTabArrayController* _tabArrayController = nullptr;

private:
    void handleDockingTabChanged();

    QScrollArea* _scrollView = nullptr;
    QScrollBar* _scrollerHorizon = nullptr;
    QLabel* _statusLabel = nullptr;
    QHBoxLayout* _headerRow = nullptr;
    QHBoxLayout* _toolRow = nullptr;
    std::array<MouseOverButton*, 7> _tabButtons{};
    MouseOverButton* _thumbnailSliderBtn = nullptr;
    bool _allowScrollerShow = true;
    bool _isUpdateNow = false;
    bool _syncingScroller = false;
    std::vector<ObserverHandle> _observers;
};

} // namespace lumora
