#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}

namespace lumora::printservice {

class PrintServiceOrders;

// The order server's commands of the in-application order form and wizard on the sample print
// service: the order registration with its cart and prices, option items, order numbers, the
// PDF uploads ("PDF_UPLOAD", each book's kept as "<order number>-orderform.pdf" in the upload
// folder; one order number per book of the order), the book-data registration once every
// book's PDF came, the settlements and the payment service's card-token
// endpoint. Only the sample account's client id is served; faults come from the order server's
// fault table (`PrintServiceOrders::setFault`), with `setRefusalCode` for a refusal's code.
class PrintServiceOrderForm {
public:
    explicit PrintServiceOrderForm(PrintServiceOrders& orders, QString dataFolder);
    ~PrintServiceOrderForm();

    // A form command of POST /order: the reply document, or nothing for a command it does not
    // serve. Fields are decoded from Shift_JIS. `status` is set when the reply is no document.
    bool answer(const QString& command, const QMap<QString, QString>& fields, QByteArray* reply, int* status);
    // POST /extendorder: the multipart "PDF_UPLOAD".
    void answerUpload(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
    // POST /token: JSON card data in, a token (or the refusal's message) out. The card fields are
    // read and forgotten; nothing of them is logged.
    void answerToken(const httplib::Request& request, httplib::Response& response);

    // The price-list page: every product's copy tiers and the optional items, from the same
    // tables the registration prices by.
    QByteArray priceListPage() const;
    // The code a refused command answers with (9960 unless set).
    void setRefusalCode(const QString& command, int code);
    // The fields of every order registration, as decoded, in arrival order.
    QList<QMap<QString, QString>> registrations() const;
    // Carts whose book data was registered after their PDF arrived.
    int registeredBooks() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace lumora::printservice
