/*
 * Builds the payment controls, keeps them in step with the chosen radio and converts their state
 * to and from the payment dictionary. A user's click and a restored dictionary both end in
 * setHideOfPaymentContoroller, the one place that switches radios and fields together after
 * construction. Radio tags and dictionary codes are different numberings, translated in inputData
 * and setPaymentInfo. The pop-ups must be filled before a dictionary is applied, because restoring
 * selects among existing items; the constructor does this.
 */
#include "order/form/OrderPaymentPanel.h"

#include "order/LOROrderShopCodes.h"
#include "order/form/OrderFormSupport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace lumora {

using orderform::text;

OrderPaymentPanel::OrderPaymentPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentPanel"));
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    codRdo_ = static_cast<QRadioButton*>(named(new QRadioButton(text("STR_ORDER_INPUT_COD_RDO"), this), "codRdo"));
    codDscLbl_ = static_cast<QLabel*>(named(new QLabel(this), "codDscLbl"));
    orderform::setFormattedText(codDscLbl_, "STR_ORDER_INPUT_COD_DSC_LBL");
    creditRdo_ =
        static_cast<QRadioButton*>(named(new QRadioButton(text("STR_ORDER_INPUT_CREDIT_RDO"), this), "creditRdo"));
    creditCardNumLbl_ =
        static_cast<QLabel*>(named(new QLabel(text("STR_ORDER_INPUT_CREDIT_CARDNUM_LBL"), this), "creditCardNumLbl"));
    creditCardNumTxt_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "creditCardNumTxt"));
    creditCardNumTxt_->setMaxLength(19);
    creditExpireLbl_ =
        static_cast<QLabel*>(named(new QLabel(text("STR_ORDER_INPUT_CREDIT_EXPIER_LBL"), this), "creditExpireLbl"));
    creditExpireMonPop_ = static_cast<QComboBox*>(named(new QComboBox(this), "creditExpireMonPop"));
    creditExpireYearPop_ = static_cast<QComboBox*>(named(new QComboBox(this), "creditExpireYearPop"));
    csRdo_ = static_cast<QRadioButton*>(named(new QRadioButton(text("STR_ORDER_INPUT_CS_LBL"), this), "csRdo"));
    csDscLbl_ = static_cast<QLabel*>(named(new QLabel(this), "csDscLbl"));
    orderform::setFormattedText(csDscLbl_, "STR_ORDER_INPUT_CS_EXP_LBL");
    csShopPop_ = static_cast<QComboBox*>(named(new QComboBox(this), "csShopPop"));

    group_ = new QButtonGroup(this);
    // These ids are the tags that setHideOfPaymentContoroller and paymentTag use, so the three
    // places must change together.
    group_->addButton(codRdo_, 0);
    group_->addButton(creditRdo_, 1);
    group_->addButton(csRdo_, 2);
    // The signal idClicked comes from clicks, not from setChecked, so restoring a payment does not
    // emit paymentChosen. The controls are switched first, so a listener already finds them in
    // their new state.
    connect(group_, &QButtonGroup::idClicked, this, [this](int tag) {
        setHideOfPaymentContoroller(tag);
        Q_EMIT paymentChosen(tag);
    });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setColumnMinimumWidth(0, 24);
    layout->setColumnStretch(2, 1);
    int row = 0;
    layout->addWidget(codRdo_, row++, 0, 1, 3);
    layout->addWidget(codDscLbl_, row++, 1, 1, 2);
    layout->addWidget(creditRdo_, row++, 0, 1, 3);
    layout->addWidget(creditCardNumLbl_, row, 1);
    layout->addWidget(creditCardNumTxt_, row++, 2);
    auto* expiry = new QHBoxLayout;
    expiry->addWidget(creditExpireMonPop_);
    expiry->addWidget(creditExpireYearPop_);
    expiry->addStretch(1);
    layout->addWidget(creditExpireLbl_, row, 1);
    layout->addLayout(expiry, row++, 2);
    layout->addWidget(csRdo_, row++, 0, 1, 3);
    layout->addWidget(csShopPop_, row++, 1, 1, 2, Qt::AlignLeft);
    layout->addWidget(csDscLbl_, row++, 1, 1, 2);

    // No radio is on at the start, so the fields begin in the same state that a tag outside 0 to 2
    // would give them.
    creditCardNumTxt_->setReadOnly(true);
    creditCardNumTxt_->setEnabled(false);
    creditExpireMonPop_->setEnabled(false);
    creditExpireYearPop_->setEnabled(false);
    csShopPop_->setEnabled(false);
    initCreditDatePop();
    fillShopPop();
}

void OrderPaymentPanel::setHideOfPaymentContoroller(qint64 tag)
{
    // An exclusive group refuses to uncheck its last checked button. Without lifting that for a
    // moment, a tag such as -1 would leave the old radio on.
    group_->setExclusive(false);
    codRdo_->setChecked(tag == 0);
    creditRdo_->setChecked(tag == 1);
    csRdo_->setChecked(tag == 2);
    group_->setExclusive(true);
    // Fields of a method not chosen are disabled but keep their contents, so switching away and
    // back loses nothing.
    creditCardNumTxt_->setReadOnly(tag != 1);
    creditCardNumTxt_->setEnabled(tag == 1);
    creditExpireMonPop_->setEnabled(tag == 1);
    creditExpireYearPop_->setEnabled(tag == 1);
    csShopPop_->setEnabled(tag == 2);
}

int OrderPaymentPanel::paymentTag() const
{
    if (codRdo_->isChecked())
        return 0;
    if (creditRdo_->isChecked())
        return 1;
    if (csRdo_->isChecked())
        return 2;
    return -1;
}

void OrderPaymentPanel::initCreditDatePop()
{
    // Emptying both lists first lets this run again without doubling the items; with an invalid
    // date they stay empty.
    creditExpireYearPop_->clear();
    creditExpireMonPop_->clear();
    const QDate today = orderform::today();
    if (!today.isValid())
        return;
    // Starting in 2025, the items run 25 to 99, then 00 to 24, so each two-digit year appears
    // exactly once and a stored title can match only one item.
    for (int i = 0; i < 100; ++i)
        creditExpireYearPop_->addItem(QString::asprintf("%02d", (today.year() + i) % 100));
    for (int month = 1; month <= 12; ++month)
        creditExpireMonPop_->addItem(QString::asprintf("%02d", month));
    // The defaults are therefore the current year and January, not the current month.
    creditExpireYearPop_->setCurrentIndex(0);
    creditExpireMonPop_->setCurrentIndex(0);
}

void OrderPaymentPanel::fillShopPop()
{
    // Item 0 is no choice; the input check refuses it.
    LOROrderShopCodes::fillShopPop(csShopPop_, QString());
}

// The card entries are filled whichever radio is on, so a reader must go by PAYMENT. COMBINI stays
// 0 unless the convenience store is chosen, and PAYMENT stays 0 when no radio is on.
QVariantMap OrderPaymentPanel::inputData() const
{
    qint64 payment = 0;
    qint64 combini = 0;
    if (codRdo_->isChecked()) {
        payment = 1;
    } else if (creditRdo_->isChecked()) {
        payment = 3;
    } else if (csRdo_->isChecked()) {
        payment = 2;
        combini = LOROrderShopCodes::combiniOf(csShopPop_);
    }
    return {{QStringLiteral("PAYMENT"), payment},
            {QStringLiteral("CARDNO"), creditCardNumTxt_->text()},
            {QStringLiteral("EXPIRE_M"), creditExpireMonPop_->currentText()},
            {QStringLiteral("EXPIRE_Y"), creditExpireYearPop_->currentText()},
            {QStringLiteral("COMBINI"), combini}};
}

void OrderPaymentPanel::setPaymentInfo(const QVariantMap& info)
{
    // An empty dictionary means nothing is stored, and the panel keeps its present state.
    if (info.isEmpty())
        return;
    // Any code other than 2 or 3, a missing one included, selects cash on delivery. A dictionary
    // taken with no radio on (PAYMENT 0) thus comes back with that radio on.
    qint64 tag = 0;
    const qint64 payment = info.value(QStringLiteral("PAYMENT")).toLongLong();
    if (payment == 2) {
        LOROrderShopCodes::selectCombini(csShopPop_, info.value(QStringLiteral("COMBINI")));
        tag = 2;
    } else if (payment == 3) {
        creditCardNumTxt_->setText(info.value(QStringLiteral("CARDNO")).toString());
        // An expiry text that is not among the items leaves the pop-up's selection as it was.
        orderform::selectItemWithTitle(creditExpireYearPop_, info.value(QStringLiteral("EXPIRE_Y")).toString());
        orderform::selectItemWithTitle(creditExpireMonPop_, info.value(QStringLiteral("EXPIRE_M")).toString());
        tag = 1;
    }
    // Code 3 arrives here as tag 1, which turns the credit radio on and opens the card fields just
    // filled.
    setHideOfPaymentContoroller(tag);
}

OrderPaymentPanel::Incomplete OrderPaymentPanel::checkInput()
{
    // Only the method whose radio is on is checked. The focus moves before returning, so the field
    // is ready for typing after the caller's alert.
    if (creditRdo_->isChecked() && creditCardNumTxt_->text().isEmpty()) {
        creditCardNumTxt_->setFocus();
        creditCardNumTxt_->selectAll();
        return CardNumberMissing;
    }
    if (csRdo_->isChecked() && !LOROrderShopCodes::hasChosenShop(csShopPop_))
        return ShopMissing;
    return Complete;
}

// Only the number is emptied; the expiry selection and the chosen radio stay.
void OrderPaymentPanel::clearCardData() { creditCardNumTxt_->clear(); }

} // namespace lumora
