#pragma once

#include "propertybar/LORBaseMenuView.h"

class QComboBox;
class QStackedWidget;

namespace lumora {

class ColorRGB;
class ColorSelectButton;
class KROAsciiConboBoxEx;

// Pane 3: the two end points, the width and the colour of the selected line or of the line
// about to be drawn. The base's X and Y are the start point; the pane adds the end point. Both
// swatches hold the same colour and both width boxes the same width.
class LORLineMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    enum { kX2 = 0, kY2 = 1 };

    LORLineMenuView(AppMenuViewController* controller, QWidget* parent);
    ~LORLineMenuView() override;

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;
    void setAppendixMenuEditable(bool editable) override;
    void setHiddenShapeButton(bool hidden) override;

    // The action of both width boxes.
    void changedSize(KROAsciiConboBoxEx* box);
    void clickColor(ColorSelectButton* swatch);

    MenuTextField* endField(int which) const { return endFields_[which]; }
    QString endLastGoodText(int which) const { return endLastGood_[which]; }
    KROAsciiConboBoxEx* createSizeBox() const { return cmbCreateSize_; }
    KROAsciiConboBoxEx* editSizeBox() const { return cmbEditSize_; }
    ColorSelectButton* editColorButton() const { return btnEditColor_; }
    QStackedWidget* shapeTabView() const { return shapeTabView_; }

protected:
    int objectKind() const override { return 2; }
    void sendRectData(int paramKind) override;

private:
    void handleEnterPoint(int field);
    void sendStartAndEndPoint(int paramKind);
    void setBothSwatches(const ColorRGB& color);
    void setBothSizes(const QString& text);

    QStackedWidget* shapeTabView_ = nullptr;
    MenuTextField* endFields_[2] = {};
    QString endLastGood_[2];
    MouseOverButton* shapeButtons_[3] = {};
    ColorSelectButton* btnCreateColor_ = nullptr;
    KROAsciiConboBoxEx* cmbCreateSize_ = nullptr;
    ColorSelectButton* btnEditColor_ = nullptr;
    KROAsciiConboBoxEx* cmbEditSize_ = nullptr;
};

} // namespace lumora
