/*
 * Shows the head of the order form and keeps its total up to date. A change of the copy count, or
 * a notification with a new option subtotal, leads to updatePrice, which reads the price tiers
 * from the stored book attributes and formats what totalPrice returns. The option subtotal is held
 * here between notifications, so a change of copies can use the last one. An order error with one
 * of two codes leads the user back to the coupon field.
 */
#include "order/form/InputOrderView.h"

#include "foundation/AppServices.h"
#include "foundation/controls/CTextField.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/controls/NumberSpinBox.h"
#include "foundation/utils/KROUtilsUnits.h"
#include "order/form/OrderButtonImages.h"
#include "order/form/OrderFormSupport.h"
#include "platform/UserDefaults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace lumora {

using orderform::text;

namespace {

const QSize kButtonSize(96, 28);

QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

// Reads through text, so a number stored as a string and one stored as an integer both work. Blank
// or non-numeric text sets ok to false.
qint64 integerOf(const QVariant& value, bool* ok)
{
    return value.toString().trimmed().toLongLong(ok);
}

} // namespace

InputOrderView::InputOrderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InputOrderView"));
    _productLbl = named(new QLabel(text("STR_ORDER_INPUT_PRODUCT_LBL"), this), "productLbl");
    _productNameLbl = named(new QLabel(this), "productNameLbl");
    _bookNumLbl = named(new QLabel(text("STR_ORDER_INPUT_BOOKS_LBL"), this), "bookNumLbl");
    _bookNumStp = new NumberSpinBox(QRect(0, 0, 90, 24), this);
    _bookNumStp->setObjectName(QStringLiteral("bookNumStp"));
    _bookNumStp->setFixedSize(90, 24);
    _priceLbl = named(new QLabel(text("STR_ORDER_INPUT_TOTAL_LBL"), this), "priceLbl");
    _totalLbl = named(new QLabel(this), "totalLbl");
    QFont bold = _totalLbl->font();
    bold.setBold(true);
    _totalLbl->setFont(bold);
    _couponCodeLbl = named(new QLabel(text("STR_ORDER_INPUT_COUPON_LBL"), this), "couponCodeLbl");
    _couponCodeTxt = new QLineEdit(this);
    _couponCodeTxt->setObjectName(QStringLiteral("couponCodeTxt"));
    _couponCodeTxt->setMaxLength(40);
    _okBtn = new MouseOverButton(this);
    _okBtn->setObjectName(QStringLiteral("okBtn"));
    _okBtn->setText(text("STR_ORDER_INPUT_OK_BTN"));
    _deleteBtn = new MouseOverButton(this);
    _deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    _deleteBtn->setText(text("STR_ORDER_INPUT_DELETE_BTN"));
    for (MouseOverButton* button : {_okBtn, _deleteBtn})
        setOrderButtonImages(button, kButtonSize);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 12, 20, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(_productLbl, 0, 0);
    grid->addWidget(_productNameLbl, 0, 1, 1, 3);
    grid->addWidget(_bookNumLbl, 1, 0);
    grid->addWidget(_bookNumStp, 1, 1, Qt::AlignLeft);
    grid->addWidget(_priceLbl, 1, 2, Qt::AlignRight);
    grid->addWidget(_totalLbl, 1, 3);
    grid->addWidget(_couponCodeLbl, 2, 0);
    grid->addWidget(_couponCodeTxt, 2, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_deleteBtn);
    buttons->addWidget(_okBtn);
    grid->addLayout(buttons, 3, 0, 1, 4);
    // Spare width goes to the last column, which holds the total and the end of the name and
    // coupon fields.
    grid->setColumnStretch(3, 1);

    const AppServices* services = AppServices::instance();
    // Without an album the product name stays blank.
    if (services && services->getAlbumObject()) {
        const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
        _productNameLbl->setText(services->stringFromCharset(attributes.value(QStringLiteral("BookTypeValue")).toString()));
    }
    _bookNumStp->setMinValue(1, 9999);
    _bookNumStp->setIntValue(1);
    _bookNumStp->setAction([this](NumberSpinBox*) { handleNumberSpinChanged(); });
    // Fills the total for the first time, before any change of the copy count.
    updatePrice();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callbacks capture this, so their handles are kept in the view's own member.
    observers_.emplace_back(center, center.addObserver(QStringLiteral("OrderError"),
                                                       [this](const Notification& n) { couponFirstResponder(n); }));
    observers_.emplace_back(center, center.addObserver(QStringLiteral("OrderOptionalItems"), [this](const Notification& n) {
                                const qint64 subtotal = n.userInfo.value(QStringLiteral("OrderOptionalItemsSubtotal")).toLongLong();
                                // A negative value has to become 0 before the cast, or it would
                                // turn into a huge unsigned number.
                                _optionSubTotal = quint64(std::max<qint64>(0, subtotal));
                                updatePrice();
                            }));
}

// A missing key at any level gives an empty list, for which totalPrice returns the option subtotal
// alone.
QVariantList InputOrderView::priceTiers()
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("BookAttributes"))
        .value(QStringLiteral("Product"))
        .toMap()
        .value(QStringLiteral("ProductPriceArray"))
        .toList();
}

// A tier holds from its own Min up to, but not including, the Min of the next. With Min 1 at 3000
// and Min 10 at 2500, 5 copies and options of 400 give 15400, while 10 copies already use 2500.
// With fewer than two tiers no copy price is added.
std::optional<qint64> InputOrderView::totalPrice(const QVariantList& tiers, qint64 copies, qint64 optionSubtotal)
{
    if (tiers.size() < 2)
        return optionSubtotal;
    // The last tier has no upper bound and is the choice when no pair matches, which includes a
    // count below the first Min.
    qsizetype chosen = tiers.size() - 1;
    for (qsizetype i = 0; i + 1 < tiers.size(); ++i) {
        bool okLow = false;
        bool okHigh = false;
        const qint64 low = integerOf(tiers[i].toMap().value(QStringLiteral("Min")), &okLow);
        const qint64 high = integerOf(tiers[i + 1].toMap().value(QStringLiteral("Min")), &okHigh);
        // If either Min cannot be read the pair is passed over, so one bad entry rules out both
        // pairs it belongs to.
        if (okLow && okHigh && low <= copies && copies < high) {
            chosen = i;
            break;
        }
    }
    const QVariantMap tier = tiers[chosen].toMap();
    bool ok = false;
    const qint64 unit = integerOf(tier.value(QStringLiteral("Price")), &ok);
    if (tier.contains(QStringLiteral("Price")) && ok) {
        qint64 product = 0;
        qint64 sum = 0;
        // A price beyond 64 bits is no price.
        if (__builtin_mul_overflow(copies, unit, &product) || __builtin_add_overflow(product, optionSubtotal, &sum))
            return std::nullopt;
        return sum;
    }
    // Without a readable price the chosen options are still shown as a sum; with none chosen there
    // is nothing to show.
    if (optionSubtotal != 0)
        return optionSubtotal;
    return std::nullopt;
}

void InputOrderView::updatePrice()
{
    // Text that is not a number counts as 0 copies, which leaves the option subtotal when the tier
    // has a price.
    const qint64 copies = _bookNumStp->stringValue().trimmed().toLongLong();
    const std::optional<qint64> total = totalPrice(priceTiers(), copies, qint64(_optionSubTotal));
    _totalLbl->setText(total ? KROUtilsUnits::priceString(*total, true) : QStringLiteral("--円"));
}

void InputOrderView::handleNumberSpinChanged() { updatePrice(); }

// The total is the label's formatted text and not a number, so it can also be the dashes shown for
// a missing price.
QVariantMap InputOrderView::inputData() const
{
    return {{QStringLiteral("COPYCOUNT"), qint64(_bookNumStp->intValue())},
            {QStringLiteral("COUPONCD"), _couponCodeTxt->text()},
            {QStringLiteral("productName"), _productNameLbl->text()},
            {QStringLiteral("total"), _totalLbl->text()}};
}

// Selecting the whole code lets the next typing replace it. Other codes, and a missing one read as
// 0, leave the focus alone.
void InputOrderView::couponFirstResponder(const Notification& notification)
{
    const qint64 code = notification.userInfo.value(QStringLiteral("CODE")).toLongLong();
    if (code == 9800 || code == 9810) {
        _couponCodeTxt->setFocus();
        _couponCodeTxt->selectAll();
    }
}

} // namespace lumora
