// The order road through the real delegate, the real PDF output driver and the real order
// client against the sample print service: the sample book ordered with the sample account; the
// service keeps both PDFs, each passes qpdf, and the print PDF's MD5 line verifies.
#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "order/road/LOROrderAPI.h"
#include "order/road/OrderUploadCompletedWindowController.h"
#include "platform/UserDefaults.h"
#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/SamplePrintService.h"
#include "support/SpawnedTool.h"
#include "support/TempDir.h"
#include "PrintServiceOrders.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;

namespace {

QString qpdfCheck(const QString& path)
{
    // The service's threads are running: qpdf is spawned, never forked from this process.
    const lumora::testing::SpawnedToolResult check =
        lumora::testing::runSpawnedTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    return check.exitCode == 0 ? QString() : check.output + QStringLiteral(" (exit %1)").arg(check.exitCode);
}

class OrderRoadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        lumora::testing::installBookDefinitions();
        AppServices::setInstance(&delegate);
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            messages << message;
            return 0;
        });
        delegate.shellHooks().quitApplication = [] {};
        delegate.documentHooks().openUrl = [this](const QString& url) { opened << url; };
        LOROrderAPI::setAlertPresenter([this](const LOROrderAPI::Alert& alert) {
            messages << alert.informativeText;
            return 0;
        });
        // The upload-completed window is answered with its Open button once it shows.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* done = qobject_cast<OrderUploadCompletedWindowController*>(widget); done && done->isVisible()) {
                    ++completedShown;
                    done->openButton()->click();
                } else if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    messages << box->informativeText();
                    box->done(0);
                }
            }
        });
        closer.start(20);
        KROSecretStore::setSharedFolder(secrets.path(), KROSecretStore::Backend::File);
    }
    // The order addresses of the service, and its sample account with the password stored.
    void useSampleAccountOn(lumora::testing::SamplePrintService& service)
    {
        delegate.setSystemSettingKRODic({{QStringLiteral("URL"),
                                          QVariantMap{{QStringLiteral("ORDER"), service.url(QStringLiteral("/order"))},
                                                      {QStringLiteral("LUDB_API"), service.url(QStringLiteral("/ludb/"))}}}});
        KROConfigurationData::sharedInstance().setConfigurationData(QVariant(QStringLiteral("sample@lumora.example")),
                                                                    KROConfigurationData::kUserInfo, 3);
        ASSERT_TRUE(KROSecretStore::sharedInstance().storePassword(QLatin1String(KROSecretStore::kOrderAccount),
                                                                   QStringLiteral("sample-order")));
    }
    void TearDown() override
    {
        LOROrderAPI::setAlertPresenter({});
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
    }

    D delegate;
    lumora::testing::TempDir secrets;
    QStringList messages;
    QStringList opened;
    int completedShown = 0;
    QTimer closer;
};

TEST_F(OrderRoadEndToEnd, SampleBookIsOrderedOnTheSampleService)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    lumora::testing::SamplePrintService service;
    ASSERT_TRUE(service.start());
    ASSERT_NO_FATAL_FAILURE(useSampleAccountOn(service));
    ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd")));
    UserDefaults::standard().setObject("XMLFormatFilePath", "order/xmlformat.xml");
    UserDefaults::standard().setObject("OrderFormFilePath", "order/orderform.xml");

    delegate.outputPdfNotification();

    EXPECT_EQ(completedShown, 1) << messages.join(" | ").toStdString();
    ASSERT_EQ(opened.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(opened[0].startsWith(service.url(QStringLiteral("/mypage?sid="))));
    const QDir uploads(service.service().orders().uploadFolder());
    const QStringList print = uploads.entryList({QStringLiteral("*-print.pdf")}, QDir::Files);
    const QStringList confirmation = uploads.entryList({QStringLiteral("*-confirmation.pdf")}, QDir::Files);
    ASSERT_EQ(print.size(), 1);
    ASSERT_EQ(confirmation.size(), 1);
    EXPECT_EQ(print[0].section(QLatin1Char('-'), 0, 0), confirmation[0].section(QLatin1Char('-'), 0, 0));
    for (const QString& name : {print[0], confirmation[0]})
        EXPECT_EQ(qpdfCheck(uploads.filePath(name)), QString()) << name.toStdString();

    // The print PDF's checksum line: the MD5 of the file with 32 "X" in its place.
    QFile file(uploads.filePath(print[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const QByteArray line = bytes.mid(19, 32);
    bytes.replace(19, 32, QByteArray(32, 'X'));
    EXPECT_EQ(line, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    // The password never reached the service's log.
    EXPECT_FALSE(service.service().postBodies().join(QString()).contains(QLatin1String("sample-order")));
}

TEST_F(OrderRoadEndToEnd, AnUploadedPdfHoldsEachMetadataValueInItsOwnPlace)
{
    lumora::testing::SamplePrintService service;
    ASSERT_TRUE(service.start());
    ASSERT_NO_FATAL_FAILURE(useSampleAccountOn(service));
    // The sample office, whole as the language choice stores it: of type "A", so the user id is
    // the account's own and its name (none here) is read.
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}, {"type", "A"}, {"bookindex", "bookindex.xml"}});
    // The account has no user name: an empty value in the middle of the metadata.
    ASSERT_TRUE(delegate.loadAlbumObject(KROUtilsPaths::appRootFolderPath() + QStringLiteral("/samples/sample-book.kvd")));
    UserDefaults::standard().setObject("XMLFormatFilePath", "order/xmlformat.xml");
    UserDefaults::standard().setObject("OrderFormFilePath", "order/orderform.xml");

    delegate.outputPdfNotification();

    ASSERT_EQ(completedShown, 1) << messages.join(" | ").toStdString();
    const QDir uploads(service.service().orders().uploadFolder());
    const QStringList print = uploads.entryList({QStringLiteral("*-print.pdf")}, QDir::Files);
    ASSERT_EQ(print.size(), 1);
    QFile file(uploads.filePath(print[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // No placeholder outside the streams' bytes (pictures may hold any bytes), nor in the metadata.
    QByteArray objects = bytes;
    for (qsizetype at = objects.indexOf("stream\r\n"); at >= 0; at = objects.indexOf("stream\r\n", at + 1)) {
        const qsizetype stop = objects.indexOf("endstream", at);
        if (stop < 0)
            break;
        objects.remove(at, stop - at);
        at += 1;
    }
    EXPECT_FALSE(objects.contains("%s"));
    const qsizetype begin = bytes.indexOf("<?xpacket begin");
    const qsizetype end = bytes.indexOf("<?xpacket end", begin);
    ASSERT_TRUE(begin >= 0 && end > begin);
    const QString metadata = QString::fromUtf8(bytes.mid(begin, end - begin));
    EXPECT_FALSE(metadata.contains(QStringLiteral("%s"))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("<user id=\"sample@lumora.example\" name=\"\"/>"))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("<book type=\"HC\" size=\"A4\" pages=\""))) << metadata.toStdString();
    // The page ids stand in "page", the book's own id in "data".
    const QRegularExpression project(QStringLiteral("<project data=\"([^\",]*)\" page=\"([^\"]*)\"/>"));
    const QRegularExpressionMatch match = project.match(metadata);
    ASSERT_TRUE(match.hasMatch()) << metadata.toStdString();
    EXPECT_EQ(match.captured(2).count(QLatin1Char(',')) + 1, qsizetype(delegate.albumObject()->pageObjects().size()));
    EXPECT_TRUE(bytes.contains("/Type /Metadata /Subtype /XML /SubType /XML"));
}

} // namespace
