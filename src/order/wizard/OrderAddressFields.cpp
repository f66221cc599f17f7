/*
 * Builds the name, postcode, address and phone inputs shared by order forms, and checks and joins
 * their contents. The postcode button strips blanks, looks the code up through the current wizard
 * commands and fills in the first two address lines. Checks stop at the first empty field, show an
 * error naming its row and select that field. The joining methods read the inputs at the time of
 * the call, so nothing is cached between them.
 */
#include "order/wizard/OrderAddressFields.h"

#include "order/wizard/OrderWizardCommands.h"
#include "platform/Strings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Removes the plain space character wherever it stands, so "12 3" becomes "123"; other kinds of
// space stay.
void stripBlanks(QLineEdit* field) { field->setText(field->text().remove(QLatin1Char(' '))); }

} // namespace

// With the whole content selected, the next typed character replaces it.
void selectFieldText(QLineEdit* field)
{
    field->setFocus();
    field->selectAll();
}

OrderAddressFields::OrderAddressFields(QWidget* parent) : QWidget(parent)
{
    form_ = new QFormLayout(this);
    // Builds one row with two labelled inputs and a hint. The inputs are handed back through
    // pointers to the member fields, so those fields are unset until their pair call has run.
    // Creating a before b also gives the Tab key its order, left to right.
    auto pair = [&](QLineEdit** a, const char* keyA, QLineEdit** b, const char* keyB, const char* rowKey,
                    const char* expKey) {
        auto* row = new QHBoxLayout;
        *a = new QLineEdit(this);
        *b = new QLineEdit(this);
        row->addWidget(new QLabel(text(keyA), this));
        row->addWidget(*a);
        row->addWidget(new QLabel(text(keyB), this));
        row->addWidget(*b);
        row->addWidget(new QLabel(text(expKey), this));
        // The row layout is created without a parent; adding it to the form hands over its
        // ownership.
        form_->addRow(text(rowKey), row);
    };
    pair(&lastName, "STR_ORDER_INPUT_LASTNAME_LBL", &firstName, "STR_ORDER_INPUT_FIRSTNAME_LBL",
         "STR_ORDER_INPUT_NAME_LBL", "STR_ORDER_INPUT_NAME_EXP_LBL");
    pair(&lastNameKana, "STR_ORDER_INPUT_LASTNAME_KANA_LBL", &firstNameKana, "STR_ORDER_INPUT_FIRSTNAME_KANA_LBL",
         "STR_ORDER_INPUT_NAME_KANA_LBL", "STR_ORDER_INPUT_NAME_EXP_KANA_LBL");
    auto* zipRow = new QHBoxLayout;
    postCode1 = new QLineEdit(this);
    postCode2 = new QLineEdit(this);
    // The limits also count blanks: "12 " fills the first part, and stripping leaves two
    // characters. They cap the length only; letters and short parts are accepted.
    postCode1->setMaxLength(3);
    postCode2->setMaxLength(4);
    postCodeSearch = new QPushButton(text("STR_ORDER_INPUT_POSTCODE_BTN"), this);
    zipRow->addWidget(new QLabel(text("STR_ORDER_INPUT_POSTCODE_MARK_LBL"), this));
    zipRow->addWidget(postCode1);
    zipRow->addWidget(new QLabel(QStringLiteral("-"), this));
    zipRow->addWidget(postCode2);
    zipRow->addWidget(postCodeSearch);
    zipRow->addWidget(new QLabel(text("STR_ORDER_INPUT_POSTCODE_EXP_LBL"), this));
    form_->addRow(text("STR_ORDER_INPUT_POSTCODE_LBL"), zipRow);
    // The button has no use for the returned success flag, so the lambda drops it.
    connect(postCodeSearch, &QPushButton::clicked, this, [this] { pushPostCodeSearch(); });
    const char* addressKeys[3] = {"STR_ORDER_INPUT_ADDRESS_LBL_1", "STR_ORDER_INPUT_ADDRESS_LBL_2",
                                  "STR_ORDER_INPUT_ADDRESS_LBL_3"};
    for (int i = 0; i < 3; ++i) {
        address[i] = new QLineEdit(this);
        form_->addRow(text(addressKeys[i]), address[i]);
    }
    auto* telRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        tel[i] = new QLineEdit(this);
        telRow->addWidget(tel[i]);
        // Dashes stand only after the first and second part. They are plain labels, not input,
        // which is why joinedTel adds its own.
        if (i < 2)
            telRow->addWidget(new QLabel(QStringLiteral("-"), this));
    }
    telRow->addWidget(new QLabel(text("STR_ORDER_INPUT_TEL_EXP_LBL"), this));
    form_->addRow(text("STR_ORDER_INPUT_TEL_LBL"), telRow);
}

// The postcode parts are stripped in either case; the postcode search passes false to leave the
// phone inputs as typed.
void OrderAddressFields::removeBlanks(bool phones)
{
    stripBlanks(postCode1);
    stripBlanks(postCode2);
    if (phones)
        for (QLineEdit* part : tel)
            stripBlanks(part);
}

// Returns true only when an address was found and filled in. Both failures show a message and
// select a postcode input, and leave the address lines unchanged.
bool OrderAddressFields::pushPostCodeSearch()
{
    // Must come before the test for emptiness, so that a part holding only blanks counts as empty
    // and the looked-up code contains none.
    removeBlanks(false);
    if (postCode1->text().isEmpty() || postCode2->text().isEmpty()) {
        orderWizardInputError(text("STR_ORDER_INPUT_POSTCODE_LBL"));
        selectFieldText(postCode1->text().isEmpty() ? postCode1 : postCode2);
        return false;
    }
    const std::optional<QVariantMap> found = OrderWizardCommands::current().addressOfZip(zip());
    if (!found) {
        orderWizardAlert(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE"), text("STR_ORDER_INPUT_FAILED_SEARCH_ADR"),
                         {QStringLiteral("STR_ORDER_CLOSE_ERR_OK_BTN")});
        selectFieldText(postCode1);
        return false;
    }
    // Overwrites whatever the first two lines held, while the third keeps the user's text. City
    // and place are joined without a separator, and a key missing from the result adds an empty
    // string.
    address[0]->setText(found->value(QStringLiteral("prefecture")).toString());
    address[1]->setText(found->value(QStringLiteral("city")).toString() + found->value(QStringLiteral("place")).toString());
    return true;
}

// Walks the inputs from top to bottom and reports just the first empty one. Only emptiness is
// tested: blanks in the postcode or phone parts count as content unless removeBlanks(true) ran
// before.
bool OrderAddressFields::checkFields(bool kanaSeparately)
{
    // Always returns false, so each check can show the message, select the input and leave in one
    // statement.
    const auto fail = [](const char* key, QLineEdit* field) {
        orderWizardInputError(text(key));
        selectFieldText(field);
        return false;
    };
    // Both branches visit the four inputs in the same order; they differ in the message. An empty
    // lastNameKana is reported under the kana label here, but under the general name label in the
    // other branch.
    if (kanaSeparately) {
        if (lastName->text().isEmpty() || firstName->text().isEmpty())
            return fail("STR_ORDER_INPUT_NAME_LBL", lastName->text().isEmpty() ? lastName : firstName);
        if (lastNameKana->text().isEmpty() || firstNameKana->text().isEmpty())
            return fail("STR_ORDER_INPUT_NAME_KANA_LBL", lastNameKana->text().isEmpty() ? lastNameKana : firstNameKana);
    } else {
        for (QLineEdit* field : {lastName, firstName, lastNameKana, firstNameKana})
            if (field->text().isEmpty())
                return fail("STR_ORDER_INPUT_NAME_LBL", field);
    }
    if (postCode1->text().isEmpty() || postCode2->text().isEmpty())
        return fail("STR_ORDER_INPUT_POSTCODE_LBL", postCode1->text().isEmpty() ? postCode1 : postCode2);
    if (address[0]->text().isEmpty())
        return fail("STR_ORDER_INPUT_ADDRESS_LBL_1", address[0]);
    // The third address line is not checked and may stay empty.
    if (address[1]->text().isEmpty())
        return fail("STR_ORDER_INPUT_ADDRESS_LBL_2", address[1]);
    for (QLineEdit* part : tel)
        if (part->text().isEmpty())
            return fail("STR_ORDER_INPUT_TEL_LBL", part);
    return true;
}

// Adds three notes, the link and two more notes, in that order. The labels belong to the given
// parent, not to the layout.
void OrderAddressFields::addPersonalInfoNotes(QVBoxLayout* layout, QWidget* parent)
{
    for (const char* key : {"STR_ORDER_INPUT_PERSONAL_INFO_LBL_1", "STR_ORDER_INPUT_PERSONAL_INFO_LBL_2",
                            "STR_ORDER_INPUT_PERSONAL_INFO_LBL_3"})
        layout->addWidget(new QLabel(text(key), parent));
    // The text is escaped because the label is rich text, where a "<" or "&" in it would be read
    // as markup. The target "note" is only a marker; the handler ignores it and opens page 4302.
    auto* link = new QLabel(
        QStringLiteral("<a href=\"note\">%1</a>").arg(text("STR_ORDER_INPUT_PERSONAL_INFO_LBL_4").toHtmlEscaped()), parent);
    // Using the parent as context ends the connection when the parent is destroyed.
    QObject::connect(link, &QLabel::linkActivated, parent,
                     [] { OrderWizardLinks::openServiceLink(QStringLiteral("4302")); });
    layout->addWidget(link);
    for (const char* key : {"STR_ORDER_INPUT_PERSONAL_INFO_LBL_5", "STR_ORDER_INPUT_PERSONAL_INFO_LBL_6"})
        layout->addWidget(new QLabel(text(key), parent));
}

// Joined without the dash shown between the inputs: "123" and "4567" give "1234567".
QString OrderAddressFields::zip() const { return postCode1->text() + postCode2->text(); }

QStringList OrderAddressFields::addressLines() const
{
    return {address[0]->text(), address[1]->text(), address[2]->text()};
}

// An empty third line still leaves its separator: A and B give "A B " with a closing blank.
QString OrderAddressFields::joinedAddress() const { return addressLines().join(QLatin1Char(' ')); }

QString OrderAddressFields::joinedTel() const
{
    // The three values are filled in by one arg call, so a "%1" typed into a part is not replaced
    // in turn. Empty parts keep their dashes, giving "--" when nothing is entered.
    return QStringLiteral("%1-%2-%3").arg(tel[0]->text(), tel[1]->text(), tel[2]->text());
}

} // namespace lumora
