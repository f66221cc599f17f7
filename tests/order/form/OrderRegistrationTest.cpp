// The order registration of the form and the wizard: their fields, the account taken over only
// from a registered order, "OrderError" after a refusal, the wizard's end-of-service alert, and
// the settlement with a card token, against a small server of the test's own and the sample
// print service.
#include "model/album/KROAlbumObject.h"
#include "order/form/LOROrderRegistration.h"
#include "order/road/OrderFixture.h"
#include "order/wizard/OrderInfoManager.h"
#include "platform/NotificationCenter.h"
#include "PrintServiceOrderForm.h"
#include "services/KROConfigurationData.h"
#include "support/SamplePrintService.h"
#include "support/TestHttpServer.h"

#include <QRegularExpression>

#include <mutex>

namespace lumora::testing {
namespace {

using Params = LOROrderAPI::Params;

// Checks order registration and settlement at two levels: the parameter lists built for the form
// and the wizard are compared field by field, then whole calls run against local servers. The
// calls return 0 for success, 2 for a refusal and 3 when a server gives no reply. The fixtures
// build on each other: the base one supplies an open album, a known account and a list of posted
// error codes, and the derived ones add a server and point the service URLs at it. The account
// takes the orderer's name and phone after each of these outcomes, not just after success.
QString field(const Params& params, const QString& name)
{
    for (const LOROrderParam& p : params)
        if (p.name == name)
            return p.value;
    // A marker instead of an empty string, so that a field sent empty can be told from one not
    // sent: without a convenience store COMBINI is "", while a missing coupon gives "<absent>".
    return QStringLiteral("<absent>");
}

// Keeps order and duplicates, so comparing the result with a list catches a moved, repeated or
// extra field as well as a lost one.
QStringList names(const Params& params)
{
    QStringList out;
    for (const LOROrderParam& p : params)
        out << p.name;
    return out;
}

// The finish key and product code sit nested under BookAttributes, while the item code is set on
// the album itself and comes out as TEMPLATE; 0 leaves TEMPLATE out. The caller owns the album and
// must keep it alive while the shell points to it.
std::unique_ptr<KROAlbumObject> albumOf(const char* finishKey, qint64 productCode, qint64 itemCode)
{
    auto album = std::make_unique<KROAlbumObject>();
    album->setUserDefDict({{"BookAttributes", QVariantMap{{"FinishKey", finishKey},
                                                          {"Product", QVariantMap{{"ProductCode", productCode}}}}}});
    album->setItemCode(itemCode);
    return album;
}

// The values are picked to show conversions: the address has spaces and an ampersand to be
// percent-encoded, the post code comes in two halves to be joined, and the phone has hyphens that
// the request keeps but the stored account drops.
QVariantMap orderer()
{
    return {{"ORDER_NAME1", "Yamada"}, {"ORDER_NAME2", "Hanako"}, {"ORDER_NAME_F1", "YAMADA"},
            {"ORDER_NAME_F2", "HANAKO"}, {"ORDER_BIRTHDAY", "19800102"}, {"ORDER_SEX", 2},
            {"ORDER_ZIP1", "100"}, {"ORDER_ZIP2", "0001"}, {"ORDER_ADR", "Tokyo 1-2 & 3"},
            {"ORDER_TEL", "03-1234-5678"}, {"MAILTYPE", 1}, {"MAIL", "hanako@example.jp"}};
}

// A delivery flag of 1 sends the address in destInfo, and 0 sends the orderer's own in the same
// DEST fields. COMBINI is always filled in here, so a test can see that it is sent as 4 with
// payment 2 but emptied with payment 3.
QVariantMap formInput2(int deliveryFlag, int payment)
{
    return {{"itemInfo", QVariantMap{{"PURPOSE", 3}, {"SHOWSTATUS", 1}}},
            {"orderInfo", orderer()},
            {"destInfo", QVariantMap{{"DELIVERYFLG", deliveryFlag}, {"DEST_ZIP1", "530"}, {"DEST_ZIP2", "0002"},
                                     {"DEST_NAME11", "Sato"}, {"DEST_NAME21", "Jiro"}, {"DEST_NAME_F11", "SATO"},
                                     {"DEST_NAME_F21", "JIRO"}, {"DEST_ADR1", "Osaka 4"}, {"DEST_TEL1", "06-1111-2222"}}},
            {"payInfo", QVariantMap{{"PAYMENT", payment}, {"COMBINI", 4}}},
            {"optionInfo", QVariantMap{{"SUBITEMCOUNT", 2},
                                       {"optionInfoArray", QVariantList{QVariantMap{{"SUBITEMCD", "OPT1"}, {"COPYCOUNT", "2"}},
                                                                        QVariantMap{{"SUBITEMCD", "OPT2"}, {"COPYCOUNT", "1"}}}}}},
            {"dlvDateTimeInfo", QVariantMap{{"DELIVERY_DATE", "20270105"}, {"DELIVERY_TIME", "2"}}}};
}

const QVariantMap kAppInfo = {{"AppMajorVersion", "2"}, {"AppMinorVersion", "1"}, {"AppRevisionVersion", "0"},
                              {"AppBuildVersion", "7"}};

class OrderRegistration : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // The fixture owns the album and the shell gets only a raw pointer, so whoever replaces
        // one must replace the other.
        open = albumOf("GLOSS", 3101, 55);
        shell.album = open.get();
        // Collects the CODE of each "OrderError" in order of posting, which lets the tests check
        // both which codes were posted and that none was.
        errors = ObserverHandle(NotificationCenter::defaultCenter(),
                                NotificationCenter::defaultCenter().addObserver(QStringLiteral("OrderError"),
                                                                                [this](const Notification& n) {
                                                                                    codes.push_back(n.userInfo.value("CODE").toLongLong());
                                                                                }));
        // A known starting account: "Old" and "0" differ from the orderer's values, so a takeover
        // shows, and the ID and activation code show whether the other entries survive.
        KROConfigurationData::sharedInstance().setConfigurationData(
            QVariantMap{{"UserID", "sample@lumora.example"}, {"ActivationCode", "AC-1"}, {"Name", "Old"}, {"Tel", "0"}},
            KROConfigurationData::kUserInfo);
    }
    void TearDown() override
    {
        // The observer's lambda writes to this fixture, so it is removed before the rest is taken
        // down.
        errors.reset();
        OrderTest::TearDown();
    }
    QVariantMap account() const { return KROConfigurationData::sharedInstance().configurationCategoryDictionary(KROConfigurationData::kUserInfo); }

    std::unique_ptr<KROAlbumObject> open;
    std::vector<qint64> codes;
    ObserverHandle errors;
};

TEST_F(OrderRegistration, FormFieldsInTheirOrder)
{
    const Params params = LOROrderRegistration::regOrderInfoParams(
        {{"clientID", "10001"}}, {{"COUPONCD", "ABCDEFGHIJKL"}, {"COPYCOUNT", "3"}}, formInput2(1, 2), kAppInfo,
        {{"ProductCode", "3101"}});
    // The whole list is compared, so adding, dropping or moving a field in the form's request
    // means changing this one too.
    EXPECT_EQ(names(params),
              QStringList({"CMD", "CLIENTTYPE", "USERTYPE", "CID", "ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1",
                           "ORDER_NAME_F2", "ORDER_BIRTHDAY", "ORDER_SEX", "ORDER_ZIP", "ORDER_ADR", "ORDER_TEL",
                           "MAILTYPE", "MAIL", "DELIVERYFLG", "ITEMCOUNT", "ITEMCD", "PURPOSE", "SHOWSTATUS",
                           "DELIVCOUNT", "DELIVNO", "FINISH", "COPYCOUNT", "DELIVERYCOUNT", "TEMPLATE", "DELIVERYTYPE1",
                           "COUPONCD", "PAYMENT", "COMBINI", "CLIENTID", "MODULE", "MAJOR", "MINOR", "RELEASE", "BUILD",
                           "DELIVERY_DATE", "DELIVERY_TIME", "DEST_NAME11", "DEST_NAME21", "DEST_NAME_F11",
                           "DEST_NAME_F21", "DEST_TEL1", "DEST_ADR1", "DEST_ZIP1", "SUBITEMCOUNT", "SUBITEMCD1",
                           "COPYCOUNT1", "SUBITEMCD2", "COPYCOUNT2"}));
    // Several values are derived. The halves 100 and 0001 join to 1000001, the twelve-character
    // coupon is split into groups of 5, 5 and 2, and FINISH is S although the album's key is
    // GLOSS.
    struct Expect {
        const char* name;
        const char* value;
    } expected[] = {{"CMD", "REG_ORDERINF"}, {"CID", "10001"}, {"ORDER_ZIP", "1000001"},
                    // Every value is percent-encoded: no value can add a field.
                    {"ORDER_ADR", "Tokyo%201-2%20%26%203"}, {"MAIL", "hanako%40example.jp"},
                    {"ITEMCOUNT", "1"}, {"ITEMCD", "3101"}, {"PURPOSE", "3"}, {"FINISH", "S"}, {"COPYCOUNT", "3"},
                    {"TEMPLATE", "55"}, {"COUPONCD", "ABCDE-FGHIJ-KL"}, {"COMBINI", "4"}, {"CLIENTID", "KN2"},
                    {"MODULE", "MacLumoraEditor"}, {"DEST_NAME11", "Sato"}, {"DEST_ZIP1", "5300002"},
                    {"DEST_TEL1", "06-1111-2222"}, {"SUBITEMCD2", "OPT2"}, {"COPYCOUNT1", "2"}};
    for (const Expect& e : expected)
        EXPECT_EQ(field(params, QLatin1String(e.name)), QLatin1String(e.value)) << e.name;
}

TEST_F(OrderRegistration, FormSendsTheOrdererWhenNoOtherAddress)
{
    // Assigning frees the album made in SetUp, so the shell's pointer is renewed at once. The
    // unknown finish key must still give S in the form.
    open = albumOf("UNKNOWN", 3101, 55);
    shell.album = open.get();
    const Params params = LOROrderRegistration::regOrderInfoParams({{"clientID", "10001"}}, {{"COPYCOUNT", "1"}},
                                                                   formInput2(0, 3), kAppInfo, {{"ProductCode", "3101"}});
    struct Expect {
        const char* name;
        const char* value;
    } expected[] = {{"DEST_NAME11", "Yamada"}, {"DEST_NAME21", "Hanako"}, {"DEST_NAME_F11", "YAMADA"},
                    {"DEST_TEL1", "03-1234-5678"}, {"DEST_ADR1", "Tokyo%201-2%20%26%203"}, {"DEST_ZIP1", "1000001"},
                    {"COMBINI", ""}, {"FINISH", "S"}, {"COUPONCD", "<absent>"}};
    for (const Expect& e : expected)
        EXPECT_EQ(field(params, QLatin1String(e.name)), QLatin1String(e.value)) << e.name;
}

// The first book takes the open album and the later ones take theirs from orderAlbums, so the null
// entry belongs to book 2. That book sends no fields of its own, yet it stays in ITEMCOUNT and
// book 3 keeps its number.
TEST_F(OrderRegistration, WizardSkipsBooksWithoutAnAlbum)
{
    // Item code 0 is what makes TEMPLATE3 absent below.
    auto third = albumOf("MATTE", 3303, 0);
    shell.orderAlbums = {nullptr, third.get()};
    OrderInfoManager order;
    // Each book gets its own values so that a mix-up shows: book 1 has 2 copies, purpose 1 and
    // gallery on, and book 3 has 4 copies, purpose 3 and gallery off, which gives SHOWSTATUS3 as
    // 0.
    for (int i = 0; i < 3; ++i) {
        auto book = std::make_unique<OrderBookData>();
        book->setBookNum(i + 2);
        book->setPurpose(i + 1);
        book->setGallery(i == 0);
        book->setCoverFinishCode(QStringLiteral("CF%1").arg(i));
        order.addBookData(std::move(book));
    }
    QVariantMap address = orderer();
    address.insert("DELIVERYFLG", 0);
    order.setAddressData(address);
    order.setCreditDate({{"COUPONCD", "AB-CD"}, {"PAYMENT", 2}, {"COMBINI", 1}, {"DELIVERY_DATE", "20270105"}});
    order.setOptionData({{"SUBITEMCOUNT", "0"}});
    const Params params = LOROrderRegistration::regOrderInfo2Params({{"clientID", "10001"}}, order, kAppInfo);
    const QStringList all = names(params);
    EXPECT_EQ(field(params, "ITEMCOUNT"), "3");
    for (const char* name : {"ITEMCD1", "PURPOSE1", "SHOWSTATUS1", "STORESALESFLG1", "DELIVCOUNT1", "DELIVNO1_1",
                             "FINISH1_1", "COPYCOUNT1_1", "COVER_FINISH1_1", "TEMPLATE1", "ITEMCD3", "FINISH3_1"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name;
    // Anchored at both ends, so that an option field such as SUBITEMCD2 would not be mistaken for
    // ITEMCD2.
    static const QRegularExpression secondBook(
        QStringLiteral("^((ITEMCD|PURPOSE|SHOWSTATUS|STORESALESFLG|DELIVCOUNT|TEMPLATE)2|(DELIVNO|FINISH|COPYCOUNT|COVER_FINISH)2_1)$"));
    for (const QString& name : all)
        EXPECT_FALSE(secondBook.match(name).hasMatch()) << name.toStdString();
    // The wizard has its own finish codes: GLOSS gives P here and S in the form, and MATTE gives
    // M. The names carry the book number, so the plain ITEMCD and FINISH of the form must be
    // absent.
    struct Expect {
        const char* name;
        const char* value;
    } expected[] = {{"ITEMCD1", "3101"}, {"SHOWSTATUS1", "1"}, {"FINISH1_1", "P"}, {"COPYCOUNT1_1", "2"},
                    {"TEMPLATE1", "55"}, {"ITEMCD3", "3303"}, {"PURPOSE3", "3"}, {"SHOWSTATUS3", "0"},
                    {"FINISH3_1", "M"}, {"COPYCOUNT3_1", "4"}, {"COVER_FINISH3_1", "CF2"}, {"TEMPLATE3", "<absent>"},
                    // Not normalised in the wizard.
                    {"COUPONCD", "AB-CD"}, {"COMBINI", "1"}, {"ITEMCD", "<absent>"}, {"FINISH", "<absent>"},
                    {"DEST_NAME11", "Yamada"}};
    for (const Expect& e : expected)
        EXPECT_EQ(field(params, QLatin1String(e.name)), QLatin1String(e.value)) << e.name;
}

// Answers each POST with whatever reply holds at that moment, so a test sets reply before the call
// it is meant for.
class OrderRegistrationServer : public OrderRegistration {
protected:
    void SetUp() override
    {
        OrderRegistration::SetUp();
        server.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on a server thread, so the lock keeps two requests from adding to
            // bodies at the same time.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(request.body);
            response.set_content(reply, "text/xml");
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))}});
    }
    // The form's registration with fixed input: no separate delivery address, payment 1 and one
    // copy. Only reply, the URLs and the alert answer change the outcome.
    int registerForm(QVariantMap* out)
    {
        return LOROrderRegistration::regOrderInfo({{"clientID", "10001"}}, {{"COPYCOUNT", "1"}}, formInput2(0, 1), out,
                                                  kAppInfo, {{"ProductCode", "3101"}});
    }

    TestHttpServer server;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::string reply;
};

TEST_F(OrderRegistrationServer, AccountTakesTheOrdererWhateverTheOutcome)
{
    // Puts the old name and phone back between the parts; otherwise the takeover of an earlier
    // call would make the later checks pass by itself.
    auto resetAccount = [] {
        KROConfigurationData::sharedInstance().setConfigurationData(
            QVariantMap{{"UserID", "sample@lumora.example"}, {"ActivationCode", "AC-1"}, {"Name", "Old"}, {"Tel", "0"}},
            KROConfigurationData::kUserInfo);
    };
    reply = "<r result=\"9520\"/>";
    QVariantMap out;
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // "No": give up
    EXPECT_EQ(registerForm(&out), 2);
    EXPECT_EQ(codes, std::vector<qint64>{9520});
    EXPECT_EQ(account().value("Name"), QVariant("Yamada Hanako"));
    // The stored phone has lost its hyphens: 03-1234-5678 becomes 0312345678.
    EXPECT_EQ(account().value("Tel"), QVariant("0312345678"));

    resetAccount();
    // Nothing is expected to listen on port 1, so the connection fails quickly and the call
    // returns 3 instead of a refusal.
    setUrls({{QStringLiteral("ORDER"), QStringLiteral("http://127.0.0.1:1/order")}});
    EXPECT_EQ(registerForm(&out), 3);
    EXPECT_EQ(account().value("Name"), QVariant("Yamada Hanako")) << "no reply";
    setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))}});

    resetAccount();
    reply = "<r result=\"0\" cartId=\"CART9\" chargePrice_with_tax=\"2310\"><item itemNo=\"1\"/></r>";
    EXPECT_EQ(registerForm(&out), 0);
    // The reply's attribute is cartId, but the caller finds it under cartID, the key the
    // settlement data uses too.
    EXPECT_EQ(out.value("cartID"), QVariant("CART9"));
    EXPECT_EQ(out.value("chargePrice_with_tax"), QVariant("2310"));
    const QVariantMap info = account();
    EXPECT_EQ(info.value("Name"), QVariant("Yamada Hanako"));
    EXPECT_EQ(info.value("Tel"), QVariant("0312345678"));
    // The rest of the stored user information stays; no password is written into it.
    EXPECT_EQ(info.value("UserID"), QVariant("sample@lumora.example"));
    EXPECT_EQ(info.value("ActivationCode"), QVariant("AC-1"));
    EXPECT_FALSE(info.contains("Password"));
    // Still the single code of the refusal: neither the missing reply nor the success posted one.
    EXPECT_EQ(codes.size(), 1u);
}

TEST_F(OrderRegistrationServer, WizardEndOfServiceIsItsOwnAlert)
{
    OrderInfoManager order;
    order.addBookData(std::make_unique<OrderBookData>());
    order.setAddressData(orderer());
    reply = "<r result=\"9230\"/>";
    QVariantMap out;
    // Code 9230 returns 2 like other refusals but is handled apart: one alert with a single button
    // that shows the code, and no "OrderError" for observers.
    EXPECT_EQ(LOROrderRegistration::regOrderInfo2({{"clientID", "10001"}}, order, &out, kAppInfo, {}), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons.size(), 1);
    EXPECT_TRUE(alerts[0].informativeText.contains(QStringLiteral("9230")));
    EXPECT_TRUE(codes.empty());
    // Another refusal of the wizard posts the code as the form's does.
    reply = "<r result=\"9520\"/>";
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    EXPECT_EQ(LOROrderRegistration::regOrderInfo2({{"clientID", "10001"}}, order, &out, kAppInfo, {}), 2);
    EXPECT_EQ(codes, std::vector<qint64>{9520});
    // No reply: the connection alert and 3, no code.
    server.stop();
    // Uses the form's call, not the wizard's, against the stopped server; the count stays at the
    // one code from 9520.
    EXPECT_EQ(registerForm(&out), 3);
    EXPECT_EQ(codes.size(), 1u);
}

// The card path against the sample service's token endpoint and order server.
class OrderSettlement : public OrderRegistration {
protected:
    void SetUp() override
    {
        OrderRegistration::SetUp();
        // The service must sell what formInput2 orders, the product and both options, before the
        // registration below is sent.
        service.sellProducts({QStringLiteral("3101")}, {QStringLiteral("OPT1"), QStringLiteral("OPT2")});
        ASSERT_TRUE(service.start());
        setUrls({{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
                 {QStringLiteral("TOKENSERVER"), service.url(QStringLiteral("/token"))}});
        QVariantMap reply;
        // Settlement needs a cart, so a real registration with card payment runs first and its
        // cartID is kept for credit(). A failure here ends the set-up early.
        ASSERT_EQ(LOROrderRegistration::regOrderInfo({{"clientID", "10001"}}, {{"COPYCOUNT", "1"}}, formInput2(0, 3),
                                                     &reply, kAppInfo, {{"ProductCode", "3101"}}),
                  0);
        cartId = reply.value("cartID").toString();
        ASSERT_FALSE(cartId.isEmpty());
    }
    // Complete settlement data for the registered cart, with only the card number left to the
    // test. Call it again for each attempt, because reqSettling2 removes the security code from
    // the map it is given.
    QVariantMap credit(const char* cardNo) const
    {
        return {{"clientID", 10001}, {"cartID", cartId}, {"PAYMENT", 3}, {"CARDNO", cardNo},
                {"EXPIRE_M", "12"}, {"EXPIRE_Y", "2030"}, {"SECURITY_CODE", "123"}};
    }
    SamplePrintService service;
    QString cartId;
};

TEST_F(OrderSettlement, CardGoesOnlyAsAToken)
{
    QVariantMap data = credit("4111111111111111");
    QVariantMap out;
    EXPECT_EQ(LOROrderRegistration::reqSettling2(&data, &out), 0) << (alerts.empty() ? "" : alerts[0].informativeText.toStdString());
    EXPECT_EQ(out.value("deliveryData"), QVariant("20270110"));
    EXPECT_FALSE(data.contains("SECURITY_CODE"));
    // The order server saw the token, never the card.
    const QString settling = service.service().postBodies().last();
    EXPECT_TRUE(settling.contains(QStringLiteral("TOKEN=tok_"))) << settling.toStdString();
    for (const QString& body : service.service().postBodies())
        EXPECT_FALSE(body.contains(QStringLiteral("4111111111111111")));
    // Only the first four digits are searched for here, so a shortened or partly masked number in
    // the log would be found too.
    for (const QString& line : service.service().requestLog())
        EXPECT_FALSE(line.contains(QStringLiteral("4111")));
}

TEST_F(OrderSettlement, RefusedCardAndUnreachableTokenServer)
{
    // One digit away from the accepted number: its Luhn sum is 31 instead of 30, and the service
    // declines it.
    QVariantMap data = credit("4111111111111112");
    QVariantMap out;
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    EXPECT_EQ(LOROrderRegistration::reqSettling2(&data, &out), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains(QStringLiteral("The card was declined.")));
    // The security code is removed after a refusal as well, not only after a success.
    EXPECT_FALSE(data.contains("SECURITY_CODE"));

    // Earlier calls have already left bodies in the list, so the count is taken now and compared
    // after the failed attempt.
    const qsizetype before = service.service().postBodies().size();
    setUrls({{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
             {QStringLiteral("TOKENSERVER"), QStringLiteral("http://127.0.0.1:1/token")}});
    // Built afresh, since the refused attempt took the security code out of the map.
    data = credit("4111111111111111");
    // Without a token the settlement stops with 3 and one more alert, even though the order server
    // itself can still be reached.
    EXPECT_EQ(LOROrderRegistration::reqSettling2(&data, &out), 3);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(service.service().postBodies().size(), before); // the order server was not asked
}

} // namespace
} // namespace lumora::testing
