/*
 * Builds a property-bar pane that shows the usual geometry fields disabled and offers one working
 * control, a colour swatch. The swatch is the pane's only store of the colour: setDataInfo()
 * overwrites it and getDataInfo() reads it back. A click on it and the "openColorWindow"
 * notification both lead to notifyShowColorWindow(), which posts "TOOLBACKCOLOR" for each colour
 * tried and once more for the accepted one.
 */
#include "propertybar/panes/LORBGColorMenuView.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/color/ColorSelectButton.h"
#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "platform/Strings.h"
#include "propertybar/LORMenuSupport.h"

#include <QLabel>

namespace lumora {

LORBGColorMenuView::LORBGColorMenuView(AppMenuViewController* controller, QWidget* parent)
    : LORBaseMenuView(controller, parent)
{
    setObjectName(QStringLiteral("LORBGColorMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 60, 9);
    auto* caption = new QLabel(localizedString(QStringLiteral("STR_MENU_E_BACKCOLOR")), this);
    // The width follows the translated text: 50 pixels of text give 54, while 10 pixels give the
    // minimum of 20.
    place(caption, std::max(20, caption->fontMetrics().horizontalAdvance(caption->text()) + 4), 4);
    btnColor_ = new ColorSelectButton(this);
    btnColor_->setObjectName(QStringLiteral("backColor"));
    place(btnColor_, 40, 8);
    connect(btnColor_, &QAbstractButton::clicked, this, [this] { notifyShowColorWindow(); });
    initializeMenu();
    for (Field f : {kX, kY, kW, kH, kC, kM})
        disableField(f);
    btnInterLock_->setEnabled(false);
    btnColor_->setSelectColorRGB(ColorRGB(0, 0, 0));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback captures this, so the registration must not outlive the pane; it is kept in
    // observers_ together with its centre.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("openColorWindow"),
                                                       [this](const Notification&) { notifyShowColorWindow(); }));
}

LORBGColorMenuView::~LORBGColorMenuView() = default;

void LORBGColorMenuView::setDataInfo(const QVariantMap& info)
{
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
    // A report without the colour key leaves the swatch, and with it the current colour, as it
    // was.
    if (info.contains(QStringLiteral("AppMenuColorRGB")))
        btnColor_->setSelectColorRGB(*LORMenuSupport::colorFromValue(info.value(QStringLiteral("AppMenuColorRGB"))));
}

QVariantMap LORBGColorMenuView::getDataInfo() const
{
    return {{QStringLiteral("AppMenuObjType"), qint64(8)},
            {QStringLiteral("AppMenuColorRGB"), LORMenuSupport::colorValue(*btnColor_->selectColorRGB())}};
}

void LORBGColorMenuView::resetLocate()
{
    for (Field f : {kX, kY, kW, kH, kC, kM})
        fields_[f]->clear();
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

void LORBGColorMenuView::setCreateObjectMenuEditable(bool editable)
{
    // The magnification field is left out: the constructor disabled it and no method here enables
    // it again.
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->setEnabled(editable);
    setInterLockImages(editable);
}

void LORBGColorMenuView::setAppendixMenuEditable(bool editable) { btnColor_->setEnabled(editable); }

void LORBGColorMenuView::notifyShowColorWindow()
{
    // The old colour is copied before the window opens, because the callback below overwrites the
    // swatch with every colour tried.
    const std::unique_ptr<ColorRGB> old = btnColor_->selectColorRGB();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::unique_ptr<ColorRGB> chosen = LORMenuSupport::runColorWindow(this, *old, [&](const ColorRGB& tried) {
        btnColor_->setSelectColorRGB(tried);
        center.post(QStringLiteral("TOOLBACKCOLOR"), LORMenuSupport::colorValue(tried), {}, this);
    });
    // The swatch goes back to the old colour first, so a cancelled choice, which returns null,
    // needs no branch of its own.
    btnColor_->setSelectColorRGB(*old);
    if (chosen) {
        btnColor_->setSelectColorRGB(*chosen);
        center.post(QStringLiteral("TOOLBACKCOLOR"), LORMenuSupport::colorValue(*chosen), {}, this);
    }
}

} // namespace lumora
