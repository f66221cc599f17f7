// Feeds arbitrary bytes to the readers of service replies and definition lists.
#include "services/KROConfigurationData.h"
#include "services/KROServiceQuery.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Passes the same bytes to each reader in turn with fixed arguments and drops the results, so a
// run fails only by a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is given explicitly, so zero bytes inside the input do not cut it short.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList vals;
    QString title;
    QString url;
    (void)lumora::KROServiceQuery::imageInfoFromReply(bytes, QStringLiteral("HC"), QStringLiteral("en"));
    (void)lumora::KROServiceQuery::bannerInfoFromReply(bytes, &vals);
    (void)lumora::KROServiceQuery::newsInfoFromReply(bytes, QStringLiteral("banner"), &title, &url);
    (void)lumora::KROConfigurationData::languageInfoFromDocument(bytes, {QStringLiteral("fr-FR"), QStringLiteral("en")});
    (void)lumora::KROConfigurationData::officeInfoFromDocument(bytes);
    return 0;
}
