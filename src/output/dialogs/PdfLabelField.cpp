/*
 * Configures the label in its constructor to ignore mouse and keyboard.
 */
#include "output/dialogs/PdfLabelField.h"

namespace lumora {

PdfLabelField::PdfLabelField(QWidget* parent) : QLabel(parent)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameShape(QFrame::NoFrame);
}

} // namespace lumora
