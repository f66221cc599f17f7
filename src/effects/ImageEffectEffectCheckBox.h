#pragma once

#include <QCheckBox>

namespace lumora {

// A kind's check box: a mixed box becomes on at the first click and has two states from then on.
class ImageEffectEffectCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

} // namespace lumora
