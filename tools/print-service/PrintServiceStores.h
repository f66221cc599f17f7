#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}

namespace lumora::printservice {

// The store service of the sample print service: "chk_store" and "reg_store" at
// "/store/<command>". A store name or mail address beginning with "taken" is in use (W110,
// W120), one registered here is registered (W220, W210, both W230); a password beginning with
// "refused" is refused at registration (W140). Passwords are never logged. The order server's
// "REG_STOREFLG" report of a registration is answered here too: "0" for a store registered under
// that store user id, name ("SUBDOMAIN" "http://<name><domain>") and mail, "1" otherwise.
class PrintServiceStores {
public:
    void answer(const std::string& command, const httplib::Request& request, httplib::Response& response);
    // "result" of a check of that name and mail.
    QString checkResult(const QString& name, const QString& mail) const;
    // "result" of the order server's report of a registration.
    QString reportResult(const QString& userId, const QString& subdomain, const QString& mail) const;

private:
    mutable std::mutex mutex_;
    QSet<QString> names_;
    QSet<QString> mails_;
    struct Registered {
        QString userId;
        QString name;
        QString mail;
    };
    QList<Registered> registered_;
};

} // namespace lumora::printservice
