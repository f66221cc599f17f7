/*
 * Wraps the shared address fields as a page for a second address: the check cleans the fields in
 * place, and the map is then read from them.
 */
#include "order/wizard/OrderStep3OtherController.h"

#include "order/wizard/OrderAddressFields.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace lumora {

OrderStep3OtherController::OrderStep3OtherController(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    fields_ = new OrderAddressFields(this);
    layout->addWidget(fields_);
    OrderAddressFields::addPersonalInfoNotes(layout, this);
}

// Passes false where the orderer's page passes true, and removes the blanks first so that they
// cannot count as input.
bool OrderStep3OtherController::checkStep3OtherValue()
{
    fields_->removeBlanks(true);
    return fields_->checkFields(false);
}

// The address goes out as one joined text, not as separate lines.
QVariantMap OrderStep3OtherController::inputOtherAddressData() const
{
    return {{QStringLiteral("DEST_NAME11"), fields_->lastName->text()},
            {QStringLiteral("DEST_NAME21"), fields_->firstName->text()},
            {QStringLiteral("DEST_NAME_F11"), fields_->lastNameKana->text()},
            {QStringLiteral("DEST_NAME_F21"), fields_->firstNameKana->text()},
            {QStringLiteral("DEST_ZIP1"), fields_->postCode1->text()},
            {QStringLiteral("DEST_ZIP2"), fields_->postCode2->text()},
            {QStringLiteral("DEST_ADR1"), fields_->joinedAddress()},
            {QStringLiteral("DEST_TEL1"), fields_->joinedTel()}};
}

} // namespace lumora
