#pragma once

#include "order/road/LOROrderAPI.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class XmlDocument;

// The order server's commands of the order form and the wizard that need no order records:
// option items, order numbers, the book-data registration and the settlement update. Each sends
// a form POST to "ORDER" and answers with a command result (0 answered, 1 refused and retry
// chosen, 2 refused and declined, 3 no reply, after the connection alert); the reply is read
// into `out` on 0.
class LOROrderFormCommands {
public:
    LOROrderFormCommands() = delete;

    static int getOptions(const QString& optGroup, QVariantMap* out);
    static int getOrderNo(qint64 clientId, const QString& cartId, QVariantMap* out);
    static int regBookData(qint64 clientId, const QString& cartId);
    // "PAYMENT" (and "COMBINI" for 2) of `payInfo`.
    static int updSettling(qint64 clientId, const QString& cartId, const QVariantMap& payInfo, QVariantMap* out);

    // --- what every command of the order form and the wizard shares ---
    // "CMD" with "CLIENTTYPE" "M" and "USERTYPE" "C" before the fields.
    static LOROrderAPI::Params withHeader(const char* command, const LOROrderAPI::Params& fields);
    // A value percent-encoded in Shift_JIS X0213; "" for none.
    static QString encoded(const QString& value);
    // Sends to "ORDER": 3 after the connection alert when no reply with a "result" came back;
    // otherwise 0 with the result code and the reply.
    static int send(const LOROrderAPI::Params& params, qint64* code, std::unique_ptr<XmlDocument>* reply);
};

} // namespace lumora
