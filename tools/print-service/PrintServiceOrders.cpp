/*
 * Logs a client in against the account file, gives it a random session id and takes a print PDF
 * and then a confirmation PDF for that session. The answer method first reads the whole request
 * into fields and temporary files, then applies the command's fault, then checks command and
 * session, and only then acts. A print upload gives the session an id that the confirmation must
 * send back and that names both stored files; answerMyPage shows the same session's state.
 * Sessions, faults and the upload folder are shared under one mutex.
 */
#include "PrintServiceOrders.h"

#include "MultipartStream.h"

#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include <httplib.h>
#include <iconv.h>

#include <chrono>
#include <thread>

namespace lumora::printservice {

namespace {

constexpr const char* kReplyHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// As the order form's upload address: a PDF part of at most 512 MB, text parts of 64 KB.
constexpr qint64 kMaxPartBytes = 512LL * 1024 * 1024;
constexpr qint64 kMaxFieldBytes = 64 * 1024;

} // namespace

QString PrintServiceOrders::fromShiftJis(const std::string& bytes)
{
    // CP932 is the Windows form of Shift_JIS, with additional characters. If iconv has no such
    // converter, the bytes are taken as UTF-8 instead.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromStdString(bytes);
    // Three bytes out for each byte in are enough: a half-width katakana is one byte in CP932 and
    // three in UTF-8. An input of 10 bytes gets room for 34.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Also reached when the text ends in the middle of a two-byte character.
    if (r == size_t(-1))
        return QString();
    // iconv lowers outLeft by what it wrote, so the difference is the length of the text.
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

namespace {

// Two hex digits per byte, so 16 bytes give 32 characters. The system generator is used because
// the result serves as a session id, which must not be predictable.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Escapes the ampersand, the angle brackets and the double quote, as a value between double quotes
// needs; the page text uses it too.
QByteArray attribute(const QString& value)
{
    QString out = value.toHtmlEscaped();
    return out.toUtf8();
}

// One log-in. The lorId stays empty until a print PDF is accepted, and a further print upload
// replaces it.
struct Session {
    QString clientId;
    QString lorId;
    bool printUploaded = false;
};

} // namespace

struct PrintServiceOrders::Impl {
    QString data;
    mutable std::mutex mutex;
    QString uploads;
    QMap<QString, Fault> faults;
    // Entries are added by a log-in and not removed, so a session lasts as long as this object.
    std::map<QString, Session> sessions;
    // Atomic, because the waiting loop of a silent command reads it without the mutex.
    std::atomic<bool> stopping{false};
    int uploadNumber = 0;

    Fault faultOf(const QString& command) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return faults.value(command, Fault::None);
    }

    // The sample account: its log-in name, password and client id, from the service's data.
    bool account(QString* loginId, QString* password, QString* clientId) const
    {
        // Read anew on each call, so a change to the file counts from the next log-in.
        const std::unique_ptr<XmlDocument> doc = XmlDocument::fromFile(data + QStringLiteral("/service/order_account.xml"));
        if (!doc)
            return false;
        const XmlNode root = doc->rootElement();
        *loginId = root.attributeForName(QStringLiteral("loginid"));
        *password = root.attributeForName(QStringLiteral("password"));
        *clientId = root.attributeForName(QStringLiteral("cid"));
        // An empty value makes the whole account unusable, so a log-in with empty fields cannot
        // match an incomplete file.
        return !loginId->isEmpty() && !password->isEmpty() && !clientId->isEmpty();
    }
};

PrintServiceOrders::PrintServiceOrders(QString dataFolder) : d_(std::make_unique<Impl>())
{
    d_->data = std::move(dataFolder);
    d_->uploads = d_->data + QStringLiteral("/uploads");
}

PrintServiceOrders::~PrintServiceOrders() = default;

void PrintServiceOrders::setUploadFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->uploads = folder;
}

QString PrintServiceOrders::uploadFolder() const
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->uploads;
}

void PrintServiceOrders::setFault(const QString& command, Fault fault)
{
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->faults.insert(command, fault);
}

bool PrintServiceOrders::setFaultFromText(const QString& text)
{
    // Splits at the first equals sign; a text that begins with one has no command and is turned
    // down.
    const qsizetype at = text.indexOf(QLatin1Char('='));
    if (at <= 0)
        return false;
    const QString command = text.left(at);
    const QString kind = text.mid(at + 1);
    Fault fault = Fault::None;
    if (kind == QLatin1String("refuse"))
        fault = Fault::Refuse;
    else if (kind == QLatin1String("unreadable"))
        fault = Fault::Unreadable;
    else if (kind == QLatin1String("silent"))
        fault = Fault::Silent;
    else if (kind != QLatin1String("none"))
        return false;
    // An unknown word has returned before this, leaving the command's earlier fault in place; the
    // word none clears it.
    setFault(command, fault);
    return true;
}

void PrintServiceOrders::stopWaiting() { d_->stopping = true; }

bool PrintServiceOrders::stopping() const { return d_->stopping; }

PrintServiceOrders::Fault PrintServiceOrders::fault(const QString& command) const { return d_->faultOf(command); }

// Sees only the parts that came before the file, so CMD, SID and CID must precede it in the body.
// Takes the mutex itself, so the caller must not hold it.
bool PrintServiceOrders::sessionAccepts(const QString& command, const QMap<QString, QString>& fields) const
{
    if (command != QLatin1String("MP_PDF_UPLOAD") && command != QLatin1String("MP_PDF_UPLOAD2"))
        return false;
    if (fields.value(QStringLiteral("CMD")) != command)
        return false;
    std::lock_guard<std::mutex> lock(d_->mutex);
    const auto session = d_->sessions.find(fields.value(QStringLiteral("SID")));
    return session != d_->sessions.end() && fields.value(QStringLiteral("CID")) == session->second.clientId;
}

QString PrintServiceOrders::accountClientId() const
{
    QString loginId, password, clientId;
    return d_->account(&loginId, &password, &clientId) ? clientId : QString();
}

void PrintServiceOrders::answer(const std::string& commandName, const httplib::Request& request,
                                httplib::Response& response, const httplib::ContentReader& reader,
                                const std::string& base, QString* logged)
{
    const QString command = QString::fromStdString(commandName);
    // The fields: form values decoded from Shift_JIS; for uploads the text parts, with each
    // file part written into the upload folder under a name of the service's own. A file part is
    // kept only once the text parts before it name a session of the account, and each is capped.
    QMap<QString, QString> fields;
    QStringList received;
    QString receivedFile;
    bool fileFailed = false;
    bool refusedSession = false;
    if (request.is_multipart_form_data()) {
        std::unique_ptr<QFile> file;
        qint64 partBytes = 0;
        std::string current;
        QString currentName;
        MultipartStream stream;
        stream.part = [&](const std::string& name, const std::string& filename) {
            // Stores the text part that ended just now; the start of the next part is the only
            // sign of its end.
            if (!currentName.isEmpty() && !file)
                fields.insert(currentName, fromShiftJis(current));
            if (file)
                file->close();
            file.reset();
            current.clear();
            partBytes = 0;
            currentName = QString::fromStdString(name);
            // The rest of a refused body is read and dropped, so the refusal reaches the client.
            if (filename.empty() || refusedSession)
                return true;
            if (!sessionAccepts(command, fields)) {
                refusedSession = true;
                return true;
            }
            int number = 0;
            {
                std::lock_guard<std::mutex> lock(d_->mutex);
                number = ++d_->uploadNumber;
            }
            QDir().mkpath(uploadFolder());
            const QString path = uploadFolder() + QStringLiteral("/.receiving-%1-%2").arg(number).arg(randomToken(4));
            // Noted before the file is opened, so dropReceived also covers a file that failed
            // halfway.
            received.append(path);
            file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                fileFailed = true;
                return false;
            }
            // Only the first file part named PDFFILE is kept. Further file parts are written as
            // well and removed by dropReceived later.
            if (currentName == QLatin1String("PDFFILE") && receivedFile.isEmpty()) {
                receivedFile = path;
                fields.insert(currentName + QStringLiteral("#filename"), fromShiftJis(filename));
            }
            return true;
        };
        stream.data = [&](const char* bytes, size_t length) {
            if (refusedSession)
                return true;
            // Counts over all chunks of a part, as the limits hold for the part and not for a
            // single chunk. A part of exactly the limit passes.
            partBytes += qint64(length);
            if (file) {
                if (partBytes > kMaxPartBytes || file->write(bytes, qint64(length)) != qint64(length)) {
                    fileFailed = true;
                    return false;
                }
            } else {
                if (partBytes > kMaxFieldBytes) {
                    fileFailed = true;
                    return false;
                }
                current.append(bytes, length);
            }
            return true;
        };
        if (!stream.read(request, reader) && !refusedSession)
            fileFailed = true;
        if (!currentName.isEmpty() && !file)
            fields.insert(currentName, fromShiftJis(current));
        if (file)
            file->close();
    } else {
        std::string body;
        reader([&](const char* bytes, size_t length) {
            body.append(bytes, length);
            // Asks for more only while less than 64 KB have come; what was read until then is
            // still parsed.
            return body.size() < 64 * 1024;
        });
        httplib::Params params;
        // This function is in httplib's detail namespace, which is internal to the library, so
        // look here first when an update of it does not build.
        httplib::detail::parse_query_text(body, params);
        for (const auto& [name, value] : params)
            fields.insert(QString::fromStdString(name), fromShiftJis(value));
    }
    if (logged) {
        QStringList pairs;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            if (it.key() != QLatin1String("PASSWD"))
                pairs.append(it.key() + QLatin1Char('=') + it.value());
        *logged = pairs.join(QLatin1Char('&'));
    }
    // Every part of a refused request goes; of an accepted one, all but the PDF it keeps.
    auto dropReceived = [&](const QString& kept = QString()) {
        // Called without a path it removes all of them. Nothing else deletes these files, so a
        // return that may leave some behind must call it first.
        for (const QString& path : received)
            if (path != kept)
                QFile::remove(path);
    };
    auto reply = [&](const QByteArray& xml) {
        const QByteArray bytes = kReplyHead + xml + "\n";
        response.set_content(bytes.constData(), size_t(bytes.size()), "text/xml; charset=UTF-8");
    };

    // The body has been read by now but not judged, so a fault gives the same answer whatever the
    // fields hold.
    switch (d_->faultOf(command)) {
    case Fault::Silent:
        dropReceived();
        // At most 30000 steps of 20 ms, about ten minutes; stopWaiting ends it within about one
        // step. The mutex is not held here, so other requests go on.
        for (int waited = 0; waited < 600000 && !d_->stopping; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        response.status = 503;
        return;
    case Fault::Unreadable:
        dropReceived();
        // The element is left unclosed on purpose, so an XML parser must fail on it.
        response.set_content("<r result=\"0\"", "text/xml; charset=UTF-8");
        return;
    case Fault::Refuse:
        dropReceived();
        // The log-in is refused with the code a wrong password gives, the other commands with the
        // code an unknown session gives.
        reply(command == QLatin1String("MP_AUTH_USER") ? "<r result=\"9990\"/>" : "<r result=\"9960\"/>");
        return;
    case Fault::None: break;
    }

    if (refusedSession) {
        dropReceived();
        reply("<r result=\"9960\"/>");
        return;
    }
    if (fields.value(QStringLiteral("CMD")) != command) {
        dropReceived();
        reply("<r result=\"9999\"/>");
        return;
    }
    // No temporary file can exist here, as sessionAccepts admits file parts only for the two
    // uploads. The log-in and the automatic log-in address therefore return without dropReceived.
    if (command == QLatin1String("MP_AUTH_USER")) {
        QString loginId, password, clientId;
        if (!d_->account(&loginId, &password, &clientId) || fields.value(QStringLiteral("LOGINID")) != loginId
            || fields.value(QStringLiteral("PASSWD")) != password) {
            reply("<r result=\"9990\"/>");
            return;
        }
        const QString sessionId = randomToken(16);
        {
            std::lock_guard<std::mutex> lock(d_->mutex);
            // A new log-in leaves earlier sessions valid; each has its own upload state.
            d_->sessions[sessionId] = Session{clientId, QString(), false};
        }
        reply("<r result=\"0\" cid=\"" + attribute(clientId) + "\" sid=\"" + attribute(sessionId) + "\"/>");
        return;
    }

    // Every further command belongs to a session of the account.
    const QString sessionId = fields.value(QStringLiteral("SID"));
    // Held from the lookup to the last use of the session, since another request may change the
    // same entry.
    std::unique_lock<std::mutex> lock(d_->mutex);
    const auto session = d_->sessions.find(sessionId);
    // The automatic log-in address needs the SID alone; the other commands must also send the CID
    // that the log-in gave.
    if (session == d_->sessions.end()
        || (command != QLatin1String("MP_GET_AUTO_LOGINURL")
            && fields.value(QStringLiteral("CID")) != session->second.clientId)) {
        lock.unlock();
        dropReceived();
        reply("<r result=\"9960\"/>");
        return;
    }
    if (command == QLatin1String("MP_GET_AUTO_LOGINURL")) {
        lock.unlock();
        reply("<r result=\"0\" url=\"" + attribute(QString::fromStdString(base) + QStringLiteral("/mypage?sid=")
                                                    + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)))
              + "\"/>");
        return;
    }
    const bool print = command == QLatin1String("MP_PDF_UPLOAD");
    if (!print && command != QLatin1String("MP_PDF_UPLOAD2")) {
        lock.unlock();
        dropReceived();
        reply("<r result=\"9999\"/>");
        return;
    }
    // A confirmation is taken only after a print upload of the same session and with the LORID
    // which that upload was answered with.
    if (receivedFile.isEmpty() || fileFailed || !fields.contains(QStringLiteral("PDFFILE#filename"))
        || (!print && (!session->second.printUploaded || fields.value(QStringLiteral("LORID")) != session->second.lorId))) {
        lock.unlock();
        dropReceived();
        reply("<r result=\"9480\"/>");
        return;
    }
    if (print) {
        // The letter L and 12 hex digits. A second print upload gets a new id, so the files of the
        // first keep their names.
        session->second.lorId = QStringLiteral("L") + randomToken(6);
        session->second.printUploaded = true;
    }
    // Copied while the lock is held, because another upload of the session may replace it
    // afterwards.
    const QString lorId = session->second.lorId;
    // Must be released before uploadFolder is called below: that takes the same mutex, which is
    // not recursive, and would wait forever.
    lock.unlock();
    dropReceived(receivedFile);
    const QString target = uploadFolder() + QLatin1Char('/') + lorId + (print ? QStringLiteral("-print.pdf")
                                                                               : QStringLiteral("-confirmation.pdf"));
    // QFile::rename does not overwrite, so without this a confirmation sent twice for one id would
    // fail.
    QFile::remove(target);
    if (!QFile::rename(receivedFile, target)) {
        dropReceived();
        reply("<r result=\"9480\"/>");
        return;
    }
    reply(print ? "<r result=\"0\" lorid=\"" + attribute(lorId) + "\"/>" : QByteArray("<r result=\"0\"/>"));
}

void PrintServiceOrders::answerMyPage(const httplib::Request& request, httplib::Response& response)
{
    // Only a session the log-in gave opens its page: the address is the automatic log-in's.
    const QString sessionId = QString::fromStdString(request.get_param_value("sid"));
    bool known = false;
    bool arrived = false;
    QString lorId;
    {
        // Copies what the page needs, so the text is put together without the lock.
        std::lock_guard<std::mutex> lock(d_->mutex);
        const auto session = d_->sessions.find(sessionId);
        known = !sessionId.isEmpty() && session != d_->sessions.end();
        if (known) {
            arrived = session->second.printUploaded;
            lorId = session->second.lorId;
        }
    }
    const QByteArray head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lumora sample print service"
                            "</title></head><body><p>";
    QByteArray text;
    if (!known) {
        response.status = 403;
        text = "This page opens only from the editor after a log-in. Order again from the editor.";
    } else if (arrived) {
        text = "Your book has arrived (" + attribute(lorId) + "). The sample print service ends the order here.";
    } else {
        text = "No book has arrived for this log-in yet.";
    }
    response.set_content((head + text + "</p></body></html>").toStdString(), "text/html; charset=utf-8");
}

} // namespace lumora::printservice
