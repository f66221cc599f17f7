/*
 * Keeps clicks two-state: checked turns off, unchecked or partially checked turns on.
 */
#include "effects/ImageEffectEffectCheckBox.h"

namespace lumora {

void ImageEffectEffectCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace lumora
