/*
 * Sets up a spin box for whole numbers without wrap-around.
 */
#include "output/dialogs/PdfNumberField.h"

namespace lumora {

PdfNumberField::PdfNumberField(QWidget* parent) : NumberSpinBox(parent)
{
    floatMode(false);
    setValueWraps(false);
}

} // namespace lumora
