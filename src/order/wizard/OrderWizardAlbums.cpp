/*
 * Forwards the wizard's questions about the books of an order to the LOROrderServices instance and
 * gives a neutral answer when there is none: no album, a count of 0, the parameter unchanged.
 * Index 0 differs only in userDefDict, which reads the user defaults instead of asking an album.
 */
#include "order/wizard/OrderWizardAlbums.h"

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
    const LOROrderServices* services = LOROrderServices::instance();
    return services ? services->orderAlubumCnt() : 0;
}

QVariantMap userDefDict(qint64 index)
{
    // These five keys are inserted whatever the defaults return, so test the value, not the key's
    // presence.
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
    // Each book's own attributes: a later book of another product names its own values.
    const LOROrderServices* services = LOROrderServices::instance();
    // Without the service the parameter comes back as it is, so an empty optional can only come
    // from the service.
    return services ? services->getStrFromOrderParamElement(param, index) : std::optional<QString>(param);
}

void observeRequests(bool on)
{
    if (LOROrderServices* services = LOROrderServices::instance())
        services->observeOrderAlbumRequests(on);
}

} // namespace lumora::OrderWizardAlbums
