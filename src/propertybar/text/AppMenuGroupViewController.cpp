/*
 * Drives three independent toggle buttons for the text style. One index runs through the images,
 * the notification names, the buttons and clickStyle, so their order has to stay the same. Object
 * data sets the checked and enabled states, and a click posts the button's new state.
 */
#include "propertybar/text/AppMenuGroupViewController.h"

#include "foundation/controls/MouseOverButton.h"
#include "platform/NotificationCenter.h"
#include "propertybar/LORMenuSupport.h"

namespace lumora {

namespace {
const char* const kImages[3] = {"ex_btn_txtbold", "ex_btn_txtitalic", "ex_btn_txtunder"};
const char* const kNotifications[3] = {"EXTENSIONMENUBOLD", "EXTENSIONMENUITALIC", "EXTENSIONMENUUNDERLINE"};
} // namespace

AppMenuGroupViewController::AppMenuGroupViewController(QObject* parent) : AppMenuSubPanel(parent)
{
    view()->setObjectName(QStringLiteral("AppMenuGroupView"));
    view()->setFixedSize(92, 30);
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new MouseOverButton(view());
        buttons_[i]->setCheckable(true);
        buttons_[i]->setGeometry(4 + i * 28, 3, 24, 24);
        LORMenuSupport::setButtonImages(buttons_[i], QLatin1String(kImages[i]));
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] { clickStyle(i); });
    }
}

void AppMenuGroupViewController::setGroupDataInfo(const QVariantMap& info)
{
    buttons_[0]->setChecked(info.value(QStringLiteral("AppMenuBoldText")).toBool());
    buttons_[1]->setChecked(info.value(QStringLiteral("AppMenuItalicText")).toBool());
    buttons_[2]->setChecked(info.value(QStringLiteral("AppMenuUnderLineText")).toBool());
    // A missing flag reads as false and disables its button. Underline has no such flag here, so
    // it keeps the state that setGroupAppendixMenuEditable or an earlier group left.
    buttons_[0]->setEnabled(info.value(QStringLiteral("AppMenuIsUsedBold")).toBool());
    buttons_[1]->setEnabled(info.value(QStringLiteral("AppMenuIsUsedItalic")).toBool());
    // Comes after the two flags so that a group overrides them.
    if (info.value(QStringLiteral("AppMenuIsGrouped")).toBool())
        for (MouseOverButton* b : buttons_)
            b->setEnabled(false);
}

void AppMenuGroupViewController::setGroupAppendixMenuEditable(bool editable)
{
    for (MouseOverButton* b : buttons_)
        b->setEnabled(editable);
}

void AppMenuGroupViewController::clickStyle(int which)
{
    // Qt toggles a checkable button before it emits clicked, so isChecked is already the new
    // state.
    NotificationCenter::defaultCenter().post(QLatin1String(kNotifications[which]), buttons_[which]->isChecked(), {},
                                             this);
}

} // namespace lumora
