// An order of the order form executed through the real delegate and its order client against the
// sample print service: registered, confirmed, the order number given, the order-form PDF of the
// open book written and uploaded (valid for qpdf, its MD5 line verifies), the book data
// registered, and the finished window; then the refusal and retry paths.
#include "app/delegate/KROAppllicationDelegate.h"
#include "platform/StandardFolders.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/confirm/ConfirmOrderView.h"
#include "order/confirm/ConfirmOrderWindowController.h"
#include "order/finish/FinishOrderWindowController.h"
#include "order/form/LOROrderRegistration.h"
#include "order/road/LOROrderAPI.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/SamplePrintService.h"
#include "support/TestShots.h"
#include "PrintServiceOrderForm.h"
#include "PrintServiceOrders.h"
#include "support/SpawnedTool.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using Fault = printservice::PrintServiceOrders::Fault;

namespace {

// Gives an empty string when qpdf exits with 0, otherwise its output with the exit code added, as
// in "... (exit 2)". Comparing the result with an empty QString therefore prints qpdf's own words
// when the check does not hold. qpdf also exits with a nonzero code for mere warnings, so a PDF
// with warnings does not pass either.
QString qpdfCheck(const QString& path)
{
    const lumora::testing::SpawnedToolResult qpdf =
        lumora::testing::runSpawnedTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (qpdf.exitCode != 0)
        return qpdf.output + QStringLiteral(" (exit %1)").arg(qpdf.exitCode);
    return {};
}

// The customer's side of the form, used twice: SetUp registers the order with it, and inputData
// hands the same map to the confirmation window, so both speak of one order. SUBITEMCOUNT "1" goes
// with the single entry of optionInfoArray, and its SUBITEMCD "OPT1" is the option the service is
// told to sell.
QVariantMap formInput2()
{
    return {{"itemInfo", QVariantMap{{"PURPOSE", 1}, {"SHOWSTATUS", 0}}},
            {"orderInfo", QVariantMap{{"ORDER_NAME1", "Yamada"}, {"ORDER_NAME2", "Hanako"}, {"ORDER_ZIP1", "100"},
                                      {"ORDER_ZIP2", "0001"}, {"ORDER_ADR", "Tokyo 1"}, {"ORDER_TEL", "03-1234-5678"},
                                      {"MAIL", "hanako@example.jp"}}},
            {"destInfo", QVariantMap{{"DELIVERYFLG", 0}}},
            {"payInfo", QVariantMap{{"PAYMENT", 1}}},
            {"optionInfo", QVariantMap{{"SUBITEMCOUNT", "1"},
                                       {"optionInfoArray", QVariantList{QVariantMap{{"SUBITEMCD", "OPT1"}, {"COPYCOUNT", "2"}, {"optName", "Gift box"}}}}}},
            {"dlvDateTimeInfo", QVariantMap{}}};
}

// Each test starts with an order already registered, its answer in reply, and calls confirm() as
// often as it needs. GoogleTest runs TearDown even after a skipped or broken-off SetUp, so
// TearDown relies on nothing that SetUp has reached.
class OrderConfirmationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before any shared state is touched; the skip also keeps the test's body from
        // running.
        if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            GTEST_SKIP() << "qpdf is not installed";
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        // The global instance points at a member of this fixture, so TearDown has to put the
        // shared fake back before the delegate is destroyed.
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            alerts << message;
            return 0;
        });
        delegate.shellHooks().quitApplication = [] {};
        // Both handlers append to alerts, which the expectations print when they do not hold. Here
        // 0 chooses retry and 1 declines; with no answer function set, every alert is declined, so
        // a refusal ends the run instead of repeating it.
        LOROrderAPI::setAlertPresenter([this](const LOROrderAPI::Alert& alert) {
            alerts << alert.informativeText;
            return answer ? answer(alert) : 1;
        });
        // The codes must agree with the order: "3101" is the ProductCode passed to regOrderInfo,
        // "OPT1" the option in formInput2().
        service.sellProducts({QStringLiteral("3101")}, {QStringLiteral("OPT1")});
        ASSERT_TRUE(service.start());
        delegate.setSystemSettingKRODic({{QStringLiteral("URL"),
                                          QVariantMap{{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
                                                      {QStringLiteral("EXTENDORDER"), service.url(QStringLiteral("/extendorder"))}}}});
        ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd")));
        UserDefaults::standard().setObject("XMLFormatFilePath", "order/xmlformat.xml");
        UserDefaults::standard().setObject("OrderFormFilePath", "order/orderform.xml");
        // Fills reply, from which confirm() takes the cartID; without a registration there would
        // be no cart to confirm.
        ASSERT_EQ(LOROrderRegistration::regOrderInfo({{"clientID", "10001"}}, {{"COPYCOUNT", "2"}}, formInput2(), &reply,
                                                     {}, {{"ProductCode", "3101"}}),
                  0);
        inputData = {{"inputInfo1", QVariantMap{{"productName", "Sample book"}, {"COPYCOUNT", "2"}}},
                     {"inputInfo2", formInput2()}};
    }
    void TearDown() override
    {
        // The presenter is held statically and captures this fixture, so it must be gone before
        // the fixture is.
        LOROrderAPI::setAlertPresenter({});
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }
    // Runs the confirmation's OK; its result.
    int confirm(QString* pdfPath = nullptr, const QString& shot = QString())
    {
        // A new window for each call, so no result or file name is left over from an earlier run.
        // What the tests need later is copied out before the window goes away at the end of the
        // function.
        ConfirmOrderWindowController window;
        window.setOrderData({{"clientID", 10001}, {"cartID", reply.value("cartID")}});
        window.setOrderAndPostInfo(reply, inputData);
        window.show();
        if (!shot.isEmpty()) {
            // Lets the layout settle first: the picture needs it, and so does the scroll bar's
            // maximum used below.
            QApplication::processEvents();
            window.grab().save(lumora::testing::shotPath(shot));
            // And the price summary below the books.
            if (auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("scrollView"))) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QApplication::processEvents();
                window.grab().save(lumora::testing::shotPath(QStringLiteral("summary-") + shot));
            }
        }
        // Called directly, without running the window modally: the order has run to its end when
        // this returns, so the result, the file name and the order data can be read right after.
        // The result is 1 for a finished order, -1 for a cancelled one and 0 when the PDF could
        // not be made.
        window.pushOk();
        if (pdfPath)
            *pdfPath = window.confirmOrderView()->saveFileName();
        // Holds more than was put in: the window was given only clientID and cartID, and after a
        // finished order the map also carries orderNo.
        orderData = window.orderData();
        return window.result();
    }
    // Reads the service's folder anew on each call, so it sees the uploads of all runs so far, not
    // just the last one.
    QStringList uploaded() const
    {
        return QDir(service.service().orders().uploadFolder()).entryList({QStringLiteral("*-orderform.pdf")}, QDir::Files);
    }

    D delegate;
    lumora::testing::SamplePrintService service;
    QVariantMap reply;
    QVariantMap inputData;
    QVariantMap orderData;
    QStringList alerts;
    // Empty means that every alert is declined; a test sets it to choose retry, and sets it back
    // to nullptr before a step that needs the refusal to stand.
    std::function<int(const LOROrderAPI::Alert&)> answer;
};

TEST_F(OrderConfirmationEndToEnd, OrderExecutedAndItsPdfUploaded)
{
    QString pdf;
    ASSERT_EQ(confirm(&pdf, QStringLiteral("order-confirmation.png")), 1) << alerts.join(" | ").toStdString();
    // The file names below are built from this number, so an empty one has to stop the test here.
    const QString orderNo = orderData.value("orderNo").toString();
    ASSERT_FALSE(orderNo.isEmpty());
    ASSERT_EQ(uploaded(), QStringList{orderNo + QStringLiteral("-orderform.pdf")});
    EXPECT_EQ(service.service().orderForm().registeredBooks(), 1);
    // Written in the run's private folder, named by the order number, gone after the upload.
    EXPECT_EQ(QFileInfo(pdf).fileName(), orderNo + QStringLiteral(".pdf"));
    EXPECT_TRUE(pdf.startsWith(StandardFolders::runTemporaryFolder() + QLatin1Char('/'))) << pdf.toStdString();
    // pdf is the path the view used during the run, and it stays readable as text after the file
    // itself is deleted.
    EXPECT_FALSE(QFileInfo::exists(pdf));

    const QString file = service.service().orders().uploadFolder() + QLatin1Char('/') + uploaded()[0];
    EXPECT_EQ(qpdfCheck(file), QString());
    QFile bytesFile(file);
    ASSERT_TRUE(bytesFile.open(QIODevice::ReadOnly));
    QByteArray bytes = bytesFile.readAll();
    // The 32 hex digits from offset 19 are the file's own MD5. A file cannot contain the digest of
    // itself, so the sum is taken with 32 "X" in that place. The digits must be copied before
    // replace() overwrites them. toHex() writes small letters, so the line has to be in small
    // letters too.
    const QByteArray line = bytes.mid(19, 32);
    bytes.replace(19, 32, QByteArray(32, 'X'));
    EXPECT_EQ(line, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());

    // The finished window names the order.
    FinishOrderWindowController finished;
    // Takes the map that confirm() copied from the confirmation window; its orderNo is what the
    // text view must show.
    finished.setShowString({}, orderData);
    finished.show();
    QApplication::processEvents();
    finished.grab().save(lumora::testing::shotPath(QStringLiteral("order-finished.png")));
    EXPECT_TRUE(finished.finishOrderView()->textView()->toPlainText().contains(orderNo));
}

// The steps share one service and build on each other: its uploads and registered books add up,
// and a refusal stays set until a step changes it. Moving a step changes the counts the later ones
// expect.
TEST_F(OrderConfirmationEndToEnd, RefusalsAndRetries)
{
    // The order number refused and the retry declined: -1, nothing uploaded.
    service.service().orders().setFault("GET_ORDERNO", Fault::Refuse);
    // answer is not set yet, so the alert is declined with 1.
    EXPECT_EQ(confirm(), -1);
    EXPECT_TRUE(uploaded().isEmpty());

    // Refused once, retry chosen: the second run decides.
    answer = [this](const LOROrderAPI::Alert&) {
        // The refusal is lifted while the alert is being answered. Were it still set, the retry
        // would only be refused again.
        service.service().orders().setFault("GET_ORDERNO", Fault::None);
        return 0;
    };
    EXPECT_EQ(confirm(), 1) << alerts.join(" | ").toStdString();
    EXPECT_EQ(uploaded().size(), 1);

    // The upload refused and declined: the run counts as cancelled, -1, no book data.
    answer = nullptr;
    service.service().orders().setFault("PDF_UPLOAD", Fault::Refuse);
    // Counted after the finished run above, so the comparisons below do not depend on how many
    // books it registered.
    const int registeredBefore = service.service().orderForm().registeredBooks();
    EXPECT_EQ(confirm(), -1);
    // Retry chosen in the upload's alert: the PDF is not made, "STR_PDF_CREATE_ERR", 0.
    alerts.clear();
    // Unlike the GET_ORDERNO step, this answer leaves the refusal in place. alerts was emptied
    // first, so the message looked for below can only come from this run.
    answer = [](const LOROrderAPI::Alert&) { return 0; };
    EXPECT_EQ(confirm(), 0);
    EXPECT_TRUE(alerts.contains(localizedString(QStringLiteral("STR_PDF_CREATE_ERR"))));
    EXPECT_EQ(service.service().orderForm().registeredBooks(), registeredBefore);

    // The book-data registration refused once, retry chosen: the order runs again and is registered.
    service.service().orders().setFault("PDF_UPLOAD", Fault::None);
    answer = nullptr;
    // Registers the order afresh and overwrites reply, so the next confirm() works with the cartID
    // of this registration.
    ASSERT_EQ(LOROrderRegistration::regOrderInfo({{"clientID", "10001"}}, {{"COPYCOUNT", "2"}}, formInput2(), &reply, {},
                                                 {{"ProductCode", "3101"}}),
              0);
    service.service().orders().setFault("REG_BOOKDATA", Fault::Refuse);
    answer = [this](const LOROrderAPI::Alert&) {
        service.service().orders().setFault("REG_BOOKDATA", Fault::None);
        return 0;
    };
    EXPECT_EQ(confirm(), 1) << alerts.join(" | ").toStdString();
    // Exactly one more: the refused attempt does not count, and the retry registers the book once.
    EXPECT_EQ(service.service().orderForm().registeredBooks(), registeredBefore + 1);
}

} // namespace
