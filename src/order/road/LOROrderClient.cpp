/*
 * Passes the print output's order calls on to LOROrderAPI and flattens an upload's XML reply into
 * a map of its root element's attributes. An upload without a usable answer leaves an error number
 * in lastErrNum_, and showConnectionError shows the alert for that number, so it belongs after a
 * failed upload. The number is atomic, so uploading and alerting may happen on different threads.
 */
#include "order/road/LOROrderClient.h"

#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "services/KROConfigurationData.h"

namespace lumora {

namespace {

std::optional<QVariantMap> rootAttributes(const std::unique_ptr<XmlDocument>& reply)
{
    // Nothing means no reply at all; a reply whose root has no attributes still gives an empty
    // map, and the callers tell the two apart.
    if (!reply)
        return std::nullopt;
    QVariantMap attributes;
    const QMap<QString, QString> all = reply->rootElement().attributes();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        attributes.insert(it.key(), it.value());
    return attributes;
}

} // namespace

std::optional<QVariantMap> LOROrderClient::orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                             const std::atomic<bool>* cancel)
{
    qint64 errNum = 0;
    const std::optional<QVariantMap> reply =
        rootAttributes(LOROrderAPI::orderPdfUploadNew(path, authUserDict, &errNum, cancel));
    // A reply lacking "result" is recorded as 2, no reply as whatever number the call left in
    // errNum. A reply with "result" keeps the earlier number.
    if (!reply || !reply->contains(QStringLiteral("result")))
        lastErrNum_ = reply ? 2 : errNum;
    return reply;
}

std::optional<QVariantMap> LOROrderClient::orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                              const QString& lorId, const std::atomic<bool>* cancel)
{
    qint64 errNum = 0;
    const std::optional<QVariantMap> reply =
        rootAttributes(LOROrderAPI::orderPdfUploadNew2(path, authUserDict, lorId, &errNum, cancel));
    if (!reply || !reply->contains(QStringLiteral("result")))
        lastErrNum_ = reply ? 2 : errNum;
    return reply;
}

int LOROrderClient::pdfUpload(const QString& path, const QVariantMap& orderData)
{
    return LOROrderAPI::pdfUpload(path, orderData);
}

void LOROrderClient::showNewAPIErrorMsg(int code) { LOROrderAPI::showNewAPIErrorMsg(code); }

void LOROrderClient::showConnectionError() { LOROrderAPI::showErrorMsg(lastErrNum_.load()); }

void LOROrderClient::showOrderNotSent()
{
    LOROrderAPI::runAlert({localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")),
                           localizedString(QStringLiteral("STR_ORDER_NOT_SENT")),
                           {localizedString(QStringLiteral("STR_COMMON_OK_BTN"))}});
}

int LOROrderClient::languagePdfEncoding() const
{
    // A missing or non-numeric entry gives 0.
    return KROConfigurationData::sharedInstance().languageInfoDic().value(QStringLiteral("pdfencoding")).toInt();
}

} // namespace lumora
