#pragma once

#include "platform/NotificationCenter.h"

#include <QMainWindow>
#include <QVariantMap>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace lumora {

class KRODocumentView;
class KROObject;
class KROPageObject;
class LORDocumentMainView;
class LOROperationViewController;
class LORSplitView;
class LORTabMenuViewController;
class LORTopViewController;

// The one document window: the tab menu's place above, the operation area (the document area,
// the information bar and the property bar) below, split by a collapsible divider, and the tool
// button bar's place beside them. It binds the page the book shows, restores its frame and split
// from the stored window information, and decides which tool and arrangement buttons are enabled.
// Closing it asks the owner first and then quits the application.
class LORMainWindowController : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kToolButtonCount = 15;
    static constexpr int kAlignButtonCount = 10;
    // The enabled state of the tool buttons 0 to 14 and of the order button.
    struct ToolButtonStates {
        std::array<bool, kToolButtonCount> buttons{};
        bool order = false;
    };

    // The frame a window opens with when no remembered one is restored.
    static constexpr int kDefaultWidth = 1100;
    static constexpr int kDefaultHeight = 780;

    explicit LORMainWindowController(QWidget* parent = nullptr);
    ~LORMainWindowController() override;

    KRODocumentView* documentView() const;
    LORDocumentMainView* documentMainView() const;
    LORSplitView* splitView() const { return splitView_; }
    LOROperationViewController* operationViewController() const { return operation_; }
    LORTopViewController* topViewController() const { return top_; }
    QWidget* tabMenuPlace() const { return tabMenuPlace_; }
    // The tab menu in the tab-menu place.
    LORTabMenuViewController* tabMenuCtrl() const { return tabMenuCtrl_; }
    QWidget* toolButtonPlace() const { return toolButtonPlace_; }

    void setPageObject(KROPageObject* page);
    KROPageObject* pageObject() const { return page_; }
    qint64 getPageNum() const;

    // Restores frame and split from the window information; once, before the window is shown.
    void initialWindow(const QVariantMap& windowsInfo);
    void setDividerPosition(double position);
    double dividerPosition() const;
    // The limits of the split: at least the scroller width plus 26, at most 282.
    static double constrainSplitPosition(double proposed);
    // The split position the tab menu's pane asks for when none is stored.
    double computedSplitPosition() const;
    // The tab menu's thumbnail height; the tab menu reports it when it is placed.
    void setTabThumbnailHeight(double height) { tabThumbnailHeight_ = height; }
    // Unless reported: the current pane's row of cells with its name lines, plus what that pane
    // stacks around its grid beyond the header, status line and scroller the split counts.
    double tabThumbnailHeight() const;

    // --- enabling rules ---
    static ToolButtonStates toolButtonStates(const KROPageObject* page, bool editingTextInPlace);
    static std::array<bool, kAlignButtonCount> alignButtonStates(const std::vector<KROObject*>& selectedGroupObjects);
    void decideToolButtonsEnabled();
    void decideAlignButtonsEnabled();
    const ToolButtonStates& toolButtons() const { return toolButtons_; }
    const std::array<bool, kAlignButtonCount>& alignButtons() const { return alignButtons_; }
    // Where the decisions go: the tool bar (button, enabled; 15 is the order button) and the
    // property bar (button, enabled).
    void setToolButtonSink(std::function<void(int, bool)> sink) { toolSink_ = std::move(sink); }
    void setAlignButtonSink(std::function<void(int, bool)> sink) { alignSink_ = std::move(sink); }
    void setEditingTextProvider(std::function<bool()> provider) { editingText_ = std::move(provider); }

    // Asked before the window closes (false keeps it open), told once it closes.
    void setShouldCloseHandler(std::function<bool()> handler) { shouldClose_ = std::move(handler); }
    void setWillCloseHandler(std::function<void()> handler) { willClose_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void observe();

    LORSplitView* splitView_ = nullptr;
    QWidget* tabMenuPlace_ = nullptr;
    LORTabMenuViewController* tabMenuCtrl_ = nullptr;
    QWidget* toolButtonPlace_ = nullptr;
    LOROperationViewController* operation_ = nullptr;
    LORTopViewController* top_ = nullptr;
    KROPageObject* page_ = nullptr;
    std::optional<double> tabThumbnailHeight_;
    ToolButtonStates toolButtons_;
    std::array<bool, kAlignButtonCount> alignButtons_{};
    std::function<void(int, bool)> toolSink_;
    std::function<void(int, bool)> alignSink_;
    std::function<bool()> editingText_;
    std::function<bool()> shouldClose_;
    std::function<void()> willClose_;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
