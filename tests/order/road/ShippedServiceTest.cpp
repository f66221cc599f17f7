// The shipped settings against the sample service as it ships: every address of the "URL"
// section reaches a command the service answers; uploads end as the order server's format says;
// a refused upload keeps nothing; the store dialog's report is answered as the order server does.
#include "order/road/LOROrderAPI.h"
#include "order/road/OrderFixture.h"
#include "order/store/LOROrderStore.h"
#include "foundation/utils/KROUtilsIni.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/net/HttpClient.h"
#include "PrintService.h"
#include "PrintServiceOrders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumora::testing {
namespace {

// Runs the order client against a PrintService started in the same process, using the shipped data
// folder and the addresses read from its settings file. SetUp starts the service, moves the
// addresses to its port and stores the sample account. A test then logs in and passes the session
// on to its uploads. Replies are judged by their result attribute, and uploads also by the files
// left in the upload folder.
QString shippedData() { return QString::fromUtf8(LUMORA_SOURCE_DATA_DIR); }

// A missing reply becomes "(none)", so a comparison with a result code fails with a readable value
// instead of dereferencing null.
QString result(const std::unique_ptr<XmlDocument>& reply)
{
    return reply ? reply->rootElement().attributeForName(QStringLiteral("result")) : QStringLiteral("(none)");
}

// Googletest builds the fixture anew for each test, so files, registered stores and faults set in
// one test do not reach another.
class ShippedService : public OrderTest {
protected:
    // The service must be running before the addresses are rewritten, because its port is not
    // known earlier. A failed ASSERT here makes googletest skip the test body, while TearDown
    // still runs.
    void SetUp() override
    {
        OrderTest::SetUp();
        ASSERT_TRUE(uploads.isValid());
        // Set before the start, so no request can arrive while another folder is in use.
        service.orders().setUploadFolder(uploads.path());
        // Port 0 lets the system choose a free port, which port() reports afterwards.
        ASSERT_TRUE(service.start(0));
        const std::optional<QVariantMap> settings = KROUtilsIni::readWindowsIniFile(shippedData() + "/LORSystem.lor");
        ASSERT_TRUE(settings);
        shipped = settings->value(QStringLiteral("URL")).toMap();
        ASSERT_FALSE(shipped.isEmpty());
        // The shipped addresses as they stand, only on the port this run's service took.
        QVariantMap urls;
        for (auto it = shipped.constBegin(); it != shipped.constEnd(); ++it) {
            const QString address = it.value().toString();
            EXPECT_TRUE(address.startsWith(QLatin1String("http://127.0.0.1:18080/"))) << it.key().toStdString();
            urls.insert(it.key(), QString(address).replace(QStringLiteral("127.0.0.1:18080"),
                                                           QStringLiteral("127.0.0.1:%1").arg(service.port())));
        }
        setUrls(urls);
        // logIn hands over no credentials of its own, so the account has to be stored before a
        // test calls it.
        storeAccount(QStringLiteral("sample@lumora.example"), QStringLiteral("sample-order"));
    }
    void TearDown() override
    {
        service.stop();
        OrderTest::TearDown();
    }

    // The "/../" steps out of the upload folder into scratch, so kept() does not count these
    // source files. The counter gives each call its own name: book-1.pdf, then book-2.pdf.
    QString writePdf()
    {
        const QString path = uploads.path() + QStringLiteral("/../book-%1.pdf").arg(++pdfs);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        return QFileInfo(path).absoluteFilePath();
    }
    // Hidden files are listed too, so a leftover whose name begins with a dot would be noticed.
    // Sorting by name gives the tests a fixed order to compare with.
    QStringList kept() const
    {
        return QDir(uploads.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Returns the map from which the tests take sessionID and clientID, or an empty map when there
    // is no reply. The check is an EXPECT because googletest's ASSERT cannot be used in a function
    // that returns a value.
    QVariantMap logIn()
    {
        qint64 errNum = -1;
        const std::unique_ptr<XmlDocument> reply =
            LOROrderAPI::newOrderAPI(LOROrderAPI::makeDictOfMpAuthUser(), QStringLiteral("MP_AUTH_USER"), &errNum);
        EXPECT_EQ(result(reply), "0");
        return reply ? LOROrderAPI::sessionAuthUserDict(*reply) : QVariantMap();
    }

    QTemporaryDir scratch;
    // Created inside scratch, so scratch has to be declared first. Destruction runs in reverse,
    // which removes the service before the folders it writes to.
    QTemporaryDir uploads{scratch.path() + QStringLiteral("/uploads-XXXXXX")};
    printservice::PrintService service{shippedData()};
    QVariantMap shipped;
    int pdfs = 0;
};

// Sends each shipped address a command that belongs to its key. An address added to the settings
// without a branch here ends in the last else and fails.
TEST_F(ShippedService, EveryShippedAddressAnswersItsCommand)
{
    QStringList answered;
    for (auto it = shipped.constBegin(); it != shipped.constEnd(); ++it) {
        const QString key = it.key();
        SCOPED_TRACE(key.toStdString());
        qint64 errNum = -1;
        if (key == QLatin1String("LINK")) {
            // This address is fetched as a plain page rather than through the order API, and the
            // page must name the number passed in PARAM.
            const net::HttpResponse page = net::HttpClient().get(LOROrderAPI::baseAddress(key) + "?CMD=LINK&PARAM=4106");
            EXPECT_TRUE(page.ok()) << page.status;
            EXPECT_TRUE(page.body.contains("Page 4106"));
        } else if (key == QLatin1String("ORDER")) {
            EXPECT_EQ(result(LOROrderAPI::orderAPI({{QStringLiteral("CMD"), QStringLiteral("QRY_VERSION")}}, &errNum)), "0");
        } else if (key == QLatin1String("LUDB_API")) {
            EXPECT_FALSE(logIn().value(QStringLiteral("sessionID")).toString().isEmpty());
        } else if (key == QLatin1String("EXTENDORDER")) {
            // The command is read and judged: no cart of this account has that order number.
            const std::unique_ptr<XmlDocument> reply = LOROrderAPI::pdfFileUpload(
                {{QStringLiteral("CMD"), QStringLiteral("PDF_UPLOAD")},
                 {QStringLiteral("CLIENTTYPE"), QStringLiteral("M")},
                 {QStringLiteral("USERTYPE"), QStringLiteral("C")},
                 {QStringLiteral("CID"), service.orders().accountClientId()},
                 {QStringLiteral("CARTID"), QStringLiteral("C-none")},
                 {QStringLiteral("ORDERNO"), QStringLiteral("1")},
                 {QStringLiteral("PDFFILE"), writePdf()}},
                &errNum);
            // Zero here together with 8880 below separates the two outcomes: the exchange itself
            // worked, and the refusal is the service's own verdict on the order.
            EXPECT_EQ(errNum, 0);
            EXPECT_EQ(result(reply), "8880");
        } else if (key == QLatin1String("STORE")) {
            EXPECT_EQ(LOROrderStore::checkStore(QStringLiteral("1A2B"), QStringLiteral("myshop"), QStringLiteral("me@example.jp")),
                      "0");
        } else if (key == QLatin1String("TOKENSERVER")) {
            const std::optional<QVariant> token = LOROrderStore::postAPIOfJson(
                {{QStringLiteral("card_number"), QStringLiteral("4242424242424242")},
                 {QStringLiteral("card_expire_month"), QStringLiteral("12")},
                 {QStringLiteral("security_code"), QStringLiteral("123")}},
                &errNum);
            // Leaves the whole test rather than this round, since the next line dereferences the
            // token.
            ASSERT_TRUE(token);
            EXPECT_EQ(token->toMap().value(QStringLiteral("status")).toString(), "success");
        } else {
            ADD_FAILURE() << "no command known for this address";
            continue;
        }
        answered << key;
    }
    // An unknown key skips the append through continue, so the two sizes differ in that case.
    EXPECT_EQ(answered.size(), shipped.size());
}

TEST_F(ShippedService, UploadsEndingAtTheClosingBoundaryAreKept)
{
    const QVariantMap session = logIn();
    qint64 errNum = -1;
    const std::unique_ptr<XmlDocument> reply = LOROrderAPI::orderPdfUploadNew(writePdf(), session, &errNum);
    ASSERT_EQ(result(reply), "0");
    const QString lorId = reply->rootElement().attributeForName(QStringLiteral("lorid"));
    EXPECT_EQ(kept(), QStringList{lorId + "-print.pdf"});
    // Passing the first upload's id ties the second file to it. For an id of L-7 the folder then
    // holds L-7-confirmation.pdf and L-7-print.pdf, in that sorted order.
    EXPECT_EQ(result(LOROrderAPI::orderPdfUploadNew2(writePdf(), session, lorId, &errNum)), "0");
    EXPECT_EQ(kept(), QStringList({lorId + "-confirmation.pdf", lorId + "-print.pdf"}));
}

// Three file parts go with each refused request, so a leftover from any one of them would show in
// the folder.
TEST_F(ShippedService, ARefusedUploadKeepsNoneOfItsParts)
{
    const QVariantMap session = logIn();
    const QString pdf = writePdf();
    struct Case {
        const char* what;
        QString sid;
    } cases[] = {{"no session", QString()}, {"an unknown session", QStringLiteral("0123456789abcdef")}};
    for (const Case& c : cases) {
        LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                      {QStringLiteral("SID"), c.sid},
                                      {QStringLiteral("CID"), session.value(QStringLiteral("clientID")).toString()},
                                      {QStringLiteral("PDFFILE"), pdf},
                                      {QStringLiteral("PDFFILE2"), pdf},
                                      {QStringLiteral("PDFFILE3"), pdf}};
        qint64 errNum = -1;
        EXPECT_EQ(result(LOROrderAPI::newPdfFileUpload(params, QStringLiteral("MP_PDF_UPLOAD"), &errNum)), "9960") << c.what;
        // Nothing has been accepted so far in this test, so the folder must be completely empty
        // after both rounds.
        EXPECT_EQ(kept(), QStringList()) << c.what;
    }
    // An accepted upload with extra file parts keeps only its PDF.
    const LOROrderAPI::Params params = {{QStringLiteral("CMD"), QStringLiteral("MP_PDF_UPLOAD")},
                                        {QStringLiteral("SID"), session.value(QStringLiteral("sessionID")).toString()},
                                        {QStringLiteral("CID"), session.value(QStringLiteral("clientID")).toString()},
                                        {QStringLiteral("PDFFILE2"), pdf},
                                        {QStringLiteral("PDFFILE"), pdf},
                                        {QStringLiteral("PDFFILE3"), pdf}};
    qint64 errNum = -1;
    const std::unique_ptr<XmlDocument> reply = LOROrderAPI::newPdfFileUpload(params, QStringLiteral("MP_PDF_UPLOAD"), &errNum);
    ASSERT_EQ(result(reply), "0");
    // PDFFILE2 is listed ahead of PDFFILE this time, and still a single print file may remain.
    EXPECT_EQ(kept(), QStringList{reply->rootElement().attributeForName(QStringLiteral("lorid")) + "-print.pdf"});
}

// The same report is refused before the registration and accepted after it. The next two calls
// each change one value of the accepted report, first the user id and then the store name, so each
// refusal has a single cause.
TEST_F(ShippedService, StoreReportIsAnsweredForARegisteredStoreOnly)
{
    const QString userId = QStringLiteral("1A2B");
    const QString domain = QStringLiteral(".stores.zudidodi.example");
    EXPECT_FALSE(LOROrderStore::registerStoreFlag(userId, "http://myshop" + domain, "me@example.jp"))
        << "no such store yet";
    const QString registered = LOROrderStore::postStores({{QStringLiteral("CMD"), QStringLiteral("reg_store")},
                                                          {QStringLiteral("LU_USERID"), userId},
                                                          {QStringLiteral("STORE_URL"), QStringLiteral("myshop")},
                                                          {QStringLiteral("STORE_MAIL"), QStringLiteral("me@example.jp")},
                                                          {QStringLiteral("STORE_PASS"), QStringLiteral("pass1234")}});
    ASSERT_EQ(registered, "0");
    EXPECT_TRUE(LOROrderStore::registerStoreFlag(userId, "http://myshop" + domain, "me@example.jp"));
    EXPECT_FALSE(LOROrderStore::registerStoreFlag(QStringLiteral("ZZ"), "http://myshop" + domain, "me@example.jp"));
    EXPECT_FALSE(LOROrderStore::registerStoreFlag(userId, "http://othershop" + domain, "me@example.jp"));
    // Comes last because the fault stays set: from here on, even the report that passed above is
    // refused.
    service.orders().setFault(QStringLiteral("REG_STOREFLG"), printservice::PrintServiceOrders::Fault::Refuse);
    EXPECT_FALSE(LOROrderStore::registerStoreFlag(userId, "http://myshop" + domain, "me@example.jp"));
}

} // namespace
} // namespace lumora::testing
