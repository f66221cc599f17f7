// The service-interface queries the shell sends itself: product pictures, banners, news; and
// the pages of the service opened in the browser.
#include "app/delegate/KROAppllicationDelegate.h"

#include "services/KROServiceQuery.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"

#include <QUrl>

namespace lumora {

QString KROAppllicationDelegate::serviceVersionString() const
{
    return getSystemValue(QStringLiteral("version-major")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-minor")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-revision")) + QLatin1Char('.')
           + getSystemValue(QStringLiteral("version-build"));
}

QString KROAppllicationDelegate::serviceQueryUrl(const QString& command, const QVariantMap& values) const
{
    return KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(systemSetting_), command, values,
                                     serviceVersionString());
}

QVariantMap KROAppllicationDelegate::getImageInfoOfParam(const QString& value)
{
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("GETIMAGE")));
    if (!reply)
        return {};
    return KROServiceQuery::imageInfoFromReply(*reply, value, getSystemValue(QStringLiteral("language")))
        .value_or(QVariantMap());
}

std::optional<QVariantMap> KROAppllicationDelegate::getBannerInfo(QStringList* vals)
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
    const QVariantMap values{{QStringLiteral("BOOKTYPE"), attributes.value(QStringLiteral("BookTypeKey"))},
                             {QStringLiteral("SIZE"), attributes.value(QStringLiteral("SizeKey"))},
                             {QStringLiteral("PAGE"), attributes.value(QStringLiteral("PageKey"))},
                             {QStringLiteral("FINISH"), attributes.value(QStringLiteral("FinishKey"))},
                             {QStringLiteral("PURPOSE"), bannerPurpose_},
                             {QStringLiteral("WEB"), bannerWeb_}};
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("GETBANNER"), values));
    if (!reply)
        return std::nullopt;
    return KROServiceQuery::bannerInfoFromReply(*reply, vals);
}

QVariantMap KROAppllicationDelegate::getNewsInfo(const QString& kind)
{
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("NEWS")));
    if (!reply)
        return {};
    QString title;
    QString url;
    const std::optional<QVariantMap> info = KROServiceQuery::newsInfoFromReply(*reply, kind, &title, &url);
    if (!info)
        return {};
    if (kind == QLatin1String("banner")) {
        if (!title.isNull())
            newsBannerTitleStr_ = title;
        if (!url.isNull())
            newsBannerUrlStr_ = url;
    }
    return *info;
}

void KROAppllicationDelegate::fetchNewsOnOpening()
{
    const std::optional<QByteArray> reply = KROServiceQuery::send(serviceQueryUrl(QStringLiteral("NEWS")));
    if (!reply)
        return;
    QString title;
    QString url;
    if (KROServiceQuery::newsInfoFromReply(*reply, QStringLiteral("banner"), &title, &url))
        setNewsInfo(url, title);
}

bool KROAppllicationDelegate::checkServerConnect(const QString& host) const
{
    (void)host;
    return true;
}

bool KROAppllicationDelegate::openServiceLink(const QString& param) const
{
    const QString address = serviceQueryUrl(QStringLiteral("LINK"), {{QStringLiteral("PARAM"), param}});
    if (!net::HttpClient::isAllowedUrl(address) || !urlOpener_)
        return false;
    return urlOpener_(QUrl(address, QUrl::StrictMode));
}

} // namespace lumora
