#pragma once

#include "propertybar/LORBaseMenuView.h"

#include <memory>

namespace lumora {

class ColorRGB;
class ColorSelectButton;

// Pane 9, of the background-colour tool: the fill colour a later click on a fill area of the
// page takes. Picking the tool opens the colour window at once ("openColorWindow"); cancelling
// it keeps the earlier colour. Black at the start of every run.
class LORBGColorMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    LORBGColorMenuView(AppMenuViewController* controller, QWidget* parent);
    ~LORBGColorMenuView() override;

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;
    void setAppendixMenuEditable(bool editable) override;

    void notifyShowColorWindow();
    ColorSelectButton* colorButton() const { return btnColor_; }

protected:
    int objectKind() const override { return 8; }

private:
    ColorSelectButton* btnColor_ = nullptr;
};

} // namespace lumora
