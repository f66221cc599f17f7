#pragma once

#include "propertybar/LORBaseMenuView.h"

class QStackedWidget;

namespace lumora {

class ColorRGB;
class ColorSelectButton;

// The rectangle and ellipse panes: position, size, angle and colour of the selected shape or of
// the one about to be drawn. In create mode the shape buttons and the create swatch are shown,
// in select mode the select swatch; both swatches always hold the same colour.
class LORShapeMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    // kind 3 rectangle, 4 ellipse.
    LORShapeMenuView(AppMenuViewController* controller, QWidget* parent, int kind);
    ~LORShapeMenuView() override;

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;
    void setAppendixMenuEditable(bool editable) override;
    void setHiddenShapeButton(bool hidden) override;

    void clickColor(ColorSelectButton* swatch);
    void clickShape(int shape);
    void clickEffect();

    QStackedWidget* shapeTabView() const { return shapeTabView_; }
    MouseOverButton* shapeButton(int shape) const { return shapeButtons_[shape]; }
    ColorSelectButton* createColorButton() const { return btnCreateColor_; }
    ColorSelectButton* editColorButton() const { return btnEditColor_; }
    MouseOverButton* effectButton() const { return btnEffect_; }

protected:
    int objectKind() const override { return kind_; }

private:
    void changeSelectedColor(const QVariant& color);
    void setBothSwatches(const ColorRGB& color);

    int kind_;
    QStackedWidget* shapeTabView_ = nullptr;
    MouseOverButton* shapeButtons_[3] = {};
    ColorSelectButton* btnCreateColor_ = nullptr;
    ColorSelectButton* btnEditColor_ = nullptr;
    MouseOverButton* btnEffect_ = nullptr;
};

} // namespace lumora
