// The sample print service answers from its tables: prices from the product definitions and the
// option list, template groups by the query's filters, the my-page only for a session it gave,
// refusals with codes whose reasons the client shows, and every file its replies name.
#include "PrintService.h"
#include "order/road/LOROrderResultCodes.h"
#include "platform/XmlDocument.h"
#include "platform/net/HttpClient.h"
#include "support/TestPaths.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Talks HTTP to an in-process sample service and checks that its order, template and my-page
// answers agree with its own tables. The fixture starts a service before a test and stops it
// afterwards; form commands go out through formCommand, template queries through groupIds, and the
// parsed XML is compared with expected rows. A refused form command still comes back as a 200
// reply with a non-zero code in the root's "result", so success is judged by that attribute. The
// refusal codes must also be found in the client's message table.
QString sampleServiceData() { return QString::fromUtf8(LUMORA_SOURCE_DATA_DIR); }

class SampleServiceTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start(0)); }
    void TearDown() override { service.stop(); }

    QString url(const QString& path) const { return service.baseUrl() + path; }

    // A form command of the order form, as the sample account's client.
    std::unique_ptr<XmlDocument> formCommand(QList<net::FormField> fields) const
    {
        // The list is taken by value, so adding the account here leaves the caller's fields as
        // they were. The pricing test depends on that when it reads COPYCOUNT back at index 2.
        fields.prepend({QStringLiteral("CID"), QStringLiteral("10001")});
        const net::HttpResponse response = client.postForm(url(QStringLiteral("order")), fields);
        EXPECT_EQ(response.status, 200);
        return XmlDocument::fromData(response.body);
    }

    static QString root(const std::unique_ptr<XmlDocument>& doc, const char* attribute)
    {
        // Without a document the result is a fixed text that matches no expected code. As a number
        // it converts to 0, so the refusal test also fails on an unparsable reply, at its non-zero
        // check.
        return doc ? doc->rootElement().attributeForName(QString::fromLatin1(attribute)) : QStringLiteral("<none>");
    }

    QStringList groupIds(const QString& query) const
    {
        // The query is appended as it stands after PARAM, so it must be empty or begin with "&".
        const net::HttpResponse response = client.get(url(QStringLiteral("if.php?CMD=GETTEMPLATEGROUP_LIST&PARAM=4208") + query));
        EXPECT_TRUE(response.ok()) << query.toStdString();
        EXPECT_FALSE(response.body.contains("books=")) << "the service's own filter attributes stay its own";
        const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(response.body);
        QStringList ids;
        if (doc)
            for (const XmlNode& node : doc->nodesForXPath(QStringLiteral("//item/group_id")))
                ids.append(node.stringValue().trimmed());
        return ids;
    }

    printservice::PrintService service{sampleServiceData()};
    net::HttpClient client;
};

TEST_F(SampleServiceTables, RegistrationPricesBooksAndOptionsFromTheirTables)
{
    struct Case {
        const char* what;
        QList<net::FormField> fields;
        const char* result;
        const char* unitPrice;   // of the book row, when registered
        const char* optionPrice; // of the option row, when one is asked
        const char* subtotal;    // of the option row
    };
    // Prices follow copy tiers: item 100112 costs 3800 for one copy and 3500 each for ten, so the
    // delivery price must be 3500 * 10 = 35000. In the slip-case row the book comes to 3200 * 2 =
    // 6400 and the option to 1200 * 2 = 2400, kept in separate elements. Refused rows leave the
    // prices empty, as the loop moves on before reading them.
    const Case cases[] = {
        {"one copy of the first tier", {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100112"}, {"COPYCOUNT", "1"}}, "0", "3800", "", ""},
        {"ten copies take the second tier", {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100112"}, {"COPYCOUNT", "10"}}, "0", "3500", "", ""},
        {"the soft cover's own table", {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "200112"}, {"COPYCOUNT", "50"}}, "0", "1500", "", ""},
        {"a linen slip case at its listed price",
         {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100108"}, {"COPYCOUNT", "2"}, {"SUBITEMCOUNT", "1"}, {"SUBITEMCD1", "A001"}, {"COPYCOUNT1", "2"}},
         "0", "3200", "1200", "2400"},
        {"an unknown product", {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "999999"}, {"COPYCOUNT", "1"}}, "9670", "", "", ""},
        {"no copies", {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100112"}, {"COPYCOUNT", "0"}}, "9660", "", "", ""},
        {"an unknown option",
         {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100112"}, {"COPYCOUNT", "1"}, {"SUBITEMCOUNT", "1"}, {"SUBITEMCD1", "Z9"}, {"COPYCOUNT1", "1"}},
         "9650", "", "", ""},
        {"more of an option than it allows",
         {{"CMD", "REG_ORDERINF"}, {"ITEMCD", "100112"}, {"COPYCOUNT", "1"}, {"SUBITEMCOUNT", "1"}, {"SUBITEMCD1", "C003"}, {"COPYCOUNT1", "3"}},
         "9640", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<XmlDocument> reply = formCommand(c.fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ(root(reply, "result"), QLatin1String(c.result));
        if (QLatin1String(c.result) != QLatin1String("0")) {
            // The client can say why: the code is one its order-form table explains.
            EXPECT_FALSE(GetErrMsgDict().value(root(reply, "result").toLongLong()).isEmpty());
            continue;
        }
        const std::vector<XmlNode> items = reply->nodesForXPath(QStringLiteral("//item"));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].attributeForName("unitPrice_without_tax"), QLatin1String(c.unitPrice));
        // Index 2 is COPYCOUNT in each row above, after CMD and ITEMCD; a new row has to keep that
        // order.
        const qint64 copies = c.fields[2].value.toLongLong();
        const std::vector<XmlNode> deliv = reply->nodesForXPath(QStringLiteral("//item/deliv"));
        ASSERT_EQ(deliv.size(), 1u);
        EXPECT_EQ(deliv[0].attributeForName("price_without_tax").toLongLong(), QString(c.unitPrice).toLongLong() * copies);
        const std::vector<XmlNode> options = reply->nodesForXPath(QStringLiteral("//subitem"));
        // *c.optionPrice reads the first character, which is the terminator for an empty string,
        // so a row without an option price expects no subitem at all.
        ASSERT_EQ(options.size(), *c.optionPrice ? 1u : 0u);
        if (*c.optionPrice) {
            EXPECT_EQ(options[0].attributeForName("subunitPrice_without_tax"), QLatin1String(c.optionPrice));
            EXPECT_EQ(options[0].attributeForName("subprice_without_tax"), QLatin1String(c.subtotal));
        }
    }
    // The price list shows the same tables.
    const net::HttpResponse prices = client.get(url(QStringLiteral("if.php?CMD=LINK&PARAM=4105")));
    ASSERT_TRUE(prices.ok());
    for (const char* shown : {"100112", "3800", "3500", "3100", "200112", "1500", "Slip case in linen", "1200"})
        EXPECT_TRUE(prices.body.contains(shown)) << shown;
}

TEST_F(SampleServiceTables, RefusedFormCommandsGiveAReasonTheClientShows)
{
    // The element type is spelled out because nested braces alone give the range loop nothing to
    // deduce from.
    for (const QList<net::FormField>& fields :
         {QList<net::FormField>{{"CMD", "GET_ORDERNO"}, {"CARTID", "CART-NONE"}},
          QList<net::FormField>{{"CMD", "REG_BOOKDATA"}, {"CARTID", "CART-NONE"}}}) {
        const std::unique_ptr<XmlDocument> reply = formCommand(fields);
        const qint64 code = root(reply, "result").toLongLong();
        EXPECT_NE(code, 0);
        EXPECT_FALSE(GetErrMsgDict().value(code).isEmpty()) << code;
    }
}

TEST_F(SampleServiceTables, TemplateGroupsFollowTheQuery)
{
    struct Case {
        const char* query;
        QStringList groups;
    };
    // A value of 000 filters nothing, the same as leaving the key out. Filters have to fit
    // together: group 101 answers to HC and, with SQ21, to SQUARE, yet HC with SQUARE gives an
    // empty list, so the service may not test each key on its own.
    const Case cases[] = {
        {"&CATEGORYID=000&BTYPE=000&BSHAPE=000&BSIZE=000", {"101", "102"}},
        {"", {"101", "102"}},
        {"&CATEGORYID=001", {"101"}},
        {"&CATEGORYID=002", {}},
        {"&BTYPE=SC", {"101"}},
        {"&BTYPE=HC", {"101", "102"}},
        {"&BTYPE=HC&BSHAPE=SQUARE", {}},
        {"&BSHAPE=SQUARE&BSIZE=SQ21", {"101"}},
        {"&CATEGORYID=001&BTYPE=HC&BSHAPE=VERTICAL&BSIZE=A4", {"101"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupIds(QString::fromLatin1(c.query)), c.groups) << c.query;
}

TEST_F(SampleServiceTables, MyPageAnswersOnlyTheSessionTheLogInGave)
{
    const net::HttpResponse login = client.postForm(url(QStringLiteral("ludb/MP_AUTH_USER")),
                                                    {{"CMD", "MP_AUTH_USER"},
                                                     {"LOGINID", "sample@lumora.example"},
                                                     {"PASSWD", "sample-order"}});
    const std::unique_ptr<XmlDocument> reply = XmlDocument::fromData(login.body);
    ASSERT_EQ(root(reply, "result"), QLatin1String("0"));
    const QString session = root(reply, "sid");
    ASSERT_FALSE(session.isEmpty());
    // The last path extends a valid session by one character, which a comparison by prefix would
    // accept. The others omit the key, leave it empty, or name a session that was not given out.
    for (const QString& path : {QStringLiteral("mypage"), QStringLiteral("mypage?sid="), QStringLiteral("mypage?sid=guess"),
                                QStringLiteral("mypage?sid=") + session + QStringLiteral("x")}) {
        const net::HttpResponse page = client.get(url(path));
        EXPECT_EQ(page.status, 403) << path.toStdString();
        EXPECT_FALSE(page.body.contains("arrived")) << path.toStdString();
    }
    // The session is percent-encoded because it goes into a URL, where a reserved character would
    // change its value.
    const net::HttpResponse own =
        client.get(url(QStringLiteral("mypage?sid=") + QString::fromLatin1(QUrl::toPercentEncoding(session))));
    EXPECT_EQ(own.status, 200);
}

} // namespace
