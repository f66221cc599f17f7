#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

namespace lumora {

// The grid of the design boards pane (grid type 6): the materials in the order their list gives, never
// re-sorted; Return, a double click or the pane's apply button posts "ApplyDesignBoard" with the selected
// items, and a drag carries them under "DesignShapeThumbnailDragging".
class LORDesignShapeThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    explicit LORDesignShapeThumbnailView(QWidget* parent = nullptr);
    ~LORDesignShapeThumbnailView() override;

    QString draggingType() const override { return QStringLiteral("DesignShapeThumbnailDragging"); }
    void apply() override;

protected:
    bool keepsListOrder() const override { return true; }
};

} // namespace lumora
