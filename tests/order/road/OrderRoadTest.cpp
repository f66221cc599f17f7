// The order road against the sample print service: log-in refused until the account is right,
// both PDFs uploaded and kept by the service, the automatic log-in address; and the branches the
// service can be told to take.
#include "model/album/KROAlbumObject.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderClient.h"
#include "order/road/OrderFixture.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/net/HttpClient.h"
#include "support/SamplePrintService.h"
#include "PrintServiceOrders.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>

namespace lumora::testing {
namespace {

using Fault = printservice::PrintServiceOrders::Fault;

class OrderRoadTest : public OrderTest {
protected:
    // The base SetUp runs first because it saves the settings that setUrls then changes.
    void SetUp() override
    {
        OrderTest::SetUp();
        ASSERT_TRUE(service.start());
        setUrls({{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
                 {QStringLiteral("LUDB_API"), service.url(QStringLiteral("/ludb/"))}});
        // These values come back as upload fields: the file name without its extension is the
        // title, 12 the template, DLMATTE the finish T and 4711 the goods code.
        album.setAlbumFilePath(QStringLiteral("/home/someone/Books/Summer 2026.kvd"));
        album.setItemCode(12);
        album.setUserDefDict({{QStringLiteral("BookAttributes"),
                               QVariantMap{{QStringLiteral("FinishKey"), QStringLiteral("DLMATTE")},
                                           {QStringLiteral("Product"),
                                            QVariantMap{{QStringLiteral("ProductCode"), QStringLiteral("4711")}}}}}});
        // The shell only borrows the album, so a test that changes the album changes what the next
        // request is built from.
        shell.album = &album;
        printPdf = writePdf(QStringLiteral("print.pdf"), "print");
        confirmationPdf = writePdf(QStringLiteral("confirmation.pdf"), "confirmation");
    }

    // The tag makes the two files differ in content, so a test can tell which one the service
    // kept. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    QString writePdf(const QString& name, const QByteArray& tag)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n% " + tag + "\n%%EOF\n");
        return path;
    }

    // Sorted by name, so that a test can compare against a fixed list.
    QStringList uploads() const
    {
        return QDir(service.service().orders().uploadFolder()).entryList(QDir::Files, QDir::Name);
    }

    SamplePrintService service;
    KROAlbumObject album;
    QTemporaryDir dir;
    QString printPdf;
    QString confirmationPdf;
    const QString sampleId = QStringLiteral("sample@lumora.example");
    const QString samplePassword = QStringLiteral("sample-order");
};

TEST_F(OrderRoadTest, RefusedLogInLeadsThroughThePreferencesToTheWholeOrder)
{
    // No account yet: the alert says none is stored and offers the preferences; a wrong
    // password then: refused as not correct; Yes opens the preferences again.
    int runs = 0;
    // The first run stores a wrong password and the second the right one. Returning 1 means the
    // window was confirmed, which makes the log-in ask its caller to try again.
    shell.preferences = [this, &runs] {
        storeAccount(sampleId, ++runs == 1 ? QStringLiteral("wrong") : samplePassword);
        return 1;
    };
    QVariantMap session;
    int result = 1;
    int tries = 0;
    // Result 1 means try again, and the loop is left to the caller. Here the first try finds no
    // account, the second is refused for the wrong password and the third returns 0, so tries
    // stops at 3. The limit of four keeps a log-in that never succeeds from looping for ever.
    while (result == 1 && tries++ < 4)
        result = LOROrderAPI::sessionAuthUser(&session);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(shell.preferencesRuns, 2);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].informativeText, localizedString(QStringLiteral("STR_ORDER_NO_ACCOUNT")));
    EXPECT_EQ(alerts[0].buttons.size(), 2);
    // A missing account must not be reported with the wrong-password text, which belongs to the
    // second alert.
    EXPECT_FALSE(alerts[0].informativeText.contains(localizedString(QStringLiteral("STR_ERROR_NEW_ORDER_API_RET_CODE_02"))));
    EXPECT_TRUE(alerts[1].informativeText.contains(QLatin1String("9990")));
    EXPECT_TRUE(alerts[1].informativeText.contains(localizedString(QStringLiteral("STR_ERROR_NEW_ORDER_API_RET_CODE_02"))));
    EXPECT_FALSE(session.value(QStringLiteral("sessionID")).toString().isEmpty());
    EXPECT_EQ(session.value(QStringLiteral("clientID")).toString(), QStringLiteral("10001"));

    LOROrderClient client;
    const std::optional<QVariantMap> first = client.orderPdfUploadNew(printPdf, session);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("result")).toString(), QStringLiteral("0"));
    const QString lorId = first->value(QStringLiteral("lorid")).toString();
    ASSERT_FALSE(lorId.isEmpty());
    // The lorid from the first reply ties the confirmation to the same order; the service puts it
    // in front of both file names.
    const std::optional<QVariantMap> second = client.orderPdfUploadNew2(confirmationPdf, session, lorId);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value(QStringLiteral("result")).toString(), QStringLiteral("0"));
    EXPECT_EQ(uploads(), QStringList({lorId + QStringLiteral("-confirmation.pdf"), lorId + QStringLiteral("-print.pdf")}));
    QFile kept(service.service().orders().uploadFolder() + QLatin1Char('/') + lorId + QStringLiteral("-print.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4\n% print\n%%EOF\n"));

    // The upload's fields as the service read them (password never in its log).
    const QStringList posts = service.service().postBodies();
    // Taken before the automatic log-in below, so the two uploads are the last entries: the print
    // PDF at 3 and the confirmation at 4.
    ASSERT_EQ(posts.size(), 5);
    EXPECT_FALSE(posts.join(QString()).contains(samplePassword));
    // Splitting at the ampersand compares whole fields, so MAJOR=2 would not be satisfied by
    // MAJOR=21. The version numbers are those the base SetUp puts into the system values.
    for (const char* field : {"GOODSCD=4711", "TITLE=Summer 2026", "TEMPLATE=12", "FINISH=T", "CLIENTID=KN2",
                              "MODULE=MacLumoraEditor", "MAJOR=2", "MINOR=1", "RELEASE=0", "BUILD=7"})
        EXPECT_TRUE(posts[3].split(QLatin1Char('&')).contains(QLatin1String(field))) << field << posts[3].toStdString();
    EXPECT_TRUE(posts[4].split(QLatin1Char('&')).contains(QStringLiteral("LORID=") + lorId));

    QString url;
    EXPECT_EQ(LOROrderAPI::getAutoLoginUrl(session.value(QStringLiteral("sessionID")).toString(), &url), 0);
    EXPECT_TRUE(url.startsWith(service.url(QStringLiteral("/mypage?sid="))));
    EXPECT_TRUE(net::HttpClient::isAllowedUrl(url));
    // Still the two alerts of the log-in: neither the uploads nor the automatic log-in raised
    // another.
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(OrderRoadTest, CancelledPreferencesEndTheOrder)
{
    // With no account stored, the log-in opens the preferences, and 0 stands for a cancelled
    // window. The log-in then returns 2, not 1, so a caller looping on 1 stops. No session is
    // filled in, so none is passed.
    shell.preferences = [] { return 0; };
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(nullptr), 2);
    EXPECT_EQ(shell.preferencesRuns, 1);
}

TEST_F(OrderRoadTest, ServiceFaultsReachEveryBranch)
{
    storeAccount(sampleId, samplePassword);
    QVariantMap session;
    ASSERT_EQ(LOROrderAPI::sessionAuthUser(&session), 0);
    LOROrderClient client;

    // A refused upload: the code for the run's alert, no file kept.
    service.service().orders().setFault(QStringLiteral("MP_PDF_UPLOAD"), Fault::Refuse);
    // A refusal is still a readable reply, so the caller gets a map with a non-zero result. The
    // upload shows nothing itself: the single alert counted below comes from showNewAPIErrorMsg.
    std::optional<QVariantMap> reply = client.orderPdfUploadNew(printPdf, session);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value(QStringLiteral("result")).toString(), QStringLiteral("9960"));
    client.showNewAPIErrorMsg(9960);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.back().informativeText.contains(QLatin1String("9960")));

    // No document: the connection alert with the server-failure text.
    service.service().orders().setFault(QStringLiteral("MP_PDF_UPLOAD"), Fault::Unreadable);
    EXPECT_FALSE(client.orderPdfUploadNew(printPdf, session));
    // The text depends on how the last request failed: an unreadable answer gives the
    // server-failure text here, while the silent service further down gives the connection text.
    client.showConnectionError();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(alerts.back().informativeText.contains(localizedString(QStringLiteral("STR_ERROR_API_SERVER_FAILD"))));

    // Never answering: each attempt ends at its time-out, five in all.
    LOROrderAPI::Tuning tuning = LOROrderAPI::tuning();
    // Lowered from the fixture's 3000 so that five attempts wait about 1.5 seconds in all instead
    // of 15.
    tuning.uploadStallTimeoutMs = 300;
    LOROrderAPI::setTuning(tuning);
    service.service().orders().setFault(QStringLiteral("MP_PDF_UPLOAD"), Fault::Silent);
    EXPECT_FALSE(client.orderPdfUploadNew(printPdf, session));
    // Pauses are recorded from the start of the test, so this also shows that the refused and the
    // unreadable upload were not retried.
    EXPECT_EQ(pauses.size(), 5u);
    client.showConnectionError();
    EXPECT_EQ(alerts.back().informativeText, localizedString(QStringLiteral("STR_UPDATE_FAIL_CONNECT")));
    EXPECT_TRUE(uploads().isEmpty());

    // A refused automatic log-in: Yes asks again, No ends.
    service.service().orders().setFault(QStringLiteral("MP_GET_AUTO_LOGINURL"), Fault::Refuse);
    // The answer is a button index: 0 is Yes and gives 1, 1 is No and gives 2. Each call asks once
    // and leaves the repeating to its caller, and the address stays empty both times.
    answer = [](const LOROrderAPI::Alert&) { return 0; };
    QString url;
    EXPECT_EQ(LOROrderAPI::getAutoLoginUrl(session.value(QStringLiteral("sessionID")).toString(), &url), 1);
    answer = [](const LOROrderAPI::Alert&) { return 1; };
    EXPECT_EQ(LOROrderAPI::getAutoLoginUrl(session.value(QStringLiteral("sessionID")).toString(), &url), 2);
    EXPECT_TRUE(url.isEmpty());

    // A log-in without any reply.
    service.service().orders().setFault(QStringLiteral("MP_AUTH_USER"), Fault::Unreadable);
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(&session), 3);
    // A stopped service gives the same result 3 as an unreadable reply, so the alert's text is
    // checked to confirm the connection failure.
    service.service().stop();
    EXPECT_EQ(LOROrderAPI::sessionAuthUser(&session), 3);
    EXPECT_EQ(alerts.back().informativeText, localizedString(QStringLiteral("STR_UPDATE_FAIL_CONNECT")));
}

TEST_F(OrderRoadTest, UploadFieldsFollowTheBook)
{
    // Titles are cut to 80 UTF-16 units: 100 letters become 80, and exactly 80 stay whole. In the
    // third case the emoji takes units 80 and 81, so a plain cut would split its surrogate pair;
    // it is dropped and 79 letters remain. Item code -1 gives an empty template, and so does
    // 4294967295, which is -1 read as an unsigned 32-bit number. SATIN has no finish code, which
    // the null string marks.
    struct Case {
        QString path;
        qint64 itemCode;
        QString finish;
        QString title;
        QString templateCode;
        QString finishCode;
    } cases[] = {
        {QStringLiteral("/b/") + QString(100, QLatin1Char('a')) + QStringLiteral(".kvd"), 12, QStringLiteral("DLMATTE"),
         QString(80, QLatin1Char('a')), QStringLiteral("12"), QStringLiteral("T")},
        {QStringLiteral("/b/") + QString(80, QLatin1Char('b')) + QStringLiteral(".kvd"), -1, QStringLiteral("GLOSS"),
         QString(80, QLatin1Char('b')), QStringLiteral(""), QStringLiteral("P")},
        {QStringLiteral("/b/") + QString(79, QLatin1Char('c')) + QString::fromUtf8("😀x.kvd"), 4294967295LL,
         QStringLiteral("SATIN"), QString(79, QLatin1Char('c')), QStringLiteral(""), QString()},
        {QString(), 7, QStringLiteral("VARNISH"), QStringLiteral(""), QStringLiteral("7"), QStringLiteral("S")},
    };
    for (const Case& c : cases) {
        album.setAlbumFilePath(c.path);
        album.setItemCode(c.itemCode);
        // No product is set here, which is why the goods code is expected to be 0 in each case.
        album.setUserDefDict({{QStringLiteral("BookAttributes"), QVariantMap{{QStringLiteral("FinishKey"), c.finish}}}});
        const LOROrderAPI::Params params = LOROrderAPI::makeDictOfMpPdfUpload(printPdf, {});
        // The map is for looking up values and loses the order of the fields; the list of names
        // keeps it, for the check that CMD comes first.
        QMap<QString, QString> fields;
        QStringList names;
        for (const LOROrderParam& p : params) {
            fields.insert(p.name, p.value);
            names.append(p.name);
        }
        EXPECT_EQ(fields.value(QStringLiteral("TITLE")), c.title);
        EXPECT_EQ(fields.value(QStringLiteral("TEMPLATE")), c.templateCode);
        EXPECT_EQ(fields.value(QStringLiteral("GOODSCD")), QStringLiteral("0"));
        // A null finish code means the field must be missing altogether. The value check alone
        // would not show that, since a missing key and an empty value compare equal as QString.
        EXPECT_EQ(fields.contains(QStringLiteral("FINISH")), !c.finishCode.isNull());
        EXPECT_EQ(fields.value(QStringLiteral("FINISH")), c.finishCode);
        EXPECT_EQ(names.first(), QStringLiteral("CMD"));
        EXPECT_TRUE(names.contains(QStringLiteral("PDFFILE")));
    }
}

} // namespace
} // namespace lumora::testing
