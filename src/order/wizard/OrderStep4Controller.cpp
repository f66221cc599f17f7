/*
 * Takes the payment method and the delivery wish, checks them and hands them on as a map.
 * pushPaymentRdoBtn keeps the three radio buttons and the inputs that belong to them in step.
 * initCtrl reloads the delivery dates for the post code in the address data, so that data and
 * _bOtherDelivery must be set before it is called. _deliveryInfoArray holds the server's list, and
 * each date item carries its index in that list as item data, with -1 for the placeholder.
 * checkStep4Value strips blanks in the fields and should run before inputCreditDateData reads
 * them.
 */
#include "order/wizard/OrderStep4Controller.h"

#include "foundation/AppServices.h"
#include "order/LOROrderShopCodes.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimeZone>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// The text has "%@" where a font name belongs. The label is made first so that its own font family
// can be put there, escaped because it lands in markup.
QLabel* htmlLabel(const char* key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QString html = text(key);
    html.replace(QStringLiteral("%@"), label->font().family().toHtmlEscaped());
    label->setText(html);
    return label;
}

// Without the services the value passes through unchanged.
QString charsetText(const QString& value)
{
    const AppServices* services = AppServices::instance();
    return services ? services->stringFromCharset(value) : value;
}

} // namespace

OrderStep4Controller::OrderStep4Controller(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    _codRdo = new QRadioButton(text("STR_ORDER_INPUT_COD_RDO"), this);
    _creditRdo = new QRadioButton(text("STR_ORDER_INPUT_CREDIT_RDO"), this);
    _csRdo = new QRadioButton(text("STR_ORDER_INPUT_CS_LBL"), this);
    // Qt does not let the checked button of an exclusive set be unchecked by code, and
    // pushPaymentRdoBtn sets all three by hand.
    for (QRadioButton* radio : {_codRdo, _creditRdo, _csRdo})
        radio->setAutoExclusive(false);
    // Without exclusivity, a click on the checked button switches it off; the handler runs on that
    // click too and switches it on again.
    connect(_codRdo, &QRadioButton::clicked, this, [this] { pushPaymentRdoBtn(0); });
    connect(_creditRdo, &QRadioButton::clicked, this, [this] { pushPaymentRdoBtn(1); });
    connect(_csRdo, &QRadioButton::clicked, this, [this] { pushPaymentRdoBtn(2); });
    grid->addWidget(_codRdo, row, 0);
    grid->addWidget(htmlLabel("STR_ORDER_INPUT_COD_DSC_LBL", this), row++, 1, 1, 3);
    grid->addWidget(_creditRdo, row++, 0);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_CREDIT_CARDNUM_LBL"), this), row, 1);
    _creditCardNumTxt = new QLineEdit(this);
    grid->addWidget(_creditCardNumTxt, row++, 2, 1, 2);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_CREDIT_EXPIER_LBL"), this), row, 1);
    _creditExpireMonPop = new QComboBox(this);
    _creditExpireYearPop = new QComboBox(this);
    grid->addWidget(_creditExpireMonPop, row, 2);
    grid->addWidget(_creditExpireYearPop, row++, 3);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_CREDIT_SECURITY_CODE_LBL"), this), row, 1);
    _creditSecurityCodeTxt = new QLineEdit(this);
    _creditSecurityCodeTxt->setEchoMode(QLineEdit::Password);
    grid->addWidget(_creditSecurityCodeTxt, row++, 2);
    grid->addWidget(_csRdo, row, 0);
    _csShopPop = new QComboBox(this);
    grid->addWidget(_csShopPop, row++, 1, 1, 2);
    grid->addWidget(htmlLabel("STR_ORDER_INPUT_CS_EXP_LBL", this), row++, 1, 1, 3);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_COUPON_LBL"), this), row, 0);
    _couponCodeTxt = new QPlainTextEdit(this);
    _couponCodeTxt->setFixedHeight(48);
    grid->addWidget(_couponCodeTxt, row++, 1, 1, 3);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_COUPON_EXP_LBL"), this), row++, 1, 1, 3);
    grid->addWidget(new QLabel(text("STR_ORDER_INPUT_DELIVERY_LBL"), this), row, 0);
    _deliveryDatePop = new QComboBox(this);
    _deliveryTimePop = new QComboBox(this);
    grid->addWidget(_deliveryDatePop, row, 1, 1, 2);
    grid->addWidget(_deliveryTimePop, row++, 3);
    grid->addWidget(htmlLabel("STR_ORDER_INPUT_DELIVERY_DSC_LBL", this), row++, 1, 1, 3);
    grid->setRowStretch(row, 1);
    connect(_deliveryDatePop, &QComboBox::activated, this, [this] { selectDeliveryDatePop(); });

    // No payment method is chosen yet, so the card inputs start locked, in the same state
    // pushPaymentRdoBtn gives them for the other methods.
    _creditCardNumTxt->setReadOnly(true);
    _creditCardNumTxt->setEnabled(false);
    _creditSecurityCodeTxt->setReadOnly(true);
    _creditSecurityCodeTxt->setEnabled(false);
    _creditExpireMonPop->setEnabled(false);
    _creditExpireYearPop->setEnabled(false);
    // Every change passes the filter, typed or set, so the field never holds more than four digits.
    connect(_creditSecurityCodeTxt, &QLineEdit::textChanged, this, &OrderStep4Controller::securityCodeEdited);
    initCreditDatePop();

    _csShopPop->setEnabled(false);
    // Item 0 is no choice; the page check refuses it.
    LOROrderShopCodes::fillShopPop(_csShopPop, text("STR_ORDER_INPUT_CS_SHOP_CMB_0"));

    // The -1 marks the placeholder as no entry of the delivery list; code that reads the item data
    // tests for it.
    _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"), -1);
    _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    // With no method chosen, this leaves both delivery pop-ups enabled.
    setDeliveryPopEnabled();
}

// The field is a child widget and still exists here, so it can be cleared along with the kept
// copy.
OrderStep4Controller::~OrderStep4Controller() { clearSecurityCode(); }

// Offers 100 two-digit years from the current year in Tokyo: in 2024 they run "24" to "99" and
// then "00" to "23". The first year and the first month are selected.
void OrderStep4Controller::initCreditDatePop()
{
    const QDate today = QDateTime::currentDateTime().toTimeZone(QTimeZone("Asia/Tokyo")).date();
    _creditExpireYearPop->clear();
    for (int i = 0; i < 100; ++i)
        _creditExpireYearPop->addItem(QStringLiteral("%1").arg((today.year() + i) % 100, 2, 10, QLatin1Char('0')));
    _creditExpireYearPop->setCurrentIndex(0);
    _creditExpireMonPop->clear();
    for (int month = 1; month <= 12; ++month)
        _creditExpireMonPop->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    _creditExpireMonPop->setCurrentIndex(0);
}

// The tag is 0, 1 or 2 for _codRdo, _creditRdo and _csRdo. The delivery pop-ups come last because
// their state is read from the radio buttons set here.
void OrderStep4Controller::pushPaymentRdoBtn(int tag)
{
    _codRdo->setChecked(tag == 0);
    _creditRdo->setChecked(tag == 1);
    _csRdo->setChecked(tag == 2);
    const bool card = tag == 1;
    _creditCardNumTxt->setReadOnly(!card);
    _creditCardNumTxt->setEnabled(card);
    _creditSecurityCodeTxt->setReadOnly(!card);
    _creditSecurityCodeTxt->setEnabled(card);
    _creditExpireMonPop->setEnabled(card);
    _creditExpireYearPop->setEnabled(card);
    _csShopPop->setEnabled(tag == 2);
    setDeliveryPopEnabled();
}

// Payment by _csRdo allows no delivery wish: both pop-ups go back to their first item and are
// disabled. For the other methods they are only enabled, and their choices stay.
void OrderStep4Controller::setDeliveryPopEnabled()
{
    const bool store = _csRdo->isChecked() && !_codRdo->isChecked() && !_creditRdo->isChecked();
    if (store) {
        _deliveryDatePop->setEnabled(false);
        _deliveryTimePop->setEnabled(false);
        _deliveryDatePop->setCurrentIndex(0);
        // The date was just put back to the first item, so the times have to be refilled to match
        // it. The placeholder's -1 is read as entry 0.
        if (_deliveryInfoArray && !_deliveryInfoArray->isEmpty())
            fillTimes(_deliveryDatePop->currentData().toInt() < 0 ? 0 : _deliveryDatePop->currentData().toInt());
        _deliveryTimePop->setCurrentIndex(0);
    } else {
        _deliveryDatePop->setEnabled(true);
        _deliveryTimePop->setEnabled(true);
    }
}

// _codRdo is not offered for another delivery address. If it was chosen, the choice moves to the
// card before the button is disabled, so a disabled button is never left checked; other choices
// stay.
void OrderStep4Controller::initCtrl()
{
    if (_bOtherDelivery) {
        if (_codRdo->isChecked())
            pushPaymentRdoBtn(1);
        _codRdo->setEnabled(false);
    } else {
        _codRdo->setEnabled(true);
    }
    setDeliveryPopsWithReset(true);
}

// The pop-up never ends up empty: an entry out of range, or one whose times have no text, gives
// the placeholder alone.
void OrderStep4Controller::fillTimes(qsizetype entry)
{
    _deliveryTimePop->clear();
    if (_deliveryInfoArray && entry >= 0 && entry < _deliveryInfoArray->size())
        for (const QVariant& time : _deliveryInfoArray->at(entry).toMap().value(QStringLiteral("DeliveryTimeArray")).toList()) {
            const QString title = time.toMap().value(QStringLiteral("deliveryTimeString")).toString();
            if (!title.isEmpty())
                _deliveryTimePop->addItem(title);
        }
    if (_deliveryTimePop->count() == 0)
        _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
}

void OrderStep4Controller::setDeliveryPopsWithReset(bool reset)
{
    (void)reset;
    // The post code comes from the address the parcel goes to, and its two halves are converted
    // separately and joined.
    const QVariantMap& source = _bOtherDelivery ? _addressOtherData : _addressData;
    const QString zip = _bOtherDelivery ? charsetText(source.value(QStringLiteral("DEST_ZIP1")).toString())
                                              + charsetText(source.value(QStringLiteral("DEST_ZIP2")).toString())
                                        : charsetText(source.value(QStringLiteral("ORDER_ZIP1")).toString())
                                              + charsetText(source.value(QStringLiteral("ORDER_ZIP2")).toString());
    // The placeholders are put in before the request, so they are what remains when no list comes
    // back.
    _deliveryDatePop->clear();
    _deliveryTimePop->clear();
    _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"), -1);
    _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    // The old list must go before the next call, which would otherwise refill the times from it.
    _deliveryInfoArray.reset();
    setDeliveryPopEnabled();
    const std::optional<QVariantList> list = OrderWizardCommands::current().deliveryDateForZip(zip);
    if (list) {
        _deliveryInfoArray = *list;
        _deliveryDatePop->clear();
        _deliveryTimePop->clear();
        for (qsizetype i = 0; i < list->size(); ++i) {
            // Dates without a text are skipped, so an item's position can differ from its entry.
            // If entry 0 has no text, entry 1 becomes item 0 and carries the data 1.
            const QString title =
                list->at(i).toMap().value(QStringLiteral("deliveryDateDic")).toMap().value(QStringLiteral("deliveryDateString")).toString();
            if (!title.isEmpty())
                _deliveryDatePop->addItem(title, int(i));
        }
        if (!list->isEmpty()) {
            _deliveryDatePop->setCurrentIndex(_deliveryDatePop->count() > 0 ? 0 : -1);
            // If no date had a text, the times of entry 0 are listed all the same.
            fillTimes(_deliveryDatePop->count() > 0 ? _deliveryDatePop->currentData().toInt() : 0);
        }
    }
    // An empty list, or one without any texts, ends up here with cleared pop-ups and gets the
    // placeholders back.
    if (_deliveryDatePop->count() == 0)
        _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"), -1);
    if (_deliveryTimePop->count() == 0)
        _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
}

// Looks for the chosen time by its text among the times of the new date. If that date does not
// offer it, the first time stays selected. The placeholder, or an entry without a time list,
// leaves the times as they are.
void OrderStep4Controller::selectDeliveryDatePop()
{
    const QString previous = _deliveryTimePop->currentText();
    const int entry = _deliveryDatePop->currentData().toInt();
    if (_deliveryInfoArray && entry >= 0 && entry < _deliveryInfoArray->size()
        && _deliveryInfoArray->at(entry).toMap().contains(QStringLiteral("DeliveryTimeArray"))) {
        fillTimes(entry);
        const int again = _deliveryTimePop->findText(previous);
        if (again >= 0)
            _deliveryTimePop->setCurrentIndex(again);
    }
}

// Accepts only 0 to 9, not the digits of other scripts. An empty text passes, so callers that need
// digits check the length themselves, and the security code field can be emptied.
bool OrderStep4Controller::isDigit(const QString& value)
{
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The Luhn check: every second digit from the right, not counting the last, is doubled, and the
// sum must be divisible by 10.
bool OrderStep4Controller::isCardNumberValid(const QString& digits)
{
    if (digits.size() < 14 || digits.size() > 16 || !isDigit(digits))
        return false;
    // With an even length, the digits to double stand at the even indexes. A leading 0 brings 15
    // digits to 16 without changing the sum; 14 and 16 need nothing.
    const QString number = digits.size() == 15 ? QStringLiteral("0") + digits : digits;
    int sum = 0;
    for (qsizetype i = 0; i < number.size(); ++i) {
        int digit = number[i].digitValue();
        if (i % 2 == 0) {
            digit *= 2;
            // Subtracting 9 equals adding the two digits of the result: 7 doubles to 14 and counts
            // as 5, while 4 counts as 8.
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    return sum % 10 == 0;
}

// _tmpTextString holds the last accepted text. Typing a fifth digit after "1234" puts "1234" back.
// That setText fires this method once more, but with a text that passes, so it ends there.
void OrderStep4Controller::securityCodeEdited(const QString& value)
{
    if (value.size() > 4 || !isDigit(value))
        _creditSecurityCodeTxt->setText(_tmpTextString);
    else
        _tmpTextString = value;
}

// The copy has to go along with the field, or it would still hold the code. Clearing the field
// calls securityCodeEdited with an empty text, which is accepted and keeps the copy empty.
void OrderStep4Controller::clearSecurityCode()
{
    _tmpTextString.fill(QLatin1Char('0'));
    _tmpTextString.clear();
    if (_creditSecurityCodeTxt)
        _creditSecurityCodeTxt->clear();
}

// Checks the payment method, then the card or the shop, and stops at the first failure with a
// message. The coupon text is tidied only once everything else has passed.
bool OrderStep4Controller::checkStep4Value()
{
    if (!_codRdo->isChecked() && !_creditRdo->isChecked() && !_csRdo->isChecked()) {
        orderWizardAlert(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE"), text("STR_ORDER_PAYMENT_ERROR"),
                         {QStringLiteral("STR_ORDER_CLOSE_ERR_OK_BTN")});
        return false;
    }
    if (_creditRdo->isChecked()) {
        // The number is written back without blanks because inputCreditDateData reads the field
        // again.
        _creditCardNumTxt->setText(_creditCardNumTxt->text().remove(QLatin1Char(' ')));
        const QString number = _creditCardNumTxt->text();
        // Shows the message and selects the field for retyping. It returns false so that each
        // check below can report and leave in one statement.
        const auto cardError = [this](const char* key) {
            orderWizardInputError(text(key));
            _creditCardNumTxt->setFocus();
            _creditCardNumTxt->selectAll();
            return false;
        };
        if (number.isEmpty())
            return cardError("STR_ORDER_INPUT_CREDIT_CARDNUM_LBL");
        if (number.size() < 14 || number.size() > 16)
            return cardError("STR_ORDER_CARD_NUMBER_ERROR");
        if (!isCardNumberValid(number))
            return cardError("STR_ORDER_CARD_NUMBER_ERROR");
        // A card is good through its month: in May 2024, 05/24 passes and 04/24 is refused. The
        // two-digit year is read as 20xx.
        const int month = _creditExpireMonPop->currentText().toInt();
        const int year = 2000 + _creditExpireYearPop->currentText().toInt();
        const QDate today = QDate::currentDate();
        if (today.year() >= year && today.month() > month)
            return cardError("STR_ORDER_CARD_EXPIRED_ERROR");
        const QString code = _creditSecurityCodeTxt->text();
        const auto codeError = [this](const char* key) {
            orderWizardInputError(text(key));
            _creditSecurityCodeTxt->setFocus();
            _creditSecurityCodeTxt->selectAll();
            return false;
        };
        if (code.isEmpty())
            return codeError("STR_ORDER_INPUT_CREDIT_SECURITY_CODE_LBL");
        // Only the length is left to check, as the field's filter lets nothing but digits through.
        if (code.size() != 3 && code.size() != 4)
            return codeError("STR_ORDER_CARD_SECURITYCODE_ERROR");
    }
    if (_csRdo->isChecked() && !LOROrderShopCodes::hasChosenShop(_csShopPop)) {
        orderWizardInputError(text("STR_ORDER_INPUT_CS_LBL"));
        return false;
    }
    // Line ends and blanks are dropped and the pieces joined, so "AB 12" above "CD" becomes
    // "AB12CD".
    QStringList lines = _couponCodeTxt->toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    lines.removeAll(QString());
    _couponCodeTxt->setPlainText(lines.join(QString()).remove(QLatin1Char(' ')));
    return true;
}

// "PAYMENT" does not follow the radio tags: _codRdo gives 1, _csRdo 2, _creditRdo 3, and no choice
// 0. "COMBINI" stays 0 unless the payment is 2.
QVariantMap OrderStep4Controller::inputCreditDateData()
{
    const int payment = _codRdo->isChecked() ? 1 : _creditRdo->isChecked() ? 3 : _csRdo->isChecked() ? 2 : 0;
    qint64 combini = 0;
    if (payment == 2)
        combini = LOROrderShopCodes::combiniOf(_csShopPop);
    QString date;
    QString time;
    // The placeholder's -1, or no list at all, leaves both the date and the time empty.
    const int entry = _deliveryDatePop->currentData().toInt();
    if (_deliveryInfoArray && entry >= 0 && entry < _deliveryInfoArray->size()) {
        const QVariantMap chosen = _deliveryInfoArray->at(entry).toMap();
        date = chosen.value(QStringLiteral("deliveryDateDic")).toMap().value(QStringLiteral("deliveryDateId")).toString();
        // The time items leave out entries without a text, so the position is counted over
        // the entries that have one.
        int position = 0;
        // With the texts "", "AM" and "PM" and item 1 chosen, the first is skipped, "AM" counts as
        // 0 and "PM" as 1, so the id of "PM" is taken. If no entry has a text, the pop-up holds
        // only its placeholder and the time stays empty.
        for (const QVariant& slot : chosen.value(QStringLiteral("DeliveryTimeArray")).toList()) {
            const QVariantMap item = slot.toMap();
            if (item.value(QStringLiteral("deliveryTimeString")).toString().isEmpty())
                continue;
            if (position++ == _deliveryTimePop->currentIndex()) {
                time = item.value(QStringLiteral("deliveryTimeId")).toString();
                break;
            }
        }
    }
    return {{QStringLiteral("PAYMENT"), payment},
            {QStringLiteral("CARDNO"), _creditCardNumTxt->text()},
            {QStringLiteral("EXPIRE_M"), _creditExpireMonPop->currentText()},
            {QStringLiteral("EXPIRE_Y"), _creditExpireYearPop->currentText()},
            {QStringLiteral("SECURITY_CODE"), _creditSecurityCodeTxt->text()},
            {QStringLiteral("COMBINI"), combini},
            {QStringLiteral("COUPONCD"), _couponCodeTxt->toPlainText()},
            {QStringLiteral("DELIVERY_DATE"), date},
            {QStringLiteral("DELIVERY_TIME"), time}};
}

} // namespace lumora
