/*
 * Sends blocking HTTP requests through libcurl and returns the outcome as an HttpResponse. The
 * public calls each prepare a Transfer for the reply and a Request for what is sent, then go
 * through perform, which sets up the handle and follows redirects itself. While libcurl runs, its
 * callbacks store data, enforce the size limit and watch for cancellation or stalls; the flags
 * they leave in Transfer let perform name the error. HttpClient takes a new handle for each
 * request, while HttpSession keeps one so that connections can be reused.
 */
#include "platform/net/HttpClient.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace lumora::net {

namespace {

// libcurl's global set-up must come before the first handle, and call_once keeps concurrent first
// requests from running it twice.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

// State shared by perform and the libcurl callbacks for one request. The pointers are borrowed and
// must outlive the call; either `body` or `file` receives the reply.
struct Transfer {
    qint64 limit = 0;
    QByteArray* body = nullptr;
    QFile* file = nullptr;
    qint64 received = 0;
    bool tooLarge = false;
    bool fileError = false;
    const HttpClient::Progress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    // libcurl's low-speed check averages over several seconds, so a short stall limit would wait
    // seconds past it; the progress callback watches for bytes that stopped moving instead.
    int stallTimeoutMs = 0;
    // No real byte count is negative, so the first progress call always counts as movement and
    // starts the clock.
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastMoveTime;
    bool stalled = false;

    // Throws away what a redirect reply carried, so that the final body holds the last hop's bytes
    // alone and the size limit starts afresh.
    bool restart()
    {
        received = 0;
        if (body)
            body->clear();
        // Resizing does not move the write position, so the seek is needed to avoid a gap at the
        // start.
        if (file)
            return file->resize(0) && file->seek(0);
        return true;
    }
};

// Returning fewer bytes than were offered makes libcurl stop with a write error; the flag set
// beforehand tells mapCurlError the cause.
size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 length = qint64(size * count);
    // The limit itself is allowed, and a piece that crosses it is refused whole: with limit 100
    // and 90 received, 10 more bytes pass and 11 do not.
    if (t->received + length > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file) {
        if (t->file->write(data, length) != length) {
            t->fileError = true;
            return 0;
        }
    } else {
        t->body->append(data, length);
    }
    t->received += length;
    return size_t(length);
}

// A nonzero return aborts the transfer, and `stalled` later separates a stall from a cancellation.
// libcurl may call this only about once a second when idle, so both can be noticed that much late.
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t uploadNow)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel && t->cancel->load())
        return 1;
    if (t->stallTimeoutMs > 0) {
        const auto now = std::chrono::steady_clock::now();
        // Both directions are added, so a long upload with no reply yet does not count as a stall.
        const curl_off_t moved = downloadNow + uploadNow;
        if (moved != t->lastMoved) {
            t->lastMoved = moved;
            t->lastMoveTime = now;
        } else if (now - t->lastMoveTime > std::chrono::milliseconds(t->stallTimeoutMs)) {
            t->stalled = true;
            return 1;
        }
    }
    // The pointer is null for requests without progress, and the caller may also have passed an
    // empty function. The total is 0 while the length is unknown.
    if (t->progress && *t->progress)
        (*t->progress)(qint64(downloadNow), qint64(downloadTotal));
    return 0;
}

// Fills in the scheme's default, so that an https address with port 443 written out equals one
// without a port.
int portOf(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameHost(const QUrl& a, const QUrl& b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

// Scheme, host and effective port must all agree; this is the stricter test, used for requests
// that carry a body.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return sameHost(a, b) && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// Two libcurl codes are ambiguous and need the callbacks' flags: an abort is a stall or a
// cancellation, and a write error is an oversized reply, a failed file write or something else.
HttpError mapCurlError(CURLcode code, const Transfer& t)
{
    switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    case CURLE_ABORTED_BY_CALLBACK: return t.stalled ? HttpError::Timeout : HttpError::Cancelled;
    // This is libcurl's own size check; replies caught by writeBody arrive as a write error
    // instead.
    case CURLE_FILESIZE_EXCEEDED: return HttpError::TooLarge;
    case CURLE_WRITE_ERROR:
        return t.tooLarge ? HttpError::TooLarge : t.fileError ? HttpError::File : HttpError::Network;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::InvalidUrl;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return HttpError::Tls;
    default: return HttpError::Network;
    }
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

enum class Method { Get, Post, Multipart, Stream };

// Describes what to send. `parts` and `source` are borrowed, are set only for Multipart and Stream
// respectively, and must live until perform returns.
struct Request {
    Method method = Method::Get;
    QByteArray body;
    QByteArray contentType;
    const QList<MultipartPart>* parts = nullptr;
    const UploadSource* source = nullptr;
};

// Read position in the upload source, shared by readBody and seekBody.
struct StreamState {
    const UploadSource* source = nullptr;
    qint64 offset = 0;
    bool failed = false;
};

// Gives libcurl the next piece of the upload. Returning 0 marks the end of the body, which happens
// once `offset` reaches the announced size.
size_t readBody(char* buffer, size_t size, size_t count, void* user)
{
    auto* s = static_cast<StreamState*>(user);
    const qint64 max = std::min<qint64>(qint64(size * count), s->source->size - s->offset);
    if (max <= 0)
        return 0;
    const qint64 got = s->source->read(s->offset, buffer, max);
    // The full length was already announced, so a source that runs dry early is a failure and the
    // request is aborted.
    if (got <= 0) {
        s->failed = true;
        return CURL_READFUNC_ABORT;
    }
    s->offset += got;
    return size_t(got);
}

// libcurl calls this when it has to send the body again. Only absolute positions are supported;
// one equal to the size is valid and means nothing is left.
int seekBody(void* user, curl_off_t offset, int origin)
{
    auto* s = static_cast<StreamState*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > s->source->size)
        return CURL_SEEKFUNC_FAIL;
    s->offset = qint64(offset);
    return CURL_SEEKFUNC_OK;
}

// `reused` is a session's handle (its live connections are kept), or null for a handle of this
// request's own.
HttpResponse perform(const HttpOptions& options, QString url, const Request& request, Transfer& transfer,
                     CURL* reused = nullptr)
{
    // The time-out is the whole request's, redirects included.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    HttpResponse response;
    if (!HttpClient::isAllowedUrl(url)) {
        response.error = HttpError::InvalidUrl;
        response.message = QStringLiteral("refused address");
        return response;
    }
    // A flag given for this call, as download does, takes precedence over the one in the options.
    if (!transfer.cancel)
        transfer.cancel = options.cancel;
    transfer.stallTimeoutMs = options.stallTimeoutMs;
    globalInit();
    // Owns a handle only when none was passed in; a session's handle must survive this call, so
    // `c` merely refers to it.
    std::unique_ptr<CURL, CurlDeleter> curl(reused ? nullptr : curl_easy_init());
    CURL* c = reused ? reused : curl.get();
    if (!c) {
        response.error = HttpError::Network;
        response.message = QStringLiteral("no transfer handle");
        return response;
    }
    // Every option is set again below; the reset keeps the connections and the TLS sessions.
    if (reused)
        curl_easy_reset(c);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed here, one hop at a time, so every hop passes the address rules.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    if (options.stallTimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // This option takes whole seconds, so the limit is rounded up: 1500 ms becomes 2 and 300
        // ms becomes 1. onProgress applies the exact figure.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (options.stallTimeoutMs + 999) / 1000)));
    }
    // Lets libcurl refuse a reply whose announced length is too large; writeBody counts the bytes
    // for replies that announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxResponseBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Without this libcurl would not call onProgress, and neither cancelling nor the stall limit
    // would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const QByteArray& line) {
        // Appending returns the head of the list, so ownership is released for the call and taken
        // back with the result.
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    };
    // An empty value removes the header libcurl may add to larger uploads, which would make it
    // wait for the server's go-ahead before sending the body.
    addHeader("Expect:");
    if (options.bypassCache) {
        addHeader("Cache-Control: no-cache");
        addHeader("Pragma: no-cache");
    }
    // Multipart is left out because libcurl writes that header itself, with the boundary it chose.
    if ((request.method == Method::Post || request.method == Method::Stream) && !request.contentType.isEmpty())
        addHeader("Content-Type: " + request.contentType);
    // libcurl keeps only the pointer, so the list has to stay alive and unchanged through every
    // hop.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime;
    StreamState stream;
    if (request.method == Method::Stream) {
        stream.source = request.source;
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // Announces the exact length, so readBody must deliver precisely this many bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.source->size));
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(c, CURLOPT_READDATA, &stream);
        curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, seekBody);
        curl_easy_setopt(c, CURLOPT_SEEKDATA, &stream);
        curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    } else if (request.method == Method::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The size is given explicitly because the body may contain zero bytes. libcurl does not
        // copy the data, so `request` must outlive the transfer.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
    } else if (request.method == Method::Multipart) {
        mime.reset(curl_mime_init(c));
        for (const MultipartPart& part : *request.parts) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            curl_mime_name(p, part.name.toUtf8().constData());
            CURLcode rc = CURLE_OK;
            // A part with a file path is sent from that file and its `data` is ignored.
            if (!part.filePath.isEmpty()) {
                rc = curl_mime_filedata(p, QFile::encodeName(part.filePath).constData());
                // Without a file name of its own the part carries the local file's name.
                if (!part.fileName.isEmpty())
                    curl_mime_filename(p, part.fileName.toUtf8().constData());
                curl_mime_type(p, part.contentType.isEmpty() ? "application/octet-stream"
                                                             : part.contentType.toUtf8().constData());
            } else {
                rc = curl_mime_data(p, part.data.constData(), size_t(part.data.size()));
                if (!part.fileName.isEmpty())
                    curl_mime_filename(p, part.fileName.toUtf8().constData());
                if (!part.contentType.isEmpty())
                    curl_mime_type(p, part.contentType.toUtf8().constData());
            }
            // An unreadable file stops the request before anything is sent.
            if (rc != CURLE_OK) {
                response.error = HttpError::File;
                response.message = QStringLiteral("cannot read upload part %1").arg(part.name);
                return response;
            }
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    // `hops` counts the redirects already followed, so a maximum of 5 follows five and refuses the
    // sixth.
    for (int hops = 0;; ++hops) {
        // Each hop gets what is left of the request's time (0 is no limit, for libcurl as here).
        if (options.timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            // Must be caught here, since passing 0 on would lift the limit. With 30000 ms allowed
            // and 12000 spent, the next hop gets 18000.
            if (left <= 0) {
                response.error = HttpError::Timeout;
                response.message = QStringLiteral("timed out after %1 ms").arg(options.timeoutMs);
                break;
            }
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(left));
        }
        const QByteArray encoded = QUrl(url).toEncoded();
        curl_easy_setopt(c, CURLOPT_URL, encoded.constData());
        errorText[0] = 0;
        // libcurl's counters start again with each hop, so the stall clock must too.
        transfer.lastMoved = -1;
        transfer.stalled = false;
        const CURLcode code = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // Stored before the error check, so a transfer that breaks off still reports its status;
        // it is 0 when no reply arrived.
        response.status = int(status);
        response.error = mapCurlError(code, transfer);
        // libcurl reports an aborted read as a callback abort, which mapCurlError would take for a
        // cancellation.
        if (stream.failed)
            response.error = HttpError::File;
        if (response.error != HttpError::None) {
            response.message = transfer.stalled
                                   ? QStringLiteral("nothing moved for %1 ms").arg(options.stallTimeoutMs)
                                   : QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
            break;
        }
        char* location = nullptr;
        // libcurl resolves a relative location against the current address, so this is a complete
        // one. The string belongs to the handle and is copied before the next transfer.
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (status >= 300 && status < 400 && location) {
            const QString next = QString::fromUtf8(location);
            if (hops >= options.maxRedirects) {
                response.error = HttpError::TooManyRedirects;
                response.message = QStringLiteral("too many redirects");
                break;
            }
            // Refused separately because isAllowedUrl would accept plain http to a loopback host.
            const bool downgrade = QUrl(url).scheme() == QLatin1String("https")
                                   && QUrl(next).scheme() != QLatin1String("https");
            if (downgrade || !HttpClient::isAllowedUrl(next)) {
                response.error = HttpError::InvalidUrl;
                response.message = QStringLiteral("refused redirect");
                break;
            }
            // Whatever the status, a body (or the request it belongs to) stays with its origin.
            const bool carriesBody = request.method != Method::Get;
            // A GET may change port on the same host, or change host if the options allow it; any
            // other method may do neither. `request.method` stays as it was, so the strict rule
            // still holds on later hops after a POST has turned into a GET.
            const bool leaves = carriesBody ? !sameOrigin(QUrl(url), QUrl(next))
                                            : !sameHost(QUrl(url), QUrl(next)) && !options.followRedirectsToOtherHosts;
            if (leaves) {
                response.error = HttpError::InvalidUrl;
                response.message = QStringLiteral("refused redirect to another server");
                break;
            }
            if (!transfer.restart()) {
                response.error = HttpError::File;
                response.message = QStringLiteral("cannot rewrite the download file");
                break;
            }
            // 307 and 308 repeat the request as it was; the others continue with a GET.
            if (request.method != Method::Get && status != 307 && status != 308)
                curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            url = next;
            continue;
        }
        char* type = nullptr;
        curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
        if (type)
            response.contentType = QByteArray(type);
        // Also reached by a 3xx reply without a location, such as 304. The body received so far is
        // kept, so callers can read the server's error text.
        if (status < 200 || status > 299) {
            response.error = HttpError::HttpStatus;
            response.message = QStringLiteral("status %1").arg(status);
        }
        break;
    }
    // Counts the last hop only, because restart clears it at each redirect.
    response.bytesReceived = transfer.received;
    return response;
}

} // namespace

HttpClient::HttpClient(HttpOptions options) : options_(options) {}

// The rule for the first address and for every redirect target: https to any host, plain http only
// to this machine. Strict parsing rejects malformed addresses instead of repairing them.
bool HttpClient::isAllowedUrl(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(u.host());
}

// Separators inside names and values are escaped, so they cannot split a field: name `a b` with
// value `c&d` gives a%20b=c%26d. Order and duplicates are kept.
QByteArray HttpClient::formEncode(const QList<FormField>& fields)
{
    QByteArray out;
    for (const FormField& f : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(f.name) + '=' + QUrl::toPercentEncoding(f.value);
    }
    return out;
}

HttpResponse HttpClient::get(const QString& url) const
{
    QByteArray body;
    Transfer t;
    t.limit = options_.maxResponseBytes;
    t.body = &body;
    HttpResponse r = perform(options_, url, Request{}, t);
    // Moved only after perform has returned, because the callbacks append through a pointer to it.
    // It may hold a partial reply when an error is set.
    r.body = std::move(body);
    return r;
}

HttpResponse HttpClient::post(const QString& url, const QByteArray& body, const QByteArray& contentType) const
{
    QByteArray reply;
    Transfer t;
    t.limit = options_.maxResponseBytes;
    t.body = &reply;
    Request request;
    request.method = Method::Post;
    request.body = body;
    request.contentType = contentType;
    HttpResponse r = perform(options_, url, request, t);
    r.body = std::move(reply);
    return r;
}

HttpResponse HttpClient::postForm(const QString& url, const QList<FormField>& fields) const
{
    return post(url, formEncode(fields), "application/x-www-form-urlencoded");
}

HttpResponse HttpClient::postMultipart(const QString& url, const QList<MultipartPart>& parts) const
{
    QByteArray reply;
    Transfer t;
    t.limit = options_.maxResponseBytes;
    t.body = &reply;
    Request request;
    request.method = Method::Multipart;
    // Only borrowed, which is enough because perform finishes before this returns.
    request.parts = &parts;
    HttpResponse r = perform(options_, url, request, t);
    r.body = std::move(reply);
    return r;
}

// Sends a body without holding it whole here: `source.read` is called piece by piece during
// perform, on the calling thread.
HttpResponse HttpClient::postStream(const QString& url, const QByteArray& contentType, const UploadSource& source) const
{
    QByteArray reply;
    Transfer t;
    t.limit = options_.maxResponseBytes;
    t.body = &reply;
    Request request;
    request.method = Method::Stream;
    request.contentType = contentType;
    request.source = &source;
    HttpResponse r = perform(options_, url, request, t);
    r.body = std::move(reply);
    return r;
}

HttpResponse HttpClient::download(const QString& url, const QString& filePath, const Progress& progress,
                                  const std::atomic<bool>* cancel) const
{
    HttpResponse r;
    // perform checks the address as well, but doing it first avoids creating a file for a refused
    // one.
    if (!isAllowedUrl(url)) {
        r.error = HttpError::InvalidUrl;
        r.message = QStringLiteral("refused address");
        return r;
    }
    // Written beside the target and renamed over it when whole: a failed or cancelled download
    // leaves a file already there untouched.
    AtomicFile file(filePath);
    if (!file.open()) {
        r.error = HttpError::File;
        r.message = file.errorString();
        return r;
    }
    Transfer t;
    t.limit = options_.maxResponseBytes;
    // With `file` set and `body` null, the reply goes to disk and the response's own body stays
    // empty.
    t.file = &file.file();
    t.progress = &progress;
    t.cancel = cancel;
    r = perform(options_, url, Request{}, t);
    // A status outside 200..299 is an error too, so a server's error page does not replace the
    // target.
    if (r.ok() && !file.commit()) {
        r.error = HttpError::File;
        r.message = file.errorString();
    }
    return r;
}

struct HttpSession::Handle {
    std::unique_ptr<CURL, CurlDeleter> curl;
};

HttpSession::HttpSession(HttpOptions options) : options_(options), handle_(std::make_unique<Handle>()) {}

// Defined here because destroying the unique_ptr needs the complete Handle type.
HttpSession::~HttpSession() = default;

// Repeated calls share one handle and thus its open connections. libcurl handles must not be used
// by two threads at once, so calls on one session may not overlap.
HttpResponse HttpSession::get(const QString& url)
{
    globalInit();
    // Created on first use and tried again on the next call if that failed; perform given null
    // makes a handle of its own.
    if (!handle_->curl)
        handle_->curl.reset(curl_easy_init());
    QByteArray body;
    Transfer t;
    t.limit = options_.maxResponseBytes;
    t.body = &body;
    HttpResponse r = perform(options_, url, Request{}, t, handle_->curl.get());
    // The options point into perform's frame: none may outlive it.
    if (handle_->curl)
        curl_easy_reset(handle_->curl.get());
    r.body = std::move(body);
    return r;
}

} // namespace lumora::net
