#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumora {

class XmlDocument;

// The readers of the order-form and order-wizard commands' replies and the coupon normaliser.
// A reply attribute that a reader copies and the reply lacks leaves its key out.
class LOROrderReplies {
public:
    LOROrderReplies() = delete;

    // Kept when every "-" piece has five characters; otherwise regrouped by five.
    static std::optional<QString> checkCouponCD(const std::optional<QString>& code);

    // The order registration's reply: prices, the cart, items, deliveries and options, as texts.
    static QVariantMap regOrderInfoDict(const XmlDocument& reply);
    static QVariantMap getOptionsDict(const XmlDocument& reply);
    static QVariantMap getOrderNoDict(const XmlDocument& reply);
    static QVariantMap updSettlingDict(const XmlDocument& reply);
    static QVariantMap reqSettlingDict(const XmlDocument& reply);
    // {"prefecture", "city", "place"} of a "Response" whose "value" is 0; nothing otherwise.
    static std::optional<QVariantMap> addressFromZipReply(const XmlDocument& reply);
    // The delivery records of a "Response" whose "value" is 0; nothing otherwise.
    static std::optional<QVariantList> getDeliveryDateWithXml(const XmlDocument& reply);
};

} // namespace lumora
