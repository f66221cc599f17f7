/*
 * Fills the final page of the order wizard from the settlement and the payment data. setShowString
 * starts the banner loader, then hands the base class a callback that builds the replacements for
 * the payment's template. Meanwhile the loader reports banner entries to bannerEntrySeen, which
 * keeps one link for getOrderLink1. That link is the state shared between the two threads, so
 * linkMutex_ guards it.
 */
#include "order/finish/OrderStep7Controller.h"

#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"

#include <QLabel>

namespace lumora {

namespace {

QString text(const char* key) { return localizedString(QLatin1String(key)); }

} // namespace

OrderFinishView::OrderFinishView(QWidget* parent) : LOROrderFinishedView(parent)
{
    setObjectName(QStringLiteral("OrderFinishView"));
    captionLbl()->setText(text("STR_ORDER_DONE_CAPTION"));
}

void OrderFinishView::setShowString(const QVariantMap& settling, const QVariantMap& orderData)
{
    startBannerLoader();
    const qint64 payment = orderData.value(QStringLiteral("PAYMENT")).toLongLong();
    // The callback captures by reference, so it may only run while this call is active.
    showTemplate(payment, [&] {
        QString number = orderData.value(QStringLiteral("orderNo0")).toString();
        const qint64 books = orderData.value(QStringLiteral("orderBookCnt")).toLongLong();
        // The message counts the further books: with 3 books it gets 2.
        if (books > 1)
            number += QLatin1Char(' ') + LOROrderAPI::formatMessage(text("STR_ORDER_DONE_ORDER_NUMBER"), {QString::number(books - 1)});
        // Keep the pieces in the order of the template's markers, since each marker is searched
        // for after the previous one.
        std::vector<Replacement> pieces = {{QStringLiteral("[ORDER_NUMBER]"), bold(number)}};
        if (payment == 2) {
            pieces.push_back({QStringLiteral("[UNDER_LINE_MESSAGE]"),
                              QStringLiteral("<u>") + plain(text("STR_ORDER_DONE_UNDER_LINE_MESSAGE")) + QStringLiteral("</u>")});
            pieces.push_back({QStringLiteral("[SHOP_NAME]"), bold(shopName(orderData.value(QStringLiteral("COMBINI"))))});
            pieces.push_back({QStringLiteral("[RECEIPT_NUMBER]"), bold(settling.value(QStringLiteral("checkNo")).toString())});
            pieces.push_back({QStringLiteral("[PAYMENT_URL]"),
                              link(text("STR_ORDER_CONFIRM_CLICK_HERE"), settling.value(QStringLiteral("checkURL")).toString())});
            pieces.push_back({QStringLiteral("[RED_MESSAGE]"), QStringLiteral("<span style=\"color:red\">")
                                                                   + plain(text("STR_ORDER_DONE_RED_MESSAGE"))
                                                                   + QStringLiteral("</span>")});
        }
        return pieces;
    });
}

QString OrderFinishView::getOrderLink1() const
{
    std::lock_guard<std::mutex> lock(linkMutex_);
    return orderLink1_;
}

void OrderFinishView::bannerEntrySeen(const QString& id, const QVariantMap& entry)
{
    const QString link = entry.value(QStringLiteral("link")).toString();
    // An entry without a link leaves an earlier link in place.
    if (id == QLatin1String("order1") && !link.isEmpty()) {
        std::lock_guard<std::mutex> lock(linkMutex_);
        orderLink1_ = link;
    }
}

} // namespace lumora
