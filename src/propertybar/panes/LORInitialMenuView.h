#pragma once

#include "propertybar/LORBaseMenuView.h"

namespace lumora {

// Pane 0, shown when nothing is selected: the six fields, empty and disabled.
class LORInitialMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    LORInitialMenuView(AppMenuViewController* controller, QWidget* parent);

    void setDataInfo(const QVariantMap&) override {}
    QVariantMap getDataInfo() const override;
    void resetLocate() override {}
    void setCreateObjectMenuEditable(bool) override {}

protected:
    int objectKind() const override { return -1; }
};

} // namespace lumora
