#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumora {

class OrderInfoManager;

// The order-server commands the wizard sends, as one replaceable set: the real commands by
// default; the wizard's tests put in their own answers for the branches a loopback service
// cannot easily give. Results are command results: 0 answered, 1 refused and retry chosen, 2
// refused and declined, 3 no reply (each command shows its own alert).
struct OrderWizardCommands {
    // "REG_ORDERINF": the session, the order, the reply.
    std::function<int(const QVariantMap& session, const OrderInfoManager& order, QVariantMap* reply)> regOrderInfo;
    // "REQ_SETTLING2" and "UPD_SETTLING" with the payment dictionary.
    std::function<int(const QVariantMap& payment, QVariantMap* reply)> reqSettling2;
    std::function<int(const QVariantMap& payment, QVariantMap* reply)> updSettling;
    std::function<int(QVariantMap* reply)> getOptions;
    // The post-code search and the delivery dates of a post code; nothing without an answer.
    std::function<std::optional<QVariantMap>(const QString& zip)> addressOfZip;
    std::function<std::optional<QVariantList>(const QString& zip)> deliveryDateForZip;
    // "GET_ORDERNO", one "PDF_UPLOAD" of one book's PDF ("orderNo" in `orderData`), "REG_BOOKDATA".
    std::function<int(const QVariantMap& payment, QVariantMap* reply)> getOrderNo;
    std::function<int(const QString& path, const QVariantMap& orderData)> pdfUpload;
    std::function<int(const QVariantMap& payment)> regBookData;

    // The set in use; `reset` puts back the real commands.
    static OrderWizardCommands& current();
    static OrderWizardCommands real();
    static void reset();
};

// Addresses the wizard opens in the user's browser: its own service-interface links ("LINK"
// with a page number) and the order link of the finished order, which is opened only when it is
// https. Tests install an opener to see them.
namespace OrderWizardLinks {

// "<LINK base>?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=<page>&VER=<version>".
QString serviceLink(const QString& page);
void openServiceLink(const QString& page);
// False (nothing opened) for any address that is not https.
bool openServerLink(const QString& address);
void setOpener(std::function<void(const QUrl&)> opener);

} // namespace OrderWizardLinks

// The alert of the order windows through the order client's presenter: title key, message
// text, button keys; the index of the button chosen.
int orderWizardAlert(const QString& message, const QString& informative, const QStringList& buttonKeys);
// The input-error alert: "STR_ORDER_INPUT_ERR" used as a format with one value.
void orderWizardInputError(const QString& value);

} // namespace lumora
