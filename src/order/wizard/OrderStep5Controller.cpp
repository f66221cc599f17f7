#include "order/wizard/OrderStep5Controller.h"

#include "foundation/utils/KROUtilsUnits.h"
#include "order/wizard/OrderInfoManager.h"
#include "platform/Strings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumora {

OrderStep5Controller::OrderStep5Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    summary_->setWordWrap(true);
    layout->addWidget(summary_, 1);
}

void OrderStep5Controller::setOrderAndPostInfo(const QVariantMap& registration, const OrderInfoManager* order)
{
    QStringList lines;
    if (order)
        for (const auto& book : order->bookDataArray())
            lines.append(QStringLiteral("%1  %2  x %3").arg(book->projectName(), book->typeName()).arg(book->bookNum()));
    const auto amount = [&](const char* key, const char* label) {
        if (registration.contains(QLatin1String(key)))
            lines.append(localizedString(QLatin1String(label)) + QStringLiteral("  ")
                         + KROUtilsUnits::priceString(registration.value(QLatin1String(key)).toLongLong(), true));
    };
    amount("fee_without_tax", "STR_ORDER_CONFIRM_FEE_LBL");
    amount("discount_without_tax", "STR_ORDER_CONFIRM_DISCOUNT_LBL");
    amount("totalTax", "STR_ORDER_CONFIRM_TAX_LBL");
    amount("chargePrice_with_tax", "STR_ORDER_CONFIRM_TOTAL_LBL");
    summary_->setText(lines.join(QLatin1Char('\n')));
}

QString OrderStep5Controller::shownText() const { return summary_->text(); }

} // namespace lumora
