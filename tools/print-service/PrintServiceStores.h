#pragma once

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
// "refused" is refused at registration (W140). Passwords are never logged.
class PrintServiceStores {
public:
    void answer(const std::string& command, const httplib::Request& request, httplib::Response& response);
    // "result" of a check of that name and mail.
    QString checkResult(const QString& name, const QString& mail) const;

private:
    mutable std::mutex mutex_;
    QSet<QString> names_;
    QSet<QString> mails_;
};

} // namespace lumora::printservice
