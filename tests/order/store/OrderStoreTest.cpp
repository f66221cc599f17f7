// The store user id, the store requests and the card-token reply.
#include "order/road/OrderFixture.h"
#include "order/store/LOROrderStore.h"
#include "platform/XmlDocument.h"
#include "support/TestHttpServer.h"

#include <mutex>

namespace lumora::testing {
namespace {

// Checks the store code in two steps: first the functions that build a user id and read a token
// reply, then the requests as they reach a local server. The fixture's handler records path, body
// and content type and answers with the text held in reply. A test therefore sets reply, makes its
// calls and then compares the records.
TEST(OrderStore, StoreUserIdCarriesItsCheckValue)
{
    struct Case {
        const char* userId;
        int check;
        qint64 number;
    } cases[] = {{"12", 5, 125}, {"37", 4, 374}, {"0", 10, 10}, {"", 10, 10}, {"123456789", 5, 1234567895}};
    // The check value is written behind the digits and the result read as one decimal number: 12
    // with check value 5 gives 125, which is 3H in base 36 (3 * 36 + 17). The ids "0" and "" both
    // get 10 and so end as the same number.
    for (const Case& c : cases) {
        EXPECT_EQ(LOROrderStore::storeCheckValue(QLatin1String(c.userId)), c.check) << c.userId;
        EXPECT_EQ(LOROrderStore::storeUserId(QLatin1String(c.userId), 0), LOROrderStore::base36(quint64(c.number))) << c.userId;
    }
    EXPECT_EQ(LOROrderStore::base36(36), QStringLiteral("10"));
    EXPECT_EQ(LOROrderStore::base36(35), QStringLiteral("Z"));
    EXPECT_EQ(LOROrderStore::base36(0), QStringLiteral("0"));
    // Nine digits and more pass 32 bits; the id stays exact.
    EXPECT_EQ(LOROrderStore::storeUserId(QStringLiteral("9876543210"), 1000), LOROrderStore::base36(98765432105 + 1000));
    EXPECT_FALSE(LOROrderStore::storeUserId(QStringLiteral("12a"), 0));
    // Nineteen nines with a check value behind them come to about 10^20, beyond the unsigned
    // 64-bit limit of about 1.8 * 10^19, so there is no id rather than a wrapped one.
    EXPECT_FALSE(LOROrderStore::storeUserId(QString(19, QLatin1Char('9')), 0));
}

TEST(OrderStore, TokenReplyGivesTokenOnlyOnSuccess)
{
    QString message;
    const auto token = LOROrderStore::tokenFromReply(
        QVariantMap{{"status", "success"}, {"token", "T-1"}, {"token_expire_date", "20261231"}}, &message);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->token, QStringLiteral("T-1"));
    EXPECT_EQ(token->expireDate, QStringLiteral("20261231"));
    EXPECT_FALSE(LOROrderStore::tokenFromReply(QVariantMap{{"status", "error"}, {"message", "card refused"}}, &message));
    EXPECT_EQ(message, QStringLiteral("card refused"));
    // A bare string is not a map with a status entry, so the word alone yields no token.
    EXPECT_FALSE(LOROrderStore::tokenFromReply(QVariant(QStringLiteral("success")), &message));
}

class OrderStoreRequests : public OrderTest {
protected:
    // One catch-all route serves the three addresses, so the recorded path shows which of them a
    // call used.
    void SetUp() override
    {
        OrderTest::SetUp();
        server.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on a server thread, while the test owns the vectors it fills.
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(request.path);
            bodies.push_back(request.body);
            types.push_back(request.get_header_value("Content-Type"));
            response.set_content(reply, "text/xml");
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("STORE"), server.url(QStringLiteral("/store/"))},
                 {QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))},
                 {QStringLiteral("TOKENSERVER"), server.url(QStringLiteral("/token"))}});
    }

    TestHttpServer server;
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<std::string> bodies;
    std::vector<std::string> types;
    std::string reply = "<r result=\"W110\"/>";
};

TEST_F(OrderStoreRequests, StoreCommandsGoToTheirAddresses)
{
    EXPECT_EQ(LOROrderStore::checkStore(QStringLiteral("3F"), QStringLiteral("my shop"), QStringLiteral("a+b@x.jp")),
              QStringLiteral("W110"));
    // Values given to postStores go out unchanged: pw%26 stays pw%26, where a further encoding
    // would make it pw%2526. Callers encode them beforehand, whereas checkStore above encodes its
    // own arguments.
    EXPECT_EQ(LOROrderStore::postStores({{QStringLiteral("CMD"), QStringLiteral("reg_store")},
                                         {QStringLiteral("LU_USERID"), QStringLiteral("3F")},
                                         {QStringLiteral("STORE_PASS"), QStringLiteral("pw%26")}}),
              QStringLiteral("W110"));
    qint64 errNum = -1;
    EXPECT_FALSE(LOROrderStore::storeAPI({}, &errNum));
    EXPECT_EQ(errNum, 2);
    // Still two, so the call without parameters sent nothing.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/store/chk_store");
    EXPECT_EQ(bodies[0], "LU_USERID=3F&STORE_URL=my%20shop&STORE_MAIL=a%2Bb%40x.jp");
    EXPECT_EQ(paths[1], "/store/reg_store");
    EXPECT_EQ(bodies[1], "CMD=reg_store&LU_USERID=3F&STORE_PASS=pw%26");
    server.stop();
    // With no server there is no result code, and the empty string stands for that.
    EXPECT_EQ(LOROrderStore::postStores({{QStringLiteral("CMD"), QStringLiteral("reg_store")}}), QStringLiteral(""));
}

TEST_F(OrderStoreRequests, CardTokenIsPostedAsJson)
{
    reply = "{\"status\": \"success\", \"token\": \"T-9\", \"token_expire_date\": \"20270101\"}";
    qint64 errNum = -1;
    const auto answer = LOROrderStore::postAPIOfJson({{QStringLiteral("card"), QStringLiteral("4111")}}, &errNum);
    ASSERT_TRUE(answer);
    EXPECT_EQ(errNum, 0);
    EXPECT_EQ(LOROrderStore::tokenFromReply(*answer, nullptr).value_or(LOROrderStore::Token{}).token, QStringLiteral("T-9"));
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], "application/json");
    EXPECT_NE(bodies[0].find("\"card\": \"4111\""), std::string::npos);
    EXPECT_FALSE(LOROrderStore::postAPIOfJson({}, &errNum));
    EXPECT_EQ(errNum, 0);
    // The empty request was not sent. It leaves errNum at 0, unlike storeAPI, which reports 2 for
    // empty parameters.
    EXPECT_EQ(types.size(), 1u);
}

} // namespace
} // namespace lumora::testing
