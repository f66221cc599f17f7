#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumora {

// The service-interface look-ups of the order form and the wizard: the address of a post code,
// the delivery dates offered for it, and the addresses of the service's link pages. The look-ups
// send and read their replies on a thread of their own; called on the main thread they return
// when that is done, its event loop serving the windows' painting and timers meanwhile.
class LOROrderLookups {
public:
    LOROrderLookups() = delete;

    // "ZIP": {"prefecture", "city", "place"}, or nothing when the service gives no answer.
    static std::optional<QVariantMap> getAddressOfZip(const QString& postCode);
    // "DELIVERY": the delivery records; when the service gives no readable answer, those of the
    // application's resource "order_defaultDelivery.xml"; nothing when that is unreadable too.
    static std::optional<QVariantList> getDeliveryDateForZip(const QString& postCode);
    // The service interface's "LINK" page `param`, with the application's version.
    static QString linkAddress(const QString& param);
    // Opens a link page in the browser; only https (or http to a loopback host) is opened.
    static bool openLinkPage(const QString& param);
    // "major.minor.revision.build" from the named system values.
    static QString versionText();
    static QString defaultDeliveryFilePath();
};

} // namespace lumora
