#pragma once

#include "platform/NotificationCenter.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace lumora {

class AppMenuViewController;
class MenuTextField;
class MouseOverButton;

// What every pane of the property bar shares: the six geometry fields (X, Y, height, width,
// angle, magnification) with their captions and last good texts, the aspect-lock button, the
// align button with its ten arrangement commands, and the overflow layout that hides the
// controls that no longer fit and shows the "more" button. Controls sit at fixed positions; the
// overflow walk reads their frames right-most first.
class LORBaseMenuView : public QWidget {
    Q_OBJECT
public:
    enum Field { kX = 0, kY, kH, kW, kC, kM, kFieldCount };
    static constexpr int kAlignItemCount = 10;

    LORBaseMenuView(AppMenuViewController* controller, QWidget* parent);
    ~LORBaseMenuView() override;

    // --- what the controller asks of every pane ---
    virtual void setDataInfo(const QVariantMap& info) = 0;
    virtual QVariantMap getDataInfo() const = 0;
    virtual void resetLocate() = 0;
    virtual void setCreateObjectMenuEditable(bool editable) = 0;
    virtual void setAppendixMenuEditable(bool editable) { (void)editable; }
    virtual void setHiddenShapeButton(bool hidden) { (void)hidden; }

    // The align button, and one item of its menu.
    void setAlignEnabled(bool enable);
    void enableButton(int index, bool enable);
    void clickAlign();
    // The action of align-menu item n: posts its arrangement command.
    void alignButtonActions(int item);
    virtual void clickMenuBtn();

    // The overflow layout, run on every resize.
    void layoutOverflow();

    MenuTextField* field(Field f) const { return fields_[f]; }
    QLabel* label(Field f) const { return labels_[f]; }
    QString lastGoodText(Field f) const { return lastGood_[f]; }
    MouseOverButton* interLockButton() const { return btnInterLock_; }
    MouseOverButton* alignButton() const { return alignBtn_; }
    MouseOverButton* menuButton() const { return menuBtn_; }
    QMenu* alignMenu() const { return myMenu_; }
    int pushingButton() const { return pushingButton_; }
    const std::vector<QWidget*>& sortedSubviews() const { return arraySortedSubviews_; }
    const std::vector<QWidget*>& hiddenSubviews() const { return arrayHiddenSubViews_; }
    AppMenuViewController* controller() const { return controller_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

    // --- building (each pane's set-up calls these, then initializeMenu last) ---
    int nextX() const { return cursorX_; }
    void place(QWidget* widget, int width, int gap = 4);
    void addGap(int width) { cursorX_ += width; }
    // A caption and its field at the cursor.
    void addField(Field f, const QString& captionKey, int fieldWidth = 74, qint64 limit = 10);
    // A caption and field the pane answers for but never shows: they take no room in the bar
    // and stay out of the overflow walk.
    void addUnshownField(Field f, const QString& captionKey, qint64 limit = 10);
    void addInterLockButton();
    void addAlignButton();
    void addMoreButton();
    void initializeMenu();
    void layoutButtons();
    // A field made not editable and disabled, on the window background.
    void disableField(Field f);
    void setFieldBackground(Field f, bool textBackground);
    void setInterLockImages(bool enabled);

    // --- geometry editing shared by the panes with position and size fields ---
    // The kind sent with "ChangeObjectRectNotification".
    virtual int objectKind() const = 0;
    // Width and height always scale together (groups).
    virtual bool alwaysProportional() const { return false; }
    void observeFieldEnter(Field f);
    void handleEnterLocate(Field f);
    // A typed length or angle (with "=+" and "=-" relative to the last good text) as the text to
    // show; a refused input restores the last good text and gives nothing.
    std::optional<QString> acceptEntry(MenuTextField* edit, const QString& lastGood, bool isAngle, bool horizontal) const;
    virtual void sendRectData(int paramKind);
    void sendAngleData();
    // X, Y from "AppMenuRotatedPoint", width and height from "AppMenuRectangle", the angle.
    void showGeometry(const QVariantMap& info);
    void copyLastGood(std::initializer_list<Field> which);
    void setLastGood(Field f, const QString& text) { lastGood_[f] = text; }
    double fieldValue(Field f) const;
    QVariantMap geometryDataInfo(int kind) const;

    MenuTextField* fields_[kFieldCount] = {};
    QLabel* labels_[kFieldCount] = {};
    QString lastGood_[kFieldCount];
    MouseOverButton* btnInterLock_ = nullptr;
    MouseOverButton* alignBtn_ = nullptr;
    MouseOverButton* menuBtn_ = nullptr;
    QWidget* unshown_ = nullptr;
    std::vector<ObserverHandle> observers_;

private:
    void clickInterLock();

    AppMenuViewController* controller_ = nullptr;
    int cursorX_ = 6;
    int pushingButton_ = -1;
    QMenu* myMenu_ = nullptr;
    std::vector<QWidget*> arraySortedSubviews_;
    std::vector<QWidget*> arrayHiddenSubViews_;
};

} // namespace lumora
