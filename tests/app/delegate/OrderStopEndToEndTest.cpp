// Stop in the order's progress window, through the real delegate, output driver and order
// client: against a service that reads the print PDF slowly, the user's stop ends the upload
// within a second while the service is still receiving, and the user is told the order was
// not sent.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "order/road/LOROrderAPI.h"
#include "output/driver/PdfOutputPIController.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "MultipartStream.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lumora;

namespace {

using Clock = std::chrono::steady_clock;

// Two sides meet here. The service's handlers report through the atomics received and whole and
// are told to stop through finished, while the test watches received to know when to press Stop.
// toldAt is the moment the user hears that the order was not sent.
class OrderStopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
        delegate.shellHooks().quitApplication = [] {};
        delegate.documentHooks().openUrl = [](const QString&) {};
        LOROrderAPI::setAlertPresenter([this](const LOROrderAPI::Alert& alert) {
            alerts << alert.informativeText;
            // Only this message sets the time; another alert would be kept in alerts but would not
            // end the measurement.
            if (alert.informativeText == localizedString(QStringLiteral("STR_ORDER_NOT_SENT")))
                toldAt = Clock::now();
            return 0;
        });
        // Comes before storePassword() below, so the password is written to a file in the test's
        // temporary folder.
        KROSecretStore::setSharedFolder(secrets.path(), KROSecretStore::Backend::File);

        // The sign-in always succeeds, with a fixed session and customer id, so the order gets as
        // far as the upload.
        server.server().Post("/ludb/MP_AUTH_USER", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<?xml version=\"1.0\"?><r result=\"0\" sid=\"S-1\" cid=\"10001\"/>", "text/xml");
        });
        // About 300 kB a second: the sample book's print PDF would take many seconds.
        server.server().Post("/ludb/MP_PDF_UPLOAD", [this](const httplib::Request& request, httplib::Response& response,
                                                            const httplib::ContentReader& reader) {
            lumora::printservice::MultipartStream stream;
            stream.part = [](const std::string&, const std::string&) { return true; };
            stream.data = [this](const char*, size_t length) {
                // Once TearDown has set finished, the next chunk ends the reading, so the handler
                // does not sleep its way through the rest of the PDF.
                if (finished)
                    return false;
                received += qint64(length);
                // Three microseconds a byte: a chunk of 16384 bytes waits about 49 ms, which holds
                // the upload to some 333,000 bytes a second. The 256 KiB the test waits for thus
                // take about 0.8 s. The chunk is counted before the wait, so received is never
                // behind by a sleep.
                std::this_thread::sleep_for(std::chrono::microseconds(3 * length));
                return true;
            };
            // Becomes true only if the request was read to its end. It is still false while the
            // reading goes on, so the test may look at it at any moment after the stop.
            whole = stream.read(request, reader);
            response.set_content("<?xml version=\"1.0\"?><r result=\"0\" lorid=\"L-1\"/>", "text/xml");
        });
        ASSERT_TRUE(server.start());
        delegate.setSystemSettingKRODic(
            {{QStringLiteral("URL"), QVariantMap{{QStringLiteral("ORDER"), server.url(QStringLiteral("/order"))},
                                                 {QStringLiteral("LUDB_API"), server.url(QStringLiteral("/ludb/"))}}}});
        KROConfigurationData::sharedInstance().setConfigurationData(QVariant(QStringLiteral("sample@lumora.example")),
                                                                    KROConfigurationData::kUserInfo, 3);
        ASSERT_TRUE(KROSecretStore::sharedInstance().storePassword(QLatin1String(KROSecretStore::kOrderAccount),
                                                                   QStringLiteral("sample-order")));
    }
    void TearDown() override
    {
        // First of all, so that a handler still reading gives up while the rest is being taken
        // down.
        finished = true;
        LOROrderAPI::setAlertPresenter({});
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    KROAppllicationDelegate delegate;
    lumora::testing::TempDir secrets;
    lumora::testing::TestHttpServer server;
    std::atomic<qint64> received{0};
    std::atomic<bool> whole{false};
    std::atomic<bool> finished{false};
    QStringList alerts;
    Clock::time_point toldAt{};
};

TEST_F(OrderStopEndToEnd, StopInTheProgressWindowEndsTheUploadAndSaysTheOrderWasNotSent)
{
    ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd")));
    UserDefaults::standard().setObject("XMLFormatFilePath", "order/xmlformat.xml");
    UserDefaults::standard().setObject("OrderFormFilePath", "order/orderform.xml");

    // Once the service is receiving, the user presses Stop and confirms it.
    bool pressed = false;
    // The two flags make each press happen once, although the timer may see the same window again
    // on a later tick.
    bool confirmed = false;
    Clock::time_point confirmedAt{};
    qint64 receivedAtStop = 0;
    QTimer user;
    // outputPdfNotification() keeps the test's own code waiting, so this timer plays the user from
    // within the event loops of the windows. First it finds the progress window, then, on a later
    // tick, the question that Stop brings up.
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            // 256 * 1024 is 262144 bytes: enough to show that the upload is under way and not just
            // beginning.
            if (auto* progress = qobject_cast<PdfOutputPIController*>(widget); progress && !pressed
                && received.load() >= 256 * 1024) {
                pressed = true;
                auto* stop = progress->findChild<QPushButton*>(QStringLiteral("cancelButton"));
                ASSERT_TRUE(stop);
                // The click is left for after this slot. Qt does not fire a timer again while its
                // timeout is still being handled, so a question opened by a click from in here
                // would wait with nobody to answer it.
                QTimer::singleShot(0, stop, &QPushButton::click);
            } else if (auto* box = qobject_cast<QMessageBox*>(widget);
                       box && box->objectName() == QLatin1String("PIStopQuestion") && !confirmed) {
                confirmed = true;
                auto* yes = box->findChild<QPushButton*>(QStringLiteral("yesButton"));
                ASSERT_TRUE(yes);
                // Both values are taken before the click is queued: the second allowed for the
                // stop runs from the user's "yes", not from the first press.
                receivedAtStop = received.load();
                confirmedAt = Clock::now();
                QTimer::singleShot(0, yes, &QPushButton::click);
            }
        }
    });
    user.start(10);

    // Returns only when the order has ended, so the variables captured by reference above are
    // final from here on.
    delegate.outputPdfNotification();

    // Without a confirmed stop the times below would mean nothing, so the test ends here.
    ASSERT_TRUE(confirmed) << "the upload ended before the stop: " << alerts.join(" | ").toStdString();
    // One message and no more: a stop the user asked for must not be followed by an alert about
    // the broken upload.
    ASSERT_EQ(alerts.size(), 1) << alerts.join(" | ").toStdString();
    EXPECT_EQ(alerts[0], localizedString(QStringLiteral("STR_ORDER_NOT_SENT")));
    // Depends on the check of alerts[0] above: without that message toldAt would still be the
    // clock's zero, and the difference would be negative and pass as less than a second.
    const auto took = toldAt - confirmedAt;
    EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(whole.load()) << "the service had the whole print PDF";
    EXPECT_GT(receivedAtStop, 0);
}

} // namespace
