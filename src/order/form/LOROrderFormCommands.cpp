/*
 * Sends the order form's commands to the order server and turns the answers into maps. A command
 * method builds its fields, withHeader puts the common ones in front, and runCommand sends them
 * and has the reply read. The result is 0 after a good answer, 3 when no usable reply came, and
 * otherwise what the refusal message returns, on which getOptions' caller repeats the request.
 * Output maps are written on 0 alone.
 */
#include "order/form/LOROrderFormCommands.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "order/form/LOROrderReplies.h"
#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"

#include <functional>

namespace lumora {

namespace {

// Sends, shows the connection alert or the refusal, and reads an answered reply.
int runCommand(const LOROrderAPI::Params& params, const char* formatKey,
               const std::function<void(const XmlDocument&)>& read)
{
    qint64 code = 0;
    std::unique_ptr<XmlDocument> reply;
    // send has already shown its alert, so no second one follows.
    if (LOROrderFormCommands::send(params, &code, &reply) != 0)
        return 3;
    // The user's answer to the message becomes the result, which is how a wish to retry reaches
    // the caller.
    if (code != 0)
        return LOROrderAPI::showAPIErrorMsg(code, localizedString(QLatin1String(formatKey)));
    if (read)
        read(*reply);
    return 0;
}

} // namespace

// Encodes a value by way of the Shift JIS X 0213 character set. A null result becomes an empty
// string, so the field is still sent with a value that is not null.
QString LOROrderFormCommands::encoded(const QString& value)
{
    const QString text = KROUtilsFiles::encodeURIComponentEncodingType(value, "SHIFT_JISX0213");
    return text.isNull() ? QStringLiteral("") : text;
}

LOROrderAPI::Params LOROrderFormCommands::withHeader(const char* command, const LOROrderAPI::Params& fields)
{
    LOROrderAPI::Params params = {{QStringLiteral("CMD"), QLatin1String(command)},
                                  {QStringLiteral("CLIENTTYPE"), QStringLiteral("M")},
                                  {QStringLiteral("USERTYPE"), QStringLiteral("C")}};
    // The list keeps its order, so the command name stays the first field.
    params.append(fields);
    return params;
}

// Returning 0 means that the server answered, not that it agreed: the caller must still look at
// code. On 3 the reply pointer is left untouched.
int LOROrderFormCommands::send(const LOROrderAPI::Params& params, qint64* code, std::unique_ptr<XmlDocument>* reply)
{
    qint64 errNum = 0;
    std::unique_ptr<XmlDocument> document = LOROrderAPI::orderAPI(params, &errNum);
    *code = 0;
    // A document without a result code is treated like a missing one, but with alert 2 in place of
    // the transport's error number.
    if (!document || !LOROrderAPI::resultCode(*document, code)) {
        LOROrderAPI::showErrorMsg(document ? 2 : errNum);
        return 3;
    }
    *reply = std::move(document);
    return 0;
}

// An empty group is sent as an empty field. A null out is allowed and drops the data.
int LOROrderFormCommands::getOptions(const QString& optGroup, QVariantMap* out)
{
    return runCommand(withHeader("GET_OPTIONS", {{QStringLiteral("OPTIONGROUP"), encoded(optGroup)}}),
                      "STR_ERROR_ORDER_API_FAILED_GET_OPTIONS", [out](const XmlDocument& reply) {
                          if (out)
                              *out = LOROrderReplies::getOptionsDict(reply);
                      });
}

int LOROrderFormCommands::getOrderNo(qint64 clientId, const QString& cartId, QVariantMap* out)
{
    return runCommand(withHeader("GET_ORDERNO", {{QStringLiteral("CID"), QString::number(clientId)},
                                                 {QStringLiteral("CARTID"), encoded(cartId)}}),
                      "STR_ERROR_ORDER_API_FAILED_ORDER", [out](const XmlDocument& reply) {
                          if (out)
                              *out = LOROrderReplies::getOrderNoDict(reply);
                      });
}

// No reader is passed, since the result alone matters here.
int LOROrderFormCommands::regBookData(qint64 clientId, const QString& cartId)
{
    return runCommand(withHeader("REG_BOOKDATA", {{QStringLiteral("CID"), QString::number(clientId)},
                                                  {QStringLiteral("CARTID"), encoded(cartId)}}),
                      "STR_ERROR_ORDER_API_FAILED_ORDER", {});
}

int LOROrderFormCommands::updSettling(qint64 clientId, const QString& cartId, const QVariantMap& payInfo,
                                      QVariantMap* out)
{
    // A missing payment type is sent as 0.
    const qint64 payment = payInfo.value(QStringLiteral("PAYMENT")).toLongLong();
    LOROrderAPI::Params fields = {{QStringLiteral("CID"), QString::number(clientId)},
                                  {QStringLiteral("CARTID"), encoded(cartId)},
                                  {QStringLiteral("PAYMENT"), QString::number(payment)}};
    // COMBINI goes along with payment type 2 alone; if payInfo lacks it, 0 is sent.
    if (payment == 2)
        fields.append({QStringLiteral("COMBINI"), QString::number(payInfo.value(QStringLiteral("COMBINI")).toLongLong())});
    return runCommand(withHeader("UPD_SETTLING", fields), "STR_ERROR_ORDER_API_FAILED_SETTLING",
                      [out](const XmlDocument& reply) {
                          if (out)
                              *out = LOROrderReplies::updSettlingDict(reply);
                      });
}

} // namespace lumora
