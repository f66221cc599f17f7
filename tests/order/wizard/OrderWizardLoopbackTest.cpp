// A two-book order of the wizard placed on loopback against the sample print service: the
// registration makes the cart, both books get an order number, both PDFs go up and pass
// `qpdf --check`, the book data is registered and the order settled.
#include "order/wizard/OrderWizardFixture.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "order/finish/OrderStep7Controller.h"
#include "order/wizard/OrderAddressFields.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "order/wizard/OrderOptionalItem.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderStep2Controller.h"
#include "order/wizard/OrderStep3Controller.h"
#include "order/wizard/OrderStep4Controller.h"
#include "order/wizard/OrderStep6Controller.h"
#include "order/wizard/OrderWindowController.h"
#include "order/wizard/OrderWizardCommands.h"
#include "PrintService.h"
#include "PrintServiceOrderForm.h"
#include "PrintServiceOrders.h"
#include "platform/Strings.h"
#include "support/SpawnedTool.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>

namespace lumora::testing {
namespace {

using Page = OrderWindowController::Page;

// Returns the exit code of qpdf's own check, or -1 when the run hits the time limit. In that case
// output stays as the caller passed it, so a failure message built from it can be empty. The
// callers compare with 0, which fails on qpdf's warnings as well as its errors.
int qpdfCheck(const QString& path, QString* output)
{
    const testing::SpawnedToolResult run =
        testing::runSpawnedTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, 60000);
    if (run.timedOut)
        return -1;
    *output = run.output;
    return run.exitCode;
}

// Drives the wizard with the real registration, order number, upload, book data and settlement
// commands, so what a test checks afterwards is the state of the sample service itself. The
// outcome of a run reaches the tests through the two notifications observed here.
class OrderWizardLoopback : public OrderWizardTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that the assignments below replace whatever commands it
        // left in place.
        OrderWizardTest::SetUp();
        // The real registration and settlement; only the links stay recorded.
        const OrderWizardCommands real = OrderWizardCommands::real();
        // A reference to the shared commands, not a copy: assigning to its members changes what
        // the wizard calls from now on.
        OrderWizardCommands& commands = OrderWizardCommands::current();
        commands.regOrderInfo = real.regOrderInfo;
        commands.reqSettling2 = real.reqSettling2;
        commands.getOrderNo = real.getOrderNo;
        commands.pdfUpload = real.pdfUpload;
        commands.regBookData = real.regBookData;
        // The factory runs when a book is added, not here, and builds a new album for each call.
        answerAddsWith([this] { return makeAlbum(QStringLiteral("/home/someone/Books/Winter.kvd")); });
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The callbacks capture the fixture, so the subscriptions must not outlive it; the handles
        // kept as members tie the two together.
        resultObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderResult"), [this](const Notification& n) {
            results.append(n.userInfo.value(QStringLiteral("orderValue")).toBool());
        }));
        errorObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderAPIError"),
                                                                  [this](const Notification&) { ++apiErrors; }));
    }

    // Leads a window through steps 1 to 5 with two books. The assertions in here leave only this
    // helper when they fail, which is why the tests call it inside ASSERT_NO_FATAL_FAILURE:
    // without that a test would carry on from the wrong page.
    void toConfirmation(OrderWindowController& window)
    {
        // The client id is asked of the service, so that the order is placed under the account the
        // service itself holds.
        window.setAuthUserInfo({{QStringLiteral("clientID"), service.service().orders().accountClientId()}});
        window.step1()->addOrder();
        ASSERT_EQ(window.orderData()->bookDatasCount(), 2);
        // The books get different purposes, entries 1 and 2, so the order does not consist of two
        // equal lines.
        window.step1()->bookController(0)->_purposePop->setCurrentIndex(1);
        window.step1()->bookController(1)->_purposePop->setCurrentIndex(2);
        // Two steps on: past the options to the orderer's page, which has to be filled in before
        // the next one.
        window.pushNext();
        window.pushNext();
        fillOrderer(window, false);
        window.pushNext();
        ASSERT_EQ(window.currentPage(), Page::Payment);
        window.step4()->pushPaymentRdoBtn(0);
        window.pushNext();
        // The text of the last alert goes into the failure message, since an alert is the
        // likeliest reason for a page not to change. The list can be empty, so that is tested
        // before back() is used.
        ASSERT_EQ(window.currentPage(), Page::Confirmation) << (alerts.empty() ? "" : alerts.back().informativeText.toStdString());
    }

    // Full paths of the order-form PDFs in the service's upload folder, sorted by name. They are
    // put together the same way as the path the test derives from an order number, so the two
    // compare as plain strings. No upload, or no folder, gives an empty list.
    QStringList uploadedPdfs() const
    {
        const QString folder = service.service().orders().uploadFolder();
        QStringList paths;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*-orderform.pdf")}, QDir::Files, QDir::Name))
            paths.append(folder + QLatin1Char('/') + name);
        return paths;
    }

    // Members are destroyed in reverse order, so the observers declared last go before the list
    // and counter their callbacks write to.
    QList<bool> results;
    int apiErrors = 0;
    ObserverHandle resultObserver;
    ObserverHandle errorObserver;
};

TEST_F(OrderWizardLoopback, ATwoBookOrderIsPlacedWithBothPdfsValid)
{
    OrderWindowController window;
    ASSERT_NO_FATAL_FAILURE(toConfirmation(window));
    // The cart is registered on the way to the confirmation, before the run starts: one
    // registration for both books, with the number of books in ITEMCOUNT.
    ASSERT_EQ(service.service().orderForm().registrations().size(), 1);
    EXPECT_EQ(service.service().orderForm().registrations()[0].value(QStringLiteral("ITEMCOUNT")), QStringLiteral("2"));
    window.pushNext();
    // Waiting for either notification lets an API error end the wait at once instead of using up
    // the whole limit; the next assertion then tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }));
    ASSERT_EQ(apiErrors, 0) << (alerts.empty() ? "" : alerts.back().informativeText.toStdString());
    ASSERT_EQ(results, QList<bool>{true}) << (alerts.empty() ? "" : alerts.back().informativeText.toStdString());
    EXPECT_EQ(window.currentPage(), Page::Finished);

    // The run has written the order numbers into the payment data by now, as "orderNo0" and
    // "orderNo1".
    const QVariantMap payment = window.orderData()->creditData();
    const QStringList pdfs = uploadedPdfs();
    ASSERT_EQ(pdfs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString number = payment.value(QStringLiteral("orderNo%1").arg(i)).toString();
        // The service files an upload as its order number plus "-orderform.pdf", so number 123
        // would be looked for as 123-orderform.pdf.
        const QString pdf = service.service().orders().uploadFolder() + QLatin1Char('/') + number + QStringLiteral("-orderform.pdf");
        ASSERT_TRUE(pdfs.contains(pdf)) << pdf.toStdString();
        QString output;
        EXPECT_EQ(qpdfCheck(pdf, &output), 0) << output.toStdString();
    }
    // One call registers the data of the whole order, so the count is 1 although there are two
    // books.
    EXPECT_EQ(service.service().orderForm().registeredBooks(), 1);
    // The finished step is the order-finished view: it names the first book's order number.
    EXPECT_TRUE(window.step7()->view()->textView()->toPlainText().contains(payment.value(QStringLiteral("orderNo0")).toString()))
        << window.step7()->view()->textView()->toPlainText().toStdString();
    // The step still knows the names of the files it wrote, which is how their removal can be
    // checked after the run.
    for (const QString& path : window.step6()->saveFileNames())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(window.step6()->temporaryFolder().isEmpty());
}

TEST_F(OrderWizardLoopback, ARefusedUploadLeavesTheLaterBookUnsentAndTheOrderUnregistered)
{
    // The fault concerns the upload command alone, so the registration and the order numbers
    // before it still succeed and the run gets as far as the first PDF.
    service.service().orders().setFault(QStringLiteral("PDF_UPLOAD"), printservice::PrintServiceOrders::Fault::Refuse);
    answer = [](const LOROrderAPI::Alert&) { return 1; }; // no retry
    OrderWindowController window;
    ASSERT_NO_FATAL_FAILURE(toConfirmation(window));
    window.pushNext();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }));
    // A refused upload ends the run with an "orderResult" of false, not with "orderAPIError".
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_TRUE(uploadedPdfs().isEmpty());
    EXPECT_EQ(service.service().orderForm().registeredBooks(), 0);
    // The failed run leads back to the confirmation page, not on to the finished one.
    EXPECT_EQ(window.currentPage(), Page::Confirmation);
}

TEST_F(OrderWizardLoopback, PostCodeAndDeliveryDatesComeFromTheService)
{
    const OrderWizardCommands real = OrderWizardCommands::real();
    OrderWizardCommands::current().addressOfZip = real.addressOfZip;
    OrderWizardCommands::current().deliveryDateForZip = real.deliveryDateForZip;
    OrderWindowController window;
    window.step1()->bookController(0)->_purposePop->setCurrentIndex(1);
    window.pushNext();
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Orderer);
    fillOrderer(window, false);
    OrderAddressFields* f = window.step3()->fields();
    f->postCode1->setText(QStringLiteral("100"));
    f->postCode2->setText(QStringLiteral("0005"));
    // The lines are emptied first, so the text found in them after the search can only come from
    // the answer.
    f->address[0]->clear();
    f->address[1]->clear();
    EXPECT_TRUE(f->pushPostCodeSearch());
    EXPECT_EQ(f->address[0]->text(), "Tokyo");
    EXPECT_EQ(f->address[1]->text(), "Chiyoda-ku Marunouchi");
    // Leaving the orderer's page takes the post code along to the delivery date request. The two
    // fields are joined without a separator: "100" and "0005" become 1000005, as the requests
    // checked below show.
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Payment);
    QComboBox* dates = window.step4()->_deliveryDatePop;
    EXPECT_GT(dates->count(), 1);
    // The selected entry must be other than the prompt text, so a date is already chosen.
    EXPECT_NE(dates->currentText(), localizedString(QStringLiteral("STR_ORDER_INPUT_DELIVERY_DATE")));
    const QStringList requests = service.interfaceRequests();
    // The log holds other requests too, so the test looks for a matching entry anywhere in it and
    // does not rely on a position.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const QString& r) { return r.contains("CMD=ZIP") && r.contains("PARAM=1000005"); }))
        << requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const QString& r) { return r.contains("CMD=DELIVERY") && r.contains("ZIPCD=1000005"); }));

    // A post code the service does not know: the alert, and the lines keep their text.
    service.write("service/zip.xml", "<Response value=\"1\"/>");
    window.pushBack();
    alerts.clear();
    EXPECT_FALSE(f->pushPostCodeSearch());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informativeText, localizedString(QStringLiteral("STR_ORDER_INPUT_FAILED_SEARCH_ADR")));
    EXPECT_EQ(f->address[0]->text(), "Tokyo");
}

TEST_F(OrderWizardLoopback, LinkedOptionNamesShowTheirPictureFetchedOnce)
{
    OrderWizardCommands::current().getOptions = OrderWizardCommands::real().getOptions;
    // Pictures another window of this run cached are fetched anew.
    QDir(KROUtilsPaths::optionalItemImageRootFolderPath()).removeRecursively();
    OrderWindowController window;
    OrderStep2Controller* step = window.step2();
    ASSERT_EQ(step->optionalItems().size(), 3u);
    // The default picture first, named by its address's last component.
    ASSERT_TRUE(waitUntil([&] { return !step->currentImagePath().isEmpty(); }));
    EXPECT_EQ(QFileInfo(step->currentImagePath()).fileName(), "default.png");
    // Counts the requests whose log entry contains the name, over the whole life of the service.
    const auto fetches = [&](const char* name) {
        int n = 0;
        for (const QString& entry : service.service().requestLog())
            n += entry.contains(QLatin1String(name)) ? 1 : 0;
        return n;
    };
    // Rows in "optSortNo" order: the slip case (A001), the gift box (B002), the jacket without a picture.
    QLabel* const names[] = {step->optionalItems()[0]->nameLbl(), step->optionalItems()[1]->nameLbl(),
                             step->optionalItems()[2]->nameLbl()};
    // The row without a picture is clicked with no wait before the next click; it must not keep
    // the slip case's picture from appearing.
    QTest::mouseClick(names[2], Qt::LeftButton);
    QTest::mouseClick(names[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return step->currentImagePath().endsWith("A001.png"); }));
    EXPECT_EQ(QFileInfo(step->currentImagePath()).absolutePath(),
              QFileInfo(KROUtilsPaths::optionalItemImageRootFolderPath()).absoluteFilePath());
    EXPECT_FALSE(step->pictureView()->pixmap().isNull());
    // Switching to another picture and waiting for it matters: otherwise the wait after the next
    // click would be met at once by the path already shown.
    QTest::mouseClick(names[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return step->currentImagePath().endsWith("B002.png"); }));
    QTest::mouseClick(names[0], Qt::LeftButton); // cached: shown without a download
    ASSERT_TRUE(waitUntil([&] { return step->currentImagePath().endsWith("A001.png"); }));
    // The row was clicked twice, yet the service saw one request, so the second showing came from
    // the cached file.
    EXPECT_EQ(fetches("/files/options/A001.png"), 1) << service.service().requestLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fetches("/files/options/B002.png"), 1);
    // The goods code is the file name in the picture's address without its extension: B002.png
    // gives B002.
    EXPECT_EQ(step->getGoodsCdFromUrl(step->optionalItems()[1]->itemInfoDic().value("optImgUrl").toString()),
              std::optional<QString>(QStringLiteral("B002")));
}

} // namespace
} // namespace lumora::testing
