/*
 * Builds service-interface queries from the system settings and the application's version, fetches
 * the XML replies off the window's thread and leaves their reading to LOROrderReplies. The query
 * address and the fallback path are made on the calling thread, and only those strings are copied
 * into the work, so the settings are not read from the other thread. The delivery look-up has a
 * second source, a local XML file that goes through the same reader as the service's reply. Link
 * pages are only addressed and opened, with no reply read.
 */
#include "order/form/LOROrderLookups.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/form/LOROrderReplies.h"
#include "order/road/LOROrderAPI.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"
#include "platform/XmlDocument.h"
#include "platform/net/HttpClient.h"
#include "services/KROServiceQuery.h"

#include <QDir>
#include <QUrl>

#include <functional>

namespace lumora {

namespace {

QString serviceBase()
{
    // Without an AppServices instance the base address is derived from an empty settings map.
    const AppServices* services = AppServices::instance();
    return KROServiceQuery::serviceBaseUrl(services ? services->systemSettingKRODic() : QVariantMap());
}

// `work`'s result, made off the window's thread (see runAwayFromMainThreadAndWait).
template <class T>
T awayFromTheWindows(const std::function<T()>& work)
{
    // `result` is captured by reference, which holds only because the call below waits for the
    // work to end. T must be default-constructible, and callers name it because a lambda does not
    // deduce a std::function argument.
    T result{};
    runAwayFromMainThreadAndWait([&result, &work] { result = work(); });
    return result;
}

} // namespace

QString LOROrderLookups::versionText()
{
    const AppServices* services = AppServices::instance();
    QStringList parts;
    for (const char* name : {"version-major", "version-minor", "version-revision", "version-build"})
        parts.append(services ? services->getSystemValue(QLatin1String(name)) : QString());
    return parts.join(QLatin1Char('.'));
}

std::optional<QVariantMap> LOROrderLookups::getAddressOfZip(const QString& postCode)
{
    const QString url = KROServiceQuery::queryUrl(serviceBase(), QStringLiteral("ZIP"),
                                                  {{QStringLiteral("PARAM"), postCode}}, versionText());
    // The request and the reading of its reply, however it is made, happen off the window's thread.
    return awayFromTheWindows<std::optional<QVariantMap>>([url]() -> std::optional<QVariantMap> {
        const std::unique_ptr<XmlDocument> reply = LOROrderAPI::getXmlDocFromUrl(url);
        // A missing document and a reply not marked as answered both end as nullopt, so the caller
        // cannot tell them apart.
        if (!reply)
            return std::nullopt;
        return LOROrderReplies::addressFromZipReply(*reply);
    });
}

QString LOROrderLookups::defaultDeliveryFilePath()
{
    return KROUtilsPaths::orderRootFilePath() + QStringLiteral("/order_defaultDelivery.xml");
}

std::optional<QVariantList> LOROrderLookups::getDeliveryDateForZip(const QString& postCode)
{
    const QString url = KROServiceQuery::queryUrl(serviceBase(), QStringLiteral("DELIVERY"),
                                                  {{QStringLiteral("PARAM"), QString()},
                                                   {QStringLiteral("ZIPCD"), postCode}},
                                                  versionText());
    const QString fallbackPath = defaultDeliveryFilePath();
    return awayFromTheWindows<std::optional<QVariantList>>([url, fallbackPath]() -> std::optional<QVariantList> {
        if (const std::unique_ptr<XmlDocument> reply = LOROrderAPI::getXmlDocFromUrl(url)) {
            // An answered reply without usable records is an empty list, not nullopt, and is
            // returned as it is. Only a missing document or an unanswered reply falls through to
            // the file.
            if (std::optional<QVariantList> records = LOROrderReplies::getDeliveryDateWithXml(*reply))
                return records;
        }
        const std::unique_ptr<XmlDocument> fallback = XmlDocument::fromFile(fallbackPath);
        if (!fallback)
            return std::nullopt;
        return LOROrderReplies::getDeliveryDateWithXml(*fallback);
    });
}

QString LOROrderLookups::linkAddress(const QString& param)
{
    return KROServiceQuery::queryUrl(serviceBase(), QStringLiteral("LINK"), {{QStringLiteral("PARAM"), param}},
                                     versionText());
}

bool LOROrderLookups::openLinkPage(const QString& param)
{
    const QString address = linkAddress(param);
    // The test comes before the browser is involved: a refused address answers false and nothing
    // is opened.
    if (!net::HttpClient::isAllowedUrl(address))
        return false;
    return Workspace::openUrl(QUrl(address));
}

} // namespace lumora
