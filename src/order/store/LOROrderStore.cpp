/*
 * Computes store user ids and carries the requests of the store form and the card token. The store
 * commands meet in storePost, which encodes the form, sends it away from the main thread and
 * parses the XML reply; registerStoreFlag goes through LOROrderAPI::orderAPI instead, and
 * postAPIOfJson sends JSON. Error numbers travel up through `errNum`, and failureText turns them
 * into the words a dialog can show. There is no shared state, so calls do not depend on each
 * other.
 */
#include "order/store/LOROrderStore.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/net/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace lumora {

namespace {

constexpr int kStoreTimeoutMs = 5000;

// Percent-encodes a value for the form in the server's character set; a null answer from the
// encoder becomes an empty, non-null text.
QString encoded(const QString& value)
{
    const QString text = KROUtilsFiles::encodeURIComponentEncodingType(value, "SHIFT_JISX0213");
    return text.isNull() ? QStringLiteral("") : text;
}

QString resultText(const std::unique_ptr<XmlDocument>& reply)
{
    return reply ? reply->rootElement().attributeForName(QStringLiteral("result")) : QStringLiteral("");
}

// No reply, or a status outside 2xx whatever its body says: the server did not do the command.
bool failed(const net::HttpResponse& response, qint64* error)
{
    if (response.ok())
        return false;
    // Only an HttpStatus error carries a status worth reporting. Other failures, such as a lost
    // connection, get the plain number 1, which keeps them apart from the 0 of success.
    const int status = response.error == net::HttpError::HttpStatus ? LOROrderAPI::httpStatusOf(response.status) : 0;
    if (status)
        KROUtilsPaths::writeKROLog(QStringLiteral("Store status:%1").arg(status));
    *error = status ? status : 1;
    return true;
}

// The code the store dialog names when a request got no answer it can read.
QString failureText(qint64 errNum)
{
    const int status = LOROrderAPI::httpStatusOf(errNum);
    return status ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("Connect Error");
}

// Leaves `errNum` at the caller's value unless something fails, so callers set it to 0 first. A
// form that cannot be encoded gives error 1 and sends nothing.
std::unique_ptr<XmlDocument> storePost(const QString& address, const LOROrderAPI::Params& params, qint64* errNum)
{
    const std::optional<QByteArray> body = LOROrderAPI::formBody(params);
    if (!body) {
        if (errNum)
            *errNum = 1;
        return nullptr;
    }
    net::HttpOptions options;
    options.timeoutMs = kStoreTimeoutMs;
    options.connectTimeoutMs = kStoreTimeoutMs;
    // With no redirects followed, the form, which can hold the store password, goes only to the
    // address given here.
    options.maxRedirects = 0;
    options.maxResponseBytes = 1024 * 1024;
    // Sent and read off the window's thread, which keeps painting and firing its timers.
    std::unique_ptr<XmlDocument> document;
    qint64 error = errNum ? *errNum : 0;
    // The locals are captured by reference, which works only because this call waits until the
    // lambda has ended.
    runAwayFromMainThreadAndWait([&address, &body, &options, &document, &error] {
        const net::HttpResponse response =
            net::HttpClient(options).post(address, *body, "application/x-www-form-urlencoded");
        if (failed(response, &error))
            return;
        document = LOROrderAPI::replyDocument(response.body, &error);
    });
    if (errNum)
        *errNum = error;
    return document;
}

} // namespace

// Counts positions from the right, starting at 1, and weighs the even ones by 3; a character that
// is no digit counts as 0. For "12345" the odd positions give 5+3+1 = 9 and the even ones 4+2 = 6,
// so 9+18 = 27 and the answer is 10-7 = 3. A sum ending in 0 gives 10, not 0.
int LOROrderStore::storeCheckValue(const QString& digits)
{
    int odd = 0;
    int even = 0;
    for (qsizetype i = digits.size() - 1, position = 1; i >= 0; --i, ++position) {
        const int digit = digits.at(i).digitValue();
        (position % 2 == 1 ? odd : even) += digit < 0 ? 0 : digit;
    }
    return 10 - (odd + 3 * even) % 10;
}

QString LOROrderStore::base36(quint64 value)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The loop below would leave zero as an empty text.
    if (value == 0)
        return QStringLiteral("0");
    QString out;
    while (value > 0) {
        // Remainders come lowest digit first, hence the prepend: 75 gives 3, then 2, and reads
        // "23".
        out.prepend(QLatin1Char(kDigits[value % 36]));
        value /= 36;
    }
    return out;
}

// The check value is appended as text, not added. "12345" becomes 123453; with an offset of 1000
// that is 124453, or "2O11" in base 36.
std::optional<QString> LOROrderStore::storeUserId(const QString& userId, qint64 offset)
{
    // Tested by hand because toLongLong() would also take a sign or surrounding spaces.
    for (const QChar c : userId)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // 64 bits: the id with its check value overflows 32 bits from about nine digits on.
    bool ok = false;
    const qint64 number = (userId + QString::number(storeCheckValue(userId))).toLongLong(&ok);
    // The limit is compared by subtraction, since number + offset could itself overflow. The
    // negative offset is ruled out first, as it would make that subtraction overflow.
    if (!ok || offset < 0 || number > std::numeric_limits<qint64>::max() - offset)
        return std::nullopt;
    return base36(quint64(number + offset));
}

std::unique_ptr<XmlDocument> LOROrderStore::storeAPI(const LOROrderAPI::Params& params, qint64* errNum)
{
    if (errNum)
        *errNum = 0;
    if (params.isEmpty()) {
        if (errNum)
            *errNum = 2;
        return nullptr;
    }
    QString command;
    // The command is taken from the set for the address and also stays in the form body. If CMD
    // occurs twice, the last one names the address.
    for (const LOROrderParam& param : params)
        if (param.name == QLatin1String("CMD"))
            command = param.value;
    return storePost(LOROrderAPI::baseAddress(QStringLiteral("STORE")) + command, params, errNum);
}

QString LOROrderStore::postStores(const LOROrderAPI::Params& params, QString* failure)
{
    qint64 errNum = 0;
    const QString result = resultText(storeAPI(params, &errNum));
    // A non-empty result clears `failure` even when it is an error code of the server, so callers
    // must still compare the result with "0".
    if (failure)
        *failure = result.isEmpty() ? failureText(errNum) : QString();
    return result;
}

// Sends no CMD parameter: the command is fixed in the address, which is why it calls storePost
// directly instead of storeAPI.
QString LOROrderStore::checkStore(const QString& storeUserId, const QString& storeUrl, const QString& storeMail,
                                  QString* failure)
{
    const LOROrderAPI::Params params = {{QStringLiteral("LU_USERID"), encoded(storeUserId)},
                                        {QStringLiteral("STORE_URL"), encoded(storeUrl)},
                                        {QStringLiteral("STORE_MAIL"), encoded(storeMail)}};
    qint64 errNum = 0;
    const QString result = resultText(
        storePost(LOROrderAPI::baseAddress(QStringLiteral("STORE")) + QStringLiteral("chk_store"), params, &errNum));
    if (failure)
        *failure = result.isEmpty() ? failureText(errNum) : QString();
    return result;
}

bool LOROrderStore::registerStoreFlag(const QString& storeUserId, const QString& subdomain, const QString& mailAddress,
                                      QString* failure)
{
    const LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("REG_STOREFLG")},
                                        {QStringLiteral("CLIENTTYPE"), QStringLiteral("M")},
                                        {QStringLiteral("USERTYPE"), QStringLiteral("C")},
                                        {QStringLiteral("SUBDOMAIN"), encoded(subdomain)},
                                        {QStringLiteral("MAILADDRESS"), encoded(mailAddress)},
                                        {QStringLiteral("CID"), encoded(storeUserId)}};
    qint64 errNum = 0;
    const std::unique_ptr<XmlDocument> reply = LOROrderAPI::orderAPI(params, &errNum);
    qint64 code = -1;
    const bool answered = reply && LOROrderAPI::resultCode(*reply, &code);
    // Three outcomes: no readable answer gives the transport's text, code 0 gives a null text, and
    // another code is given as its number, so 5 becomes "5".
    if (failure)
        *failure = !answered ? failureText(errNum) : code == 0 ? QString() : QString::number(code);
    return answered && code == 0;
}

// Nothing with error number 0 means that the object was empty and no request was made, or that the
// reply could not be parsed as JSON.
std::optional<QVariant> LOROrderStore::postAPIOfJson(const QVariantMap& object, qint64* errNum)
{
    if (errNum)
        *errNum = 0;
    if (object.isEmpty())
        return std::nullopt;
    const QByteArray body = QJsonDocument::fromVariant(object).toJson(QJsonDocument::Indented);
    net::HttpOptions options;
    options.timeoutMs = 30000;
    options.maxRedirects = 0;
    options.maxResponseBytes = 1024 * 1024;
    // Card data travels only over https (the client refuses plain http beyond this machine).
    const QString address = LOROrderAPI::baseAddress(QStringLiteral("TOKENSERVER"));
    std::optional<QVariant> read;
    qint64 error = 0;
    // Sent and read off the window's thread, which keeps painting and firing its timers.
    runAwayFromMainThreadAndWait([&address, &body, &options, &read, &error] {
        const net::HttpResponse response = net::HttpClient(options).post(address, body, "application/json");
        // A refusal by status is no token, whatever its body says.
        if (failed(response, &error))
            return;
        // Fragments are allowed: a bare value is wrapped to be read.
        QJsonParseError error;
        const QJsonDocument whole = QJsonDocument::fromJson(response.body, &error);
        if (error.error == QJsonParseError::NoError) {
            read = whole.toVariant();
            return;
        }
        // A body of "abc" in quotes is read as ["abc"] and its one element taken. The size test
        // refuses a body such as 1,2, which only becomes valid JSON through the brackets.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + response.body + "]", &error);
        if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
            read = wrapped.array().first().toVariant();
    });
    if (errNum)
        *errNum = error;
    return read;
}

std::optional<LOROrderStore::Token> LOROrderStore::tokenFromReply(const QVariant& reply, QString* message)
{
    // A reply that is no object converts to an empty map, so it ends as a failure with an empty
    // message.
    const QVariantMap object = reply.toMap();
    if (object.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
        Token token{object.value(QStringLiteral("token")).toString(), object.value(QStringLiteral("token_expire_date")).toString()};
        // A success without a token is treated as a failure, so a returned Token has a non-empty
        // token text.
        if (!token.token.isEmpty())
            return token;
    }
    if (message)
        *message = object.value(QStringLiteral("message")).toString();
    return std::nullopt;
}

} // namespace lumora
