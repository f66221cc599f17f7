/*
 * Builds a pane of six disabled fields with a disabled aspect lock, and answers getDataInfo() with
 * fixed values.
 */
#include "propertybar/panes/LORInitialMenuView.h"

#include "foundation/controls/MouseOverButton.h"

#include <QRectF>

namespace lumora {

LORInitialMenuView::LORInitialMenuView(AppMenuViewController* controller, QWidget* parent)
    : LORBaseMenuView(controller, parent)
{
    setObjectName(QStringLiteral("LORInitialMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 60, 9);
    addAlignButton();
    initializeMenu();
    for (Field f : {kX, kY, kH, kW, kC, kM})
        disableField(f);
    btnInterLock_->setEnabled(false);
}

QVariantMap LORInitialMenuView::getDataInfo() const
{
    // The fields hold nothing to read, so the answer is constant: type -1, a null rectangle and
    // angle 0. Readers still find the rectangle and angle keys and need no special case for a
    // missing key.
    return {{QStringLiteral("AppMenuObjType"), qint64(-1)},
            {QStringLiteral("AppMenuRectangle"), QRectF()},
            {QStringLiteral("AppMenuAngle"), 0.0}};
}

} // namespace lumora
