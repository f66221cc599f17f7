#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace lumora::net {

enum class HttpError {
    None,
    InvalidUrl,     // not an address, or a scheme other than https (http only on a loopback host)
    Timeout,
    Cancelled,
    TooLarge,       // the reply passed the size limit
    HttpStatus,     // the server answered with a status outside 200..299
    TooManyRedirects,
    Tls,            // the peer's certificate or the TLS handshake was refused
    Network,        // connection, name resolution, transfer
    File,           // the download's file could not be written
};

struct HttpResponse {
    HttpError error = HttpError::None;
    int status = 0;          // HTTP status of the last reply, 0 when none arrived
    QByteArray body;         // empty for downloads
    QByteArray contentType;
    QString message;         // a short description of a failure, for logs
    qint64 bytesReceived = 0;
    bool ok() const { return error == HttpError::None; }
};

struct HttpOptions {
    int timeoutMs = 30000;        // whole request, redirects included; 0 for none
    int connectTimeoutMs = 10000;
    int maxRedirects = 5;
    // GET only: a redirect to another host is followed. A request with a body never follows a
    // redirect out of its origin (scheme, host and port), whatever this says.
    bool followRedirectsToOtherHosts = false;
    qint64 maxResponseBytes = 64ll * 1024 * 1024;
    bool bypassCache = false;     // ask caches on the way for a fresh copy
    int stallTimeoutMs = 0;       // ends a transfer that moves no byte for this long; 0 never
    // A set flag stops the request (HttpError::Cancelled), also while it waits for an answer.
    const std::atomic<bool>* cancel = nullptr;
};

// A request body read piece by piece while it is sent, so that a large one is never held whole.
struct UploadSource {
    qint64 size = 0;
    // Copies up to `max` bytes from `offset` into `buffer`: the count, -1 when it cannot.
    std::function<qint64(qint64 offset, char* buffer, qint64 max)> read;
};

struct FormField {
    QString name;
    QString value;
};

// One part of a multipart/form-data upload: either `data` or the file at `filePath`.
struct MultipartPart {
    QString name;
    QByteArray data;
    QString filePath;
    QString fileName;      // the part's file name; for files, the local name when empty
    QString contentType;   // "application/octet-stream" when empty for files
};

// Synchronous HTTP requests over libcurl, for worker threads. Certificates and host names are
// always verified. Only https addresses are fetched; plain http is accepted for loopback hosts
// (127.0.0.0/8, ::1, localhost), where the local service and the tests live. Redirects never
// lead from https to http, a GET's redirects stay on its host unless the options allow others,
// and a request with a body (its password or card data) never follows one to another origin.
class HttpClient {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit HttpClient(HttpOptions options = {});

    HttpResponse get(const QString& url) const;
    HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType) const;
    // application/x-www-form-urlencoded, every name and value percent-encoded.
    HttpResponse postForm(const QString& url, const QList<FormField>& fields) const;
    HttpResponse postMultipart(const QString& url, const QList<MultipartPart>& parts) const;
    // A POST whose body the source gives while it is sent.
    HttpResponse postStream(const QString& url, const QByteArray& contentType, const UploadSource& source) const;
    // Writes the reply body into `filePath` through a temporary file beside it, renamed over
    // `filePath` once complete; on any failure a file already there stays as it was.
    // `progress` runs on the calling thread; a set `cancel` stops the transfer.
    HttpResponse download(const QString& url, const QString& filePath, const Progress& progress = {},
                          const std::atomic<bool>* cancel = nullptr) const;

    // "a=1&b=x%20y": the form body of `fields`.
    static QByteArray formEncode(const QList<FormField>& fields);
    // Whether `url` may be fetched under the rules above.
    static bool isAllowedUrl(const QString& url);

    const HttpOptions& options() const { return options_; }

private:
    HttpOptions options_;
};

// GET requests one after another over kept-alive connections: the handle, its open
// connections and its TLS sessions serve the next request, under the same rules as HttpClient.
// One thread at a time; the connections close when the session goes.
class HttpSession {
public:
    explicit HttpSession(HttpOptions options = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResponse get(const QString& url);

private:
    struct Handle;
    HttpOptions options_;
    std::unique_ptr<Handle> handle_;
};

} // namespace lumora::net
