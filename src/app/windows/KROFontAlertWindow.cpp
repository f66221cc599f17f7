/*
 * Gives the base alert's Cancel button a different job: the override builds a help address from
 * the settings and the version and passes it to the opener. It never calls done, so the modal run
 * goes on until something else ends it.
 */
#include "app/windows/KROFontAlertWindow.h"

#include "foundation/AppServices.h"
#include "platform/Workspace.h"

#include <QUrl>

namespace lumora {

namespace {

// The service's help page when the settings name no "LINK".
constexpr const char* kDefaultLinkAddress = "http://127.0.0.1:18080/if.php";

} // namespace

KROFontAlertWindow::KROFontAlertWindow(const AppServices* services, QWidget* parent)
    : KROAlertWindow(parent), services_(services)
{
    opener_ = [](const QString& address) {
        const QUrl url(address);
        // Only web addresses go to the browser.
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            Workspace::openUrl(url);
    };
}

QString KROFontAlertWindow::helpAddress(const AppServices& services)
{
    // A missing section or key turns into an empty map or string on the way, so one isEmpty check
    // covers every gap.
    QString link = services.systemSettingKRODic().value(QStringLiteral("URL")).toMap().value(QStringLiteral("LINK")).toString();
    if (link.isEmpty())
        link = QLatin1String(kDefaultLinkAddress);
    const QString version = services.versionString();
    // Encoding keeps the version inside its own parameter: "1.0 b" becomes "1.0%20b".
    return link + QStringLiteral("?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1&PARAM=4305&VER=") +
           QString::fromLatin1(QUrl::toPercentEncoding(version));
}

void KROFontAlertWindow::onCancelButton()
{
    if (services_ && opener_)
        opener_(helpAddress(*services_));
}

} // namespace lumora
