#pragma once

#include "propertybar/LORBaseMenuView.h"

namespace lumora {

// Pane 10, of the zoom tool: zoom in, zoom out, fit the page into the window. Nothing in the
// program selects it; it exists with the bar.
class LORLupeMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    LORLupeMenuView(AppMenuViewController* controller, QWidget* parent);

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;

    void clickExpandZoom();
    void clickReductionZoom();
    void clickFitToScreen();
    MouseOverButton* zoomButton(int which) const { return buttons_[which]; }

protected:
    int objectKind() const override { return 9; }

private:
    MouseOverButton* buttons_[3] = {};
    qint64 lupeMode_ = 0;
};

} // namespace lumora
