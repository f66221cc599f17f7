#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}

namespace lumora::printservice {

// The order server of the sample print service: the log-in with the sample account of
// "service/order_account.xml", the two PDF uploads kept in an upload folder of the service's
// own, the automatic log-in address and its page. Each command can be told to refuse, to answer
// with no document or never to answer, so every branch of the order road can be tried.
class PrintServiceOrders {
public:
    enum class Fault { None, Refuse, Unreadable, Silent };

    explicit PrintServiceOrders(QString dataFolder);
    ~PrintServiceOrders();

    void setUploadFolder(const QString& folder);
    QString uploadFolder() const;
    void setFault(const QString& command, Fault fault);
    // Parses "MP_AUTH_USER=refuse" ("refuse", "unreadable", "silent", "none").
    bool setFaultFromText(const QString& text);
    // Ends every request kept waiting by Silent; set while the service stops.
    void stopWaiting();
    bool stopping() const;
    Fault fault(const QString& command) const;
    // The sample account's client id; empty when its file does not read.
    QString accountClientId() const;
    // A form value's bytes as sent (Shift_JIS); a null text when they are no Shift_JIS.
    static QString fromShiftJis(const std::string& bytes);

    // POST of a newer-interface command: a form or a multipart upload.
    void answer(const std::string& command, const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& reader, const std::string& base, QString* logged);
    // The automatic log-in's page.
    void answerMyPage(const httplib::Request& request, httplib::Response& response);

private:
    // Whether the text fields read so far name a session of the account that may upload.
    bool sessionAccepts(const QString& command, const QMap<QString, QString>& fields) const;

    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace lumora::printservice
