/*
 * Runs an HTTP server on the loopback address that answers from XML and other files below a data
 * folder, handing order, store and form requests to helper objects. The constructor installs the
 * routes; start binds the port and runs the accept loop on its own thread, and stop ends both.
 * Each request first passes the pre-routing handler, which logs it and may block it until
 * holdReplies lifts the hold. Handlers run on server threads while callers read the log, so
 * logMutex guards the log, the posts and the hold state.
 */
#include "PrintService.h"
#include "PrintServiceOrders.h"
#include "PrintServiceStores.h"
#include "PrintServiceOrderForm.h"

#include "MaterialReplies.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <thread>

namespace lumora::printservice {

namespace {

// Reply files are small; anything larger is not a reply of this service.
constexpr qint64 kMaxReplyFileSize = 8 * 1024 * 1024;

// The charset is only the label sent in the content type; the file's bytes are not converted to
// it.
struct ServiceCommand {
    const char* command;
    const char* charset;
    bool attachment; // the application saves the reply as a file
};

// Commands whose reply form is fixed apart from UTF-8 text shown in place.
constexpr ServiceCommand kServiceCommands[] = {
    {"GETIMAGE", "Shift_JIS", false},
    {"GETBANNER", "Shift_JIS", false},
    {"PGUPD", "UTF-8", true},
    {"XMLUPD", "UTF-8", true},
};

// Null is no error: the command then gets the defaults, UTF-8 and no attachment header.
const ServiceCommand* serviceCommandNamed(const std::string& command)
{
    for (const ServiceCommand& c : kServiceCommands)
        if (command == c.command)
            return &c;
    return nullptr;
}

// Missing, unreadable and oversized files all give nullopt, so callers answer them alike. A file
// of exactly the limit is read.
std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReplyFileSize)
        return std::nullopt;
    return file.readAll();
}

// A file below `folder` named by a request path: no "..", no absolute name, no link on the way.
std::optional<QString> servedFilePath(const QString& folder, const std::string& requested)
{
    // The first check works on the requested text; the ones below look at what the path really
    // leads to on disk.
    const std::optional<QString> joined =
        safeJoinPath(folder, QString::fromUtf8(requested.c_str()), /*allowSubfolders=*/true);
    if (!joined)
        return std::nullopt;
    // A canonical path is empty when nothing exists there, so missing files fail the test below.
    // The slash added to the folder matters too: without it "/data/files2/x" would pass as lying
    // below "/data/files".
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(*joined).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty()
        || !canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')) || !QFileInfo(canonicalFile).isFile())
        return std::nullopt;
    // The canonical path has its links resolved and the cleaned one has not, so they differ even
    // for a link whose target lies inside the folder.
    if (canonicalFile != QDir::cleanPath(QFileInfo(*joined).absoluteFilePath()))
        return std::nullopt; // a link somewhere on the way
    return canonicalFile;
}

// The ampersand goes first; done later, it would turn the "&lt;" just written into "&amp;lt;".
// This is enough for values inside double quotes, which is how generatedDefinitionList writes
// them.
QByteArray xmlAttributeEscaped(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out.toUtf8();
}

} // namespace

// State shared by the route handlers, which hold a plain pointer to it. orderForm is built from
// *orders and declared after it, so it is destroyed first. The thread must be joined before this
// goes away, because destroying a running std::thread ends the process.
struct PrintService::Impl {
    QString data;
    std::unique_ptr<PrintServiceOrders> orders;
    PrintServiceStores stores;
    std::unique_ptr<PrintServiceOrderForm> orderForm;
    httplib::Server server;
    std::thread thread;
    // Set when the accept loop returns, so that stop() does not wait for a server that has already
    // ended.
    std::atomic<bool> finished{false};
    // Goes into the links of replies through base(), so it must be set before the first request is
    // answered.
    int port = -1;
    // Guards hold, holdCommands, held, log and posts. It is mutable so that const readers can lock
    // it.
    mutable std::mutex logMutex;
    std::condition_variable holdLifted;
    bool hold = false;
    QStringList holdCommands; // empty: every request
    // Requests blocked in the pre-routing handler right now, not a running total.
    int held = 0;
    QStringList log;
    // Filled by "/order" with the raw body and by "/ludb" with a text its handler supplies. The
    // other POST routes show up in the request log alone.
    QStringList posts;

    QString serviceFolder() const { return data + QStringLiteral("/service"); }
    QString rootFolder() const { return data + QStringLiteral("/root"); }
    QByteArray base() const { return QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(port); }

    // Fills the placeholders of a reply file.
    QByteArray filled(QByteArray reply, const httplib::Request& request) const
    {
        reply.replace("{{BASE}}", base());
        QByteArray version;
        // Keeps digits and dots, so text from the request cannot bring markup into the XML:
        // "1.2<x>3" becomes "1.23".
        for (const char c : request.get_param_value("VER"))
            if ((c >= '0' && c <= '9') || c == '.')
                version += c;
        reply.replace("{{VER}}", version);
        reply = filledDigests(reply, "{{MD5:", [](const QString& path) { return KROUtilsFiles::getMD5(path); });
        static const QByteArray open = "{{SHA256:";
        // The name is a path below the data folder. For "{{SHA256:root/a.xml}}" at 100 the marker
        // is 9 characters and the closing braces are at 119, so the name is the 10 characters from
        // 109 and 21 characters are replaced. A path that is not served leaves an empty digest.
        for (qsizetype at = reply.indexOf(open); at >= 0; at = reply.indexOf(open, at)) {
            const qsizetype end = reply.indexOf("}}", at);
            // A marker without closing braces stays in the reply, and so does whatever follows it.
            if (end < 0)
                break;
            const QString name = QString::fromUtf8(reply.mid(at + open.size(), end - at - open.size()));
            const std::optional<QString> path = servedFilePath(data, name.toStdString());
            const QByteArray digest = path ? KROSha256::getFileSha256(*path).toLatin1() : QByteArray();
            reply.replace(at, end + 2 - at, digest);
            // The search goes on behind the inserted digest, so that replaced text is not scanned
            // again.
            at += digest.size();
        }
        return reply;
    }

    // Fills "<open><path below the data folder>}}" with that file's digest.
    QByteArray filledDigests(QByteArray reply, const QByteArray& open,
                             const std::function<QString(const QString&)>& digestOf) const
    {
        // The digest function is a parameter, so the walk does not depend on the kind of digest.
        // An empty digest leaves the position where it is, and the next search starts on the text
        // that moved up.
        for (qsizetype at = reply.indexOf(open); at >= 0; at = reply.indexOf(open, at)) {
            const qsizetype end = reply.indexOf("}}", at);
            if (end < 0)
                break;
            const QString name = QString::fromUtf8(reply.mid(at + open.size(), end - at - open.size()));
            const std::optional<QString> path = servedFilePath(data, name.toStdString());
            // The digest function is called only with a path that servedFilePath accepted.
            const QByteArray digest = path ? digestOf(*path).toLatin1() : QByteArray();
            reply.replace(at, end + 2 - at, digest);
            at += digest.size();
        }
        return reply;
    }

    // Every definition file of "root" at its own version, fetched from /root.
    QByteArray generatedDefinitionList() const
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n"
                         "  <check language=\"ALL\" office=\"ALL\">\n";
        const QDir root(rootFolder());
        QDirIterator it(rootFolder(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        // The iterator promises no order; sorting gives the same list for the same files on each
        // call.
        files.sort();
        for (const QString& file : files) {
            QString id, version;
            // Links are left out because the "/root" route would refuse to serve them. A file
            // whose version cannot be read is left out as well.
            if (QFileInfo(file).isSymLink() || !KROUtilsFiles::getXmlFileVersion(file, &id, &version))
                continue;
            // One relative path serves both attributes: "a/b.xml" gives a url ending in
            // "/root/a/b.xml" and the target "/a/b.xml".
            const QString relative = root.relativeFilePath(file);
            // The checksum is taken from the file as it is now, so a changed file shows in the
            // next list.
            xml += "    <file id=\"" + xmlAttributeEscaped(id) + "\" version=\"" + xmlAttributeEscaped(version)
                   + "\">\n      <item url=\"" + base() + "/root/" + xmlAttributeEscaped(relative)
                   + "\" target=\"/" + xmlAttributeEscaped(relative) + "\" checksum=\""
                   + KROSha256::getFileSha256(file).toLatin1() + "\"/>\n    </file>\n";
        }
        xml += "  </check>\n</update>\n";
        return xml;
    }

    // Goes from the special to the general: HTML pages, then the name check, material commands, a
    // stored file, and 404. Each branch that answers returns at once.
    void answerCommand(const httplib::Request& request, httplib::Response& response) const
    {
        const std::string command = request.get_param_value("CMD");
        // Tested ahead of the plain LINK branch, which would otherwise take this page too.
        if (command == "LINK" && request.get_param_value("PARAM") == "4105") {
            response.set_content(orderForm->priceListPage().toStdString(), "text/html; charset=utf-8");
            return;
        }
        if (command == "LINK") {
            // The parameter is shown in the page, so it is escaped; otherwise markup in the
            // request would become part of the HTML.
            const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lumora sample print "
                                     "service</title></head><body><p>Page "
                                     + QString::fromStdString(request.get_param_value("PARAM"))
                                           .toHtmlEscaped()
                                           .toStdString()
                                     + " of the sample print service.</p></body></html>";
            response.set_content(page, "text/html; charset=utf-8");
            return;
        }
        // The name is about to become a file name. Without dots and slashes in the set it cannot
        // point outside the service folder.
        if (command.empty() || command.size() > 64
            || !QRegularExpression(QStringLiteral("^[A-Z0-9_]+$")).match(QString::fromStdString(command)).hasMatch()) {
            response.status = 400;
            return;
        }
        // A refused material command still holds a value, so it goes out as an ordinary XML reply.
        // Only an empty optional falls through to the stored files. The lambda reads parameters
        // when asked, so each command fetches just those it uses.
        if (std::optional<QByteArray> materials = materialReply(
                data, QString::fromStdString(command),
                [&request](const char* key) { return QString::fromStdString(request.get_param_value(key)); })) {
            const QByteArray body = filled(*materials, request);
            response.set_content(body.constData(), size_t(body.size()), "text/xml; charset=UTF-8");
            return;
        }
        const ServiceCommand* known = serviceCommandNamed(command);
        // Files are named in lower case: "PGUPD" is answered from "service/pgupd.xml".
        const QString lower = QString::fromStdString(command).toLower();
        std::optional<QByteArray> reply = readSmallFile(serviceFolder() + QLatin1Char('/') + lower + ".xml");
        // A stored "xmlupd.xml" takes precedence; the list is generated only when that file cannot
        // be read.
        if (!reply && command == "XMLUPD")
            reply = generatedDefinitionList();
        if (!reply) {
            response.status = 404;
            return;
        }
        const std::string charset = known ? known->charset : "UTF-8";
        // Placeholders are filled before the length is taken, since digests and links change it.
        const QByteArray body = filled(*reply, request);
        response.set_content(body.constData(), size_t(body.size()), "text/xml; charset=" + charset);
        // The command passed the name check above, so the quoted file name cannot hold a quote or
        // a line break.
        if (known && known->attachment)
            response.set_header("Content-Disposition", "attachment; filename=\"" + lower.toStdString() + ".xml\"");
    }

    // The route's pattern must have a capture group, as its first group is the path below the
    // folder.
    void answerFile(const QString& folder, const httplib::Request& request, httplib::Response& response) const
    {
        const std::optional<QString> path = servedFilePath(folder, request.matches[1]);
        // A refused path and an oversized file both end in 404, so the client cannot tell them
        // apart.
        std::optional<QByteArray> bytes = path ? readSmallFile(*path) : std::nullopt;
        if (!bytes) {
            response.status = 404;
            return;
        }
        // The path can be read here because bytes exist only if it did. The comparison minds case,
        // so "a.PNG" is sent as a plain octet stream.
        const std::string type = path->endsWith(QLatin1String(".xml")) ? "text/xml" :
                                 path->endsWith(QLatin1String(".png")) ? "image/png" :
                                 path->endsWith(QLatin1String(".jpg")) ? "image/jpeg" :
                                 path->endsWith(QLatin1String(".zip")) ? "application/zip" :
                                                                          "application/octet-stream";
        response.set_content(bytes->constData(), size_t(bytes->size()), type);
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + QFileInfo(*path).fileName().toStdString() + "\"");
    }

    // "service/order_<command>.xml" answers an order-server command that needs no logic.
    std::optional<QByteArray> orderFileReply(const std::string& command) const
    {
        // An unfit name counts as having no file; unlike in answerCommand it is no error, and the
        // caller goes on to its other answers.
        if (command.empty() || command.size() > 64
            || !QRegularExpression(QStringLiteral("^[A-Z0-9_]+$")).match(QString::fromStdString(command)).hasMatch())
            return std::nullopt;
        // The prefix keeps these replies apart from those of answerCommand in the same folder:
        // "GET_OPTIONS" reads "order_get_options.xml".
        return readSmallFile(serviceFolder() + QStringLiteral("/order_") + QString::fromStdString(command).toLower()
                             + QStringLiteral(".xml"));
    }

    // The store dialog's report of a registered store, as the order server answers it.
    void answerStoreReport(const QMap<QString, QString>& fields, httplib::Response& response) const
    {
        QByteArray result;
        // The faults come before the store lookup, so a report that is told to fail does not reach
        // it.
        switch (orders->fault(QStringLiteral("REG_STOREFLG"))) {
        case PrintServiceOrders::Fault::Silent:
            // Keeps the client waiting for up to 600000 ms, ten minutes of sleep in steps of 20
            // ms. The short steps let stop() end the wait soon after stopWaiting().
            for (int waited = 0; waited < 600000 && !orders->stopping(); waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            response.status = 503;
            return;
        // The element is left unclosed on purpose of the fault: the HTTP reply succeeds while its
        // XML cannot be parsed.
        case PrintServiceOrders::Fault::Unreadable: response.set_content("<r result=\"0\"", "text/xml; charset=UTF-8"); return;
        case PrintServiceOrders::Fault::Refuse: result = "9960"; break;
        case PrintServiceOrders::Fault::None:
            result = stores.reportResult(fields.value(QStringLiteral("CID")), fields.value(QStringLiteral("SUBDOMAIN")),
                                         fields.value(QStringLiteral("MAILADDRESS")))
                         .toLatin1();
            break;
        }
        const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r result=\"" + result + "\"/>\n";
        response.set_content(body.constData(), size_t(body.size()), "text/xml; charset=UTF-8");
    }

    // Who answers first matters: the stored option list, the store report, the order form, then
    // stored files, and last a plain result of "1". A command nobody knows thus gets XML instead
    // of an HTTP error.
    void answerOrder(const httplib::Request& request, httplib::Response& response)
    {
        {
            // The lock ends with this block, so a slow answer below does not keep other requests
            // from being logged.
            std::lock_guard<std::mutex> lock(logMutex);
            posts.append(QString::fromStdString(request.body));
        }
        const std::string command = request.get_param_value("CMD");
        QByteArray reply;
        QMap<QString, QString> fields;
        // The map keeps one value per name, so of repeated fields the one inserted last remains.
        for (const auto& [name, value] : request.params)
            fields.insert(QString::fromStdString(name), PrintServiceOrders::fromShiftJis(value));
        // The shipped option list, with its pictures, unless the command is told to fail.
        std::optional<QByteArray> file = orderFileReply(command);
        // With a fault set for the command the stored list is skipped here, and the order form
        // gets to answer.
        if (file && command == "GET_OPTIONS" && orders->fault(QStringLiteral("GET_OPTIONS")) == PrintServiceOrders::Fault::None) {
            const QByteArray body = filled(*file, request);
            response.set_content(body.constData(), size_t(body.size()), "text/xml; charset=UTF-8");
            return;
        }
        if (command == "REG_STOREFLG") {
            answerStoreReport(fields, response);
            return;
        }
        int status = 200;
        // True means the form took the command. Its reply is sent as it is, without filling
        // placeholders, and is dropped for any status but 200.
        if (orderForm->answer(QString::fromStdString(command), fields, &reply, &status)) {
            if (status != 200)
                response.status = status;
            else
                response.set_content(reply.constData(), size_t(reply.size()), "text/xml; charset=UTF-8");
            return;
        }
        // Read under its plain name, without the "order_" prefix; a built-in reply stands in when
        // the file cannot be read.
        if (command == "QRY_VERSION") {
            reply = readSmallFile(serviceFolder() + QStringLiteral("/qry_version.xml"))
                        .value_or(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<r result=\"0\" modcount=\"1\"><module requireUpdate=\"0\"/></r>\n"));
        } else if (file) {
            reply = *file;
        } else {
            reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r result=\"1\"/>\n";
        }
        // Stored and built-in replies both pass through here, so files for orders can use the same
        // placeholders as the others.
        const QByteArray body = filled(reply, request);
        response.set_content(body.constData(), size_t(body.size()), "text/xml; charset=UTF-8");
    }
};

// The folder is made absolute once, so a later change of the working directory does not move it.
// The routes are all installed here, before start() can run the server.
PrintService::PrintService(const QString& dataFolder) : d_(std::make_unique<Impl>())
{
    d_->data = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    d_->orders = std::make_unique<PrintServiceOrders>(d_->data);
    d_->orderForm = std::make_unique<PrintServiceOrderForm>(*d_->orders, d_->data);
    // The handlers capture this pointer, not the service object. It stays valid for them because
    // stop() joins the server thread before Impl is freed.
    Impl* d = d_.get();
    // A reply goes out as two writes (head, body): without this, every reply after the first on
    // a kept-alive connection waits for the client's delayed acknowledgement (~40 ms).
    d->server.set_tcp_nodelay(true);
    // Noted before the reply is sent, so a caller that has its answer finds its request here.
    d->server.set_pre_routing_handler([d](const httplib::Request& request, httplib::Response&) {
        // A unique_lock, because waiting on the condition variable has to release it; other
        // requests can then still be logged.
        std::unique_lock<std::mutex> lock(d->logMutex);
        d->log.append(QString::fromStdString(request.method + " " + request.target));
        const QString command = QString::fromStdString(request.get_param_value("CMD"));
        // An empty command list holds all requests. The request is already in the log at this
        // point, so a caller can see it there while it is held.
        if (d->hold && (d->holdCommands.isEmpty() || d->holdCommands.contains(command))) {
            ++d->held;
            // A waiting request looks at hold alone, so a changed command list does not free it.
            // The condition is tested again on each wake-up, which may come without a
            // notification.
            d->holdLifted.wait(lock, [d] { return !d->hold; });
            --d->held;
        }
        // Unhandled passes the request on to the routes below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    d->server.Get("/if.php", [d](const httplib::Request& request, httplib::Response& response) {
        d->answerCommand(request, response);
    });
    d->server.Get(R"(/files/(.+))", [d](const httplib::Request& request, httplib::Response& response) {
        d->answerFile(d->serviceFolder() + QStringLiteral("/files"), request, response);
    });
    d->server.Get(R"(/materials/(.+))", [d](const httplib::Request& request, httplib::Response& response) {
        d->answerFile(d->serviceFolder() + QStringLiteral("/materials"), request, response);
    });
    // The same files without a length: sent in chunks, as a service may send what it makes on the fly.
    d->server.Get(R"(/chunked/materials/(.+))", [d](const httplib::Request& request, httplib::Response& response) {
        // Builds the normal reply first and then takes its body over, so path checks and type are
        // the same as for the plain route.
        d->answerFile(d->serviceFolder() + QStringLiteral("/materials"), request, response);
        // The library's status is -1 until a handler or the server sets one, so that also stands
        // for success here.
        if (response.status != 200 && response.status != -1)
            return;
        // The provider runs after this handler has returned, so it shares ownership of the bytes.
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        const std::string type = response.get_header_value("Content-Type");
        // The offset counts what was sent so far. A body of 10000 bytes goes out as 4096, 4096 and
        // 1808, and the next call ends the stream.
        response.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            const size_t piece = std::min<size_t>(4096, body->size() - offset);
            return sink.write(body->data() + offset, piece);
        });
    });
    d->server.Get(R"(/root/(.+))", [d](const httplib::Request& request, httplib::Response& response) {
        d->answerFile(d->rootFolder(), request, response);
    });
    d->server.Post("/order", [d](const httplib::Request& request, httplib::Response& response) {
        d->answerOrder(request, response);
    });
    // The slash before the command is optional. The handler takes a reader, so the body arrives as
    // a stream and is not collected in request.body.
    d->server.Post(R"(/ludb/?([A-Z0-9_]{1,64}))",
                   [d](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
                       QString logged;
                       // The lock is taken only after the answer is made, so a long upload does
                       // not block the log. The entry is still added before the reply is sent.
                       d->orders->answer(request.matches[1], request, response, reader, d->base().toStdString(), &logged);
                       std::lock_guard<std::mutex> lock(d->logMutex);
                       d->posts.append(logged);
                   });
    d->server.Post(R"(/store/?([a-z_]{1,32}))", [d](const httplib::Request& request, httplib::Response& response) {
        d->stores.answer(request.matches[1], request, response);
    });
    d->server.Post("/extendorder", [d](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
        d->orderForm->answerUpload(request, response, reader);
    });
    // Card data is neither kept nor logged.
    d->server.Post("/token", [d](const httplib::Request& request, httplib::Response& response) {
        d->orderForm->answerToken(request, response);
    });
    d->server.Get("/mypage", [d](const httplib::Request& request, httplib::Response& response) {
        d->orders->answerMyPage(request, response);
    });
}

// Has to stop first: the thread uses Impl, which is freed right after.
PrintService::~PrintService() { stop(); }

PrintServiceOrderForm& PrintService::orderForm() const { return *d_->orderForm; }

bool PrintService::start(int port)
{
    // A second start succeeds without doing anything, and its port is ignored. The thread stays
    // joinable until stop(), even if the loop has ended by itself.
    if (d_->thread.joinable())
        return true;
    if (port < 0 || port > 65535)
        return false;
    // Port 0 lets the system choose a free one; port() and baseUrl() then tell which.
    if (port == 0) {
        d_->port = d_->server.bind_to_any_port("127.0.0.1");
        if (d_->port <= 0)
            return false;
    } else {
        if (!d_->server.bind_to_port("127.0.0.1", port))
            return false;
        d_->port = port;
    }
    // The socket listens from here on: requests made before the loop runs wait for it.
    d_->finished = false;
    // finished is cleared before the thread exists; cleared afterwards, it could wipe out the true
    // set by a loop that ended at once.
    d_->thread = std::thread([d = d_.get()] {
        d->server.listen_after_bind();
        d->finished = true;
    });
    return true;
}

void PrintService::stop()
{
    // Makes a repeated stop harmless, as when the destructor follows an explicit one.
    if (!d_->thread.joinable())
        return;
    // A stop before the accept loop runs would be lost, and the loop would then wait for ever.
    while (!d_->server.is_running() && !d_->finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Waiting handlers must be released before the join, which waits for them: the first call ends
    // the order server's waits, the second the held requests.
    d_->orders->stopWaiting();
    holdReplies(false);
    d_->server.stop();
    d_->thread.join();
}

int PrintService::port() const { return d_->port; }

// Ends in a slash, unlike base(), whose users add their own.
QString PrintService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(d_->port); }

QString PrintService::dataFolder() const { return d_->data; }

// Affects requests that come in from now on; lifting the hold frees all those waiting, whatever
// commands are given.
void PrintService::holdReplies(bool hold, const QStringList& commands)
{
    {
        std::lock_guard<std::mutex> lock(d_->logMutex);
        d_->hold = hold;
        d_->holdCommands = commands;
    }
    // All are woken, since several requests may wait and each has to go on.
    d_->holdLifted.notify_all();
}

// Lets a caller find out that a request has really reached the hold before it goes on.
int PrintService::heldRequests() const
{
    std::lock_guard<std::mutex> lock(d_->logMutex);
    return d_->held;
}

// The copy is made under the lock, so the caller's list does not change as more requests arrive.
QStringList PrintService::requestLog() const
{
    std::lock_guard<std::mutex> lock(d_->logMutex);
    return d_->log;
}

PrintServiceOrders& PrintService::orders() const { return *d_->orders; }

QStringList PrintService::postBodies() const
{
    std::lock_guard<std::mutex> lock(d_->logMutex);
    return d_->posts;
}

// Both lists are emptied under one lock, so no reader sees just one of them cleared. The hold and
// its waiting requests are untouched.
void PrintService::clearRequestLog()
{
    std::lock_guard<std::mutex> lock(d_->logMutex);
    d_->log.clear();
    d_->posts.clear();
}

} // namespace lumora::printservice
