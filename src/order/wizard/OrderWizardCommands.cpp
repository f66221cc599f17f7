/*
 * Fills the wizard's table of order-server commands with lambdas that call the registration, form,
 * lookup and upload functions, and opens links and alerts for it. Callers reach the table through
 * current(), where entries can be replaced one by one until reset() restores them. Several lambdas
 * take the client and cart ids out of the payment dictionary, so it must carry both before they
 * run. Both kinds of link end in openAddress, which prefers an installed opener to the desktop's
 * browser.
 */
#include "order/wizard/OrderWizardCommands.h"

#include "foundation/AppServices.h"
#include "order/form/LOROrderFormCommands.h"
#include "order/form/LOROrderLookups.h"
#include "order/form/LOROrderRegistration.h"
#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <mutex>

namespace lumora {

namespace {

// A missing or non-numeric "clientID" becomes 0 and a missing "cartID" an empty string; neither is
// reported here.
qint64 clientIdOf(const QVariantMap& payment) { return payment.value(QStringLiteral("clientID")).toLongLong(); }
QString cartIdOf(const QVariantMap& payment) { return payment.value(QStringLiteral("cartID")).toString(); }

std::mutex s_openerMutex;
std::function<void(const QUrl&)> s_opener;

void openAddress(const QUrl& url)
{
    std::function<void(const QUrl&)> opener;
    {
        // Only the copy is made under the lock. The call comes after its release, so an opener
        // that itself calls setOpener does not block on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(s_openerMutex);
        opener = s_opener;
    }
    if (opener)
        opener(url);
    else
        Workspace::openUrl(url);
}

QString systemValue(const char* name)
{
    const AppServices* services = AppServices::instance();
    return services ? services->getSystemValue(QLatin1String(name)) : QString();
}

// The application's version parts as the registration sends them.
QVariantMap applicationInfo()
{
    return {{QStringLiteral("AppMajorVersion"), systemValue("version-major")},
            {QStringLiteral("AppMinorVersion"), systemValue("version-minor")},
            {QStringLiteral("AppRevisionVersion"), systemValue("version-revision")},
            {QStringLiteral("AppBuildVersion"), systemValue("version-build")}};
}

} // namespace

OrderWizardCommands OrderWizardCommands::real()
{
    OrderWizardCommands commands;
    commands.regOrderInfo = [](const QVariantMap& session, const OrderInfoManager& order, QVariantMap* reply) {
        // Read at each call, so the registration follows the current defaults. A missing level
        // turns into an empty map through toMap().
        const QVariantMap product = UserDefaults::standard()
                                        .object(QStringLiteral("BookAttributes"))
                                        .toMap()
                                        .value(QStringLiteral("Product"))
                                        .toMap();
        return LOROrderRegistration::regOrderInfo2(session, order, reply, applicationInfo(), product);
    };
    commands.reqSettling2 = [](const QVariantMap& payment, QVariantMap* reply) {
        // The registration wants a pointer to a map it may change, so it gets a copy and the
        // caller's payment stays as it was.
        QVariantMap sent = payment;
        return LOROrderRegistration::reqSettling2(&sent, reply);
    };
    commands.updSettling = [](const QVariantMap& payment, QVariantMap* reply) {
        return LOROrderFormCommands::updSettling(clientIdOf(payment), cartIdOf(payment), payment, reply);
    };
    commands.getOptions = [](QVariantMap* reply) { return LOROrderFormCommands::getOptions(QString(), reply); };
    commands.addressOfZip = [](const QString& zip) { return LOROrderLookups::getAddressOfZip(zip); };
    commands.deliveryDateForZip = [](const QString& zip) { return LOROrderLookups::getDeliveryDateForZip(zip); };
    commands.getOrderNo = [](const QVariantMap& payment, QVariantMap* reply) {
        return LOROrderFormCommands::getOrderNo(clientIdOf(payment), cartIdOf(payment), reply);
    };
    commands.pdfUpload = [](const QString& path, const QVariantMap& orderData) {
        return LOROrderAPI::pdfUpload(path, orderData);
    };
    commands.regBookData = [](const QVariantMap& payment) {
        return LOROrderFormCommands::regBookData(clientIdOf(payment), cartIdOf(payment));
    };
    return commands;
}

OrderWizardCommands& OrderWizardCommands::current()
{
    static OrderWizardCommands commands = real();
    return commands;
}

// Assigns into the shared object, so references taken earlier from current() stay valid and see
// the real commands again.
void OrderWizardCommands::reset() { current() = real(); }

namespace OrderWizardLinks {

QString serviceLink(const QString& page) { return LOROrderLookups::linkAddress(page); }

void openServiceLink(const QString& page)
{
    const QUrl url(serviceLink(page));
    // Both web schemes pass here, unlike in openServerLink; anything else is dropped without a
    // result.
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        openAddress(url);
}

bool openServerLink(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // QUrl stores the scheme in lower case, so an upper-case HTTPS passes too. An https address
    // without a host is refused.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    openAddress(url);
    return true;
}

void setOpener(std::function<void(const QUrl&)> opener)
{
    // The same lock as in openAddress. An empty function brings the browser back.
    std::lock_guard<std::mutex> lock(s_openerMutex);
    s_opener = std::move(opener);
}

} // namespace OrderWizardLinks

int orderWizardAlert(const QString& message, const QString& informative, const QStringList& buttonKeys)
{
    LOROrderAPI::Alert alert;
    // Title and buttons are keys and are localized here, but the informative text is shown as
    // passed, so callers must localize and format it first.
    alert.message = localizedString(message);
    alert.informativeText = informative;
    for (const QString& key : buttonKeys)
        alert.buttons.append(localizedString(key));
    return LOROrderAPI::runAlert(alert);
}

void orderWizardInputError(const QString& value)
{
    orderWizardAlert(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE"),
                     LOROrderAPI::formatMessage(localizedString(QStringLiteral("STR_ORDER_INPUT_ERR")), {value}),
                     {QStringLiteral("STR_ORDER_CLOSE_ERR_OK_BTN")});
}

} // namespace lumora
