#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

namespace lumora {

// The grid of the die-cut masks pane (grid type 4): the materials in the order their list gives, never
// re-sorted; Return, a double click or the pane's apply button posts "ApplyKatanuki" with the selected
// items, and a drag carries them under "StencilThumbnailDragging".
class LORKatanukiThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    explicit LORKatanukiThumbnailView(QWidget* parent = nullptr);
    ~LORKatanukiThumbnailView() override;

    QString draggingType() const override { return QStringLiteral("StencilThumbnailDragging"); }
    void apply() override;

protected:
    bool keepsListOrder() const override { return true; }
};

} // namespace lumora
