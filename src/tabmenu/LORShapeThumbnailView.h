#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

namespace lumora {

// The grid of the boards pane (grid type 5): the materials in the order their list gives, never
// re-sorted; Return, a double click or the pane's apply button posts "ApplyBoard" with the selected
// items, and a drag carries them under "ShapeThumbnailDragging".
class LORShapeThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    explicit LORShapeThumbnailView(QWidget* parent = nullptr);
    ~LORShapeThumbnailView() override;

    QString draggingType() const override { return QStringLiteral("ShapeThumbnailDragging"); }
    void apply() override;

protected:
    bool keepsListOrder() const override { return true; }
};

} // namespace lumora
