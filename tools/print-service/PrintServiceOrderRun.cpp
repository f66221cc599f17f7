/*
 * Gives a cart its order numbers, takes in one PDF per number and registers the cart when its
 * numbers have their PDFs. GET_ORDERNO fills the cart's list and the map from number to cart,
 * answerUpload compares the sent number and cart with that map, and REG_BOOKDATA checks the cart's
 * list against the uploaded numbers. This state is held in memory under one mutex and starts empty
 * with a new object, while the PDFs lie in the upload folder. Replies are small XML documents with
 * result 0 on success.
 */
#include "PrintServiceOrderRun.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include <map>
#include <mutex>

namespace lumora::printservice {

namespace {

constexpr const char* kReplyHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray reply(const QByteArray& xml) { return kReplyHead + xml + "\n"; }

// Order numbers and carts are the service's own plain texts; anything else is no number.
bool plainText(const QString& text)
{
    // The text goes into the XML of the reply and, for an order number, into a file name, so
    // quotes, slashes and dots must not pass. Letters and digits of any script do; the length
    // counts UTF-16 units.
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

struct PrintServiceOrderRun::Impl {
    mutable std::mutex mutex;
    QString uploads;
    // A cart without an entry here counts as one book.
    QMap<QString, int> cartBooks;
    // The numbers of a cart in book order; item 1 of the reply is the first entry.
    QMap<QString, QStringList> cartOrders;
    QMap<QString, QString> orderCart;
    // How many further requests of a command are still to be refused.
    QMap<QString, int> refusals;
    QStringList registered;
    QStringList uploaded;
    // Shared by all carts and raised before use, so the first number begins with R000001.
    int nextOrder = 0;

    // Takes one refusal off the command's count; the caller must hold the mutex. With a count of
    // 2, two calls return true and the third returns false. A count of zero or less refuses
    // nothing.
    bool refuse(const QString& command)
    {
        auto it = refusals.find(command);
        if (it == refusals.end() || it.value() <= 0)
            return false;
        --it.value();
        return true;
    }
};

PrintServiceOrderRun::PrintServiceOrderRun() : d_(std::make_unique<Impl>()) {}
PrintServiceOrderRun::~PrintServiceOrderRun() = default;

void PrintServiceOrderRun::setUploadFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->uploads = folder;
}

QString PrintServiceOrderRun::uploadFolder() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->uploads;
}

void PrintServiceOrderRun::setCartBooks(const QString& cartId, int books)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->cartBooks[cartId] = books;
}

void PrintServiceOrderRun::refuseNext(const QString& command, int count)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->refusals[command] = count;
}

QStringList PrintServiceOrderRun::registeredCarts() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->registered;
}

QStringList PrintServiceOrderRun::uploadedOrders() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->uploaded;
}

bool PrintServiceOrderRun::answers(const std::string& command) const
{
    return command == "GET_ORDERNO" || command == "REG_BOOKDATA";
}

QByteArray PrintServiceOrderRun::answerForm(const std::string& command, const httplib::Request& request)
{
    const QString cart = QString::fromStdString(request.get_param_value("CARTID"));
    std::lock_guard<std::mutex> lock(d_->mutex);
    // Comes before the field checks, so a request with bad fields also uses up one refusal.
    if (d_->refuse(QString::fromStdString(command)))
        return reply("<r result=\"9930\"/>");
    // A missing parameter reads as empty text. CID only has to be there; its value is compared
    // with nothing.
    if (!plainText(cart) || request.get_param_value("CID").empty())
        return reply("<r result=\"9930\"/>");
    if (command == "GET_ORDERNO") {
        // A count of 0 becomes 1 and a count of 9 becomes 5.
        const int books = std::clamp(d_->cartBooks.value(cart, 1), 1, 5);
        QStringList& orders = d_->cartOrders[cart];
        // Adds only the numbers still lacking, so a repeated request gets the same ones back. A
        // first cart A1 with two books gets R000001-A1 and R000002-A1.
        while (orders.size() < books) {
            const QString number = QStringLiteral("R%1-%2").arg(++d_->nextOrder, 6, 10, QLatin1Char('0')).arg(cart);
            orders.append(number);
            d_->orderCart.insert(number, cart);
        }
        QByteArray xml = "<r result=\"0\" itemCount=\"" + QByteArray::number(books) + "\">";
        for (int i = 0; i < books; ++i)
            xml += "<item itemNo=\"" + QByteArray::number(i + 1) + "\" orderCount=\"1\"><order orderNo=\""
                   + orders[i].toUtf8() + "\"/></item>";
        return reply(xml + "</r>");
    }
    // Registered once every book of the cart has its PDF.
    const QStringList orders = d_->cartOrders.value(cart);
    for (const QString& number : orders)
        if (!d_->uploaded.contains(number))
            return reply("<r result=\"9930\"/>");
    // The loop above passes an empty list, so a cart that has no numbers yet is refused here.
    if (orders.isEmpty())
        return reply("<r result=\"9930\"/>");
    d_->registered.append(cart);
    return reply("<r result=\"0\"/>");
}

void PrintServiceOrderRun::answerUpload(const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader)
{
    const auto send = [&](const QByteArray& xml) {
        const QByteArray bytes = reply(xml);
        response.set_content(bytes.constData(), size_t(bytes.size()), "text/xml; charset=UTF-8");
    };
    if (!request.is_multipart_form_data()) {
        send("<r result=\"9999\"/>");
        return;
    }
    // uploadFolder takes the mutex itself, so it must be called before the lock further down.
    // Reading it once also keeps the temporary file and the target in one folder if the setting
    // changes meanwhile.
    const QString folder = uploadFolder();
    QDir().mkpath(folder);
    const QString received = folder + QStringLiteral("/.receiving-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QMap<QString, QString> fields;
    std::unique_ptr<QFile> file;
    QString currentName;
    std::string current;
    bool failed = false;
    bool sawFile = false;
    reader(
        [&](const httplib::MultipartFormData& part) {
            // A text part is complete only when the next part begins, so the previous one is
            // stored here and the last one after the reader returns.
            if (!currentName.isEmpty() && !file)
                fields.insert(currentName, QString::fromStdString(current));
            file.reset();
            current.clear();
            currentName = QString::fromStdString(part.name);
            if (!part.filename.empty() && !sawFile) {
                sawFile = true;
                file = std::make_unique<QFile>(received);
                failed = !file->open(QIODevice::WriteOnly | QIODevice::Truncate);
            }
            return true;
        },
        [&](const char* bytes, size_t length) {
            if (file)
                failed = failed || file->write(bytes, qint64(length)) != qint64(length);
            else if (current.size() < 4096)
                current.append(bytes, length);
            // Goes on after a failed write too, so the body is read to its end and the answer is
            // decided afterwards.
            return true;
        });
    if (!currentName.isEmpty() && !file)
        fields.insert(currentName, QString::fromStdString(current));
    if (file)
        file->close();
    const QString number = fields.value(QStringLiteral("ORDERNO"));
    std::unique_lock<std::mutex> lock(d_->mutex);
    const bool refused = d_->refuse(QStringLiteral("PDF_UPLOAD"));
    const bool known = d_->orderCart.value(number) == fields.value(QStringLiteral("CARTID")) && plainText(number);
    if (refused || failed || !sawFile || fields.value(QStringLiteral("CMD")) != QLatin1String("PDF_UPLOAD") || !known) {
        lock.unlock();
        QFile::remove(received);
        send("<r result=\"9930\"/>");
        return;
    }
    const QString target = folder + QLatin1Char('/') + number + QStringLiteral("-book.pdf");
    // QFile::rename does not overwrite, so the PDF of an earlier upload must go first. The mutex
    // stays held over both steps, so two uploads of one number cannot mix here.
    QFile::remove(target);
    if (!QFile::rename(received, target)) {
        lock.unlock();
        QFile::remove(received);
        send("<r result=\"9930\"/>");
        return;
    }
    // A PDF sent again replaces the file but leaves the number in its first place in the list.
    if (!d_->uploaded.contains(number))
        d_->uploaded.append(number);
    lock.unlock();
    send("<r result=\"0\"/>");
}

} // namespace lumora::printservice
