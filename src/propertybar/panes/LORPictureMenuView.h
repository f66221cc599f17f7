#pragma once

#include "propertybar/LORBaseMenuView.h"

namespace lumora {

// The image-box and illustration panes: position, size, angle and the magnification of the
// picture inside. A fixed object keeps its geometry but may still get effects; without a
// picture there is no magnification and no effect. Only the image-box pane takes a typed
// magnification.
class LORPictureMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    // kind 1 image box, 0 illustration.
    LORPictureMenuView(AppMenuViewController* controller, QWidget* parent, int kind);

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;

    void clickEffect();
    void handleEnterMagnification();
    MouseOverButton* effectButton() const { return btnEffect_; }
    bool isBoxPane() const { return kind_ == 1; }

protected:
    int objectKind() const override { return kind_; }
    void sendMagniData();

private:
    int kind_;
    MouseOverButton* btnEffect_ = nullptr;
};

} // namespace lumora
