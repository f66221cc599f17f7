/*
 * Shows and edits the frame of a mixed selection: setDataInfo() fills the fields, remembers their
 * texts as the last good entries and then narrows what may be edited. The subclass hook
 * honoursLockAndGroup() can skip that narrowing, which leaves the fields enabled.
 */
#include "propertybar/panes/LORHeteroMenuView.h"

#include "foundation/controls/MenuTextField.h"
#include "foundation/controls/MouseOverButton.h"

namespace lumora {

LORHeteroMenuView::LORHeteroMenuView(AppMenuViewController* controller, QWidget* parent)
    : LORBaseMenuView(controller, parent)
{
    setObjectName(QStringLiteral("LORHeteroMenuView"));
    addField(kX, QStringLiteral("STR_MENU_E_X"));
    addField(kY, QStringLiteral("STR_MENU_E_Y"));
    addField(kW, QStringLiteral("STR_MENU_E_WIDTH"));
    addField(kH, QStringLiteral("STR_MENU_E_HEIGHT"));
    addInterLockButton();
    addField(kC, QStringLiteral("STR_MENU_E_ANGLE"), 60, 9);
    addField(kM, QStringLiteral("STR_MENU_E_MAGNIFICATION"), 60, 9);
    addAlignButton();
    initializeMenu();
    disableField(kM);
    for (Field f : {kX, kY, kW, kH, kC})
        observeFieldEnter(f);
}

void LORHeteroMenuView::setDataInfo(const QVariantMap& info)
{
    setCreateObjectMenuEditable(true);
    showGeometry(info);
    // The copy must follow showGeometry(), since it takes the texts just shown as the ones to fall
    // back on.
    copyLastGood({kX, kY, kW, kH, kC});
    if (!honoursLockAndGroup())
        return;
    if (info.value(QStringLiteral("AppMenuIsLocked")).toBool())
        setCreateObjectMenuEditable(false);
    const bool grouped = info.value(QStringLiteral("AppMenuIsGrouped")).toBool();
    for (Field f : {kX, kY, kW, kH, kC}) {
        // Grouping only ever disables. An ungrouped but locked selection therefore stays disabled,
        // although its fields get the same background argument as editable ones.
        if (grouped)
            fields_[f]->setEnabled(false);
        setFieldBackground(f, !grouped);
    }
}

// Both panes give the dictionary of a mixed selection.
QVariantMap LORHeteroMenuView::getDataInfo() const { return geometryDataInfo(6); }

void LORHeteroMenuView::resetLocate()
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->clear();
    setCreateObjectMenuEditable(false);
}

void LORHeteroMenuView::setCreateObjectMenuEditable(bool editable)
{
    for (Field f : {kX, kY, kW, kH, kC})
        fields_[f]->setEnabled(editable);
    setInterLockImages(editable);
}

} // namespace lumora
