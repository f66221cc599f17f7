// Every request of the order road, the order form, the store and the card token against a
// server whose body always reads as success: with status 200 each succeeds, with 404 or 500 each
// fails, and what the user is told names the status instead of the lost connection.
#include "order/form/LOROrderFormCommands.h"
#include "order/form/LOROrderRegistration.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderClient.h"
#include "order/road/OrderFixture.h"
#include "order/store/LOROrderStore.h"
#include "platform/Strings.h"
#include "support/TestHttpServer.h"
#include "MultipartStream.h"

#include <QFile>

#include <atomic>
#include <functional>

namespace lumora::testing {
namespace {

// Serves bodies that read as success on each address, so that the HTTP status alone decides how a
// request ends. SetUp starts the loopback server, points the order road's addresses at it and
// leaves a stored account and a small PDF behind. The first test changes the status between runs
// and compares what ten request kinds return and show; the server reads that field as it answers.
// The second sends nothing: it hands error numbers straight to the alert and checks its text.
class OrderStatusRule : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // Uploads are read as the service reads them; the parts do not matter here.
        server.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response,
                                              const httplib::ContentReader& reader) {
            // The handler takes a content reader, so httplib hands the body over unread and both
            // branches have to consume it before the answer goes out.
            if (request.is_multipart_form_data()) {
                printservice::MultipartStream stream;
                stream.part = [](const std::string&, const std::string&) { return true; };
                stream.data = [](const char*, size_t) { return true; };
                // An upload that can't be read as multipart gets 400 even in the round that wants
                // 200, so a malformed body breaks the success check instead of passing unnoticed.
                if (!stream.read(request, reader))
                    response.status = 400;
            } else {
                reader([](const char*, size_t) { return true; });
            }
            // Without this guard the wanted status would overwrite the 400 of an unreadable
            // upload.
            if (response.status != 400)
                response.status = status.load();
            // Only the token address answers in JSON. The other kinds share one XML root that
            // carries sid and cid for the log-in, url for the automatic log-in and so on, so a
            // failure can't come from a missing attribute.
            if (request.path == "/token")
                response.set_content("{\"status\": \"success\", \"token\": \"T-1\", \"token_expire_date\": \"20271231\"}",
                                     "application/json");
            else
                response.set_content("<?xml version=\"1.0\"?><r result=\"0\" sid=\"S-1\" cid=\"10001\" lorid=\"L-1\""
                                     " url=\"https://auto.example/in\" item_num=\"0\"/>",
                                     "text/xml");
        });
        // A fatal failure here makes GoogleTest skip the test body, so no request runs without the
        // loopback server.
        ASSERT_TRUE(server.start());
        // The LUDB_API address needs its trailing slash, because the command name is joined to it
        // as it stands: /ludb/ becomes /ludb/MP_AUTH_USER.
        setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))},
                 {QStringLiteral("LUDB_API"), server.url(QStringLiteral("/ludb/"))},
                 {QStringLiteral("EXTENDORDER"), server.url(QStringLiteral("/ext"))},
                 {QStringLiteral("STORE"), server.url(QStringLiteral("/store/"))},
                 {QStringLiteral("TOKENSERVER"), server.url(QStringLiteral("/token"))}});
        storeAccount(QStringLiteral("sample@lumora.example"), QStringLiteral("sample-order"));
        pdf = dir.path() + QStringLiteral("/book.pdf");
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when SetUp ends, which flushes the bytes before a test uploads them.
        file.write("%PDF-1.4\n%%EOF\n");
    }

    TestHttpServer server;
    // Atomic because the test thread sets it while the server's own thread reads it.
    std::atomic<int> status{200};
    QTemporaryDir dir;
    QString pdf;
};

// What one request kind ended with: whether it succeeded, and what the user was told (an
// alert's text, or the code the store dialog names).
struct Outcome {
    bool succeeded = false;
    QString told;
};

// Each lambda boils one request kind down to an Outcome, so return codes, optionals and result
// strings all pass the same checks. Ten kinds with three statuses make thirty runs.
TEST_F(OrderStatusRule, EveryRequestFailsOnAFailedStatusAndNamesIt)
{
    // Built by hand under the keys that sessionAuthUser fills, so the uploads don't depend on a
    // log-in having run first.
    const QVariantMap session{{QStringLiteral("sessionID"), QStringLiteral("S-1")},
                              {QStringLiteral("clientID"), QStringLiteral("10001")}};
    // Looks only at the newest alert, so the list must be cleared before each run or a silent
    // failure would show the text of the run before.
    auto lastAlert = [this] { return alerts.empty() ? QString() : alerts.back().informativeText; };
    struct Kind {
        const char* name;
        std::function<Outcome()> run;
    };
    // Braced initializers are evaluated left to right, so in Outcome{request, lastAlert()} the
    // request has ended before its alert is read. Swapping the two members would read the alert
    // too early.
    const Kind kinds[] = {
        {"log-in", [&] { return Outcome{LOROrderAPI::sessionAuthUser(nullptr) == 0, lastAlert()}; }},
        {"automatic log-in",
         [&] {
             QString url;
             return Outcome{LOROrderAPI::getAutoLoginUrl(QStringLiteral("S-1"), &url) == 0, lastAlert()};
         }},
        {"order-form command",
         [&] {
             QVariantMap out;
             return Outcome{LOROrderFormCommands::getOptions(QStringLiteral("A"), &out) == 0, lastAlert()};
         }},
        {"print upload",
         [&] {
             LOROrderClient client;
             const bool ok = client.orderPdfUploadNew(pdf, session).has_value();
             // The upload itself reports failure only as an empty optional, so the alert is asked
             // for separately. It gets no error number here, yet its text must name the status.
             if (!ok)
                 client.showConnectionError();
             return Outcome{ok, lastAlert()};
         }},
        {"confirmation upload",
         [&] {
             LOROrderClient client;
             const bool ok = client.orderPdfUploadNew2(pdf, session, QStringLiteral("L-1")).has_value();
             if (!ok)
                 client.showConnectionError();
             return Outcome{ok, lastAlert()};
         }},
        {"older upload",
         [&] {
             return Outcome{LOROrderAPI::pdfUpload(pdf, {{QStringLiteral("clientID"), 10001},
                                                         {QStringLiteral("cartID"), QStringLiteral("C-1")},
                                                         {QStringLiteral("orderNo"), QStringLiteral("1")}})
                                == 0,
                            lastAlert()};
         }},
        {"store check",
         [&] {
             // The store calls hand their failure text back through this argument, so it takes the
             // place of an alert as what the user was told.
             QString failure;
             const QString result = LOROrderStore::checkStore(QStringLiteral("3F"), QStringLiteral("shop"),
                                                              QStringLiteral("a@x.jp"), &failure);
             // The result is a string because the store also answers with codes such as W110; only
             // "0" counts as success.
             return Outcome{result == QLatin1String("0"), failure};
         }},
        {"store registration",
         [&] {
             QString failure;
             const QString result = LOROrderStore::postStores(
                 {{QStringLiteral("CMD"), QStringLiteral("reg_store")}, {QStringLiteral("LU_USERID"), QStringLiteral("3F")}},
                 &failure);
             return Outcome{result == QLatin1String("0"), failure};
         }},
        {"store report",
         [&] {
             QString failure;
             const bool ok = LOROrderStore::registerStoreFlag(QStringLiteral("3F"), QStringLiteral("http://shop.x"),
                                                              QStringLiteral("a@x.jp"), &failure);
             return Outcome{ok, failure};
         }},
        {"card token",
         [&] {
             QVariantMap card{{QStringLiteral("clientID"), 10001}, {QStringLiteral("cartID"), QStringLiteral("C-1")},
                              {QStringLiteral("PAYMENT"), 3}, {QStringLiteral("CARDNO"), QStringLiteral("4111111111111111")},
                              {QStringLiteral("EXPIRE_M"), QStringLiteral("12")}, {QStringLiteral("EXPIRE_Y"), QStringLiteral("2030")},
                              {QStringLiteral("SECURITY_CODE"), QStringLiteral("123")}};
             qint64 errNum = -1;
             const std::optional<QVariant> token = LOROrderStore::postAPIOfJson(*LOROrderRegistration::makeDictOfCardData(card), &errNum);
             // A reply that parses is not enough: it counts as success only if a token can be
             // taken out of it.
             if (token)
                 return Outcome{LOROrderStore::tokenFromReply(*token, nullptr).has_value(), QString()};
             QVariantMap out;
             // For the failure text the same card goes through the settlement call, which must end
             // with 3 and whose alert is then checked for the status.
             EXPECT_EQ(LOROrderRegistration::reqSettling2(&card, &out), 3);
             return Outcome{false, lastAlert()};
         }},
    };
    const QString connection = localizedString(QStringLiteral("STR_UPDATE_FAIL_CONNECT"));
    for (const Kind& kind : kinds) {
        // The status has to be set before the run, since the server reads it while answering.
        status = 200;
        alerts.clear();
        const Outcome ok = kind.run();
        EXPECT_TRUE(ok.succeeded) << kind.name << ": " << ok.told.toStdString();
        // A request that succeeds must stay silent.
        EXPECT_TRUE(alerts.empty()) << kind.name;
        for (const int failed : {404, 500}) {
            status = failed;
            alerts.clear();
            const Outcome outcome = kind.run();
            EXPECT_FALSE(outcome.succeeded) << kind.name << " " << failed;
            // The status must appear in digits, so the 404 round looks for "404" in the alert or
            // in the store's failure text.
            EXPECT_TRUE(outcome.told.contains(QString::number(failed))) << kind.name << ": " << outcome.told.toStdString();
            EXPECT_FALSE(outcome.told.contains(connection)) << kind.name << ": " << outcome.told.toStdString();
        }
    }
    // Checked once for all thirty runs: the list would hold the wait of an upload that was tried
    // again.
    EXPECT_TRUE(pauses.empty()) << "an answer is never retried";
}

// The numbers are those the transport hands out: 1 when no answer came, 2 for a reply that is not
// well-formed, 0 for one that is not UTF-8, and otherwise the HTTP status, as 404 or 503 here.
TEST_F(OrderStatusRule, OnlyNoAnswerAtAllIsTheConnectionAlert)
{
    struct Case {
        qint64 errNum;
        const char* key;   // the text shown, or none where the status is shown
        const char* holds; // what the text shows besides
    } cases[] = {
        {1, "STR_UPDATE_FAIL_CONNECT", ""},
        {2, "STR_ERROR_API_SERVER_FAILD", ""},
        {0, "STR_ERROR_API_SERVER_FAILD", ""}, // a reply that is no UTF-8
        {404, nullptr, "404"},
        {503, nullptr, "503"},
    };
    for (const Case& c : cases) {
        alerts.clear();
        LOROrderAPI::showErrorMsg(c.errNum);
        // Has to be fatal, because the next line reads the first alert.
        ASSERT_EQ(alerts.size(), 1u);
        const QString text = alerts[0].informativeText;
        if (c.key)
            EXPECT_EQ(text, localizedString(QLatin1String(c.key))) << c.errNum;
        else
            EXPECT_EQ(text, LOROrderAPI::formatMessage(localizedString(QStringLiteral("STR_ERROR_API_SERVER_STATUS")),
                                                       {QLatin1String(c.holds)}));
        EXPECT_TRUE(text.contains(QLatin1String(c.holds))) << c.errNum;
        EXPECT_FALSE(text.contains(QLatin1String(".["))) << "nothing glued on: " << text.toStdString();
        // A single button: this alert only informs, unlike the refused log-in, which asks Yes or
        // No.
        EXPECT_EQ(alerts[0].buttons.size(), 1);
    }
}

} // namespace
} // namespace lumora::testing
