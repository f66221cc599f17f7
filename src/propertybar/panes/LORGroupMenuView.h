#pragma once

#include "propertybar/panes/LORHeteroMenuView.h"

namespace lumora {

// Pane 8, for a group: the mixed-selection pane whose fields stay enabled and whose width and
// height always keep the group's proportions, whatever the shared aspect lock says. The page
// treats the values as for one object.
class LORGroupMenuView : public LORHeteroMenuView {
    Q_OBJECT
public:
    LORGroupMenuView(AppMenuViewController* controller, QWidget* parent) : LORHeteroMenuView(controller, parent)
    {
        setObjectName(QStringLiteral("LORGroupMenuView"));
    }

protected:
    int objectKind() const override { return 7; }
    bool alwaysProportional() const override { return true; }
    bool honoursLockAndGroup() const override { return false; }
};

} // namespace lumora
