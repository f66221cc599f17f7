/*
 * Supplies what the property panes share: controls laid out from left to right, the overflow that
 * hides what does not fit, the align menu, and the editing of position, size and angle. A pane
 * adds its controls and then calls initializeMenu(), which fixes the order layoutOverflow() walks
 * at each resize. showGeometry() fills the fields and copyLastGood() records their text in
 * lastGood_, the fallback for refused input and the base for relative input. An accepted entry
 * passes through handleEnterLocate() and leaves as a notification.
 */
#include "propertybar/LORBaseMenuView.h"

#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "platform/Strings.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORMenuSupport.h"

#include <QLabel>
#include <QMenu>
#include <QPointF>
#include <QRectF>
#include <QResizeEvent>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr int kControlHeight = 24;
constexpr int kButtonSize = 24;

// One entry of the align menu: choosing it posts notification with key and value as its data.
struct AlignItem {
    const char* image;
    const char* title;
    const char* notification;
    const char* key;
    int value;
};

// The position in this table is the item number that enableButton() and alignButtonActions() take,
// so reordering changes what callers address. It is not the value sent: item 6 sends alignType 2
// and item 7 sends alignType 1. Names and keys go out exactly as spelled, so observers must use
// the same spelling.
const AlignItem kAlignItems[LORBaseMenuView::kAlignItemCount] = {
    {"lines_btn_left", "STR_ALIGNMENT_HORIZONTAL_LEFT_BTN", "PullObjects", "pullType", 1},
    {"lines_btn_center", "STR_ALIGNMENT_HORIZONTAL_CENTER_BTN", "PullObjects", "pullType", 2},
    {"lines_btn_right", "STR_ALIGNMENT_HORIZONTAL_RIGHT_BTN", "PullObjects", "pullType", 3},
    {"lines_btn_head", "STR_ALIGNMENT_VERTICAL_TOP_BTN", "PullObjects", "pullType", 4},
    {"lines_btn_middle", "STR_ALIGNMENT_VERTICAL_CENTER_BTN", "PullObjects", "pullType", 5},
    {"lines_btn_foot", "STR_ALIGNMENT_VERTICAL_BOTTOM_BTN", "PullObjects", "pullType", 6},
    {"Obj_Align02", "STR_ALIGN_VERTICAL_BTN", "AlignObjects", "alignType", 2},
    {"Obj_Align01", "STR_ALIGN_HORIZONTAL_BTN", "AlignObjects", "alignType", 1},
    {"Obj_Equalize01_def", "STR_ALIGN_HORIZONTAL_EQUABLE_BTN", "EquazlizeObjects", "equalizeType", 1},
    {"Obj_Equalize02_def", "STR_ALIGN_VERTICAL_EQUABLE_BTN", "EquazlizeObjects", "equalizeType", 2},
};

} // namespace

LORBaseMenuView::LORBaseMenuView(AppMenuViewController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setFixedHeight(AppMenuViewController::kBarHeight);
}

// The subscriptions go first, because their handlers use this pane and its fields.
LORBaseMenuView::~LORBaseMenuView() { observers_.clear(); }

// --- building ---

void LORBaseMenuView::place(QWidget* widget, int width, int gap)
{
    // Takes the preferred height up to 28 px, or 24 px if the widget has none, and centres it: 28
    // px in the 32 px bar starts at y = 2.
    const int height = widget->sizeHint().height() > 0 ? std::min(widget->sizeHint().height(), kControlHeight + 4)
                                                       : kControlHeight;
    widget->setGeometry(cursorX_, (AppMenuViewController::kBarHeight - height) / 2, width, height);
    // The next control starts behind this one, so the order of the add calls is the order on the
    // bar.
    cursorX_ += width + gap;
}

void LORBaseMenuView::addField(Field f, const QString& captionKey, int fieldWidth, qint64 limit)
{
    // Caption and field are placed as a pair and stored under f, the index by which the other
    // methods find them. The given fieldWidth is only a minimum, as the font may demand more.
    auto* caption = new QLabel(localizedString(captionKey), this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setObjectName(QStringLiteral("label%1").arg(int(f)));
    const int captionWidth = std::max(14, caption->fontMetrics().horizontalAdvance(caption->text()) + 2);
    place(caption, captionWidth, 2);
    auto* edit = new MenuTextField(this);
    edit->setObjectName(QStringLiteral("field%1").arg(int(f)));
    edit->setLimit(limit);
    // Wide enough for the longest value the field shows in this font (a spread's "-888.88 mm"),
    // so no digit is clipped off.
    const QString widest = f == kC ? QStringLiteral("-888.8 \u00b0")
                         : f == kM ? QStringLiteral("8888.8 %")
                                   : QStringLiteral("-888.88 mm");
    fieldWidth = std::max(fieldWidth, edit->fontMetrics().horizontalAdvance(widest) + 14);
    place(edit, fieldWidth, 8);
    labels_[f] = caption;
    fields_[f] = edit;
}

void LORBaseMenuView::addUnshownField(Field f, const QString& captionKey, qint64 limit)
{
    // These fields sit in a hidden holder made on first use, so they can be filled and read like
    // the others without taking room. As children of the holder they escape the collection in
    // initializeMenu(), which must also leave out the holder itself, or the overflow walk would
    // show it.
    if (!unshown_) {
        unshown_ = new QWidget(this);
        unshown_->setObjectName(QStringLiteral("unshown"));
        unshown_->hide();
    }
    labels_[f] = new QLabel(localizedString(captionKey), unshown_);
    labels_[f]->setObjectName(QStringLiteral("label%1").arg(int(f)));
    fields_[f] = new MenuTextField(unshown_);
    fields_[f]->setObjectName(QStringLiteral("field%1").arg(int(f)));
    fields_[f]->setLimit(limit);
}

void LORBaseMenuView::addInterLockButton()
{
    btnInterLock_ = new MouseOverButton(this);
    btnInterLock_->setObjectName(QStringLiteral("interLock"));
    btnInterLock_->setToolTip(localizedString(QStringLiteral("STR_MENU_E_INTERLOCK")));
    LORMenuSupport::setButtonImages(btnInterLock_, QStringLiteral("linked_btn"));
    place(btnInterLock_, kButtonSize, 8);
    connect(btnInterLock_, &QAbstractButton::clicked, this, [this] { clickInterLock(); });
}

void LORBaseMenuView::addAlignButton()
{
    alignBtn_ = new MouseOverButton(this);
    alignBtn_->setObjectName(QStringLiteral("alignButton"));
    alignBtn_->setToolTip(localizedString(QStringLiteral("STR_MENU_E_ALIGN")));
    place(alignBtn_, kButtonSize, 8);
    connect(alignBtn_, &QAbstractButton::clicked, this, [this] { clickAlign(); });
}

void LORBaseMenuView::addMoreButton()
{
    menuBtn_ = new MouseOverButton(this);
    menuBtn_->setObjectName(QStringLiteral("moreButton"));
    // Parked just left of the visible area without moving cursorX_; layoutOverflow() brings it to
    // the right edge when something is hidden.
    menuBtn_->setGeometry(-kButtonSize, (AppMenuViewController::kBarHeight - kButtonSize) / 2, kButtonSize,
                          kButtonSize);
    menuBtn_->hide();
    connect(menuBtn_, &QAbstractButton::clicked, this, [this] { clickMenuBtn(); });
}

void LORBaseMenuView::initializeMenu()
{
    // Call this once, after the controls have been placed. The children are collected and sorted
    // by their present geometry, so a control added later would take no part in the overflow, and
    // a second call would build another align menu.
    if (!menuBtn_)
        addMoreButton();
    if (alignBtn_) {
        alignBtn_->setNormalImage(LORMenuSupport::imageNamed(QStringLiteral("lines_btn_toggle")));
        alignBtn_->setImage(LORMenuSupport::imageNamed(QStringLiteral("lines_btn_toggle")));
        alignBtn_->setMouseOverImage(LORMenuSupport::imageNamed(QStringLiteral("lines_btn_toggle_ovr")));
        alignBtn_->setAlternateImage(LORMenuSupport::imageNamed(QStringLiteral("lines_btn_toggle_pus")));
    }
    menuBtn_->setNormalImage(LORMenuSupport::imageNamed(QStringLiteral("ex_btn_more")));
    menuBtn_->setImage(LORMenuSupport::imageNamed(QStringLiteral("ex_btn_more")));
    menuBtn_->setMouseOverImage(LORMenuSupport::imageNamed(QStringLiteral("ex_btn_more_ovr")));
    menuBtn_->setDisabledImage(LORMenuSupport::imageNamed(QStringLiteral("ex_btn_more_dis")));
    // The more button takes no part in the walk (it is what the walk shows), nor do the fields
    // the pane never shows.
    arraySortedSubviews_.clear();
    for (QObject* child : children()) {
        auto* view = qobject_cast<QWidget*>(child);
        // The isWindow() test leaves out popups such as menus, which are children of the pane but
        // not controls on the bar.
        if (view && view != menuBtn_ && !view->isWindow() && view != unshown_)
            arraySortedSubviews_.push_back(view);
    }
    // The rightmost edge comes first, so layoutOverflow() hides from the right and can stop early.
    // Equal edges keep their child order.
    std::stable_sort(arraySortedSubviews_.begin(), arraySortedSubviews_.end(), [](QWidget* a, QWidget* b) {
        return a->geometry().x() + a->geometry().width() > b->geometry().x() + b->geometry().width();
    });
    layoutButtons();
    arrayHiddenSubViews_.clear();
}

void LORBaseMenuView::layoutButtons()
{
    myMenu_ = new QMenu(this);
    myMenu_->setObjectName(QStringLiteral("alignMenu"));
    // The actions are added in table order, which is what lets enableButton() use an item number
    // as an index into actions().
    for (int n = 0; n < kAlignItemCount; ++n) {
        QAction* action = myMenu_->addAction(QIcon(LORMenuSupport::imageNamed(QLatin1String(kAlignItems[n].image))),
                                             localizedString(QLatin1String(kAlignItems[n].title)));
        action->setData(n);
        connect(action, &QAction::triggered, this, [this, n] { alignButtonActions(n); });
    }
}

void LORBaseMenuView::disableField(Field f)
{
    // A pane may name a field it does not have; the call then does nothing.
    if (!fields_[f])
        return;
    fields_[f]->setReadOnly(true);
    fields_[f]->setEnabled(false);
    LORMenuSupport::setTextBackground(fields_[f], false);
}

void LORBaseMenuView::setFieldBackground(Field f, bool textBackground)
{
    LORMenuSupport::setTextBackground(fields_[f], textBackground);
}

void LORBaseMenuView::setInterLockImages(bool enabled)
{
    if (!btnInterLock_)
        return;
    const QString name = controller_ && controller_->isInterLock() ? QStringLiteral("linked_btn_pus")
                                                                    : QStringLiteral("linked_btn");
    LORMenuSupport::setButtonImageAll(btnInterLock_, name);
    // The off state has a hover picture of its own; with the lock on, the pressed picture serves
    // for hovering too.
    btnInterLock_->setMouseOverImage(LORMenuSupport::imageNamed(name == u"linked_btn" ? QStringLiteral("linked_btn_ovr")
                                                                                      : name));
    btnInterLock_->setEnabled(enabled);
}

// --- overflow ---

void LORBaseMenuView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverflow();
}

void LORBaseMenuView::layoutOverflow()
{
    // The list is rebuilt on each pass, since the walk starts again at the right edge and meets
    // the controls that are still hidden.
    arrayHiddenSubViews_.clear();
    if (!menuBtn_)
        return;
    const int paneWidth = width();
    const int moreWidth = menuBtn_->width();
    QRect more = menuBtn_->geometry();
    // With no controls to walk, the more button is hidden and parked outside the pane again.
    if (arraySortedSubviews_.empty()) {
        menuBtn_->hide();
        more.moveLeft(-moreWidth);
        menuBtn_->setGeometry(more);
        return;
    }
    // A more button that is already out takes its width from the controls at the start.
    // isVisibleTo() gives the state relative to the pane, which holds even while the pane itself
    // is not on screen.
    int available = paneWidth - (menuBtn_->isVisibleTo(this) ? moreWidth : 0);
    bool hiddenAny = false;
    // Take a pane of width 200, a more button of 24 and right edges at 210, 180 and 150. 210 does
    // not fit in 200 and is hidden, which leaves 176; 180 is hidden too, 150 fits and ends the
    // walk. Widened to 240, the limit is 216, so 210 and 180 are shown again and the more button
    // goes.
    for (QWidget* view : arraySortedSubviews_) {
        const QRect frame = view->geometry();
        if (frame.x() + frame.width() >= available) {
            view->hide();
            arrayHiddenSubViews_.push_back(view);
            hiddenAny = true;
            // From the first hidden control on, the more button needs its place, so the controls
            // further left are measured against the smaller width.
            available = paneWidth - moreWidth;
        } else if (!view->isVisibleTo(this)) {
            view->show();
        } else {
            // This control fits and is already shown. Those after it end no further right and were
            // not hidden before it, so they need no look.
            break;
        }
    }
    if (hiddenAny) {
        more.moveLeft(paneWidth - moreWidth);
        menuBtn_->setGeometry(more);
        menuBtn_->show();
    } else {
        menuBtn_->hide();
        more.moveLeft(-moreWidth);
        menuBtn_->setGeometry(more);
    }
}

// --- align menu ---

void LORBaseMenuView::setAlignEnabled(bool enable)
{
    if (alignBtn_)
        alignBtn_->setEnabled(enable);
}

void LORBaseMenuView::enableButton(int index, bool enable)
{
    // Before initializeMenu() there is no menu, and at() must not be given an index out of range.
    if (!myMenu_ || index < 0 || index >= kAlignItemCount)
        return;
    myMenu_->actions().at(index)->setEnabled(enable);
}

void LORBaseMenuView::clickAlign()
{
    // The decider sets the items before the menu opens, so the menu shows the state for the
    // present selection.
    if (controller_)
        controller_->decideAlignButtonsEnabled();
    if (myMenu_ && alignBtn_)
        myMenu_->popup(alignBtn_->mapToGlobal(QPoint(0, alignBtn_->height())));
}

void LORBaseMenuView::alignButtonActions(int item)
{
    if (item < 0 || item >= kAlignItemCount)
        return;
    // Set before the post, so that an observer which looks at the pane finds the chosen item.
    pushingButton_ = item;
    const AlignItem& a = kAlignItems[item];
    NotificationCenter::defaultCenter().post(QLatin1String(a.notification), QVariant::fromValue(static_cast<QObject*>(this)),
                                             {{QLatin1String(a.key), qint64(a.value)}}, this);
}

void LORBaseMenuView::clickMenuBtn() {}

void LORBaseMenuView::clickInterLock()
{
    if (!controller_)
        return;
    // The picture is set to the state after the click; setInterLock() then keeps that state and
    // stores it in the configuration.
    const bool wasOn = controller_->isInterLock();
    LORMenuSupport::setButtonImageAll(btnInterLock_, wasOn ? QStringLiteral("linked_btn") : QStringLiteral("linked_btn_pus"));
    controller_->setInterLock(!wasOn);
}

// --- geometry editing ---

void LORBaseMenuView::observeFieldEnter(Field f)
{
    // Call this after the field has been added, because a missing field is passed over silently.
    if (!fields_[f])
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The field is given as the sender to listen to, so each handler answers only to its own field
    // and knows it by f.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("TEXTFIELDENTER"),
                                                       [this, f](const Notification&) { handleEnterLocate(f); },
                                                       fields_[f]));
}

double LORBaseMenuView::fieldValue(Field f) const
{
    // A field the pane lacks counts as 0, so the senders can read all of them without asking which
    // exist.
    return fields_[f] ? LORMenuSupport::valueOfText(fields_[f]->text()) : 0;
}

std::optional<QString> LORBaseMenuView::acceptEntry(MenuTextField* edit, const QString& lastGood, bool isAngle,
                                                   bool horizontal) const
{
    // A leading =+ or =- makes the entry relative to the last good value. The two characters are
    // cut off and the rest is converted like an absolute entry, so both numbers are in the same
    // unit: with 20 mm as the last good value and a ruler in mm, =+5 gives 25 and =-5 gives 15.
    QString text = edit->text();
    int relative = 0;
    if (text.startsWith(QLatin1String("=+")))
        relative = 1;
    else if (text.startsWith(QLatin1String("=-")))
        relative = -1;
    if (relative)
        text = text.mid(2);
    // Lengths need the page's resolution and size; before the first report there are none.
    std::optional<QString> r;
    if (isAngle)
        r = controller_->convertDefaultUnitForUserinputC(text);
    else if (controller_->hasPageGeometry())
        r = controller_->convertSettingUnitForInputUnitString(text, horizontal, true);
    // Refused text is replaced by the last good one. If none was recorded yet, the string is null
    // and the typed text stays.
    if (!r) {
        if (!lastGood.isNull())
            edit->setText(lastGood);
        return std::nullopt;
    }
    if (relative) {
        const float base = float(LORMenuSupport::valueOfText(lastGood));
        const float delta = float(LORMenuSupport::valueOfText(*r));
        const double sum = double(relative > 0 ? base + delta : base - delta);
        r = isAngle ? LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_ANGLE"), sum)
                    : KROUtilsUnits::stringWithValue(sum, KROUtilsUnits::getSettingUnitType());
    }
    return r;
}

void LORBaseMenuView::handleEnterLocate(Field f)
{
    MenuTextField* edit = fields_[f];
    if (!edit || !controller_)
        return;
    // The last argument marks X and W as horizontal, so their percentages refer to the page width
    // and those of Y and H to the page height.
    const std::optional<QString> r = acceptEntry(edit, lastGood_[f], f == kC, f == kX || f == kW);
    if (!r)
        return;
    // The field shows the accepted text before anything is sent, so a proportional partner never
    // reads a half-typed relative input.
    edit->setText(*r);
    // With the sizes locked together, the partner follows by the same ratio: W going from 40 to 60
    // gives 1.5, so H goes from 20 to 30. Values near zero are left out, as they would divide by
    // zero or shrink the partner to nothing. A pane with one of the two fields must have the other
    // as well, if need be through addUnshownField().
    if (f == kW || f == kH) {
        const Field other = f == kW ? kH : kW;
        const double typed = LORMenuSupport::valueOfText(*r);
        const double old = LORMenuSupport::valueOfText(lastGood_[f]);
        if ((alwaysProportional() || controller_->isInterLock()) && std::fabs(typed) > 0.001 && std::fabs(old) > 0.001) {
            const float ratio = float(typed) / float(old);
            const double scaled = double(float(LORMenuSupport::valueOfText(lastGood_[other])) * ratio);
            lastGood_[other] = KROUtilsUnits::stringWithValue(scaled, KROUtilsUnits::getSettingUnitType());
            fields_[other]->setText(lastGood_[other]);
            // The partner is sent first, but both fields already show their new text, so this post
            // and the one below carry the same full size.
            sendRectData(other == kW ? 4 : 5);
        }
    }
    // Updated only now, because the ratio above needs the previous value.
    lastGood_[f] = *r;
    switch (f) {
    case kX: sendRectData(0); break;
    case kY: sendRectData(2); break;
    case kW: sendRectData(4); break;
    case kH: sendRectData(5); break;
    case kC: sendAngleData(); break;
    default: break;
    }
}

void LORBaseMenuView::sendRectData(int paramKind)
{
    // All four values are read from the fields whichever was edited; paramKind tells the observer
    // which one it was. The size is capped at the page diagonal for sending only, and the field
    // keeps its text. X and Y hold the turned corner that showGeometry() put there, so
    // AppMenuPoint is that corner and not the origin of the unturned rectangle.
    const int unit = KROUtilsUnits::getSettingUnitType();
    const double w = controller_->returnPossibleSizeW(fieldValue(kW), unit);
    const double h = controller_->returnPossibleSizeH(fieldValue(kH), unit);
    const QPointF point = controller_->getMicroMeterOrigin(fieldValue(kX), fieldValue(kY));
    const QSizeF size = controller_->getMicroMeterSize(w, h);
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeObjectRectNotification"),
                                             QVariantMap{{QStringLiteral("AppMenuObjType"), qint64(objectKind())},
                                                         {QStringLiteral("AppMenuPoint"), point},
                                                         {QStringLiteral("AppMenuSize"), size},
                                                         {QStringLiteral("AppMenuParamKind"), qint64(paramKind)}},
                                             {}, this);
}

void LORBaseMenuView::sendAngleData()
{
    // The angle is sent as the field shows it, without unit conversion, and as a float.
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeObjectAngleNotification"),
                                             QVariantMap{{QStringLiteral("AppMenuAngle"), float(fieldValue(kC))}}, {},
                                             this);
}

void LORBaseMenuView::showGeometry(const QVariantMap& info)
{
    // The values arrive already converted to the ruler unit by the controller and are only
    // formatted here. Position comes from the rotated point, but width and height from the
    // unturned rectangle. lastGood_ is not touched, so copyLastGood() has to follow for the fields
    // that can be edited.
    const int unit = KROUtilsUnits::getSettingUnitType();
    const QPointF p = info.value(QStringLiteral("AppMenuRotatedPoint")).toPointF();
    const QRectF r = info.value(QStringLiteral("AppMenuRectangle")).toRectF();
    if (fields_[kX])
        fields_[kX]->setText(KROUtilsUnits::stringWithValue(p.x(), unit));
    if (fields_[kY])
        fields_[kY]->setText(KROUtilsUnits::stringWithValue(p.y(), unit));
    if (fields_[kW])
        fields_[kW]->setText(KROUtilsUnits::stringWithValue(r.width(), unit));
    if (fields_[kH])
        fields_[kH]->setText(KROUtilsUnits::stringWithValue(r.height(), unit));
    if (fields_[kC])
        fields_[kC]->setText(LORMenuSupport::formatValue(QStringLiteral("STR_MENU_E_FORMAT_ANGLE"),
                                                         info.value(QStringLiteral("AppMenuAngle")).toDouble()));
}

void LORBaseMenuView::copyLastGood(std::initializer_list<Field> which)
{
    // Keeps the text as shown, so relative and proportional entries start from the rounded value
    // the user sees.
    for (Field f : which)
        if (fields_[f])
            lastGood_[f] = fields_[f]->text();
}

QVariantMap LORBaseMenuView::geometryDataInfo(int kind) const
{
    // Read back from the fields, so the numbers are in the ruler unit with the rounding of the
    // display, and the rectangle's origin is the turned corner.
    return {{QStringLiteral("AppMenuObjType"), qint64(kind)},
            {QStringLiteral("AppMenuRectangle"), QRectF(fieldValue(kX), fieldValue(kY), fieldValue(kW), fieldValue(kH))},
            {QStringLiteral("AppMenuAngle"), fieldValue(kC)}};
}

} // namespace lumora
