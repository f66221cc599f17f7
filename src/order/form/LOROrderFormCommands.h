#pragma once

#include <QString>
#include <QVariantMap>

namespace lumora {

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
};

} // namespace lumora
