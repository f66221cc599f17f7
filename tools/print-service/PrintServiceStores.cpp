/*
 * Checks store names and mail addresses and remembers registered stores in memory, so that later
 * checks find them taken. Both commands ask checkResult, and a successful reg_store then adds the
 * store to the sets and the list. reportResult looks for a report's store in that list, and mutex_
 * guards all three containers.
 */
#include "PrintServiceStores.h"

#include <httplib.h>

namespace lumora::printservice {

QString PrintServiceStores::checkResult(const QString& name, const QString& mail) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool nameRegistered = names_.contains(name);
    const bool mailRegistered = mails_.contains(mail);
    // Registered entries are tested before the taken prefix, so a registered name taken1 gives
    // W220 and not W110.
    if (nameRegistered && mailRegistered)
        return QStringLiteral("W230");
    if (nameRegistered)
        return QStringLiteral("W220");
    if (mailRegistered)
        return QStringLiteral("W210");
    if (name.startsWith(QLatin1String("taken")))
        return QStringLiteral("W110");
    if (mail.startsWith(QLatin1String("taken")))
        return QStringLiteral("W120");
    return QStringLiteral("0");
}

QString PrintServiceStores::reportResult(const QString& userId, const QString& subdomain, const QString& mail) const
{
    const QString scheme = QStringLiteral("http://");
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Registered& store : registered_) {
        // A dot must follow the name directly: for a store named shop, a host beginning with shop.
        // matches and one beginning with shop2. does not.
        if (!userId.isEmpty() && store.userId == userId && store.mail == mail && subdomain.startsWith(scheme + store.name)
            && subdomain.mid(scheme.size() + store.name.size()).startsWith(QLatin1Char('.')))
            return QStringLiteral("0");
    }
    return QStringLiteral("1");
}

void PrintServiceStores::answer(const std::string& command, const httplib::Request& request,
                                httplib::Response& response)
{
    const QString name = QString::fromStdString(request.get_param_value("STORE_URL"));
    const QString mail = QString::fromStdString(request.get_param_value("STORE_MAIL"));
    QString result;
    if (request.get_param_value("LU_USERID").empty()) {
        result = QStringLiteral("W130");
    } else if (command == "chk_store") {
        result = checkResult(name, mail);
    } else if (command == "reg_store") {
        result = checkResult(name, mail);
        // The password is looked at only when name and mail passed, so their codes come first.
        if (result == QLatin1String("0")
            && QString::fromStdString(request.get_param_value("STORE_PASS")).startsWith(QLatin1String("refused")))
            result = QStringLiteral("W140");
        if (result == QLatin1String("0")) {
            // Locked only now, because checkResult takes the same non-recursive mutex itself.
            std::lock_guard<std::mutex> lock(mutex_);
            names_.insert(name);
            mails_.insert(mail);
            registered_.append({QString::fromStdString(request.get_param_value("LU_USERID")), name, mail});
        }
    } else {
        response.status = 404;
        return;
    }
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r result=\"" + result.toStdString() + "\"/>\n";
    response.set_content(body, "text/xml; charset=UTF-8");
}

} // namespace lumora::printservice
