#pragma once

#include "propertybar/panes/LORPictureMenuView.h"

namespace lumora {

// Pane 6: the selected illustration; its magnification is shown, not typed.
class LORIllustMenuView : public LORPictureMenuView {
    Q_OBJECT
public:
    LORIllustMenuView(AppMenuViewController* controller, QWidget* parent) : LORPictureMenuView(controller, parent, 0)
    {
        setObjectName(QStringLiteral("LORIllustMenuView"));
    }
};

} // namespace lumora
