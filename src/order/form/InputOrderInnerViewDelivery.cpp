// The order form body's lower block: payment and the delivery date and time.
#include "order/form/InputOrderInnerBottomView.h"
#include "order/form/InputOrderInnerView.h"
#include "order/form/InputOrderTextField.h"
#include "order/form/LOROrderLookups.h"
#include "order/form/OrderFormSupport.h"
#include "order/form/OrderPaymentPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumora {

using orderform::text;

// Needs _bottomView to be set already, since the layout and the widgets hang from it. The two
// delivery pop-ups are left empty here; setDeliveryPopsWithReset gives them their entries, and
// until then the count checks in setDeliveryPopEnabled keep it from selecting an entry that isn't
// there.
void InputOrderInnerView::buildBottomBlock()
{
    QWidget* bottom = _bottomView;
    auto* layout = new QVBoxLayout(bottom);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(8);

    _paymentPanel = new OrderPaymentPanel(bottom);
    _paymentPanel->setHideOfPaymentContoroller(0);
    // Connected after the panel's starting state is set, because the slot uses the delivery
    // pop-ups, which are still null at this point. It also reads the post code fields and
    // _postOtherAddressChk, so those must exist before a payment can be chosen.
    connect(_paymentPanel, &OrderPaymentPanel::paymentChosen, this, [this](int) { setDeliveryPopEnabled(); });
    layout->addWidget(_paymentPanel);

    // The option area: captions and rows placed by `createOptionalItems`.
    _optionArea = new QWidget(bottom);
    _optionArea->setObjectName(QStringLiteral("optionArea"));
    _optItemsLbl = new QLabel(text("STR_ORDER_INPUT_OPTION_ITEMS_LBL"), _optionArea);
    _optItemsLbl->setObjectName(QStringLiteral("optItemsLbl"));
    QFont bold = _optItemsLbl->font();
    bold.setBold(true);
    _optItemsLbl->setFont(bold);
    _optDscLbl = new QLabel(text("STR_ORDER_INPUT_OPTION_DSC_LBL"), _optionArea);
    _optDscLbl->setObjectName(QStringLiteral("optDscLbl"));
    _optDscLbl->setWordWrap(true);
    _optDscLinkLbl = new QLabel(_optionArea);
    _optDscLinkLbl->setObjectName(QStringLiteral("optDscLinkLbl"));
    orderform::setLinkText(_optDscLinkLbl, text("STR_ORDER_INPUT_OPTION_LINK_LBL"));
    _optSubtotalLbl = new QLabel(_optionArea);
    _optSubtotalLbl->setObjectName(QStringLiteral("optSubtotalLbl"));
    _optSubtotalPriceLbl = new QLabel(_optionArea);
    _optSubtotalPriceLbl->setObjectName(QStringLiteral("optSubtotalPriceLbl"));
    _optSubtotalPriceLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _optItemImg = new QLabel(_optionArea);
    _optItemImg->setObjectName(QStringLiteral("optItemImg"));
    _optItemImg->setAlignment(Qt::AlignCenter);
    _optItemImg->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(_optionArea);
    _bottomView->setOptDscLinkLbl(_optDscLinkLbl);

    _deliverySeparatorLine = new QFrame(bottom);
    _deliverySeparatorLine->setObjectName(QStringLiteral("deliverySeparatorLine"));
    _deliverySeparatorLine->setFrameShape(QFrame::HLine);
    _deliverySeparatorLine->setFrameShadow(QFrame::Sunken);
    layout->addWidget(_deliverySeparatorLine);

    _deliveryLbl = new QLabel(text("STR_ORDER_INPUT_DELIVERY_LBL"), bottom);
    _deliveryLbl->setObjectName(QStringLiteral("deliveryLbl"));
    _deliveryDatePop = new QComboBox(bottom);
    _deliveryDatePop->setObjectName(QStringLiteral("deliveryDatePop"));
    _deliveryDatePop->setMinimumWidth(180);
    _deliveryTimePop = new QComboBox(bottom);
    _deliveryTimePop->setObjectName(QStringLiteral("deliveryTimePop"));
    _deliveryTimePop->setMinimumWidth(140);
    auto* pops = new QHBoxLayout;
    pops->addWidget(_deliveryLbl);
    pops->addSpacing(12);
    pops->addWidget(_deliveryDatePop);
    pops->addWidget(_deliveryTimePop);
    pops->addStretch(1);
    layout->addLayout(pops);
    _deliveryDscLbl = new QLabel(bottom);
    _deliveryDscLbl->setObjectName(QStringLiteral("deliveryDscLbl"));
    orderform::setFormattedText(_deliveryDscLbl, "STR_ORDER_INPUT_DELIVERY_DSC_LBL");
    layout->addWidget(_deliveryDscLbl);
    // activated fires only when the user picks an entry, not on clear, addItem or setCurrentIndex,
    // so refilling the list in code does not run selectDeliveryDatePop halfway through.
    connect(_deliveryDatePop, qOverload<int>(&QComboBox::activated), this,
            &InputOrderInnerView::selectDeliveryDatePop);
}

// The panel is updated first because setDeliveryPopEnabled reads the payment tag back from it.
void InputOrderInnerView::pushPaymentRdoBtn(int tag)
{
    _paymentPanel->setHideOfPaymentContoroller(tag);
    setDeliveryPopEnabled();
}

// The code that counts for delivery: the other address's while its box is on, otherwise the
// customer's. The halves are joined without a separator, so "123" and "4567" give "1234567".
QString InputOrderInnerView::activePostCode() const
{
    if (_postOtherAddressChk->isChecked())
        return _postCode_OtherTxt1->text() + _postCode_OtherTxt2->text();
    return _postCodeTxt1->text() + _postCodeTxt2->text();
}

bool InputOrderInnerView::isPostCodeCorrect() const
{
    const QString code = activePostCode();
    // The length needs its own check, since a six-character "123456" would pass the range test
    // below.
    if (code.size() != 7)
        return false;
    bool ok = false;
    const qint64 value = code.toLongLong(&ok);
    // Leading zeros vanish in the number, so the lower bound works on what remains: "0010000"
    // becomes 10000 and passes, "0009999" becomes 9999 and fails. Text that is not a number leaves
    // ok false.
    return ok && value >= 10000 && value <= 9999999;
}

// Opens both pop-ups only when the active post code is correct and the payment tag is not 2.
// Closing them also goes back to the first entry, so a choice made earlier does not linger in a
// disabled pop-up.
void InputOrderInnerView::setDeliveryPopEnabled()
{
    const int tag = _paymentPanel->paymentTag();
    const bool store = tag == 2;
    const bool open = isPostCodeCorrect() && !store;
    _deliveryDatePop->setEnabled(open);
    _deliveryTimePop->setEnabled(open);
    if (!open) {
        if (_deliveryDatePop->count() > 0)
            _deliveryDatePop->setCurrentIndex(0);
        if (_deliveryTimePop->count() > 0)
            _deliveryTimePop->setCurrentIndex(0);
    }
}

// Puts placeholders in both lists first, then replaces them if the lookup answers. With an
// incorrect code or no answer the placeholders stay. Payment plays no part in the lookup, so under
// tag 2 the lists are filled but disabled, and another payment can open them without a new
// request.
void InputOrderInnerView::setDeliveryPopsWithReset(bool reset)
{
    const QString code = activePostCode();
    if (!reset && _previousPostCode && *_previousPostCode == code)
        return;
    _deliveryDatePop->clear();
    _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"));
    _deliveryTimePop->clear();
    _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    // The old answer goes together with the entries that index into it, so selectDeliveryDatePop
    // cannot pair a placeholder with records of an earlier post code.
    _deliveryInfoArray.reset();
    setDeliveryPopEnabled();
    if (!isPostCodeCorrect())
        return;
    std::optional<QVariantList> answer = LOROrderLookups::getDeliveryDateForZip(code);
    if (answer) {
        _deliveryInfoArray = std::move(answer);
        _deliveryDatePop->clear();
        _deliveryTimePop->clear();
        for (qsizetype i = 0; i < _deliveryInfoArray->size(); ++i) {
            const QVariantMap record = _deliveryInfoArray->at(i).toMap();
            if (!record.contains(QStringLiteral("deliveryDateDic")))
                continue;
            const QString title =
                record.value(QStringLiteral("deliveryDateDic")).toMap().value(QStringLiteral("deliveryDateString")).toString();
            // Each entry carries its record's index, because skipped records shift the rows: if
            // record 0 has no date, record 1 sits in row 0 with data 1.
            if (!title.isEmpty())
                _deliveryDatePop->addItem(title, qint64(i));
        }
        if (_deliveryDatePop->count() > 0)
            _deliveryDatePop->setCurrentIndex(0);
        // With no usable date the index falls back to 0, so the first record's times are still
        // listed; the range check below covers an empty answer.
        const qint64 entry = _deliveryDatePop->count() > 0 ? _deliveryDatePop->currentData().toLongLong() : 0;
        if (entry >= 0 && entry < _deliveryInfoArray->size()) {
            const QVariantList times = _deliveryInfoArray->at(entry).toMap().value(QStringLiteral("DeliveryTimeArray")).toList();
            for (qsizetype t = 0; t < times.size(); ++t) {
                const QString title = times.at(t).toMap().value(QStringLiteral("deliveryTimeString")).toString();
                if (!title.isEmpty())
                    _deliveryTimePop->addItem(title, qint64(t));
            }
        }
    }
    // Neither list is left empty, so there is an entry to show and to return to.
    if (_deliveryDatePop->count() == 0)
        _deliveryDatePop->addItem(text("STR_ORDER_INPUT_DELIVERY_DATE"));
    if (_deliveryTimePop->count() == 0)
        _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    setDeliveryPopEnabled();
}

void InputOrderInnerView::selectDeliveryDatePop()
{
    // Noted before the list is cleared. The title is kept rather than the row, as the same time
    // can sit in a different row for another date.
    const QString noted = _deliveryTimePop->currentText();
    bool ok = false;
    // The placeholder carries no data, so ok turns false and the time list stays as it is.
    const qint64 entry = _deliveryDatePop->currentData().toLongLong(&ok);
    if (_deliveryInfoArray && ok && entry >= 0 && entry < _deliveryInfoArray->size()) {
        const QVariantMap record = _deliveryInfoArray->at(entry).toMap();
        // A record without this key keeps the times already listed, while one with an empty array
        // clears them and ends up with the placeholder.
        if (record.contains(QStringLiteral("DeliveryTimeArray"))) {
            _deliveryTimePop->clear();
            const QVariantList times = record.value(QStringLiteral("DeliveryTimeArray")).toList();
            for (qsizetype t = 0; t < times.size(); ++t) {
                const QString title = times.at(t).toMap().value(QStringLiteral("deliveryTimeString")).toString();
                if (!title.isEmpty())
                    _deliveryTimePop->addItem(title, qint64(t));
            }
        }
    }
    if (_deliveryTimePop->count() == 0)
        _deliveryTimePop->addItem(text("STR_ORDER_INPUT_DELIVERY_TIME"));
    orderform::selectItemWithTitle(_deliveryTimePop, noted);
}

} // namespace lumora
