#include "order/wizard/OrderStep2Controller.h"

#include "foundation/utils/KROUtilsUnits.h"
#include "order/wizard/OrderOptionalItem.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

namespace {

QString amountText(qint64 amount)
{
    return KROUtilsUnits::priceString(amount, false) + localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL"));
}

} // namespace

OrderStep2Controller::OrderStep2Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_ITEMS_LBL")), this));
    layout->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_DSC_LBL")), this));
    auto* link = new QLabel(QStringLiteral("<a href=\"options\">%1</a>")
                                .arg(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_LINK_LBL")).toHtmlEscaped()),
                            this);
    connect(link, &QLabel::linkActivated, this, [] { OrderWizardLinks::openServiceLink(QStringLiteral("4306")); });
    layout->addWidget(link);
    auto* scroll = new QScrollArea(this);
    auto* area = new QWidget;
    rows_ = new QGridLayout(area);
    rows_->setAlignment(Qt::AlignTop);
    scroll->setWidget(area);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    auto* subtotal = new QHBoxLayout;
    subtotal->addWidget(new QLabel(localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_SUBTOTAL_LBL")), this));
    _optSubtotalValueLbl = new QLabel(this);
    subtotal->addWidget(_optSubtotalValueLbl);
    subtotal->addStretch();
    layout->addLayout(subtotal);
    createOptionalItems();
}

OrderStep2Controller::~OrderStep2Controller() = default;

void OrderStep2Controller::createOptionalItems()
{
    _optSubtotalValueLbl->setText(QStringLiteral("0") + localizedString(QStringLiteral("STR_ORDER_INPUT_OPTION_PRICE_LBL")));
    QVariantMap reply;
    int result = 1;
    for (int attempt = 0; result == 1 && attempt < 100; ++attempt)
        result = OrderWizardCommands::current().getOptions(&reply);
    if (result != 0)
        return;
    _optionalInfoArray = reply.value(QStringLiteral("optItemInfoArray")).toList();
    QVariantList sorted = _optionalInfoArray;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("optSortNo")).toLongLong() < b.toMap().value(QStringLiteral("optSortNo")).toLongLong();
    });
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QVariantMap info = sorted[i].toMap();
        auto row = std::make_unique<OrderOptionalItem>();
        auto* name = new QLabel(info.value(QStringLiteral("optName")).toString());
        name->setWordWrap(true);
        name->setFixedWidth(186);
        auto* count = new QComboBox;
        const qint64 max = std::clamp<qint64>(info.value(QStringLiteral("optMaxCopyCnt")).toLongLong(), 0, 999);
        for (qint64 n = 0; n <= max; ++n)
            count->addItem(QString::number(n), n);
        count->setCurrentIndex(0);
        connect(count, &QComboBox::currentIndexChanged, this, [this] { changeOptionSubtotal(); });
        auto* price = new QLabel(amountText(info.value(QStringLiteral("optUnitprice")).toLongLong()));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows_->addWidget(name, int(i), 0);
        rows_->addWidget(price, int(i), 1);
        rows_->addWidget(count, int(i), 2);
        row->setNameLbl(name);
        row->setNumPop(count);
        row->setUnitPriceLbl(price);
        row->setItemInfoDic(info);
        _optionalItemArray.push_back(std::move(row));
    }
    _optDefaultImgUrl = reply.value(QStringLiteral("optDefImgUrl")).toString();
}

qint64 OrderStep2Controller::subtotal() const
{
    qint64 sum = 0;
    for (const auto& row : _optionalItemArray)
        sum += row->numberOfOrderItem() * row->itemInfoDic().value(QStringLiteral("optUnitprice")).toLongLong();
    return sum;
}

void OrderStep2Controller::changeOptionSubtotal()
{
    const qint64 sum = subtotal();
    _optSubtotalValueLbl->setText(amountText(sum));
    NotificationCenter::defaultCenter().post(QStringLiteral("OrderOptionalItems"), {},
                                             {{QStringLiteral("OrderOptionalItemsSubtotal"), sum}}, this);
}

QVariantMap OrderStep2Controller::inputOptionData() const
{
    QVariantList entries;
    for (const auto& row : _optionalItemArray) {
        const qint64 count = row->numberOfOrderItem();
        if (count == 0)
            continue;
        entries.append(QVariantMap{{QStringLiteral("SUBITEMCD"), row->itemInfoDic().value(QStringLiteral("optGoodsCd"))},
                                   {QStringLiteral("COPYCOUNT"), QString::number(count)},
                                   {QStringLiteral("optName"), row->itemInfoDic().value(QStringLiteral("optName"))}});
    }
    return {{QStringLiteral("SUBITEMCOUNT"), QString::number(entries.size())},
            {QStringLiteral("optionInfoArray"), entries}};
}

} // namespace lumora
