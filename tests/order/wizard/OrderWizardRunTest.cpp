// The wizard's order run against the sample print service on loopback: two books, two PDFs,
// the uploads book by book, the registration, and the private temporary files gone afterwards.
#include "order/wizard/OrderWizardFixture.h"

#include "model/album/KROAlbumObject.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderStep4Controller.h"
#include "order/wizard/OrderStep6Controller.h"
#include "order/wizard/OrderWindowController.h"
#include "PrintService.h"
#include "PrintServiceOrderRun.h"
#include "PrintServiceOrders.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace lumora::testing {
namespace {

using Page = OrderWindowController::Page;

int qpdfCheck(const QString& path, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (!process.waitForFinished(60000))
        return -1;
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class OrderWizardRun : public OrderWizardTest {
protected:
    void SetUp() override
    {
        OrderWizardTest::SetUp();
        answerAddsWith([this] { return makeAlbum(QStringLiteral("/home/someone/Books/Winter.kvd")); });
        NotificationCenter& center = NotificationCenter::defaultCenter();
        resultObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderResult"), [this](const Notification& n) {
            results.append(n.userInfo.value(QStringLiteral("orderValue")).toBool());
        }));
        errorObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderAPIError"),
                                                                  [this](const Notification&) { ++apiErrors; }));
        service.service().orderRun().setCartBooks(QStringLiteral("C1"), 2);
    }

    // Two books through steps 1 to 5; Next on the confirmation starts the run.
    void toConfirmation(OrderWindowController& window)
    {
        window.setAuthUserInfo({{QStringLiteral("clientID"), QStringLiteral("10001")}});
        window.step1()->addOrder();
        ASSERT_EQ(window.orderData()->bookDatasCount(), 2);
        window.step1()->bookController(0)->_purposePop->setCurrentIndex(1);
        window.step1()->bookController(1)->_purposePop->setCurrentIndex(2);
        window.pushNext();
        window.pushNext();
        fillOrderer(window, false);
        window.pushNext();
        ASSERT_EQ(window.currentPage(), Page::Payment);
        window.step4()->pushPaymentRdoBtn(0);
        window.pushNext();
        ASSERT_EQ(window.currentPage(), Page::Confirmation);
    }

    QString uploadFolder() const { return service.service().orders().uploadFolder(); }

    QList<bool> results;
    int apiErrors = 0;
    ObserverHandle resultObserver;
    ObserverHandle errorObserver;
};

TEST_F(OrderWizardRun, TwoBooksArePrintedUploadedAndRegistered)
{
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::OrderRun);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }));
    ASSERT_EQ(apiErrors, 0);
    ASSERT_EQ(results, QList<bool>{true});
    EXPECT_EQ(window.currentPage(), Page::Finished);

    const QVariantMap payment = window.orderData()->creditData();
    EXPECT_EQ(payment.value("orderBookCnt").toInt(), 2);
    const QStringList orders = service.service().orderRun().uploadedOrders();
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(payment.value("orderNo0").toString(), orders[0]);
    EXPECT_EQ(payment.value("orderNo1").toString(), orders[1]);
    EXPECT_EQ(service.service().orderRun().registeredCarts(), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(lastSettlementPayment.value("cartID").toString(), "C1");
    EXPECT_EQ(lastSettlementPayment.value("clientID").toLongLong(), 10001);
    for (const QString& number : orders) {
        const QString pdf = uploadFolder() + QLatin1Char('/') + number + QStringLiteral("-book.pdf");
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        QString output;
        EXPECT_EQ(qpdfCheck(pdf, &output), 0) << output.toStdString();
    }
    // Nothing of the run is left behind.
    for (const QString& path : window.step6()->saveFileNames())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(window.step6()->temporaryFolder().isEmpty());
}

TEST_F(OrderWizardRun, ARetriedRegistrationIsSentAgainNotTakenForDone)
{
    service.service().orderRun().refuseNext(QStringLiteral("REG_BOOKDATA"), 1);
    answer = [](const LOROrderAPI::Alert&) { return 0; }; // retry
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }));
    ASSERT_EQ(results, QList<bool>{true});
    EXPECT_EQ(service.service().orderRun().registeredCarts(), QStringList{QStringLiteral("C1")});
}

TEST_F(OrderWizardRun, ARefusedBookStopsTheLaterUploadsAndLeavesNoFiles)
{
    service.service().orderRun().refuseNext(QStringLiteral("PDF_UPLOAD"), 1);
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // no retry
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }));
    ASSERT_EQ(results, QList<bool>{false});
    EXPECT_TRUE(service.service().orderRun().uploadedOrders().isEmpty());
    EXPECT_TRUE(service.service().orderRun().registeredCarts().isEmpty());
    EXPECT_EQ(window.currentPage(), Page::Confirmation);
    EXPECT_EQ(settlements, 0);
    for (const QString& path : window.step6()->saveFileNames())
        EXPECT_FALSE(QFile::exists(path));
    QDir uploads(uploadFolder());
    EXPECT_TRUE(uploads.entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(OrderWizardRun, PagesOfALaterBookAreCheckedAgainstItsSpecification)
{
    OrderWindowController window;
    toConfirmation(window);
    // The second book claims a product whose specification is missing.
    QVariantMap definitions = albums.albums[1]->userDefDict();
    definitions.insert(QStringLiteral("BookSpecFilePath"), QStringLiteral("books/missing.xml"));
    albums.albums[1]->setUserDefDict(definitions);
    alerts.clear();
    window.pushNext();
    EXPECT_EQ(apiErrors, 1);
    EXPECT_TRUE(results.isEmpty());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0].informativeText, localizedString(QStringLiteral("STR_ORDER_WARNING_PDF_SIZE")));
    EXPECT_TRUE(service.service().orderRun().uploadedOrders().isEmpty());
}

TEST(OrderWizardFiles, OrderNumbersBecomeOneSafeNamePart)
{
    const struct {
        const char* number;
        const char* stem;
    } cases[] = {{"R000001-C1", "R000001-C1"}, {"../../etc/passwd", "______etc_passwd"}, {"", "order"},
                 {"A B/C", "A_B_C"}};
    for (const auto& c : cases)
        EXPECT_EQ(OrderStep6Controller::safeFileStem(QLatin1String(c.number)), QLatin1String(c.stem)) << c.number;
    EXPECT_EQ(OrderStep6Controller::safeFileStem(QString(100, QLatin1Char('x'))).size(), 64);
}

} // namespace
} // namespace lumora::testing
