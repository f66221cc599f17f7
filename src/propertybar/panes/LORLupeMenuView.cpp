/*
 * Offers three buttons for zooming in, zooming out and fitting the page, beside geometry fields
 * that the pane keeps disabled. Each click only posts a notification; the pane changes no scale
 * itself. The two zoom steps carry lupeMode_, which getDataInfo() also reports.
 */
#include "propertybar/panes/LORLupeMenuView.h"

#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "propertybar/LORMenuSupport.h"

namespace lumora {

LORLupeMenuView::LORLupeMenuView(AppMenuViewController* controller, QWidget* parent) : LORBaseMenuView(controller, parent)
{
    setObjectName(QStringLiteral("LORLupeMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    const char* images[3] = {"Btn_kaku_17", "Btn_kaku_18", "Btn_kaku_19"};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new MouseOverButton(this);
        place(buttons_[i], 24, 6);
    }
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] { clickExpandZoom(); });
    connect(buttons_[1], &QAbstractButton::clicked, this, [this] { clickReductionZoom(); });
    connect(buttons_[2], &QAbstractButton::clicked, this, [this] { clickFitToScreen(); });
    initializeMenu();
    for (int i = 0; i < 3; ++i)
        LORMenuSupport::setButtonImages(buttons_[i], QLatin1String(images[i]), QStringLiteral("_hov"));
    for (Field f : {kX, kY, kH, kW, kC})
        disableField(f);
    btnInterLock_->setEnabled(false);
    // The member starts at 0 in the header, so the mode is 1 from here on; no other method changes
    // it.
    if (lupeMode_ == 0)
        lupeMode_ = 1;
}

// The report's content is ignored, since the pane has no value to show. Only the enabled states
// are set again.
void LORLupeMenuView::setDataInfo(const QVariantMap&)
{
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

QVariantMap LORLupeMenuView::getDataInfo() const
{
    return {{QStringLiteral("AppMenuObjType"), qint64(9)}, {QStringLiteral("AppMenuLupeMode"), lupeMode_}};
}

void LORLupeMenuView::resetLocate()
{
    // There is no magnification field in this pane, so kM must stay out of this list and the one
    // in setCreateObjectMenuEditable().
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->clear();
    setCreateObjectMenuEditable(false);
    setAppendixMenuEditable(true);
}

void LORLupeMenuView::setCreateObjectMenuEditable(bool editable)
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->setEnabled(editable);
    setInterLockImages(editable);
}

void LORLupeMenuView::clickExpandZoom()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENULUPEEXPAND"), lupeMode_, {}, this);
}

void LORLupeMenuView::clickReductionZoom()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("EXTENSIONMENULUPEREDUCTION"), lupeMode_, {}, this);
}

void LORLupeMenuView::clickFitToScreen()
{
    // The payload here is the fixed value -1.0 and not lupeMode_, so this click acts the same in
    // every mode.
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeScaleDocumentWindow"), -1.0, {}, this);
}

} // namespace lumora
