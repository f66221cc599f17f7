/*
 * Runs the HTTP client and session against local servers started for each test, and checks the
 * body, status and kind of error that come back. Two fixtures register their handlers and then
 * start their servers; a test builds an address with url(), sends a request and compares the
 * HttpResponse, the target file or what the server recorded. Handlers run on other threads than
 * the test body, so the state they share with it is atomic or under a mutex. Slow handlers poll a
 * release flag, which has to be set before they can end early. The address rules and the
 * certificate check need no fixture and stand as plain tests.
 */
#include "platform/net/HttpClient.h"

#include "support/SpinUntil.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>
#include <thread>

using namespace lumora;
using namespace lumora::net;
using lumora::testing::spinUntil;
using lumora::testing::TempDir;
using lumora::testing::TestHttpServer;

namespace {

// The handlers capture this and read release while they wait. Members are destroyed in reverse
// order of declaration, so release, declared before server, is still alive while the server is
// being torn down; keep that order.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello there", "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(300000, 'b'), "application/octet-stream");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        // Answers with the received content type, a newline and the body, so that one comparison
        // in the test covers both what was sent and how it was labelled.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("name") + "|" + req.get_param_value("note"), "text/plain");
        });
        s.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            const auto text = req.get_file_value("text");
            const auto doc = req.get_file_value("doc");
            res.set_content(text.content + "|" + doc.filename + "|" + doc.content_type + "|" + doc.content,
                            "text/plain");
        });
        // Holds its answer back for up to 500 x 10 ms, about five seconds, which is far beyond the
        // 200 ms limits the tests set. Polling release in short steps lets the handler end soon
        // after a test is done with it.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 500 && !release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        // Sends chunks of 16 KiB with a 5 ms pause before each, until the offset has passed 64
        // MiB. Chunked encoding announces no total length, so a size limit can be noticed only by
        // counting the bytes as they arrive. The pauses make the whole body take upwards of 20
        // seconds, leaving ample time to cancel.
        s.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                [](size_t offset, httplib::DataSink& sink) {
                    const std::string chunk(16384, 's');
                    if (offset > 64 * 1024 * 1024) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url(QStringLiteral("/hello")).toStdString());
        });
        // Each hop waits 30 x 10 ms and then redirects to the next lower number. Starting at 5
        // gives five redirects and a final answer at 0: six waits, about 1.8 seconds in total.
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            for (int i = 0; i < 30 && !release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int left = std::stoi(req.matches[1].str());
            if (left > 0)
                res.set_redirect("/hop/" + std::to_string(left - 1));
            else
                res.set_content("end of the chain", "text/plain");
        });
        // Returns the client's own port, which stays the same for as long as the same connection
        // is used and so serves as its identity.
        s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // The target is plain http on a host outside loopback, so following it would break the
        // address rule even though the first address was allowed.
        s.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://example.com/elsewhere");
        });
        ASSERT_TRUE(server.start());
    }
    // Runs before the members are destroyed, so a handler still waiting in /slow or /hop gives up
    // within one polling step instead of holding up the server's shutdown.
    void TearDown() override { release = true; }

    std::atomic<bool> release{false};
    TestHttpServer server;
    TempDir dir;
};

TEST_F(HttpClientTest, GetReturnsBodyAndStatus)
{
    HttpClient client;
    const HttpResponse ok = client.get(server.url(QStringLiteral("/hello")));
    EXPECT_TRUE(ok.ok()) << ok.message.toStdString();
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, QByteArray("hello there"));
    EXPECT_TRUE(ok.contentType.startsWith("text/plain"));

    // A 404 is an error for the caller, yet the status stays readable in the response.
    const HttpResponse missing = client.get(server.url(QStringLiteral("/missing")));
    EXPECT_EQ(missing.error, HttpError::HttpStatus);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HttpClientTest, PostSendsBodyAndPercentEncodedForm)
{
    HttpClient client;
    const HttpResponse raw = client.post(server.url(QStringLiteral("/echo")), "<a/>", "text/xml");
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.body, QByteArray("text/xml\n<a/>"));

    // The values contain the form's own separators, a space, a percent sign, a plus and a
    // non-ASCII letter. A space becomes %20, é becomes its two UTF-8 bytes %C3%A9, and the plus
    // must become %2B because a form decoder reads a bare plus as a space.
    const QList<FormField> fields{{QStringLiteral("name"), QStringLiteral("a&b=c d")},
                                  {QStringLiteral("note"), QStringLiteral("100%/é+")}};
    EXPECT_EQ(HttpClient::formEncode(fields), QByteArray("name=a%26b%3Dc%20d&note=100%25%2F%C3%A9%2B"));
    const HttpResponse form = client.postForm(server.url(QStringLiteral("/form")), fields);
    ASSERT_TRUE(form.ok());
    EXPECT_EQ(QString::fromUtf8(form.body), QStringLiteral("a&b=c d|100%/é+"));
}

TEST_F(HttpClientTest, MultipartUploadsDataAndFileParts)
{
    const QString file = dir.write(QStringLiteral("local-name.bin"), QByteArray("file bytes"));
    HttpClient client;
    // The first part carries its bytes directly; the second leaves them empty and names a file to
    // read. The name sent differs from the name on disk, so the comparison below shows that the
    // given name is the one that reaches the server.
    const QList<MultipartPart> parts{
        {QStringLiteral("text"), QByteArray("plain value"), QString(), QString(), QString()},
        {QStringLiteral("doc"), QByteArray(), file, QStringLiteral("sent.pdf"), QStringLiteral("application/pdf")}};
    const HttpResponse r = client.postMultipart(server.url(QStringLiteral("/upload")), parts);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.body, QByteArray("plain value|sent.pdf|application/pdf|file bytes"));

    // No file was written under this name, so the part cannot be read and the whole upload has to
    // fail rather than go out with an empty part.
    const QList<MultipartPart> unreadable{
        {QStringLiteral("doc"), QByteArray(), dir.file(QStringLiteral("absent")), QString(), QString()}};
    EXPECT_FALSE(client.postMultipart(server.url(QStringLiteral("/upload")), unreadable).ok());
}

TEST_F(HttpClientTest, DownloadWritesFileAndReportsProgress)
{
    HttpClient client;
    const QString target = dir.file(QStringLiteral("big.bin"));
    qint64 lastReceived = 0;
    // The last progress report must equal the full size; a client that reported only before the
    // final block would leave lastReceived short of 300000.
    const HttpResponse r = client.download(server.url(QStringLiteral("/big")), target,
                                           [&](qint64 received, qint64) { lastReceived = received; });
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.bytesReceived, 300000);
    EXPECT_EQ(lastReceived, 300000);
    EXPECT_EQ(TempDir::read(target), QByteArray(300000, 'b'));

    // A failed download leaves the file already there as it was.
    const HttpResponse missing = client.download(server.url(QStringLiteral("/missing")), target);
    EXPECT_EQ(missing.error, HttpError::HttpStatus);
    EXPECT_EQ(TempDir::read(target), QByteArray(300000, 'b'));
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
}

TEST_F(HttpClientTest, DownloadReplacesTheTargetOnlyWhenComplete)
{
    // One way a download can end: the path to fetch, the size limit, whether to cancel at the
    // first bytes, and the error expected.
    struct Case {
        const char* path;
        qint64 maxBytes;
        bool cancel;
        HttpError error;
    };
    // Only /big runs into its limit, with 300000 bytes against 1000; the other rows allow 64 MiB.
    // The last row succeeds and shows that the same set-up does replace the target.
    const Case cases[] = {
        {"/missing", 64 << 20, false, HttpError::HttpStatus},
        {"/stream", 64 << 20, true, HttpError::Cancelled},
        {"/big", 1000, false, HttpError::TooLarge},
        {"/loop", 64 << 20, false, HttpError::TooManyRedirects},
        {"/hello", 64 << 20, false, HttpError::None},
    };
    // Each case runs once over an older picture and once with no file there, since a failure must
    // restore nothing in the first case and leave nothing in the second.
    for (const bool existing : {true, false}) {
        for (const Case& c : cases) {
            TempDir folder;
            const QString target = folder.file(QStringLiteral("picture.jpg"));
            if (existing)
                folder.write(QStringLiteral("picture.jpg"), "old picture");
            HttpOptions options;
            options.maxResponseBytes = c.maxBytes;
            std::atomic<bool> cancel{false};
            // The value "none" marks that no bytes have been reported yet. It makes the callback
            // look at the target only once, and skips the comparison below for cases that fail
            // before any body arrives.
            QByteArray seenWhileLoading = "none";
            const HttpResponse r = HttpClient(options).download(
                server.url(QString::fromLatin1(c.path)), target,
                [&](qint64 received, qint64) {
                    if (received > 0 && seenWhileLoading == "none") {
                        // Looks at the target in the middle of the transfer. It must still hold
                        // the old picture, or not exist, which means that the incoming bytes may
                        // not be written to it directly.
                        seenWhileLoading = QFile::exists(target) ? TempDir::read(target) : "absent";
                        cancel = c.cancel;
                    }
                },
                &cancel);
            EXPECT_EQ(r.error, c.error) << c.path << " " << r.message.toStdString();
            if (seenWhileLoading != "none") {
                EXPECT_EQ(seenWhileLoading, existing ? "old picture" : "absent") << c.path;
            }
            const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            if (c.error == HttpError::None) {
                EXPECT_EQ(TempDir::read(target), "hello there");
                EXPECT_EQ(files, QStringList{"picture.jpg"});
            } else if (existing) {
                EXPECT_EQ(TempDir::read(target), "old picture") << c.path;
                EXPECT_EQ(files, QStringList{"picture.jpg"}) << c.path;
            } else {
                // With no earlier file the folder must end up empty: neither a partial target nor
                // a temporary file may remain.
                EXPECT_TRUE(files.isEmpty()) << c.path << ": " << files.join(' ').toStdString();
            }
        }
    }
}

TEST_F(HttpClientTest, TimeOutCoversTheWholeRedirectChain)
{
    // Five redirects of 300 ms each: every hop is well within one second, the chain is not.
    HttpOptions options;
    // The chain needs about 1.8 seconds, but a single hop only 0.3. A limit that started afresh at
    // each redirect would let this request succeed.
    options.timeoutMs = 1000;
    const HttpResponse chain = HttpClient(options).get(server.url(QStringLiteral("/hop/5")));
    EXPECT_EQ(chain.error, HttpError::Timeout) << chain.message.toStdString();

    // The same chain under a generous limit succeeds, so the failure above comes from the time
    // limit and not from the number of redirects.
    options.timeoutMs = 20000;
    const HttpResponse patient = HttpClient(options).get(server.url(QStringLiteral("/hop/5")));
    EXPECT_TRUE(patient.ok()) << patient.message.toStdString();
    EXPECT_EQ(patient.body, QByteArray("end of the chain"));
}

TEST_F(HttpClientTest, TimeOutCancelAndSizeLimit)
{
    HttpOptions quick;
    quick.timeoutMs = 200;
    const HttpResponse late = HttpClient(quick).get(server.url(QStringLiteral("/slow")));
    EXPECT_EQ(late.error, HttpError::Timeout);
    // A stall limit alone: a server that goes quiet ends in a time-out, not a cancel.
    HttpOptions watchful;
    // Zero switches the overall limit off, leaving the stall limit as the one thing that can end a
    // silent request.
    watchful.timeoutMs = 0;
    watchful.stallTimeoutMs = 200;
    const HttpResponse quiet = HttpClient(watchful).get(server.url(QStringLiteral("/slow")));
    EXPECT_EQ(quiet.error, HttpError::Timeout) << quiet.message.toStdString();
    // Both requests to /slow are over by now. Setting this any earlier would let the handler
    // answer at once, and neither time-out would be seen.
    release = true;
    // Bytes that keep moving are no stall, however long the transfer takes.
    std::atomic<bool> enough{false};
    // Passing 2 MiB takes 128 chunks of 16 KiB with 5 ms before each, at least 640 ms and so more
    // than three times the stall limit. The callback then cancels, so the transfer need not run to
    // its end.
    const HttpResponse moving = HttpClient(watchful).download(
        server.url(QStringLiteral("/stream")), dir.file(QStringLiteral("moving.bin")),
        [&](qint64 received, qint64) {
            if (received > 2 * 1024 * 1024)
                enough = true;
        },
        &enough);
    // Cancelled shows that the 2 MiB mark was reached; a stall limit wrongly applied to the whole
    // transfer would have given Timeout.
    EXPECT_EQ(moving.error, HttpError::Cancelled) << moving.message.toStdString();

    std::atomic<bool> cancel{false};
    const QString target = dir.file(QStringLiteral("stream.bin"));
    const HttpResponse cancelled = HttpClient().download(
        server.url(QStringLiteral("/stream")), target,
        [&](qint64 received, qint64) {
            if (received > 0)
                cancel = true;
        },
        &cancel);
    EXPECT_EQ(cancelled.error, HttpError::Cancelled);
    // The file did not exist before, and some bytes had arrived when the cancel came, so this
    // checks that a partial body is not left under the target's name.
    EXPECT_FALSE(QFile::exists(target));

    // The limit is tried on a body held in memory and on one written to a file. The second comes
    // from /stream, which announces no length beforehand.
    HttpOptions small;
    small.maxResponseBytes = 1000;
    EXPECT_EQ(HttpClient(small).get(server.url(QStringLiteral("/big"))).error, HttpError::TooLarge);
    EXPECT_EQ(HttpClient(small).download(server.url(QStringLiteral("/stream")), target).error,
              HttpError::TooLarge);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheRules)
{
    HttpClient client;
    const HttpResponse followed = client.get(server.url(QStringLiteral("/redirect")));
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.body, QByteArray("hello there"));
    EXPECT_EQ(client.get(server.url(QStringLiteral("/loop"))).error, HttpError::TooManyRedirects);
    // Plain http leaves the loopback host: refused before any connection is made.
    EXPECT_EQ(client.get(server.url(QStringLiteral("/away"))).error, HttpError::InvalidUrl);
}

TEST(HttpClientAddressRules, OnlyHttpsOrLoopbackHttp)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // The loopback rows cover other addresses in the 127 block, the name localhost and bracketed
    // IPv6 with a port. The row whose host merely begins with a loopback address must fail, which
    // rules out a simple prefix comparison. An https address without a host and an empty string
    // are refused as well.
    const Case cases[] = {
        {"https://example.com/a.png", true},
        {"http://example.com/a.png", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:81/x", true},
        {"http://127.0.0.1.example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpClient::isAllowedUrl(QString::fromLatin1(c.url)), c.allowed) << c.url;
    // The request itself applies the rule, so a caller need not ask isAllowedUrl first.
    EXPECT_EQ(HttpClient().get(QStringLiteral("http://example.com/")).error, HttpError::InvalidUrl);
}

// A self-signed certificate for 127.0.0.1 is refused: certificate checks are always on.
TEST(HttpClientTls, SelfSignedCertificateIsRefused)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // The field counts from zero, so 2 means an X.509 version 3 certificate.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so that the dates give no reason for the
    // refusal and small clock differences do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name and the certificate is signed with its own key, which
    // is what makes it self-signed.
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);

    httplib::SSLServer server(cert, key);
    // The server's TLS context holds its own references to the certificate and key, so the test
    // can give up its own here.
    X509_free(cert);
    EVP_PKEY_free(key);
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // Binding comes before the thread starts, so the port is known and taken by the time the
    // client connects.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });

    // From here to the join the checks are EXPECT and not ASSERT: an early return would destroy a
    // thread that is still joinable, and that ends the whole program.
    const HttpResponse r = HttpClient().get(QStringLiteral("https://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(r.error, HttpError::Tls) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("certificate"))) << r.message.toStdString();
    EXPECT_TRUE(r.body.isEmpty());

    // listen_after_bind blocks its thread until the server is stopped, so stop has to come before
    // join.
    server.stop();
    thread.join();
}

} // namespace

namespace {

// Compares the client port the server sees before and after two failing requests. Equal ports mean
// that the session went on using its one connection.
TEST_F(HttpClientTest, SessionKeepsOneConnectionAcrossRequestsAndFailures)
{
    HttpSession session;
    const HttpResponse first = session.get(server.url(QStringLiteral("/port")));
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    // A failed status and a refused redirect between them change nothing of the rules or of the
    // connection.
    EXPECT_EQ(session.get(server.url(QStringLiteral("/missing"))).status, 404);
    EXPECT_EQ(session.get(server.url(QStringLiteral("/away"))).error, HttpError::InvalidUrl);
    const HttpResponse again = session.get(server.url(QStringLiteral("/port")));
    ASSERT_TRUE(again.ok()) << again.message.toStdString();
    EXPECT_EQ(again.body, first.body) << "the same client port: the connection was kept";
    // A fresh client opens a connection of its own.
    EXPECT_NE(HttpClient().get(server.url(QStringLiteral("/port"))).body, first.body);
}

} // namespace

namespace {

// A log-in posted to the first server, answered with a redirect to a second one that records
// every body it is sent.
class RedirectedBodies : public ::testing::Test {
protected:
    // The second server starts first, so its port is settled before the first server can hand out
    // redirects to it.
    void SetUp() override
    {
        second.server().Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test reads the list through
            // received(), so both sides take the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(req.body);
            res.set_content("collected", "text/plain");
        });
        second.server().Get("/collect", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("collected", "text/plain");
        });
        ASSERT_TRUE(second.start());
        for (const char* status : {"301", "302", "303", "307", "308"}) {
            // status is captured as a pointer by value. It points to a string literal, which
            // outlives the loop and the handler.
            first.server().Post(std::string("/login/") + status, [this, status](const httplib::Request&, httplib::Response& res) {
                res.set_redirect(second.url(QStringLiteral("/collect")).toStdString(), std::atoi(status));
            });
        }
        // The redirect is relative and so stays on this server. Status 307 asks the client to
        // repeat the same method with the same body.
        first.server().Post("/same", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echoed", 307);
        });
        first.server().Post("/echoed", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("echo " + req.body, "text/plain");
        });
        // Names the second server localhost instead of its numeric address. It is the same
        // machine, but a different host as far as a comparison of names goes.
        first.server().Get("/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(second.url(QStringLiteral("/collect")).replace("127.0.0.1", "localhost").toStdString());
        });
        first.server().Get("/next-door", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(second.url(QStringLiteral("/collect")).toStdString());
        });
        ASSERT_TRUE(first.start());
    }
    // Returns a copy made under the lock, so the caller can inspect it while handlers go on adding
    // bodies.
    std::vector<std::string> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies;
    }

    TestHttpServer first;
    TestHttpServer second;
    std::mutex mutex;
    std::vector<std::string> bodies;
};

TEST_F(RedirectedBodies, ABodyNeverFollowsARedirectToAnotherServer)
{
    const QByteArray secret = "user=ann&password=s3cret";
    // Hands out the body piece by piece: at most max bytes from offset on, and no more than are
    // left. With 24 bytes in total, offset 20 and max 16, it copies 4 and returns 4. The body is
    // held by reference and has to outlive the upload.
    const UploadSource source{secret.size(), [&secret](qint64 offset, char* buffer, qint64 max) {
                                  const qint64 n = std::min<qint64>(max, secret.size() - offset);
                                  std::memcpy(buffer, secret.constData() + offset, size_t(n));
                                  return n;
                              }};
    using Send = std::function<HttpResponse(const HttpClient&, const QString&)>;
    // The four ways of sending a body share one signature, so each can be tried with the five
    // redirect statuses and both settings of the option, 40 requests in all.
    const std::pair<const char*, Send> sends[] = {
        {"post", [&](const HttpClient& c, const QString& u) { return c.post(u, secret, "application/x-www-form-urlencoded"); }},
        {"form", [](const HttpClient& c, const QString& u) {
             return c.postForm(u, {{QStringLiteral("password"), QStringLiteral("s3cret")}});
         }},
        {"multipart", [](const HttpClient& c, const QString& u) {
             return c.postMultipart(u, {{QStringLiteral("password"), "s3cret", QString(), QString(), QString()}});
         }},
        {"stream", [&](const HttpClient& c, const QString& u) { return c.postStream(u, "text/plain", source); }},
    };
    for (const char* status : {"301", "302", "303", "307", "308"}) {
        for (const auto& [name, send] : sends) {
            for (const bool othersAllowed : {false, true}) {
                HttpOptions options;
                options.followRedirectsToOtherHosts = othersAllowed; // a GET's choice, never a body's
                const HttpResponse r = send(HttpClient(options), first.url(QStringLiteral("/login/") + status));
                EXPECT_EQ(r.error, HttpError::InvalidUrl) << name << " " << status;
                EXPECT_NE(r.body, QByteArray("collected")) << name << " " << status;
            }
        }
    }
    EXPECT_TRUE(received().empty()) << "a body reached the second server";
    // A client may turn a redirected POST into a GET without a body, as is usual for 303. That
    // would leave the list of bodies empty, so the hits are checked too.
    EXPECT_EQ(second.hits("/collect"), 0);

    // Within its origin a 307 repeats the request, body and all.
    const HttpResponse same = HttpClient().post(first.url(QStringLiteral("/same")), secret, "text/plain");
    ASSERT_TRUE(same.ok()) << same.message.toStdString();
    EXPECT_EQ(same.body, "echo " + secret);
}

TEST_F(RedirectedBodies, AGetLeavesItsHostOnlyWhenAsked)
{
    // Another port of the same host is the same host.
    const HttpResponse nextDoor = HttpClient().get(first.url(QStringLiteral("/next-door")));
    ASSERT_TRUE(nextDoor.ok()) << nextDoor.message.toStdString();
    EXPECT_EQ(nextDoor.body, QByteArray("collected"));

    const HttpResponse refused = HttpClient().get(first.url(QStringLiteral("/elsewhere")));
    EXPECT_EQ(refused.error, HttpError::InvalidUrl);
    // The server counts a request once its answer is out, which may come after the client has it.
    EXPECT_TRUE(spinUntil([this] { return second.hits("/collect") >= 1; }));
    // Waiting for at least one hit and then asking for exactly one catches both a late count and
    // an extra request: the refused redirect must not have reached the second server.
    EXPECT_EQ(second.hits("/collect"), 1);

    HttpOptions options;
    options.followRedirectsToOtherHosts = true;
    const HttpResponse followed = HttpClient(options).get(first.url(QStringLiteral("/elsewhere")));
    ASSERT_TRUE(followed.ok()) << followed.message.toStdString();
    EXPECT_EQ(followed.body, QByteArray("collected"));
    EXPECT_TRUE(spinUntil([this] { return second.hits("/collect") >= 2; }));
    // One hit from next door and one from the redirect that was allowed, with nothing added by the
    // refused one.
    EXPECT_EQ(second.hits("/collect"), 2);
}

} // namespace
