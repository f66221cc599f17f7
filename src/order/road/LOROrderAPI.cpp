// The order server's transport: form POSTs, streamed multipart uploads with their retries, the
// XML GET, and the address of each endpoint.
#include "order/road/LOROrderAPI.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/road/LOROrderMultipartBody.h"
#include "output/driver/KROInfoPageText.h"
#include "platform/MainThread.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/net/HttpClient.h"

#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace lumora {

namespace {

// Replies of the order server are small documents.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

struct BuiltInAddress {
    const char* key;
    const char* address;
};

// Where each endpoint is when the settings name none: the service's own hosts.
constexpr BuiltInAddress kBuiltInAddresses[] = {
    {"ORDER", "https://order.zudidodi.example/orderserv_book.php"},
    {"EXTENDORDER", "https://order.zudidodi.example/extend/orderserv_book_extend.php"},
    {"STORE", "https://store.zudidodi.example/api/"},
    {"TOKENSERVER", "https://token.zudidodi.example/4gtoken"},
};

// Guards `s_tuning`, which an upload worker may read while another thread sets it.
std::mutex s_tuningMutex;
LOROrderAPI::Tuning s_tuning;

// Read afresh on each call, so changed settings reach the next request. Without application
// services the section is empty and the built-in addresses apply.
QVariantMap urlSection()
{
    const AppServices* services = AppServices::instance();
    if (!services)
        return {};
    return services->systemSettingKRODic().value(QStringLiteral("URL")).toMap();
}

QString builtInAddress(const QString& key)
{
    // A key without a row gets the address of the first row, so "ORDER" has to stay first in the
    // table.
    for (const BuiltInAddress& entry : kBuiltInAddresses)
        if (key == QLatin1String(entry.key))
            return QString::fromLatin1(entry.address);
    return QString::fromLatin1(kBuiltInAddresses[0].address);
}

} // namespace

std::unique_ptr<XmlDocument> LOROrderAPI::replyDocument(const QByteArray& bytes, qint64* errNum)
{
    // The stateless decoder also reports a sequence cut off at the end of the bytes, so a
    // truncated reply fails here instead of losing its last character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // The error number stays as the caller set it, often 0. Callers therefore have to test the
    // returned document, not the number alone.
    if (decoder.hasError())
        return nullptr;
    std::unique_ptr<XmlDocument> document = XmlDocument::fromData(text.toUtf8());
    if (!document || document->rootElement().isNull()) {
        if (errNum)
            *errNum = 2;
        return nullptr;
    }
    return document;
}

namespace {

// A transport failure is a reply that never came; a reply with any HTTP status is an answer.
bool completed(const net::HttpResponse& response)
{
    return response.ok() || response.error == net::HttpError::HttpStatus;
}

// A status outside 2xx is a failed command whatever its body says: the server did not do it.
bool refusedByStatus(const net::HttpResponse& response, qint64* errNum)
{
    if (response.error != net::HttpError::HttpStatus)
        return false;
    KROUtilsPaths::writeKROLog(QStringLiteral("Order server status:%1").arg(response.status));
    // A status that fits the range is passed on as it is, so 503 gives 503. One outside 100 to
    // 599, such as 999, becomes 2, because `httpStatusOf` could not recognise it later.
    if (errNum)
        *errNum = LOROrderAPI::httpStatusOf(response.status) ? response.status : 2;
    return true;
}

net::HttpOptions formOptions()
{
    const LOROrderAPI::Tuning tuning = LOROrderAPI::tuning();
    net::HttpOptions options;
    options.timeoutMs = tuning.formTimeoutMs;
    options.connectTimeoutMs = tuning.connectTimeoutMs;
    options.maxResponseBytes = kMaxReplyBytes;
    // With no redirects allowed, a form that may carry a password or session goes to the requested
    // address and no further.
    options.maxRedirects = 0;
    return options;
}

// Sends one form POST without retries. If the text cannot be encoded, nothing is sent and the
// error number is 1, the same as for a failed request.
std::unique_ptr<XmlDocument> sendForm(const QString& address, const LOROrderAPI::Params& params, qint64* errNum)
{
    const std::optional<QByteArray> body = LOROrderAPI::formBody(params);
    if (!body) {
        if (errNum)
            *errNum = 1;
        return nullptr;
    }
    // The wait for the server and the reading of its reply, however it is made, happen off the
    // window's thread; the log-in and the other commands are sent from it.
    std::unique_ptr<XmlDocument> document;
    // Starts from the caller's number, because `replyDocument` leaves it alone for a reply that is
    // not UTF-8. The public methods set it to 0 before they come here.
    qint64 error = errNum ? *errNum : 0;
    // The locals can be captured by reference because this call returns after the work is done;
    // for the same reason `document` and `error` need no lock.
    runAwayFromMainThreadAndWait([&address, &body, &document, &error] {
        const net::HttpResponse response =
            net::HttpClient(formOptions()).post(address, *body, "application/x-www-form-urlencoded");
        if (!completed(response)) {
            error = 1;
            return;
        }
        if (refusedByStatus(response, &error))
            return;
        document = LOROrderAPI::replyDocument(response.body, &error);
    });
    if (errNum)
        *errNum = error;
    return document;
}

bool stopped(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// The wait between attempts, cut short by a stop.
void pauseBetweenAttempts(const LOROrderAPI::Tuning& tuning, const std::atomic<bool>* cancel)
{
    // A hook that is set receives the whole pause in one call, and the stop flag is not looked at
    // until it returns.
    if (tuning.pause) {
        tuning.pause(tuning.retryPauseMs);
        return;
    }
    // Sleeping in short steps lets a stop take effect within about 50 ms. The last step is cut to
    // what remains: a pause of 120 ms sleeps 50, 50 and 20.
    constexpr int kStepMs = 50;
    for (int waited = 0; waited < tuning.retryPauseMs && !stopped(cancel); waited += kStepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStepMs, tuning.retryPauseMs - waited)));
}

// Builds the body once and offers it up to `uploadAttempts` times. Only a transport failure leads
// to another attempt; a refused status or any completed reply, even an unreadable one, ends the
// upload at once, since the server has already answered.
std::unique_ptr<XmlDocument> sendMultipart(const QString& address, const LOROrderAPI::Params& params,
                                           LOROrderMultipartBody::Encoding encoding, qint64* errNum,
                                           const std::atomic<bool>* cancel)
{
    QString problem;
    const std::optional<LOROrderMultipartBody> body = LOROrderMultipartBody::build(params, encoding, &problem);
    if (!body) {
        // An unreadable PDF is never sent as an empty part.
        KROUtilsPaths::writeKROLog(QStringLiteral("Upload:%1").arg(problem));
        if (errNum)
            *errNum = 1;
        return nullptr;
    }
    const LOROrderAPI::Tuning tuning = LOROrderAPI::tuning();
    net::HttpOptions options;
    // A large PDF may rightly take a long time, so the limit is put on the time without progress,
    // not on the whole transfer.
    options.timeoutMs = 0;
    options.stallTimeoutMs = tuning.uploadStallTimeoutMs;
    options.connectTimeoutMs = tuning.connectTimeoutMs;
    options.maxResponseBytes = kMaxReplyBytes;
    options.maxRedirects = 0;
    options.cancel = cancel;
    const net::HttpClient client(options);
    net::UploadSource source;
    source.size = body->size();
    // A stop also ends the transfer at its next read, before the next piece goes out.
    source.read = [&body, cancel](qint64 offset, char* buffer, qint64 max) {
        return stopped(cancel) ? -1 : body->read(offset, buffer, max);
    };
    for (int attempt = 0; attempt < tuning.uploadAttempts && !stopped(cancel); ++attempt) {
        const net::HttpResponse response = client.postStream(address, body->contentType(), source);
        // Checked before the response is looked at: a stop during the transfer counts as stopped
        // even if a reply came, and the broken transfer is not logged as a network failure.
        if (stopped(cancel))
            break;
        if (refusedByStatus(response, errNum))
            return nullptr;
        if (completed(response))
            return LOROrderAPI::replyDocument(response.body, errNum);
        KROUtilsPaths::writeKROLog(QStringLiteral("Upload:%1").arg(response.message));
        pauseBetweenAttempts(tuning, cancel);
    }
    if (stopped(cancel))
        KROUtilsPaths::writeKROLog(QStringLiteral("Upload:stopped"));
    // Reached when the attempts are used up and when the run was stopped; both give 1, so a caller
    // that must tell them apart looks at its own cancel flag.
    if (errNum)
        *errNum = 1;
    return nullptr;
}

} // namespace

LOROrderAPI::Tuning LOROrderAPI::tuning()
{
    // Returns a copy, so a request already running keeps the values it started with when
    // `setTuning` is called.
    std::lock_guard<std::mutex> lock(s_tuningMutex);
    return s_tuning;
}

void LOROrderAPI::setTuning(const Tuning& tuning)
{
    std::lock_guard<std::mutex> lock(s_tuningMutex);
    s_tuning = tuning;
}

// The settings come first and the built-in table second. An entry that is present but empty counts
// as missing.
QString LOROrderAPI::baseAddress(const QString& typeKey)
{
    const QVariantMap section = urlSection();
    const QString address = section.value(typeKey).toString();
    if (!address.isEmpty())
        return address;
    // "LUDB_API" has no built-in row. Without its own setting it follows the "ORDER" setting, so
    // an installation that moved the order server moves this one too.
    if (typeKey == QLatin1String("LUDB_API")) {
        const QString order = section.value(QStringLiteral("ORDER")).toString();
        return order.isEmpty() ? builtInAddress(QStringLiteral("ORDER")) : order;
    }
    return builtInAddress(typeKey);
}

std::optional<QByteArray> LOROrderAPI::formBody(const Params& params)
{
    QString text;
    for (const LOROrderParam& param : params) {
        // The separator goes before each field but the first, giving for example
        // CMD=AUTH_USER&CLIENTTYPE=W. Values must arrive percent-encoded, because a raw "&" or "="
        // in one would split the field.
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += param.name + QLatin1Char('=') + param.value;
    }
    // An empty list is a valid empty body, which is different from the missing value that stands
    // for text that could not be encoded.
    if (text.isEmpty())
        return QByteArray();
    return KROInfoPageText::encode(text, KROInfoPageText::kShiftJisCodePage);
}

bool LOROrderAPI::resultCode(const XmlDocument& reply, qint64* code)
{
    bool found = false;
    // Surrounding spaces are accepted, so " 0 " reads as 0, while an empty or non-numeric text
    // makes the method return false and leaves `code` unchanged.
    const QString text = reply.rootElement().attributeForName(QStringLiteral("result"), &found).trimmed();
    bool numeric = false;
    const qint64 value = text.toLongLong(&numeric);
    if (!found || !numeric)
        return false;
    if (code)
        *code = value;
    return true;
}

std::unique_ptr<XmlDocument> LOROrderAPI::postAPI(const Params& params, qint64* errNum, const QString& typeKey)
{
    // Cleared first so that a number left from an earlier request is not taken for the outcome of
    // this one.
    if (errNum)
        *errNum = 0;
    return sendForm(baseAddress(typeKey), params, errNum);
}

std::unique_ptr<XmlDocument> LOROrderAPI::orderAPI(const Params& params, qint64* errNum)
{
    return postAPI(params, errNum, QStringLiteral("ORDER"));
}

std::unique_ptr<XmlDocument> LOROrderAPI::newOrderAPI(const Params& params, const QString& paramCmd, qint64* errNum)
{
    // Tests whether the key is there, not whether it has a value. An empty "LUDB_API" entry still
    // ends at the "ORDER" address through the fallback in `baseAddress`.
    const QString key = urlSection().contains(QStringLiteral("LUDB_API")) ? QStringLiteral("LUDB_API")
                                                                          : QStringLiteral("ORDER");
    return newPostAPI(params, errNum, key, paramCmd);
}

std::unique_ptr<XmlDocument> LOROrderAPI::newPostAPI(const Params& params, qint64* errNum, const QString& typeKey,
                                                     const QString& paramCmd)
{
    if (errNum)
        *errNum = 0;
    // The command is appended without a separator, so the configured address has to end in a way
    // that allows it.
    return sendForm(baseAddress(typeKey) + paramCmd, params, errNum);
}

std::unique_ptr<XmlDocument> LOROrderAPI::newPdfFileUpload(const Params& params, const QString& paramCmd,
                                                           qint64* errNum, const std::atomic<bool>* cancel)
{
    if (errNum)
        *errNum = 0;
    return sendMultipart(baseAddress(QStringLiteral("LUDB_API")) + paramCmd, params,
                         LOROrderMultipartBody::Encoding::ShiftJis, errNum, cancel);
}

// Takes no cancel flag, so the call returns after an answer or after the last attempt, which with
// the default tuning can include several pauses of five seconds.
std::unique_ptr<XmlDocument> LOROrderAPI::pdfFileUpload(const Params& params, qint64* errNum)
{
    if (errNum)
        *errNum = 0;
    return sendMultipart(baseAddress(QStringLiteral("EXTENDORDER")), params, LOROrderMultipartBody::Encoding::Utf8,
                         errNum, nullptr);
}

std::unique_ptr<XmlDocument> LOROrderAPI::postTo(const QString& address, const Params& params, qint64* errNum)
{
    if (errNum)
        *errNum = 0;
    return sendForm(address, params, errNum);
}

std::unique_ptr<XmlDocument> LOROrderAPI::uploadTo(const QString& address, const Params& params, bool utf8,
                                                   qint64* errNum, const std::atomic<bool>* cancel)
{
    if (errNum)
        *errNum = 0;
    return sendMultipart(address, params,
                         utf8 ? LOROrderMultipartBody::Encoding::Utf8 : LOROrderMultipartBody::Encoding::ShiftJis, errNum,
                         cancel);
}

// Runs on the calling thread with a limit of five seconds and one attempt. A failed request, a
// refused status and an unreadable reply all come back as null, with no number to tell them apart.
std::unique_ptr<XmlDocument> LOROrderAPI::getXmlDocFromUrl(const QString& url)
{
    net::HttpOptions options;
    options.timeoutMs = 5000;
    options.maxResponseBytes = kMaxReplyBytes;
    options.bypassCache = true;
    const net::HttpResponse response = net::HttpClient(options).get(url);
    if (!response.ok())
        return nullptr;
    return LOROrderAPI::replyDocument(response.body, nullptr);
}

} // namespace lumora
