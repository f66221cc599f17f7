// The form and wizard commands against a loopback server: bodies, refusals and readers.
#include "order/form/LOROrderFormCommands.h"
#include "order/form/LOROrderReplies.h"
#include "order/road/OrderFixture.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "support/TestHttpServer.h"

#include <mutex>

namespace lumora::testing {
namespace {

// The handler runs on the server's thread while the test body waits for a command to return, so it
// appends under `mutex`. The tests read `bodies` after the commands have come back, when the
// request has been recorded and answered.
class OrderFormCommands : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // The route is added before start(), so the first command already finds "/order", and
        // setUrls() then sends the commands to this server. `reply` is read at each request, which
        // lets a test change the answer between two commands.
        server.server().Post("/order", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(request.body);
            response.set_content(reply, "text/xml");
        });
        ASSERT_TRUE(server.start());
        setUrls({{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))}});
    }

    TestHttpServer server;
    std::mutex mutex;
    std::vector<std::string> bodies;
    // An accepted answer by default, with "result" at 0. A test that wants a refusal replaces the
    // whole string.
    std::string reply = "<r result=\"0\" fee=\"330\" chargePrice=\"5330\"/>";
};

TEST_F(OrderFormCommands, BodiesCarryTheCommandsFields)
{
    QVariantMap out;
    // The cart ID holds an ampersand on purpose. It has to arrive as C%261, since a bare one would
    // end CARTID and begin a new field in the form body.
    EXPECT_EQ(LOROrderFormCommands::updSettling(10001, QStringLiteral("C&1"), {{"PAYMENT", 2}, {"COMBINI", 4}}, &out), 0);
    EXPECT_EQ(out.value("chargePrice").toString(), "5330");
    // COMBINI is handed in here too, but with PAYMENT 3 it is expected to drop out of the body,
    // while PAYMENT 2 above sends it. The null pointer shows that a caller may decline the reply's
    // values.
    EXPECT_EQ(LOROrderFormCommands::updSettling(10001, QStringLiteral("C1"), {{"PAYMENT", 3}, {"COMBINI", 4}}, nullptr), 0);
    EXPECT_EQ(LOROrderFormCommands::regBookData(7, QStringLiteral("C1")), 0);
    // An empty group still sends its key, as "OPTIONGROUP=" with nothing after it.
    EXPECT_EQ(LOROrderFormCommands::getOptions(QString(), &out), 0);
    // Stops the test if a command sent nothing or sent twice, because the checks below index
    // `bodies` by the order of the calls.
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], "CMD=UPD_SETTLING&CLIENTTYPE=M&USERTYPE=C&CID=10001&CARTID=C%261&PAYMENT=2&COMBINI=4");
    EXPECT_EQ(bodies[1], "CMD=UPD_SETTLING&CLIENTTYPE=M&USERTYPE=C&CID=10001&CARTID=C1&PAYMENT=3");
    EXPECT_EQ(bodies[2], "CMD=REG_BOOKDATA&CLIENTTYPE=M&USERTYPE=C&CID=7&CARTID=C1");
    EXPECT_EQ(bodies[3], "CMD=GET_OPTIONS&CLIENTTYPE=M&USERTYPE=C&OPTIONGROUP=");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OrderFormCommands, RefusalShowsTheOlderTableAndNoReplyTheConnectionAlert)
{
    reply = "<r result=\"9930\"/>";
    // Stands in for the user's answer to the alert, so a refusal does not wait for a click.
    // getOrderNo then returns 1 and leaves `out` empty.
    answer = [](const LOROrderAPI::Alert&) { return 0; };
    QVariantMap out;
    EXPECT_EQ(LOROrderFormCommands::getOrderNo(1, QStringLiteral("C1"), &out), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains(localizedString(QStringLiteral("STR_ERROR_ORDER_API_RET_CODE_01"))));
    EXPECT_TRUE(out.isEmpty());
    // Without a "result" attribute the reply counts as none at all: the command returns 3 instead
    // of 1 and raises one alert more.
    reply = "<r fee=\"1\"/>";
    EXPECT_EQ(LOROrderFormCommands::regBookData(1, QStringLiteral("C1")), 3);
    EXPECT_EQ(alerts.size(), 2u);
}

TEST(OrderReplies, RegistrationReplyReadsItsTexts)
{
    const auto reply = XmlDocument::fromData(
        "<r result=\"0\" itemCount=\"1\" cartId=\"CART-9\" chargePrice_with_tax=\"5830\" deliveryDate=\"0612\">"
        "<item itemNo=\"1\" unitPrice_without_tax=\"4800\" delivCount=\"1\"><deliv delivNo=\"1\" price_without_tax=\"4800\"/></item>"
        "<delivery deliveryNo=\"1\" deliveryFee_without_tax=\"500\"/>"
        "<subitem subitemNo=\"1\" subunitPrice_without_tax=\"100\" subprice_without_tax=\"200\"/></r>");
    ASSERT_TRUE(reply);
    // Several names change on the way from the reply to the map: cartId becomes cartID, delivCount
    // becomes deliveryCount, and subprice_without_tax becomes optSubPrice_without_tax. Code that
    // reads the map has to use the new names.
    const QVariantMap info = LOROrderReplies::regOrderInfoDict(*reply);
    EXPECT_EQ(info.value("cartID").toString(), "CART-9");
    EXPECT_EQ(info.value("chargePrice_with_tax").toString(), "5830");
    // Absent attributes are not treated alike: totalTax stays out of the map, whereas the missing
    // option count reads as "0" and the missing delivery time as empty text.
    EXPECT_FALSE(info.contains("totalTax"));
    EXPECT_EQ(info.value("optSubitemCount").toString(), "0");
    EXPECT_EQ(info.value("deliveryDateStr").toString(), "0612");
    EXPECT_EQ(info.value("deliveryTimeStr").toString(), "");
    const QVariantMap item = info.value("itemInfo").toList().value(0).toMap();
    EXPECT_EQ(item.value("deliveryCount").toString(), "1");
    EXPECT_EQ(item.value("delivInfo").toList().value(0).toMap().value("price_without_tax").toString(), "4800");
    EXPECT_EQ(info.value("deliveryInfo").toList().value(0).toMap().value("deliveryFee_without_tax").toString(), "500");
    EXPECT_EQ(info.value("optionInfo").toList().value(0).toMap().value("optSubPrice_without_tax").toString(), "200");
}

} // namespace
} // namespace lumora::testing
