#pragma once

#include "propertybar/panes/LORShapeMenuView.h"

namespace lumora {

// Pane 1: the selected rectangle, or the rectangle about to be drawn.
class LORRectangleMenuView : public LORShapeMenuView {
    Q_OBJECT
public:
    LORRectangleMenuView(AppMenuViewController* controller, QWidget* parent) : LORShapeMenuView(controller, parent, 3)
    {
        setObjectName(QStringLiteral("LORRectangleMenuView"));
    }
};

} // namespace lumora
