#pragma once

#include "platform/NotificationCenter.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;

namespace lumora {

class AppMenuAlignViewController;
class AppMenuColorViewController;
class AppMenuGroupViewController;
class AppMenuSizeCmbViewController;
class LORBaseMenuView;
class LORFontList;

// The property bar: eleven panes, one shown at a time. In select mode the pane follows the kind
// of the page editing view's selection report ("DOCWNDSELECTOBJECT"); in create mode it is the
// pane of the drawing tool. It converts the report's micrometres into the ruler unit for the
// panes and the panes' typed values back; every edit leaves as a notification the page editing
// view observes. It owns the text pane's four overflow sub-panels. Main thread only.
class AppMenuViewController : public QWidget {
    Q_OBJECT
public:
    // Pane numbers (tab indexes); the selection kinds -1 and 0 to 9 map onto them.
    enum Pane {
        kPaneInitial = 0, kPaneRectangle, kPaneEllipse, kPaneLine, kPaneText, kPaneBox, kPaneIllust,
        kPaneHetero, kPaneGroup, kPaneBGColor, kPaneLupe, kPaneCount
    };
    static constexpr int kBarHeight = 32;

    // The font list may be handed in (tests); otherwise the text pane builds the installed one.
    explicit AppMenuViewController(QWidget* parent = nullptr, std::shared_ptr<LORFontList> fontList = {});
    ~AppMenuViewController() override;

    // The one bar of the run, made on first use.
    static AppMenuViewController& sharedInstance();
    static bool hasSharedInstance();

    // The tool-tip text the page editing view shows over one object (its attribute dictionary;
    // the converted rectangle and rotated point are written back into it).
    static QString Tooltips(QVariantMap& attributes);

    void reset();
    bool isSelectMode() const { return isSelectMode_; }
    int drawType() const { return drawType_; }
    QVariantMap getDataInfo() const;
    // One item (0 to 9) of the visible pane's align menu.
    void enableButton(int index, bool enable);
    // The visible pane's align button.
    void setAlignEnabled(bool enable);
    bool isInterLock() const { return isInterLock_; }
    void setInterLock(bool lock);

    // --- conversions for the panes (nothing when the text is refused) ---
    std::optional<QString> convertSettingUnitForInputUnitString(const QString& text, bool isHorizon,
                                                                bool allowNegative) const;
    std::optional<QString> convertDefaultUnitForUserinputC(const QString& text) const;
    std::optional<QString> convertDefaultUnitForUserinputM(const QString& text) const;
    double returnPossibleSizeW(double width, int unit) const;
    double returnPossibleSizeH(double height, int unit) const;
    QPointF getMicroMeterOrigin(double x, double y) const;
    QSizeF getMicroMeterSize(double width, double height) const;
    // Lengths can be converted: a report has given a resolution and a page of non-zero size.
    bool hasPageGeometry() const;
    double dpi() const { return dpi_; }
    QSizeF whiteBaseSize() const { return whiteBaseSize_; }

    AppMenuGroupViewController* getGroupView() const { return groupViewCtrl_; }
    AppMenuSizeCmbViewController* getSizeCmbView() const { return sizeCmbViewCtrl_; }
    AppMenuColorViewController* getColorView() const { return colorViewCtrl_; }
    AppMenuAlignViewController* getAlignView() const { return alignViewCtrl_; }

    int currentPane() const;
    LORBaseMenuView* pane(int index) const;
    LORBaseMenuView* visiblePane() const { return pane(currentPane()); }

    // Asked each time an align menu opens, to set its items (the main window's rules).
    void setAlignMenuDecider(std::function<void()> decider) { alignDecider_ = std::move(decider); }
    void decideAlignButtonsEnabled() const;

    // --- the notifications' handlers ---
    void handleChangeSelectedObj(const QVariantMap& report);
    void handleSelect();
    void handleShape();
    void handleText();
    void handleBackColor();
    void handleDrawType(int type);

    QSize sizeHint() const override { return {900, kBarHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPane(int index);
    void awakeFromNib();

    QStackedWidget* tabMenuView_ = nullptr;
    bool isSelectMode_ = true;
    int drawType_ = 0;
    double dpi_ = 0;
    QSizeF whiteBaseSize_;
    bool isInterLock_ = false;
    AppMenuGroupViewController* groupViewCtrl_ = nullptr;
    AppMenuSizeCmbViewController* sizeCmbViewCtrl_ = nullptr;
    AppMenuColorViewController* colorViewCtrl_ = nullptr;
    AppMenuAlignViewController* alignViewCtrl_ = nullptr;
    std::array<LORBaseMenuView*, kPaneCount> panes_{};
    std::function<void()> alignDecider_;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
