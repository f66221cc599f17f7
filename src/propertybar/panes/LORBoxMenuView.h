#pragma once

#include "propertybar/panes/LORPictureMenuView.h"

namespace lumora {

// Pane 5: the selected image box; its magnification may be typed.
class LORBoxMenuView : public LORPictureMenuView {
    Q_OBJECT
public:
    LORBoxMenuView(AppMenuViewController* controller, QWidget* parent) : LORPictureMenuView(controller, parent, 1)
    {
        setObjectName(QStringLiteral("LORBoxMenuView"));
    }
};

} // namespace lumora
