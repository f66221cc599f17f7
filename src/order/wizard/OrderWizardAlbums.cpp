#include "order/wizard/OrderWizardAlbums.h"

#include "foundation/AppServices.h"
#include "model/album/KROAlbumObject.h"
#include "order/road/LOROrderServices.h"
#include "platform/UserDefaults.h"

namespace lumora::OrderWizardAlbums {

const KROAlbumObject* album(qint64 index)
{
    const LOROrderServices* services = LOROrderServices::instance();
    return services ? services->orderAlubum(index) : nullptr;
}

qint64 count()
{
    qint64 n = 0;
    while (n < 64 && album(n))
        ++n;
    return n;
}

QVariantMap userDefDict(qint64 index)
{
    if (index == 0) {
        QVariantMap dict;
        for (const char* key : {"BookAttributes", "BookSpecFilePath", "OrderFormFilePath", "XMLFormatFilePath",
                                "UIFilePath"})
            dict.insert(QLatin1String(key), UserDefaults::standard().object(QLatin1String(key)));
        return dict;
    }
    const KROAlbumObject* book = album(index);
    return book ? book->userDefDict() : QVariantMap();
}

std::optional<QString> paramElement(const QString& param, qint64 index)
{
    (void)index;
    const AppServices* services = AppServices::instance();
    return services ? services->getStrFromParamElement(param) : std::optional<QString>(param);
}

} // namespace lumora::OrderWizardAlbums
