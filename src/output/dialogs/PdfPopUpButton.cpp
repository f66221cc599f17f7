/*
 * Turns option maps into combo rows and reads the chosen map back by row index, so _optionArray
 * and the rows must keep the same order.
 */
#include "output/dialogs/PdfPopUpButton.h"

namespace lumora {

PdfPopUpButton::PdfPopUpButton(QWidget* parent) : QComboBox(parent) {}

void PdfPopUpButton::setOptionArray(const QVariantList& options)
{
    _optionArray = options;
    // Refilling would otherwise announce index changes that no user made.
    const QSignalBlocker quiet(this);
    clear();
    for (const QVariant& option : options)
        addItem(option.toMap().value(QStringLiteral("disp")).toString());
}

QVariantMap PdfPopUpButton::selectedOption() const
{
    const int index = currentIndex();
    return index >= 0 && index < _optionArray.size() ? _optionArray.at(index).toMap() : QVariantMap();
}

void PdfPopUpButton::setValueString() { _valueString = selectedOption().value(QStringLiteral("val")).toString(); }

} // namespace lumora
