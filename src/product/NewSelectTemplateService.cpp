/*
 * Builds the addresses of the two template queries and saves their replies as files. A caller gets
 * an address from one of the link functions, which add the service's base address and the
 * application version, and passes it to fetchReply, which returns the path of the saved file. The
 * files are the only state kept between calls.
 */
#include "product/NewSelectTemplateService.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialPaths.h"
#include "platform/AtomicFile.h"
#include "services/KROServiceQuery.h"

#include <QFile>

namespace lumora {

QString NewSelectTemplateService::applicationVersion()
{
    const AppServices* services = AppServices::instance();
    // The three dots are what four empty version values joined by "." would give, so the text
    // keeps its form.
    if (!services)
        return QStringLiteral("...");
    return services->versionString();
}

namespace {

QString baseUrl()
{
    const AppServices* services = AppServices::instance();
    return KROServiceQuery::serviceBaseUrl(services ? services->systemSettingKRODic() : QVariantMap());
}

} // namespace

QString NewSelectTemplateService::detailLinkPath(const QString& groupID)
{
    return KROServiceQuery::queryUrl(baseUrl(), QStringLiteral("GETTEMPLATEGROUP_DETAIL"),
                                     {{QStringLiteral("PARAM"), QStringLiteral("4208")},
                                      {QStringLiteral("GROUP_ID"), groupID}},
                                     applicationVersion());
}

QString NewSelectTemplateService::templateLinkPath(const QString& groupID, const QString& bookType,
                                                   const QString& bookSize)
{
    return KROServiceQuery::queryUrl(baseUrl(), QStringLiteral("GETTEMPLATE"),
                                     {{QStringLiteral("GROUP_ID"), groupID},
                                      {QStringLiteral("BTYPE"), bookType},
                                      {QStringLiteral("BSIZE"), bookSize}},
                                     applicationVersion());
}

QString NewSelectTemplateService::fetchReply(const QString& address, const char* fileName)
{
    const QString folder = LORMaterialPaths::groupListFolder();
    const QString path = folder + QLatin1Char('/') + QLatin1String(fileName);
    // A reply from an earlier visit must never stand in for this one.
    QFile::remove(path);
    const std::optional<QByteArray> body = KROServiceQuery::send(address);
    // The order matters: the folder is made only once a body has arrived, and before the write
    // that needs it. If any step fails, the earlier file is already gone.
    if (!body || !KROUtilsPaths::makeDirectory(folder) || !AtomicFile::write(path, *body))
        return QString();
    return path;
}

} // namespace lumora
