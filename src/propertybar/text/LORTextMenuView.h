#pragma once

#include "propertybar/LORBaseMenuView.h"

#include <memory>

class QMenu;
class QSlider;

namespace lumora {

class ColorSelectButton;
class KROAsciiConboBoxEx;
class KROConboBoxEx;
class KROTextFieldEx;
class LORFontList;

// Pane 4, of text objects: position and angle (the size is shown only), font, size, writing
// direction, bold, italic, underline, colour, character spacing and alignment. In create mode
// its values are what the next new text gets. When the bar is narrow its trailing groups
// (style, size, colour, alignment) hide and the more button pops them up as sub-panels.
class LORTextMenuView : public LORBaseMenuView {
    Q_OBJECT
public:
    LORTextMenuView(AppMenuViewController* controller, QWidget* parent, std::shared_ptr<LORFontList> fontList);
    ~LORTextMenuView() override;

    void setDataInfo(const QVariantMap& info) override;
    QVariantMap getDataInfo() const override;
    void resetLocate() override;
    void setCreateObjectMenuEditable(bool editable) override;
    void setAppendixMenuEditable(bool editable) override;
    void clickMenuBtn() override;

    // The overflow menu for the groups hidden now: sub-panels from the bottom of the list
    // upwards, separated; null when nothing is hidden. Kept by the pane until the next one.
    QMenu* makeOverflowMenu();
    void SetTextDirection(bool vertical);
    void checkBoldAndItaric();

    // --- control actions ---
    void changedFontName();
    void changedFontSize();
    void clickDirection();
    void clickStyle(int which);
    void changedKerning(double value);
    void clickAlign(int align);
    void clickColor();

    KROConboBoxEx* fontBox() const { return cmbFontName_; }
    KROAsciiConboBoxEx* sizeBox() const { return cmbSize_; }
    MouseOverButton* styleButton(int which) const { return styleButtons_[which]; }
    MouseOverButton* alignButton(int align) const { return alignButtons_[align]; }
    MouseOverButton* directionButton() const { return btnDirection_; }
    ColorSelectButton* colorButton() const { return btnColor_; }
    QSlider* kerningSlider() const { return sldKerning_; }
    KROTextFieldEx* kerningField() const { return textKerning_; }
    bool isVertical() const { return vertMode_; }
    LORFontList& fontList() const { return *fontList_; }
    // Fills the font box once the list is built.
    void fillFontBox();

protected:
    int objectKind() const override { return 5; }

private:
    void setAlignWithMsg(const QVariant& value);
    void setKerningShown(double value);
    QString currentFontName() const;

    std::shared_ptr<LORFontList> fontList_;
    bool fontBoxFilled_ = false;
    KROConboBoxEx* cmbFontName_ = nullptr;
    MouseOverButton* btnDirection_ = nullptr;
    MouseOverButton* styleButtons_[3] = {};
    ColorSelectButton* btnColor_ = nullptr;
    KROAsciiConboBoxEx* cmbSize_ = nullptr;
    QSlider* sldKerning_ = nullptr;
    KROTextFieldEx* textKerning_ = nullptr;
    MouseOverButton* alignButtons_[3] = {};
    bool vertMode_ = false;
    QWidget* styleGroup_ = nullptr;
    QWidget* sizeGroup_ = nullptr;
    QWidget* colorGroup_ = nullptr;
    QWidget* alignGroup_ = nullptr;
    std::unique_ptr<QMenu> overflowMenu_;
};

} // namespace lumora
