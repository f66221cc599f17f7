#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}

namespace lumora::printservice {

// The order server's side of the in-application order run: "GET_ORDERNO" gives one order number
// per book of a cart, "PDF_UPLOAD" (to "EXTENDORDER") keeps each book's print PDF as
// "<order number>-book.pdf" in the upload folder, "REG_BOOKDATA" registers the cart once every
// book's PDF has arrived. A cart's number of books is set by the caller (or a test), by
// default 1. Each command can refuse its next requests, so retries can be tried.
class PrintServiceOrderRun {
public:
    PrintServiceOrderRun();
    ~PrintServiceOrderRun();

    void setUploadFolder(const QString& folder);
    QString uploadFolder() const;
    void setCartBooks(const QString& cartId, int books);
    // The next `count` requests of the command are refused (result 9930).
    void refuseNext(const QString& command, int count);
    // Carts registered by "REG_BOOKDATA", in order.
    QStringList registeredCarts() const;
    // The order numbers whose PDF arrived, in order.
    QStringList uploadedOrders() const;

    bool answers(const std::string& command) const;
    // A form command of "/order": the reply document.
    QByteArray answerForm(const std::string& command, const httplib::Request& request);
    // The multipart "PDF_UPLOAD".
    void answerUpload(const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader& reader);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace lumora::printservice
