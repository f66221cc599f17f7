#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace lumora::printservice {

// The sample print service: a small HTTP service on 127.0.0.1 that answers the application's
// service-interface queries, update lists, file downloads and order-server commands from a data
// folder (the shipped "data/" by default), so that every network feature can be tried and
// tested without the real service. The program lumora-print-service and the tests run the same
// code.
//
// Routes:
//   GET  /if.php?CMD=...   the service interface; the reply of CMD is "service/<cmd>.xml" (lower
//                          case), sent in the command's own text encoding; "LINK" answers a small
//                          page; "XMLUPD" lists every definition file of "root" when no
//                          "service/xmlupd.xml" is given.
//   GET  /files/<path>     a file of "service/files", as an attachment
//   GET  /root/<path>      a definition file of "root", as an attachment
//   POST /order            order-server commands ("QRY_VERSION": "service/qry_version.xml"; the
//                          order form's and wizard's commands, PrintServiceOrderForm; the store
//                          dialog's "REG_STOREFLG" report, PrintServiceStores)
//   POST /extendorder      the order form's PDF upload ("PDF_UPLOAD")
//   POST /token            the payment service's card token
//   POST /ludb/<CMD>       the newer order interface: the log-in with the sample account, the two
//                          PDF uploads (kept in the upload folder), the automatic log-in address
//   GET  /mypage           the page the automatic log-in address opens
// Reply files may hold "{{BASE}}" (the service's own address without the final "/"),
// "{{SHA256:<path below the data folder>}}" (that file's digest) and "{{VER}}" (the query's
// "VER"), filled in when a reply is sent.
class PrintServiceOrders;
class PrintServiceOrderForm;

class PrintService {
public:
    explicit PrintService(const QString& dataFolder);
    ~PrintService();
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    // Listens on 127.0.0.1:port (0: a free port) and answers on threads of its own. False when
    // the port cannot be bound.
    bool start(int port);
    // Stops listening and waits for the service's threads. Safe to call twice.
    void stop();

    int port() const;
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    QString dataFolder() const;

    // Every request as "<METHOD> <target>" ("GET /if.php?CMD=NEWS&OS=M..."), in arrival order.
    QStringList requestLog() const;
    // The bodies of the POST requests, in arrival order.
    QStringList postBodies() const;
    void clearRequestLog();
    // A service that accepts and does not answer: while held, every request (or only the
    // interface commands named, "CMD=...") is logged on arrival and then waits until the hold is
    // lifted (or the service stops).
    void holdReplies(bool hold, const QStringList& commands = {});
    // Requests waiting at the hold now.
    int heldRequests() const;

    // The order server: its upload folder ("uploads" in the data folder unless set) and the
    // faults it can be told to show.
    PrintServiceOrders& orders() const;
    // The order form's and wizard's commands and the card-token endpoint.
    PrintServiceOrderForm& orderForm() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace lumora::printservice
