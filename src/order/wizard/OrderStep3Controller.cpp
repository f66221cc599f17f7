/*
 * Collects the orderer's details around a shared block of address fields and turns them into the
 * order's map. The constructor fills in defaults first, the mail address and today's date, and
 * then lets the stored order information replace them. The day pop-up depends on the year and
 * month pop-ups and is rebuilt when either changes. checkStep3Value cleans the fields in place, so
 * it has to run before inputAddressData, which takes the texts as they stand.
 */
#include "order/wizard/OrderStep3Controller.h"

#include "foundation/AppServices.h"
#include "order/form/LOROrderStoredInfo.h"
#include "order/wizard/OrderAddressFields.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// February 2024 gives 29 and February 2023 gives 28. A year or month that could not be read
// arrives as 0, which makes no valid date, and gets 31 days.
int daysIn(qint64 year, qint64 month)
{
    const QDate date(int(year), int(month), 1);
    return date.isValid() ? date.daysInMonth() : 31;
}

// A title that is not in the pop-up leaves the present choice alone.
void selectTitle(QComboBox* pop, const QString& title)
{
    const int index = pop->findText(title);
    if (index >= 0)
        pop->setCurrentIndex(index);
}

} // namespace

OrderStep3Controller::OrderStep3Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    fields_ = new OrderAddressFields(this);
    layout->addWidget(fields_);
    // The rows below join the form of the address block, so that they stand in the same two
    // columns.
    QFormLayout* form = fields_->form();
    auto* birthRow = new QHBoxLayout;
    _birthdayYearPop = new QComboBox(this);
    _birthdayMonPop = new QComboBox(this);
    _birthdayDayPop = new QComboBox(this);
    birthRow->addWidget(_birthdayYearPop);
    birthRow->addWidget(new QLabel(text("STR_ORDER_INPUT_BIRTH_YEAR_LBL"), this));
    birthRow->addWidget(_birthdayMonPop);
    birthRow->addWidget(new QLabel(text("STR_ORDER_INPUT_BIRTH_MONTH_LBL"), this));
    birthRow->addWidget(_birthdayDayPop);
    birthRow->addWidget(new QLabel(text("STR_ORDER_INPUT_BIRTH_DAY_LBL"), this));
    form->addRow(text("STR_ORDER_INPUT_BIRTH_LBL"), birthRow);
    auto* sexRow = new QHBoxLayout;
    _sexMale = new QRadioButton(text("STR_ORDER_INPUT_SEX_MALE_RDO"), this);
    _sexFemale = new QRadioButton(text("STR_ORDER_INPUT_SEX_FEMALE_RDO"), this);
    // The group lets only one of the two be checked. Neither is checked to begin with, so
    // "ORDER_SEX" can be 0.
    auto* sexGroup = new QButtonGroup(this);
    sexGroup->addButton(_sexMale);
    sexGroup->addButton(_sexFemale);
    sexRow->addWidget(_sexMale);
    sexRow->addWidget(_sexFemale);
    form->addRow(text("STR_ORDER_INPUT_SEX_LBL"), sexRow);
    _mailTxt = new QLineEdit(this);
    form->addRow(text("STR_ORDER_INPUT_MAIL_LBL"), _mailTxt);
    _mailDeliveryChk = new QCheckBox(text("STR_ORDER_INPUT_MAIL_DELIVERY_CHK"), this);
    _postOtherAddressChk = new QCheckBox(text("STR_ORDER_INPUT_MAIL_POSTOTHER_CHK"), this);
    form->addRow(QString(), _mailDeliveryChk);
    form->addRow(QString(), _postOtherAddressChk);
    OrderAddressFields::addPersonalInfoNotes(layout, this);

    const AppServices* services = AppServices::instance();
    _mailTxt->setText(services ? services->configurationData(1, 3).toString() : QString());
    // The pop-ups need their items before checkPListData runs, because it can select only titles
    // that are already there.
    initBirthDatePop();
    // activated fires only when the user picks an item. Code that sets the year or month has to
    // call setDatePop itself, as checkPListData does.
    connect(_birthdayYearPop, &QComboBox::activated, this, [this] { setDatePop(); });
    connect(_birthdayMonPop, &QComboBox::activated, this, [this] { setDatePop(); });
    checkPListData();
}

void OrderStep3Controller::initBirthDatePop()
{
    const QDate today = QDate::currentDate();
    if (today.year() <= 0 || today.month() <= 0 || today.day() <= 0)
        return;
    _birthdayYearPop->clear();
    // Lists 101 years, oldest first, so this year is the last item: in 2024 the list runs from
    // 1924 to 2024. The width of 4 pads with blanks, which is why readers trim the text.
    for (int year = today.year() - 100; year <= today.year(); ++year)
        _birthdayYearPop->addItem(QStringLiteral("%1").arg(year, 4));
    _birthdayYearPop->setCurrentIndex(_birthdayYearPop->count() - 1);
    _birthdayMonPop->clear();
    for (int month = 1; month <= 12; ++month)
        _birthdayMonPop->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    _birthdayMonPop->setCurrentIndex(today.month() - 1);
    // The days of this month must be listed before today's can be selected. Items start at 1 and
    // indexes at 0, hence the minus one.
    setDayByYear(today.year(), today.month());
    _birthdayDayPop->setCurrentIndex(today.day() - 1);
}

// Clearing drops the chosen day, so callers select one afterwards.
void OrderStep3Controller::setDayByYear(qint64 year, qint64 month)
{
    _birthdayDayPop->clear();
    const int days = daysIn(year, month);
    for (int day = 1; day <= days; ++day)
        _birthdayDayPop->addItem(QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')));
}

// Keeps the chosen day where the new month has it and otherwise takes the month's last. From
// January 31, index 30, a change to February 2023 with its 28 items gives index 27, the 28th. The
// position is read first because the rebuild clears it, and no choice counts as the first day.
void OrderStep3Controller::setDatePop()
{
    const int position = _birthdayDayPop->currentIndex();
    setDayByYear(_birthdayYearPop->currentText().trimmed().toLongLong(), _birthdayMonPop->currentText().toLongLong());
    _birthdayDayPop->setCurrentIndex(std::min(std::max(position, 0), _birthdayDayPop->count() - 1));
}

// The box is checked for every type. When it is hidden it stays checked, so "MAILTYPE" still goes
// out as 1.
void OrderStep3Controller::setMailType(qint64 type)
{
    _mailDeliveryChk->setChecked(true);
    _mailDeliveryChk->setVisible(type == 0);
}

bool OrderStep3Controller::isOtherAddress() const { return _postOtherAddressChk->isChecked(); }

// Both the length and the value count: "0010000" has the value 10000 and passes, while "0009999"
// falls below the limit.
bool OrderStep3Controller::isPostCodeCorrect() const
{
    const QString zip = fields_->zip();
    bool numeric = false;
    const qint64 value = zip.toLongLong(&numeric);
    return zip.size() == 7 && numeric && value >= 10000 && value <= 9999999;
}

// Blanks go first, so that a field of nothing but blanks counts as empty. The address fields are
// checked before the mail address, which only has to be filled in, and the first failure ends the
// check.
bool OrderStep3Controller::checkStep3Value()
{
    fields_->removeBlanks(true);
    _mailTxt->setText(_mailTxt->text().remove(QLatin1Char(' ')));
    if (!fields_->checkFields(true))
        return false;
    if (_mailTxt->text().isEmpty()) {
        orderWizardInputError(text("STR_ORDER_INPUT_MAIL_LBL"));
        selectFieldText(_mailTxt);
        return false;
    }
    return true;
}

// The birth date is joined from the three pop-ups into eight digits, such as "19800509". The sex
// is 1 for male, 2 for female and 0 when neither is chosen.
QVariantMap OrderStep3Controller::inputAddressData() const
{
    QVariantMap data{
        {QStringLiteral("ORDER_NAME1"), fields_->lastName->text()},
        {QStringLiteral("ORDER_NAME2"), fields_->firstName->text()},
        {QStringLiteral("ORDER_NAME_F1"), fields_->lastNameKana->text()},
        {QStringLiteral("ORDER_NAME_F2"), fields_->firstNameKana->text()},
        {QStringLiteral("ORDER_ZIP1"), fields_->postCode1->text()},
        {QStringLiteral("ORDER_ZIP2"), fields_->postCode2->text()},
        {QStringLiteral("ORDER_TEL"), fields_->joinedTel()},
        {QStringLiteral("ORDER_BIRTHDAY"), _birthdayYearPop->currentText().trimmed() + _birthdayMonPop->currentText()
                                               + _birthdayDayPop->currentText()},
        {QStringLiteral("ORDER_SEX"), _sexMale->isChecked() ? 1 : _sexFemale->isChecked() ? 2 : 0},
        {QStringLiteral("MAILTYPE"), _mailDeliveryChk->isChecked() ? 1 : 0},
        {QStringLiteral("MAIL"), _mailTxt->text()},
        {QStringLiteral("DELIVERYFLG"), _postOtherAddressChk->isChecked() ? 1 : 0}};
    LOROrderStoredInfo::setAddressLines(&data, fields_->addressLines());
    return data;
}

void OrderStep3Controller::checkPListData()
{
    const QVariantMap stored = LOROrderStoredInfo::read();
    if (stored.isEmpty())
        return;
    // A key that is not stored leaves its field alone, unlike the post code below, which is
    // emptied when its keys are missing.
    const auto fill = [&](const char* key, QLineEdit* field) {
        if (stored.contains(QLatin1String(key)))
            field->setText(stored.value(QLatin1String(key)).toString());
    };
    fill("ORDER_NAME1", fields_->lastName);
    fill("ORDER_NAME2", fields_->firstName);
    fill("ORDER_NAME_F1", fields_->lastNameKana);
    fill("ORDER_NAME_F2", fields_->firstNameKana);
    fields_->postCode1->setText(stored.value(QStringLiteral("ORDER_ZIP1")).toString());
    fields_->postCode2->setText(stored.value(QStringLiteral("ORDER_ZIP2")).toString());
    _previousPostCode = fields_->zip();
    const QStringList lines = LOROrderStoredInfo::addressLines(stored);
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        fields_->address[i]->setText(lines[i]);
    // "03-1234-5678" fills the three fields; a number that does not split into exactly three parts
    // is not filled in.
    const QStringList tel = stored.value(QStringLiteral("ORDER_TEL")).toString().split(QLatin1Char('-'));
    if (tel.size() == 3)
        for (int i = 0; i < 3; ++i)
            fields_->tel[i]->setText(tel[i]);
    const QString birthday = stored.value(QStringLiteral("ORDER_BIRTHDAY")).toString();
    // "19800531" is taken apart as "1980", "05" and "31"; anything shorter than eight characters
    // is ignored.
    if (birthday.size() > 7) {
        selectTitle(_birthdayYearPop, birthday.left(4));
        selectTitle(_birthdayMonPop, birthday.mid(4, 2));
        // The day list still belongs to the current month. Without the rebuild, a stored 31 would
        // not be found while that month is shorter.
        setDatePop();
        selectTitle(_birthdayDayPop, birthday.mid(6));
    }
    if (stored.value(QStringLiteral("ORDER_SEX")).toLongLong() == 2)
        _sexFemale->setChecked(true);
}

} // namespace lumora
