// The order server's transport against a loopback server that records every request: form and
// multipart bodies byte for byte, addresses, error numbers and the upload's retries.
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderMultipartBody.h"
#include "order/road/LOROrderResultCodes.h"
#include "order/road/OrderFixture.h"
#include "order/store/LOROrderStore.h"
#include "platform/XmlDocument.h"
#include "support/HeldReply.h"
#include "support/HostileXml.h"
#include "support/TestHttpServer.h"
#include "MultipartStream.h"
#include "platform/Strings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace lumora::testing {
namespace {

// Checks the order transport from both ends: a test calls the client, a loopback server notes each
// request here, and the note is compared along with the call's result, error number, alerts and
// pauses. The first fixture answers at once with the reply and status that the test sets before
// the call. The second holds its replies back to show whether the main thread keeps running
// meanwhile. Uploads go to addresses under /up/, where the body is parsed and its parts are noted
// instead of the raw bytes.
struct Recorded {
    std::string path;
    std::string contentType;
    std::string body;
};

class OrderTransportTest : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // Uploads are read part by part, as the service reads them.
        server.server().Post(R"(/up/.*)", [this](const httplib::Request& request, httplib::Response& response,
                                                  const httplib::ContentReader& reader) {
            std::string parts;
            printservice::MultipartStream stream;
            stream.part = [&](const std::string& name, const std::string& filename) {
                // A plain field has no file name, so CMD with the value X is noted as [CMD|]X and
                // the PDF as [PDFFILE|book.pdf] followed by its bytes.
                parts += "[" + name + "|" + filename + "]";
                return true;
            };
            stream.data = [&](const char* data, size_t length) {
                // Appends by length, since a PDF may contain zero bytes, and appends rather than
                // assigns, since one part can arrive in several blocks.
                parts.append(data, length);
                return true;
            };
            // An unreadable body outranks the status the test asked for, so a malformed upload
            // shows up as 400.
            if (!stream.read(request, reader))
                response.status = 400;
            else if (status != 200)
                response.status = status;
            // httplib runs its handlers on its own threads, so the shared list is changed under
            // the lock.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back({request.path, request.get_header_value("Content-Type"), parts});
            // The reply goes out with failed statuses too, which lets a test pair a success body
            // with a 500.
            response.set_content(reply, "text/xml");
        });
        // This pattern would also match the /up/ addresses; those are taken by the content-reader
        // handler above, and the rest have their whole body noted as it came.
        server.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back({request.path, request.get_header_value("Content-Type"), request.body});
            response.status = status;
            response.set_content(reply, "text/xml");
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))},
                 {QStringLiteral("LUDB_API"), server.url(QStringLiteral("/ludb/"))},
                 {QStringLiteral("EXTENDORDER"), server.url(QStringLiteral("/ext"))}});
    }

    // Returns the full path, by which time the QFile has closed and the bytes are on disk. The
    // check is EXPECT because ASSERT can't be used in a function that returns a value.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    TestHttpServer server;
    std::mutex mutex;
    std::vector<Recorded> requests;
    // A success that suits forms and uploads alike. A test that needs another reply sets it before
    // calling the client.
    std::string reply = "<?xml version=\"1.0\"?><r result=\"0\" lorid=\"L-1\"/>";
    int status = 200;
    QTemporaryDir dir;
};

// The account is chosen for its awkward characters: two that need Shift_JIS, and &, = and +, which
// would split or change the form if they were sent unescaped.
TEST_F(OrderTransportTest, LogInFormBodyIsShiftJisPercentEncodedInFieldOrder)
{
    storeAccount(QString::fromUtf8("山田@example.jp"), QStringLiteral("p&ss=1+"));
    // Starts at -1 so that a call that never sets it can't pass for 0, the number for no error.
    qint64 errNum = -1;
    const auto reply = LOROrderAPI::newOrderAPI(LOROrderAPI::makeDictOfMpAuthUser(), QStringLiteral("MP_AUTH_USER"), &errNum);
    ASSERT_TRUE(reply);
    EXPECT_EQ(errNum, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/ludb/MP_AUTH_USER");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // 山 is 0x8E 0x52 and 田 0x93 0x63 in Shift_JIS.
    EXPECT_EQ(requests[0].body, "CMD=MP_AUTH_USER&LOGINID=%8ER%93c%40example.jp&PASSWD=p%26ss%3D1%2B"
                                "&AFFILIATEGRPID=ZUDIDODI&CALLBACK=&MODULE=MacLumoraEditor");
}

// A missing log-in name or password drops its whole field, while CALLBACK stays with nothing after
// the equals sign. Each of the two is judged by itself, so a password alone is still sent.
TEST_F(OrderTransportTest, LogInWithoutAccountSendsTheOtherFields)
{
    const LOROrderAPI::Params params = LOROrderAPI::makeDictOfMpAuthUser();
    // The "?" stands for a body that could not be built, which keeps that case apart from an empty
    // body.
    EXPECT_EQ(LOROrderAPI::formBody(params).value_or("?"),
              "CMD=MP_AUTH_USER&AFFILIATEGRPID=ZUDIDODI&CALLBACK=&MODULE=MacLumoraEditor");
    storeAccount(QString(), QStringLiteral("secret"));
    EXPECT_EQ(LOROrderAPI::formBody(LOROrderAPI::makeDictOfMpAuthUser()).value_or("?"),
              "CMD=MP_AUTH_USER&PASSWD=secret&AFFILIATEGRPID=ZUDIDODI&CALLBACK=&MODULE=MacLumoraEditor");
    // No fields make an empty body, not a failure.
    EXPECT_EQ(LOROrderAPI::formBody({}).value_or("?"), "");
}

// An address comes from the settings first. LUDB_API without an entry of its own falls back to
// ORDER, and with no settings at all the built-in addresses apply.
TEST_F(OrderTransportTest, AddressesFollowTheSettingsAndTheirBuiltInDefaults)
{
    EXPECT_EQ(LOROrderAPI::baseAddress(QStringLiteral("LUDB_API")), server.url(QStringLiteral("/ludb/")));
    setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))}});
    EXPECT_EQ(LOROrderAPI::baseAddress(QStringLiteral("LUDB_API")), server.url(QStringLiteral("/order")));
    qint64 errNum = -1;
    EXPECT_TRUE(LOROrderAPI::newOrderAPI({{QStringLiteral("CMD"), QStringLiteral("X")}}, QStringLiteral("MP_AUTH_USER"), &errNum));
    ASSERT_EQ(requests.size(), 1u);
    // The command is appended without a separator, so /order and MP_AUTH_USER run together when
    // the fallback address has no trailing slash.
    EXPECT_EQ(requests[0].path, "/orderMP_AUTH_USER");
    // Takes away the whole address table, so what follows sees the built-in values.
    FakeAppServices::shared().systemSettings.remove(QStringLiteral("URL"));
    EXPECT_TRUE(LOROrderAPI::baseAddress(QStringLiteral("ORDER")).endsWith(QLatin1String("/orderserv_book.php")));
    EXPECT_EQ(LOROrderAPI::baseAddress(QStringLiteral("LUDB_API")), LOROrderAPI::baseAddress(QStringLiteral("ORDER")));
    EXPECT_TRUE(LOROrderAPI::baseAddress(QStringLiteral("EXTENDORDER")).endsWith(QLatin1String("/extend/orderserv_book_extend.php")));
    EXPECT_TRUE(LOROrderAPI::baseAddress(QStringLiteral("TOKENSERVER")).endsWith(QLatin1String("/4gtoken")));
    // The built-in addresses must use https, as passwords and card data are sent to them.
    for (const char* key : {"ORDER", "EXTENDORDER", "STORE", "TOKENSERVER"})
        EXPECT_TRUE(LOROrderAPI::baseAddress(QLatin1String(key)).startsWith(QLatin1String("https://"))) << key;
}

TEST_F(OrderTransportTest, ErrorNumbersTellFailureFromUnreadableReplies)
{
    // The status is judged before the body, so a good document with 500 still yields none, and 201
    // is accepted as 200 is. The last row gives no document yet leaves 0 as the error number, so a
    // caller must test the document and not rely on the number alone.
    struct Case {
        const char* reply;
        int status;
        bool document;
        qint64 errNum;
    } cases[] = {
        {"<r result=\"0\"/>", 500, false, 500},    // a failed status fails whatever the body says
        {"<r result=\"0\"/>", 404, false, 404},
        {"<r result=\"0\"/>", 201, true, 0},
        {"<r result=\"0\"", 200, false, 2},       // no well-formed document
        {"<r result=\"\xff\xfe\"/>", 200, false, 0}, // no UTF-8: no document, no error number
    };
    for (const Case& c : cases) {
        reply = c.reply;
        status = c.status;
        qint64 errNum = -1;
        const auto document = LOROrderAPI::orderAPI({{QStringLiteral("CMD"), QStringLiteral("X")}}, &errNum);
        EXPECT_EQ(bool(document), c.document) << c.reply;
        EXPECT_EQ(errNum, c.errNum) << c.reply;
    }
    // With the server gone there is no answer at all, which is error 1 and not an HTTP status.
    server.stop();
    qint64 errNum = -1;
    EXPECT_FALSE(LOROrderAPI::orderAPI({{QStringLiteral("CMD"), QStringLiteral("X")}}, &errNum));
    EXPECT_EQ(errNum, 1);
}

// A missing result must not be read as 0, which would mean success. resultCode returns nothing,
// and the log-in ends with 3 and one alert even though cid and sid are there.
TEST_F(OrderTransportTest, AReplyWithoutResultIsNoAnswer)
{
    const auto document = XmlDocument::fromData("<r lorid=\"L-1\"/>");
    ASSERT_TRUE(document);
    EXPECT_FALSE(LOROrderAPI::resultCode(*document, nullptr));
    reply = "<r cid=\"1\" sid=\"2\"/>";
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(nullptr), 3);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons.size(), 1);
}

TEST_F(OrderTransportTest, UploadBodyIsTheMultipartFormByteForByte)
{
    // The zero byte, 0xFF and the line break inside would be cut or altered by code that treats
    // the file as text. Taking one off sizeof drops only the literal's closing zero and keeps the
    // one in the middle.
    static const char raw[] = "%PDF-1.4\n\x00\xff binary\r\n%%EOF\n";
    const QByteArray pdf(raw, sizeof(raw) - 1);
    const QString path = writeFile(QStringLiteral("book.pdf"), pdf);
    // PDFFILE holds a path, but the body carries the file's contents and only its last name,
    // book.pdf. The other values are sent as text in the chosen encoding, so 山 in LORID becomes
    // 0x8E 0x52.
    const LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD2")},
                                        {QStringLiteral("SID"), QStringLiteral("S-1")},
                                        {QStringLiteral("PDFFILE"), path},
                                        {QStringLiteral("LORID"), QString::fromUtf8("L-山")}};
    const std::optional<LOROrderMultipartBody> body =
        LOROrderMultipartBody::build(params, LOROrderMultipartBody::Encoding::ShiftJis);
    ASSERT_TRUE(body);
    // The usual boundary's name and 128 random bits, new for every body.
    const QByteArray b = body->boundary();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^xxxxx2011-[0-9a-f]{32}$")).match(QString::fromLatin1(b)).hasMatch()) << b.constData();
    // The same fields built twice must not share a boundary.
    EXPECT_NE(LOROrderMultipartBody::build(params, LOROrderMultipartBody::Encoding::ShiftJis)->boundary(), b);
    // The layout is compared exactly: parts in the order of the fields, no space after the PDF's
    // Content-Type colon, and no line break after the closing delimiter.
    const QByteArray expected = "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"CMD\"\r\n\r\nMP_PDF_UPLOAD2\r\n"
                                "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"SID\"\r\n\r\nS-1\r\n"
                                "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"PDFFILE\"; filename=\"book.pdf\"\r\n"
                                "Content-Type:application/pdf\r\n\r\n"
                                + pdf
                                + "\r\n--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"LORID\"\r\n\r\nL-\x8e\x52\r\n"
                                "--" + b + "--";
    EXPECT_EQ(body->readAll(), expected);
    EXPECT_EQ(body->size(), expected.size());
    // Read in small pieces from anywhere, as the transfer reads it.
    QByteArray pieces;
    // Seven bytes is far less than the 42 of a boundary, so reads start and stop inside delimiters
    // and cross from the part headers into the file and back.
    char buffer[7];
    for (qint64 at = 0; at < body->size();) {
        const qint64 got = body->read(at, buffer, sizeof(buffer));
        // A read that returned nothing would keep this loop at the same offset for ever, so it
        // ends the test.
        ASSERT_GT(got, 0);
        pieces.append(buffer, got);
        at += got;
    }
    EXPECT_EQ(pieces, expected);

    // Sent as such: the service reads the same parts.
    setUrls({{QStringLiteral("LUDB_API"), server.url(QStringLiteral("/up/"))}});
    qint64 errNum = -1;
    ASSERT_TRUE(LOROrderAPI::newPdfFileUpload(params, QStringLiteral("MP_PDF_UPLOAD2"), &errNum));
    EXPECT_EQ(errNum, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/up/MP_PDF_UPLOAD2");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^multipart/form-data; boundary=xxxxx2011-[0-9a-f]{32}$"))
                    .match(QString::fromStdString(requests[0].contentType))
                    .hasMatch())
        << requests[0].contentType;
    // The boundary is random, so the parsed parts are compared: the PDF must come out with the
    // very bytes that went in.
    EXPECT_EQ(requests[0].body, "[CMD|]MP_PDF_UPLOAD2[SID|]S-1[PDFFILE|book.pdf]" + pdf.toStdString() + "[LORID|]L-\x8e\x52");
}

TEST_F(OrderTransportTest, AnUploadAnsweredWithAFailedStatusFailsWhateverItsBodySays)
{
    const QString path = writeFile(QStringLiteral("book.pdf"), "%PDF-1.4\n%%EOF\n");
    const LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                        {QStringLiteral("PDFFILE"), path}};
    setUrls({{QStringLiteral("LUDB_API"), server.url(QStringLiteral("/up/"))}});
    for (const int failed : {400, 500}) {
        status = failed;
        // Cleared in each round, so the count below covers this upload alone.
        requests.clear();
        qint64 errNum = -1;
        EXPECT_FALSE(LOROrderAPI::newPdfFileUpload(params, QStringLiteral("MP_PDF_UPLOAD"), &errNum)) << failed;
        EXPECT_EQ(errNum, failed);
        // Any answer ends the upload, a failed one too. Only the lack of an answer leads to
        // further tries.
        EXPECT_EQ(requests.size(), 1u) << "an answer is not retried";
    }
    // The same upload passes with 200, which shows that the status alone made the earlier rounds
    // fail.
    status = 200;
    qint64 errNum = -1;
    EXPECT_TRUE(LOROrderAPI::newPdfFileUpload(params, QStringLiteral("MP_PDF_UPLOAD"), &errNum));
    EXPECT_EQ(errNum, 0);
}

// The file contains what would be the closing delimiter if the boundary were the bare name without
// its random part. A reader would then end the form in the middle of the PDF.
TEST_F(OrderTransportTest, BoundaryIsNeverPartOfTheContent)
{
    const QString path = writeFile(QStringLiteral("tricky.pdf"), "%PDF-1.4\r\n--xxxxx2011--\r\n%%EOF");
    const std::optional<LOROrderMultipartBody> body = LOROrderMultipartBody::build(
        {{QStringLiteral("CMD"), QStringLiteral("PDF_UPLOAD")}, {QStringLiteral("PDFFILE"), path}},
        LOROrderMultipartBody::Encoding::Utf8);
    ASSERT_TRUE(body);
    const QByteArray boundary = body->boundary();
    EXPECT_NE(boundary, QByteArray("xxxxx2011"));
    EXPECT_EQ(body->contentType(), "multipart/form-data; boundary=" + boundary);
    const QByteArray all = body->readAll();
    EXPECT_TRUE(all.endsWith("--" + boundary + "--"));
    // One delimiter opens the CMD part, one opens the PDFFILE part and one closes the body, which
    // makes three. A fourth would mean that the boundary also occurs in the content.
    EXPECT_EQ(all.count(boundary), 3);
    EXPECT_TRUE(all.contains("%PDF-1.4\r\n--xxxxx2011--\r\n%%EOF\r\n"));
}

// A file that can't be read gives the same error 1 as a lost connection, but it is found before
// sending: no request leaves and no pause is taken, since trying again would not help.
TEST_F(OrderTransportTest, AnUnreadablePdfIsNeverSent)
{
    qint64 errNum = -1;
    EXPECT_FALSE(LOROrderAPI::newPdfFileUpload({{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                                {QStringLiteral("PDFFILE"), dir.path() + QStringLiteral("/missing.pdf")}},
                                               QStringLiteral("MP_PDF_UPLOAD"), &errNum));
    EXPECT_EQ(errNum, 1);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(OrderTransportTest, UploadTriesFiveTimesFiveSecondsApart)
{
    const QString path = writeFile(QStringLiteral("book.pdf"), "%PDF-1.4\n%%EOF\n");
    // Stopped before the call, so that no try gets an answer.
    server.stop();
    qint64 errNum = -1;
    EXPECT_FALSE(LOROrderAPI::newPdfFileUpload({{QStringLiteral("PDFFILE"), path}}, QStringLiteral("MP_PDF_UPLOAD"), &errNum));
    EXPECT_EQ(errNum, 1);
    // Five waits of 5000 milliseconds, 25 seconds in all.
    EXPECT_EQ(pauses, std::vector<int>(5, 5000));
}

// Two tables turn result codes into text keys, one for the newer interface and one for the older.
// An empty key marks a code that the table doesn't know, such as 0 or 1234, and the lookup must
// then return an empty key and the table must not contain the code.
TEST_F(OrderTransportTest, ResultCodesShowTheirTablesTexts)
{
    struct Case {
        qint64 code;
        const char* newer;
        const char* older;
    } cases[] = {
        {9990, "STR_ERROR_NEW_ORDER_API_RET_CODE_02", ""},
        {9540, "STR_ERROR_NEW_ORDER_API_RET_CODE_17", ""},
        {9230, "STR_ERROR_NEW_ORDER_API_RET_CODE_15", ""},
        {9410, "STR_ERROR_NEW_ORDER_API_RET_CODE_24", ""},
        {9910, "", "STR_ERROR_ORDER_API_RET_CODE_01"},
        {9930, "", "STR_ERROR_ORDER_API_RET_CODE_01"},
        {8850, "", "STR_ERROR_ORDER_API_RET_CODE_27"},
        {0, "", ""},
        {1234, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(newOrderResultKey(c.code), QLatin1String(c.newer)) << c.code;
        EXPECT_EQ(orderResultKey(c.code), QLatin1String(c.older)) << c.code;
        // The first character of an empty C string is its terminating zero, so this is true only
        // for rows that name a key.
        EXPECT_EQ(GetNewErrMsgDict().contains(c.code), *c.newer != 0) << c.code;
        EXPECT_EQ(GetErrMsgDict().contains(c.code), *c.older != 0) << c.code;
    }
    // The sizes are fixed here, so adding or removing a code in either table means changing these
    // numbers too.
    EXPECT_EQ(GetNewErrMsgDict().size(), 23);
    EXPECT_EQ(GetErrMsgDict().size(), 28);
    // Two codes may share one text: 9930 and 9910 both lead to the older table's first key.
    EXPECT_EQ(GetErrMsgDict().value(9930), GetErrMsgDict().value(9910));
    EXPECT_FALSE(GetNewErrMsgDict().value(9990).isEmpty()); // every key has an English text
}

// A refused log-in is a real answer and asks the user a question, unlike an unreadable one, which
// only informs. The order server's code has to reach the user both as a number and as the text
// from the newer table.
TEST_F(OrderTransportTest, RefusalAlertCarriesCodeAndTableText)
{
    storeAccount(QStringLiteral("sample@lumora.example"), QStringLiteral("wrong"));
    reply = "<r result=\"9990\"/>";
    // The return value is the index of the button pressed in the order checked below, so 1 is No.
    // It must be set before the log-in, which asks during the call.
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // No
    // 2 means refused and not taken further, which differs from 0 for success and 3 for no usable
    // answer.
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(nullptr), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")));
    // The template takes three values in order: the general failure text, the code 9990 and the
    // table's text for that code.
    EXPECT_EQ(alerts[0].informativeText,
              LOROrderAPI::formatMessage(localizedString(QStringLiteral("STR_ERROR_ORDER_API_FAILED_SESSION")),
                                         {localizedString(QStringLiteral("STR_ERROR_API_RETURN_FAILD")),
                                          QStringLiteral("9990"),
                                          localizedString(QStringLiteral("STR_ERROR_NEW_ORDER_API_RET_CODE_02"))}));
    EXPECT_TRUE(alerts[0].informativeText.contains(QLatin1String("9990")));
    EXPECT_EQ(alerts[0].buttons, QStringList({localizedString(QStringLiteral("STR_COMMON_YES_BTN")),
                                              localizedString(QStringLiteral("STR_COMMON_NO_BTN"))}));
    // Answering No must not open the preferences.
    EXPECT_EQ(shell.preferencesRuns, 0);
}

} // namespace
// The order server's replies held until the main thread's timer has fired a few times (or ten
// seconds, under the form's time-out, have passed): a blocked main thread shows as too few ticks.
class HeldOrderCommands : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // Starts from the current tuning and changes one value, so the other settings stay as the
        // base fixture left them. The 30 seconds keep a reply that is held for the full ten from
        // counting as a lost connection.
        LOROrderAPI::Tuning tuning = LOROrderAPI::tuning();
        tuning.formTimeoutMs = 30000;
        LOROrderAPI::setTuning(tuning);
        server.server().Post(R"(/.*)", [this](const httplib::Request&, httplib::Response& response) {
            held.serve(response, 1000);
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))},
                 {QStringLiteral("LUDB_API"), server.url(QStringLiteral("/ludb/"))},
                 {QStringLiteral("STORE"), server.url(QStringLiteral("/store/"))},
                 {QStringLiteral("TOKENSERVER"), server.url(QStringLiteral("/token"))}});
        held.startTicking();
    }
    // The tests call this before each request, even to send the same bytes again. The bytes
    // needn't be XML: the card token test passes JSON.
    void respond(const QByteArray& xml) { held.set(xml); }

    TestHttpServer server;
    HeldReply held;
};

// The calls return their result directly, yet the main thread's timer must go on firing while they
// wait. This holds only if the request runs on another thread and the main event loop keeps
// turning.
TEST_F(HeldOrderCommands, TheLogInIsSentAndReadOffTheWindowsThread)
{
    storeAccount(QStringLiteral("sample@lumora.example"), QStringLiteral("sample-order"));
    respond("<?xml version=\"1.0\"?><r result=\"0\" sid=\"S-1\" cid=\"C-1\"/>");
    QVariantMap session;
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(&session), 0);
    // The reply is let go after a few ticks. If the call blocked the main thread, the timer could
    // not fire and the count would stay below three.
    EXPECT_GE(held.ticks.load(), 3);
    // The reply's short attribute names are stored under longer keys: sid becomes sessionID and
    // cid becomes clientID.
    EXPECT_EQ(session.value("sessionID").toString(), "S-1");
    EXPECT_EQ(session.value("clientID").toString(), "C-1");

    respond("<?xml version=\"1.0\"?><r result=\"0\" url=\"https://auto.example/in\"/>");
    QString address;
    EXPECT_EQ(LOROrderAPI::getAutoLoginUrl(QStringLiteral("S-1"), &address), 0);
    EXPECT_GE(held.ticks.load(), 3);
    EXPECT_EQ(address, "https://auto.example/in");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(HeldOrderCommands, TheStoreAndTheCardTokenAreAskedOffTheWindowsThread)
{
    respond("<r result=\"W110\"/>");
    // A result other than "0" comes back unchanged, so the caller can tell the store's codes
    // apart.
    EXPECT_EQ(LOROrderStore::checkStore(QStringLiteral("3F"), QStringLiteral("my shop"), QStringLiteral("a@x.jp")),
              QStringLiteral("W110"));
    EXPECT_GE(held.ticks.load(), 3);

    respond("{\"status\": \"success\", \"token\": \"T-9\", \"token_expire_date\": \"20270101\"}");
    qint64 errNum = -1;
    const std::optional<QVariant> token =
        LOROrderStore::postAPIOfJson({{QStringLiteral("card"), QStringLiteral("4111")}}, &errNum);
    EXPECT_GE(held.ticks.load(), 3);
    ASSERT_TRUE(token);
    EXPECT_EQ(errNum, 0);
    // The JSON reply arrives as a map with its own field names, from which the token is then
    // taken.
    EXPECT_EQ(token->toMap().value(QStringLiteral("token")).toString(), QStringLiteral("T-9"));

    // A reply with 120000 attributes is refused by the reader, so the check yields no code. The
    // tick count after it shows that the main thread was not held up by this reply either.
    respond(xmlElementWithAttributes(120000));
    EXPECT_EQ(LOROrderStore::checkStore(QStringLiteral("3F"), QStringLiteral("my shop"), QStringLiteral("a@x.jp")),
              QStringLiteral(""));
    EXPECT_GE(held.ticks.load(), 3) << "the window's timers stopped";
}

// A reply past the reader's limits is unreadable: the connection alert, no session, and the
// window's timers kept firing while it came.
TEST_F(HeldOrderCommands, AHostileReplyIsNoAnswer)
{
    const QString unreadable = localizedString(QStringLiteral("STR_ERROR_API_SERVER_FAILD"));
    // The root element alone holds all that a log-in and an automatic log-in need. A reader that
    // took these attributes and ignored the trouble after them would report success, and the
    // checks below would catch it.
    const QByteArray head = "<?xml version=\"1.0\"?><r result=\"0\" sid=\"S-1\" cid=\"C-1\" url=\"https://h.example/\">";
    for (const HostileXml& hostile : hostileXmlReplies(head, "</r>")) {
        alerts.clear();
        respond(hostile.xml);
        QVariantMap session;
        EXPECT_EQ(LOROrderAPI::sessionAuthUser(&session), 3) << hostile.name;
        EXPECT_GE(held.ticks.load(), 3) << hostile.name << ": the window's timers stopped";
        // Nothing may be left half filled: a caller that looks only at the session must not find
        // the sid of a rejected reply.
        EXPECT_TRUE(session.isEmpty()) << hostile.name;

        // Set again for the second request, so that its reply is held and its ticks are checked as
        // well.
        respond(hostile.xml);
        QString address;
        EXPECT_EQ(LOROrderAPI::getAutoLoginUrl(QStringLiteral("S-1"), &address), 3) << hostile.name;
        EXPECT_GE(held.ticks.load(), 3) << hostile.name << ": the window's timers stopped";
        EXPECT_TRUE(address.isEmpty()) << hostile.name;

        // One alert for each of the two calls; the list was cleared at the start of this round.
        ASSERT_EQ(alerts.size(), 2u) << hostile.name;
        for (const LOROrderAPI::Alert& alert : alerts)
            EXPECT_EQ(alert.informativeText, unreadable) << hostile.name;
    }
}

} // namespace lumora::testing
