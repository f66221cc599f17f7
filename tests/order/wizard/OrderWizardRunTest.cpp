// The wizard's order run with the order numbers, uploads and registration answered by the test:
// one PDF per book written on the worker, the uploads book by book, the registration retried,
// and the private temporary files gone afterwards.
#include "order/wizard/OrderWizardFixture.h"

#include "foundation/controls/MouseOverButton.h"
#include "model/album/KROAlbumObject.h"
#include "order/confirm/ConfirmOrderContentsView.h"
#include "order/confirm/ConfirmOrderView.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderSetp1BookController.h"
#include "order/wizard/OrderStep1Controller.h"
#include "order/wizard/OrderStep4Controller.h"
#include "order/wizard/OrderStep5Controller.h"
#include "order/wizard/OrderStep6Controller.h"
#include "order/wizard/OrderWindowController.h"
#include "order/wizard/OrderWizardCommands.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "support/SpawnedTool.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <mutex>

namespace lumora::testing {
namespace {

using Page = OrderWindowController::Page;

// Same contract as an exit code: 0 means qpdf found neither errors nor warnings, and -1 stands for
// a run that timed out, with output left untouched.
int qpdfCheck(const QString& path, QString* output)
{
    const testing::SpawnedToolResult run =
        testing::runSpawnedTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, 60000);
    if (run.timedOut)
        return -1;
    *output = run.output;
    return run.exitCode;
}

// Runs the order with the test answering for the service. Uploads and registrations take their
// answers from the front of a list, and an empty list means 0, success, so a test only lists the
// answers that differ. Each call is recorded before it is answered, which lets the tests count
// refused calls as well.
class OrderWizardRun : public OrderWizardTest {
protected:
    void SetUp() override
    {
        OrderWizardTest::SetUp();
        // Creating the temporary folder can fail. A fatal failure here keeps the test body from
        // running, so no test goes on to blame the wizard for missing copies.
        ASSERT_TRUE(received.isValid());
        answerAddsWith([this] { return makeAlbum(QStringLiteral("/home/someone/Books/Winter.kvd")); });
        NotificationCenter& center = NotificationCenter::defaultCenter();
        resultObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderResult"), [this](const Notification& n) {
            results.append(n.userInfo.value(QStringLiteral("orderValue")).toBool());
        }));
        errorObserver = ObserverHandle(center, center.addObserver(QStringLiteral("orderAPIError"),
                                                                  [this](const Notification&) { ++apiErrors; }));
        OrderWizardCommands& commands = OrderWizardCommands::current();
        // Answers with all the numbers in orderNumbers, whatever the request says, so a test must
        // keep one number per book. Each is nested as the wizard reads it: itemInfo, then the
        // entry of the book, then orderInfo, whose first entry holds orderNo.
        commands.getOrderNo = [this](const QVariantMap&, QVariantMap* reply) {
            ++orderNoRequests;
            QVariantList items;
            for (const QString& number : std::as_const(orderNumbers))
                items.append(QVariantMap{{QStringLiteral("orderInfo"), QVariantList{QVariantMap{{QStringLiteral("orderNo"), number}}}}});
            reply->insert(QStringLiteral("itemInfo"), items);
            return 0;
        };
        // Called on the worker: each PDF is kept under its order number as the service would.
        commands.pdfUpload = [this](const QString& path, const QVariantMap& order) {
            // The lists are written on the worker while the test's thread runs events. The tests
            // set the answers before the run starts and read the records once it has ended.
            std::lock_guard<std::mutex> lock(uploadMutex);
            uploadedFrom.append(path);
            // The answer is taken off the list, so it serves one upload and the following one gets
            // the next.
            const int answer = uploadAnswers.isEmpty() ? 0 : uploadAnswers.takeFirst();
            if (answer != 0)
                return answer;
            // The copy is named by the number of upload calls so far, not by the order number: the
            // first two become 1.pdf and 2.pdf. A refused call uses up a number too. Order numbers
            // with slashes in them therefore do no harm here.
            const QString target = received.path() + QLatin1Char('/') + QString::number(uploadedFrom.size()) + QStringLiteral(".pdf");
            uploadedOrders.append(order.value(QStringLiteral("orderNo")).toString());
            // The copy has to be made during the call, because the run deletes its own files when
            // it ends. A copy that fails is answered with 3, so the run sees a failed upload.
            return QFile::copy(path, target) ? 0 : 3;
        };
        commands.regBookData = [this](const QVariantMap& payment) {
            registeredPayments.append(payment);
            return registrationAnswers.isEmpty() ? 0 : registrationAnswers.takeFirst();
        };
    }

    // Two books through steps 1 to 5; Next on the confirmation starts the run.
    void toConfirmation(OrderWindowController& window)
    {
        // The later steps carry this client id along; the settlement retry test expects to find
        // 10001 in the updated payment.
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

    // True as soon as the run has reported a result or an API error, false if neither came within
    // the limit. It looks at the collected results, so once a run has ended it returns at once
    // until results is cleared.
    bool runEnded() { return waitUntil([&] { return !results.isEmpty() || apiErrors > 0; }); }

    // Holds the copies of the uploaded PDFs, apart from the run's own folder, and is removed with
    // the fixture.
    QTemporaryDir received;
    QStringList orderNumbers{QStringLiteral("7000001"), QStringLiteral("7000002")};
    int orderNoRequests = 0;
    std::mutex uploadMutex;
    // Paths of all the upload calls, refused ones included, while uploadedOrders has only the
    // order numbers of the accepted ones.
    QStringList uploadedFrom;
    QStringList uploadedOrders;
    QList<int> uploadAnswers;
    QList<QVariantMap> registeredPayments;
    QList<int> registrationAnswers;
    QList<bool> results;
    int apiErrors = 0;
    // Declared last, hence destroyed first: no notification can reach the lists above after they
    // are gone.
    ObserverHandle resultObserver;
    ObserverHandle errorObserver;
};

TEST_F(OrderWizardRun, TwoBooksBecomeOneValidPdfEachUploadedInTurnAndRegistered)
{
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    // Next returns while the worker is still busy, so the run's page can be seen before the wait.
    EXPECT_EQ(window.currentPage(), Page::OrderRun);
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(apiErrors, 0);
    ASSERT_EQ(results, QList<bool>{true});
    EXPECT_EQ(window.currentPage(), Page::Finished);

    EXPECT_EQ(orderNoRequests, 1);
    // Comparing the whole list checks the order too: the first book's upload comes before the
    // second's.
    EXPECT_EQ(uploadedOrders, orderNumbers);
    ASSERT_EQ(registeredPayments.size(), 1);
    EXPECT_EQ(registeredPayments[0].value("orderBookCnt").toInt(), 2);
    EXPECT_EQ(registeredPayments[0].value("orderNo0").toString(), orderNumbers[0]);
    EXPECT_EQ(registeredPayments[0].value("orderNo1").toString(), orderNumbers[1]);
    // The settlement follows the single registration and is also made once for the order, not once
    // per book.
    EXPECT_EQ(settlements, 1);
    for (int i = 1; i <= 2; ++i) {
        const QString pdf = received.path() + QStringLiteral("/%1.pdf").arg(i);
        QString output;
        EXPECT_EQ(qpdfCheck(pdf, &output), 0) << output.toStdString();
    }
    // Each book went up from its own file in the run's private folder; nothing is left.
    ASSERT_EQ(uploadedFrom.size(), 2);
    // Different paths show that the second book did not overwrite the first one's file.
    EXPECT_NE(uploadedFrom[0], uploadedFrom[1]);
    for (const QString& path : std::as_const(uploadedFrom)) {
        EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(StandardFolders::runTemporaryFolder() + QStringLiteral("/order-")))
            << path.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        // The folder itself must be gone as well, not just the files in it.
        EXPECT_FALSE(QDir(QFileInfo(path).absolutePath()).exists()) << path.toStdString();
    }
    EXPECT_TRUE(window.step6()->temporaryFolder().isEmpty());
}

TEST_F(OrderWizardRun, ARetriedRegistrationIsSentAgainNotTakenForDone)
{
    // The first registration is answered with 1, retry, and the second with 0. Both calls are
    // recorded, so two payments are expected but only one settlement, made after the accepted
    // registration.
    registrationAnswers = {1, 0};
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(results, QList<bool>{true});
    EXPECT_EQ(registeredPayments.size(), 2);
    EXPECT_EQ(settlements, 1);
}

TEST_F(OrderWizardRun, ADeclinedRegistrationEndsTheOrderUnsettled)
{
    // Unlike 1, the answer 2 is final. A second call would find the list empty and succeed, so the
    // count of one payment shows that none was made.
    registrationAnswers = {2};
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(registeredPayments.size(), 1);
    EXPECT_EQ(settlements, 0);
}

TEST_F(OrderWizardRun, ARefusedBookStopsTheLaterUploadsAndLeavesNoFiles)
{
    // Only the first upload is refused; a second would be answered with 0. That uploadedFrom holds
    // one path thus proves that the second book was not tried.
    uploadAnswers = {2};
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(results, QList<bool>{false});
    EXPECT_EQ(uploadedFrom.size(), 1);
    // Order numbers are recorded after the refusal check, so the refused book leaves none behind.
    EXPECT_TRUE(uploadedOrders.isEmpty());
    EXPECT_TRUE(registeredPayments.isEmpty());
    EXPECT_EQ(settlements, 0);
    EXPECT_EQ(window.currentPage(), Page::Confirmation);
    for (const QString& path : window.step6()->saveFileNames())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
}

TEST_F(OrderWizardRun, OrderNumbersWithPathCharactersStayInsideTheRunsFolder)
{
    // Both numbers would lead to other folders if they were used in a path as they are.
    orderNumbers = {QStringLiteral("../../escape"), QStringLiteral("a/b")};
    OrderWindowController window;
    toConfirmation(window);
    window.pushNext();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(results, QList<bool>{true});
    ASSERT_EQ(uploadedFrom.size(), 2);
    const QString folder = QFileInfo(uploadedFrom[0]).absolutePath();
    EXPECT_EQ(QFileInfo(uploadedFrom[1]).absolutePath(), folder);
    // Each dot and slash of "../../" becomes an underscore, six in all, and the book's index
    // follows the stem. The index keeps two books apart even when their numbers turn into the same
    // stem.
    EXPECT_EQ(QFileInfo(uploadedFrom[0]).fileName(), QStringLiteral("______escape-0.pdf"));
    EXPECT_EQ(QFileInfo(uploadedFrom[1]).fileName(), QStringLiteral("a_b-1.pdf"));
    EXPECT_TRUE(folder.startsWith(StandardFolders::runTemporaryFolder() + QStringLiteral("/order-"))) << folder.toStdString();
}

TEST_F(OrderWizardRun, PagesOfALaterBookAreCheckedAgainstItsOwnDefinition)
{
    // The steps before the run are passed with intact definitions; the change comes after them, so
    // the check at the start of the run is the one that meets it.
    OrderWindowController window;
    toConfirmation(window);
    // The second book claims a product whose definition is missing.
    QVariantMap definitions = albums.albums[1]->userDefDict();
    definitions.insert(QStringLiteral("BookSpecFilePath"), QStringLiteral("books/missing.xml"));
    // The map was changed as a local copy, so the album sees the new path only once it is set
    // again.
    albums.albums[1]->setUserDefDict(definitions);
    alerts.clear();
    window.pushNext();
    // No wait is needed: the pages are checked inside pushNext, before any work goes to the
    // worker.
    EXPECT_EQ(apiErrors, 1);
    EXPECT_TRUE(results.isEmpty());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0].informativeText, localizedString(QStringLiteral("STR_ORDER_WARNING_PDF_SIZE")));
    // The check comes before the request for order numbers, so a bad book costs the service no
    // number and nothing is uploaded.
    EXPECT_EQ(orderNoRequests, 0);
    EXPECT_TRUE(uploadedFrom.isEmpty());
}

TEST_F(OrderWizardRun, EachBookNamesItsOwnProductInItsDefinitions)
{
    OrderWindowController window;
    window.step1()->addOrder();
    ASSERT_EQ(window.orderData()->bookDatasCount(), 2);
    QVariantMap definitions = albums.albums[1]->userDefDict();
    // toMap returns a copy, so each level has to be put back after the change: the attributes into
    // the definitions, then the definitions into the album.
    QVariantMap attributes = definitions.value(QStringLiteral("BookAttributes")).toMap();
    attributes.insert(QStringLiteral("BookTypeKey"), QStringLiteral("XQ-OTHER"));
    attributes.insert(QStringLiteral("SizeKey"), QStringLiteral("SZ-OTHER"));
    definitions.insert(QStringLiteral("BookAttributes"), attributes);
    albums.albums[1]->setUserDefDict(definitions);
    // Step 6 is used directly, without a run. It needs the order data first, since both
    // definitions are built from it, one per book and in the order of the books.
    window.step6()->setInputData(window.orderData());
    ASSERT_TRUE(window.step6()->setXmlDefine());
    ASSERT_TRUE(window.step6()->setOrderFormDefine());
    ASSERT_EQ(window.step6()->xmlDefines().size(), 2u);
    const QString first = window.step6()->xmlDefines()[0].join(QLatin1Char('\n'));
    const QString second = window.step6()->xmlDefines()[1].join(QLatin1Char('\n'));
    // Both directions are checked: each text has its own book's key, and the first is free of the
    // second's. Filling every book from the same album would fail one of them.
    EXPECT_TRUE(first.contains(QStringLiteral("TB"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("XQ-OTHER")));
    EXPECT_TRUE(second.contains(QStringLiteral("XQ-OTHER"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("SZ-OTHER")));
    // Joins the parameter texts of one book's order form, each followed by a bar, so a key can be
    // searched for without knowing which entry holds it.
    const auto formText = [&](size_t book) {
        QString all;
        for (const QVariant& entry : window.step6()->orderFormDefines()[book])
            for (const QVariant& param : entry.toMap().value(QStringLiteral("param")).toList())
                all += param.toMap().value(QStringLiteral("param")).toString() + QLatin1Char('|');
        return all;
    };
    EXPECT_FALSE(formText(0).contains(QStringLiteral("XQ-OTHER")));
    EXPECT_TRUE(formText(1).contains(QStringLiteral("XQ-OTHER"))) << formText(1).toStdString();
}

TEST_F(OrderWizardRun, ASettlementRetryUpdatesThePlacedOrderInsteadOfPlacingItAgain)
{
    OrderWindowController window;
    toConfirmation(window);
    ASSERT_EQ(registrations, 1);
    // Two answers for two settlements: the one at the end of the run asks for a retry, the one
    // after the new payment succeeds.
    settlementResults = {1, 0};
    window.pushNext();
    ASSERT_TRUE(runEnded());
    // The run reports success although the settlement did not go through, because the books are
    // already uploaded and registered by then.
    ASSERT_EQ(results, QList<bool>{true});
    ASSERT_EQ(settlements, 1);
    ASSERT_EQ(window.currentPage(), Page::Payment);
    EXPECT_TRUE(window.step4()->retryFlg());
    // The order is placed, so the user may choose another payment but cannot go back and change
    // books or addresses.
    EXPECT_FALSE(window.backButton()->isEnabled());

    // Another payment: a store. The update is asked for again while it answers "retry".
    window.step4()->pushPaymentRdoBtn(2);
    // Entry 2 of the shop list is expected as COMBINI 1 in the update below.
    window.step4()->_csShopPop->setCurrentIndex(2);
    // The first Next is answered with 1 and stays on the payment page; the second gets 0 and moves
    // on. That makes two recorded updates, of which the last is examined.
    updateResults = {1, 0};
    window.pushNext();
    EXPECT_EQ(window.currentPage(), Page::Payment);
    window.pushNext();
    ASSERT_EQ(window.currentPage(), Page::Confirmation);
    ASSERT_EQ(updatedPayments.size(), 2u);
    const QVariantMap updated = updatedPayments.back();
    EXPECT_EQ(updated.value("PAYMENT").toInt(), 2);
    EXPECT_EQ(updated.value("COMBINI").toLongLong(), 1);
    // The cart, client and order numbers must be those of the placed order, or the update would
    // concern a different one.
    EXPECT_EQ(updated.value("cartID").toString(), "C1");
    EXPECT_EQ(updated.value("clientID").toLongLong(), 10001);
    EXPECT_EQ(updated.value("orderNo1").toString(), orderNumbers[1]);
    // The confirmation shows the amounts of the new payment.
    EXPECT_TRUE(window.step5()->confirmOrderView()->contentsView()->totalPriceLbl()->text().startsWith("7,100"))
        << window.step5()->confirmOrderView()->contentsView()->totalPriceLbl()->text().toStdString();

    // Next settles the placed order: no registration, order numbers or uploads a second time.
    window.pushNext();
    // Settling alone involves no worker, so the finished page is there when pushNext returns.
    EXPECT_EQ(window.currentPage(), Page::Finished);
    EXPECT_EQ(settlements, 2);
    EXPECT_EQ(lastSettlementPayment.value("PAYMENT").toInt(), 2);
    EXPECT_EQ(lastSettlementPayment.value("cartID").toString(), "C1");
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(orderNoRequests, 1);
    EXPECT_EQ(uploadedFrom.size(), 2);
    // No second "orderResult" was sent, which confirms that the run did not start again.
    EXPECT_EQ(results.size(), 1);
}

TEST_F(OrderWizardRun, AnUpdateRefusedOrUnansweredEndsTheWizardWithoutAnotherRegistration)
{
    // Both answers must end the wizard in the same way. The fixture lives through both rounds, so
    // the records checked below are reset at the start of each; results must be empty or runEnded
    // would return before the new run is over.
    for (int refusal : {2, 3}) {
        SCOPED_TRACE(refusal);
        results.clear();
        registrations = 0;
        settlements = 0;
        updatedPayments.clear();
        settlementResults = {1};
        updateResults = {refusal};
        // Built inside the loop so that it is destroyed after each round and takes its added book
        // with it. toConfirmation expects exactly two books and would fail in the second round
        // otherwise.
        OrderWindowController window;
        toConfirmation(window);
        window.pushNext();
        ASSERT_TRUE(runEnded());
        ASSERT_EQ(window.currentPage(), Page::Payment);
        window.step4()->pushPaymentRdoBtn(0);
        window.pushNext();
        EXPECT_EQ(updatedPayments.size(), 1u);
        // The wizard ends with result 1, and the counts below show that it neither registered nor
        // settled again on the way out.
        EXPECT_EQ(window.result(), 1);
        EXPECT_EQ(registrations, 1);
        EXPECT_EQ(settlements, 1);
    }
    // The books a wizard added go with it: the next one starts from the open book alone.
    EXPECT_EQ(albums.albums.size(), 1u);
}

// Needs no fixture, because safeFileStem is static and works on the text alone.
TEST(OrderWizardFiles, OrderNumbersBecomeOneSafeNamePart)
{
    // Letters, digits and hyphens stay, while dots, slashes and spaces each become one underscore,
    // so the length is kept. An empty number has to give some name, hence "order".
    const struct {
        const char* number;
        const char* stem;
    } cases[] = {{"R000001-C1", "R000001-C1"}, {"../../etc/passwd", "______etc_passwd"}, {"", "order"},
                 {"A B/C", "A_B_C"}};
    for (const auto& c : cases)
        EXPECT_EQ(OrderStep6Controller::safeFileStem(QLatin1String(c.number)), QLatin1String(c.stem)) << c.number;
    // Long numbers are cut: 100 characters come back as 64.
    EXPECT_EQ(OrderStep6Controller::safeFileStem(QString(100, QLatin1Char('x'))).size(), 64);
}

} // namespace
} // namespace lumora::testing
