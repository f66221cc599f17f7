#pragma once

#include "order/road/LOROrderAPI.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace lumora {

class XmlDocument;

// The store service and the payment service's card-token endpoint beside the order server: the
// store user id, the store checks and registration, the report to the order server, and the
// card-token request with its reply. Card data goes only to the token endpoint, over https;
// passwords and card fields are never logged or kept.
class LOROrderStore {
public:
    LOROrderStore() = delete;

    // The store user id of an account's user id of decimal digits: the id with its check value,
    // plus the service's offset, in base 36. Nothing for an id that is not all digits or whose
    // number does not fit in 63 bits.
    static std::optional<QString> storeUserId(const QString& userId, qint64 offset);
    // The check value (1 to 10) of a text of decimal digits.
    static int storeCheckValue(const QString& digits);
    static QString base36(quint64 value);

    // The store POST (the "STORE" address plus the command): error number 2 and no request for
    // an empty set; the error numbers of the order server's requests otherwise, a status
    // outside 2xx included.
    static std::unique_ptr<XmlDocument> storeAPI(const LOROrderAPI::Params& params, qint64* errNum);
    // "reg_store": the reply's "result" text, "" when no reply was readable; then `failure` holds
    // what the dialog names ("HTTP 500" for a refusing status, "Connect Error" otherwise).
    static QString postStores(const LOROrderAPI::Params& params, QString* failure = nullptr);
    // "chk_store": the store address and mail checked; the reply's "result" text or "", with
    // `failure` as above.
    static QString checkStore(const QString& storeUserId, const QString& storeUrl, const QString& storeMail,
                              QString* failure = nullptr);
    // "REG_STOREFLG": the store reported to the order server; true when it answered "result" 0.
    // Otherwise `failure` holds what the window names: the refusing status ("HTTP 500"), "Connect
    // Error" without an answer, or the server's result code.
    static bool registerStoreFlag(const QString& storeUserId, const QString& subdomain, const QString& mailAddress,
                                  QString* failure = nullptr);

    // The JSON POST to the card-token endpoint; the parsed reply (fragments allowed) or nothing,
    // also for a status outside 2xx (error number: that status).
    static std::optional<QVariant> postAPIOfJson(const QVariantMap& object, qint64* errNum);
    // A token reply: "token" and "token_expire_date" when "status" is "success"; otherwise
    // nothing, with the reply's "message" in `message`.
    struct Token {
        QString token;
        QString expireDate;
    };
    static std::optional<Token> tokenFromReply(const QVariant& reply, QString* message);
};

} // namespace lumora
