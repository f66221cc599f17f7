#pragma once

#include <QSplitter>

#include <functional>

namespace lumora {

// The split between the tab menu (first, above) and the operation area (second, below). Its
// 12-point divider carries a button that collapses the tab menu to the smallest position the
// limits allow and expands it again to where it was. Every position, dragged or set, passes
// through the limits the owner installs.
class LORSplitView : public QSplitter {
    Q_OBJECT
public:
    using Constrain = std::function<double(double proposed)>;
    using StateChanged = std::function<void(bool collapsed)>;

    static constexpr int kDividerThickness = 12;

    explicit LORSplitView(QWidget* parent = nullptr);

    void setConstrain(Constrain constrain) { constrain_ = std::move(constrain); }
    // Told when the drawn divider finds the collapsed state changed.
    void setStateChangedHandler(StateChanged handler) { stateChanged_ = std::move(handler); }
    double constrained(double proposed) const { return constrain_ ? constrain_(proposed) : proposed; }

    double dividerThickness() const { return kDividerThickness; }
    // The tab menu's bottom edge.
    void setDividerPosition(double position);
    double dividerPosition() const { return position_; }

    void collapseDivider();
    void expandDivider();
    bool isCollapseDivider() const;
    // What a click on the divider's button does.
    void toggleDivider();
    // The name of the button picture for the current state.
    QString closeButtonImage() const;
    // The button's rectangle in the split view's coordinates; empty before the first drawing.
    QRect closeButtonRect() const { return buttonRect_; }
    double expandPosition() const { return expandPosition_; }
    bool isPointerOverButton() const { return overButton_; }

    // The divider's own drawing and pointer handling report here.
    void dividerDrawn(const QRect& dividerRect, const QRect& buttonRect);
    void setPointerOverButton(bool over);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPosition();

    Constrain constrain_;
    StateChanged stateChanged_;
    double position_ = 0;
    double expandPosition_ = -1;
    QRect buttonRect_;
    QRect dividerRect_;
    bool overButton_ = false;
    bool lastCollapsed_ = false;
};

} // namespace lumora
