#pragma once

#include <QWidget>

class QCheckBox;

namespace lumora {

// The General pane of the preferences: show the ruler, show the guide lines, relocate box
// layouts automatically.
class LORConfigurationRulerInfoView : public QWidget {
    Q_OBJECT
public:
    explicit LORConfigurationRulerInfoView(QWidget* parent = nullptr);

    void loadRulerInfoViewData();
    // Stores the three values, then tells the box-layout pane and the document area.
    void saveConfigurationData();
    QWidget* subView() const { return subView_; }
    QCheckBox* rulerCheckBox() const { return ruler_; }
    QCheckBox* guideLineCheckBox() const { return guide_; }
    QCheckBox* relocationCheckBox() const { return relocation_; }

private:
    QWidget* subView_ = nullptr;
    QCheckBox* ruler_ = nullptr;
    QCheckBox* guide_ = nullptr;
    QCheckBox* relocation_ = nullptr;
};

} // namespace lumora
