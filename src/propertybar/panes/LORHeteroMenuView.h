#pragma once

#include "propertybar/LORBaseMenuView.h"

namespace lumora {

// Pane 7, for a selection of objects of different kinds: only the frame's position, size and
// angle. A locked selection disables the fields; a grouped one the geometry.
class LORHeteroMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    LORHeteroMenuView(AppMenuViewController* controller, QWidget* parent);

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;

protected:
    int objectKind() const override { return 6; }
    // The group pane shows the report whatever its lock and group flags say.
    virtual bool honoursLockAndGroup() const { return true; }
};

} // namespace lumora
