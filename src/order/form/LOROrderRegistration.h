#pragma once

#include "order/road/LOROrderAPI.h"

#include <QVariantMap>

#include <optional>

namespace lumora {

class OrderInfoManager;

// The order registration ("REG_ORDERINF") of the order form and of the order wizard, the
// account's name and telephone taken over from a registered order, and the settlement with a
// card token ("REQ_SETTLING2"). Command results as every order-server command: 0 answered, 1
// refused and retry chosen, 2 refused and declined, 3 no reply (after the connection alert).
class LOROrderRegistration {
public:
    LOROrderRegistration() = delete;

    // The form's fields, in the order they are sent. `account` carries "clientID"; `dataInfo1`
    // "COUPONCD" and "COPYCOUNT"; `dataInfo2` "itemInfo", "orderInfo", "destInfo", "payInfo",
    // "optionInfo" and "dlvDateTimeInfo"; `appInfo` the four version parts; `productInfo`
    // "ProductCode".
    static LOROrderAPI::Params regOrderInfoParams(const QVariantMap& account, const QVariantMap& dataInfo1,
                                                  const QVariantMap& dataInfo2, const QVariantMap& appInfo,
                                                  const QVariantMap& productInfo);
    // The wizard's fields: one block per book that has its order album (the books come in the
    // order of the order albums 0, 1, ...).
    static LOROrderAPI::Params regOrderInfo2Params(const QVariantMap& account, const OrderInfoManager& order,
                                                   const QVariantMap& appInfo);

    // Registers the order; on 0 `reply` holds the registration reply and the account takes the
    // orderer's name and telephone. A refusal posts "OrderError" with "CODE" after its alert.
    static int regOrderInfo(const QVariantMap& account, const QVariantMap& dataInfo1, const QVariantMap& dataInfo2,
                            QVariantMap* reply, const QVariantMap& appInfo, const QVariantMap& productInfo);
    // The same for the wizard; a refusal with 9230 (the service ended) shows its own alert,
    // answers 2 and posts nothing.
    static int regOrderInfo2(const QVariantMap& account, const OrderInfoManager& order, QVariantMap* reply,
                             const QVariantMap& appInfo, const QVariantMap& productInfo);

    // "Name" ("ORDER_NAME1" and "ORDER_NAME2" joined by one blank) and "Tel" ("ORDER_TEL"
    // without "-") merged into the stored user information; its other entries stay.
    static void updateAccount(const QVariantMap& orderer);

    // The card data the token endpoint is sent: nothing unless "PAYMENT" is 3 and a card number
    // is given.
    static std::optional<QVariantMap> makeDictOfCardData(const QVariantMap& creditData);
    // "REQ_SETTLING2" of the wizard's payment data ("clientID", "cartID", "PAYMENT" and, for a
    // card, the card fields). A card is first turned into a token by the token endpoint; the
    // security code is dropped from `creditData` once it was sent. On 0 `out` holds the
    // settlement reply.
    static int reqSettling2(QVariantMap* creditData, QVariantMap* out);
};

} // namespace lumora
