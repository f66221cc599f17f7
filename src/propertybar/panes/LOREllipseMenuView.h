#pragma once

#include "propertybar/panes/LORShapeMenuView.h"

namespace lumora {

// Pane 2: the selected ellipse, or the ellipse about to be drawn.
class LOREllipseMenuView : public LORShapeMenuView {
    Q_OBJECT
public:
    LOREllipseMenuView(AppMenuViewController* controller, QWidget* parent) : LORShapeMenuView(controller, parent, 4)
    {
        setObjectName(QStringLiteral("LOREllipseMenuView"));
    }
};

} // namespace lumora
