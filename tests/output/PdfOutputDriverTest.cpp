/*
 * Drives the two PDF export controllers and the book writer with fake pages, then judges them by
 * the bytes, files, alerts, uploads and progress they leave behind. A controller is first given
 * its target and pages, then run to its end by a ModalDriver, and the outcome is read from the
 * controller, the fake services and the disk. The fixture prepares two small definition files
 * before each test. Pages are also kept as raw pointers, so that a test can make one fail or wait
 * and can count its renderings afterwards. Loops over controller cases replace the fake services
 * at the start of each round, since recorded uploads and alerts would otherwise carry over.
 */
#include "output/OutputFakes.h"
#include "output/PdfTestBook.h"
#include "output/driver/KROPdfBookWriter.h"
#include "output/driver/LORExportPdfPIController.h"
#include "output/driver/PdfOutputPIController.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Has to stand before the two definitions: constants at namespace scope are initialised in the
// order they are written, and both texts are built from this one.
const QByteArray kPlaceholder = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

const QByteArray kOrderForm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orderform id=\"t\" version=\"1\" checksum=\"" +
                              kPlaceholder +
                              "\">\n<font id=\"F1\" name=\"Helvetica\" subtype=\"Type1\" encoding=\"WinAnsiEncoding\"/>\n"
                              "<stream><item>BT /F1 12 Tf 50 780 Td (User: %s) Tj ET\\n</item>"
                              "<param>%userid</param></stream>\n</orderform>\n";
// CDATA keeps the order element as plain text; without it an XML parser would see a child element
// of item. The account id is expected whole here, with its domain.
const QByteArray kXmlFormat = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlformat id=\"t\" version=\"1\" checksum=\"" +
                              kPlaceholder +
                              "\">\n<stream><item><![CDATA[<order user=\"%s\"/>]]></item>"
                              "<param>%userid</param></stream>\n</xmlformat>\n";

// Records the bar's value when the worker's end step begins.
template <class Controller>
class Probe : public Controller {
public:
    // Stays -1 if the end step never runs, which fails the checks near 92.5, 93 and 100 instead of
    // passing for a real reading.
    double valueAtEnd = -1;

protected:
    void endThread() override
    {
        // Read before the base class's step, so that nothing done there can change the recorded
        // value. The this-> is required because valuePI belongs to a base that depends on the
        // template parameter.
        valueAtEnd = this->valuePI();
        Controller::endThread();
    }
};

// Subfolders and hidden files count as leftovers too. A folder that does not exist also gives an
// empty list, so the checks hold whether a controller empties its temporary folder or removes it.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Goes through a file because qpdf takes a path; each call reuses the same name. Only a result of
// 0 passes, and qpdf itself exits with 3, not 0, when it finds nothing worse than warnings.
bool qpdfChecks(const QByteArray& pdf, const TempDir& dir, QString* output)
{
    const QString path = dir.write(QStringLiteral("checked.pdf"), pdf);
    return runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, output) == 0;
}

class PdfOutputDriverTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may alter the definition files or the defaults that point
    // to them. The %userid value feeds both definitions.
    void SetUp() override
    {
        installBookColorSpace();
        orderFormPath = installDefinition(QStringLiteral("OrderFormFilePath"), QStringLiteral("order/of.xml"), kOrderForm);
        xmlFormatPath = installDefinition(QStringLiteral("XMLFormatFilePath"), QStringLiteral("order/xf.xml"), kXmlFormat);
        FakeAppServices::shared().paramElements = {{"%userid", "hana@example.com"}};
    }
    // The fake app services are a shared object that outlives the fixture, so the parameter set
    // above has to be taken out again for later tests.
    void TearDown() override { FakeAppServices::shared().paramElements.clear(); }

    int countPages(const QByteArray& pdf)
    {
        return pdfPageCount(dir.write(QStringLiteral("count.pdf"), pdf));
    }

    // Built before SetUp and destroyed after TearDown, so the fake output services exist for the
    // whole test body.
    ScopedOutputServices out;
    TempDir dir;
    QString orderFormPath, xmlFormatPath;
};

} // namespace

TEST_F(PdfOutputDriverTest, OrderWritesAndUploadsBothPdfs)
{
    Probe<PdfOutputPIController> pi;
    // Lets the fake note this controller's bar value with each upload, read below as
    // progressAtUpload.
    out.services.progressOf = &pi;
    std::vector<FakeOutputPage*> raw;
    pi.setAuthUserInfo({{"sessionID", "S1"}});
    // An empty name together with true makes this an order: the controller writes to its own two
    // paths and uploads the results. With false, as in the confirmation tests, it writes to the
    // given name and uploads nothing.
    pi.setSaveFileNameWithPages(QString(), true, fakePages(20, &raw));
    pi.setRenderThreads(3);
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 0);
    EXPECT_TRUE(pi.getOutput().toBool());

    // ASSERT, not EXPECT: the next lines index into the uploads, and going on with fewer than two
    // would read past the end of the vector.
    ASSERT_EQ(out.services.uploads.size(), 2u);
    const auto& print = out.services.uploads[0];
    const auto& check = out.services.uploads[1];
    EXPECT_FALSE(print.confirmation);
    EXPECT_TRUE(check.confirmation);
    EXPECT_EQ(check.lorId, "LOR-4711");
    EXPECT_EQ(countPages(print.bytes), 21); // the info page first
    EXPECT_EQ(countPages(check.bytes), 20);
    EXPECT_EQ(pdfStructureProblems(print.bytes, true), QString()); // the real MD5 in the checksum line
    EXPECT_EQ(pdfStructureProblems(check.bytes, false), QString()); // 32 zeros
    // The searches run over the raw file bytes, so these streams have to be written uncompressed
    // to be found.
    EXPECT_TRUE(print.bytes.contains("(User: hana) Tj")); // the account id without its domain
    EXPECT_FALSE(check.bytes.contains("(User: hana) Tj"));
    EXPECT_TRUE(print.bytes.contains("<order user=\"hana@example.com\"/>"));
    QString output;
    // The condition is evaluated before the message is streamed, so a failure prints the text of
    // this very qpdf run.
    EXPECT_TRUE(qpdfChecks(print.bytes, dir, &output)) << output.toStdString();
    EXPECT_TRUE(qpdfChecks(check.bytes, dir, &output)) << output.toStdString();

    // 0.465 of the bar per PDF; nothing after the uploads.
    EXPECT_NEAR(print.progressAtUpload, 93.0, 0.05);
    // 2 x 0.465 = 0.93. The bar already stands at 93 when the print PDF is uploaded, so both PDFs
    // are finished before the first one is sent.
    EXPECT_NEAR(pi.valueAtEnd, 93.0, 0.05);
    EXPECT_FALSE(QFile::exists(pi.uploadPdfPath()));
    EXPECT_FALSE(QFile::exists(pi.confirmationPdfPath()));
    EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList());
    for (FakeOutputPage* page : raw)
        EXPECT_EQ(page->renders.load(), 2); // once for each PDF
    EXPECT_TRUE(out.services.apiErrors.isEmpty());
}

TEST_F(PdfOutputDriverTest, FailedUploadsEndTheOrderWithTheirAlert)
{
    // The rule behind the table: result "0" is success, another number is reported as an API error
    // with that number, and a missing reply or a reply without a result counts as a connection
    // error. The confirmation is sent only after the print PDF was accepted, so a failure in the
    // first step leaves one recorded upload and in the second step two.
    const struct {
        const char* name;
        std::optional<QVariantMap> printReply;
        std::optional<QVariantMap> confirmationReply;
        size_t uploads;
        QList<int> apiErrors;
        int connectionErrors;
    } cases[] = {
        {"refused", QVariantMap{{"result", "12"}}, QVariantMap{{"result", "0"}}, 1, {12}, 0},
        {"no reply", std::nullopt, QVariantMap{{"result", "0"}}, 1, {}, 1},
        {"no result", QVariantMap{{"lorid", "L"}}, QVariantMap{{"result", "0"}}, 1, {}, 1},
        {"second refused", QVariantMap{{"result", "0"}, {"lorid", "L"}}, QVariantMap{{"result", "7"}}, 2, {7}, 0},
        {"second no reply", QVariantMap{{"result", "0"}, {"lorid", "L"}}, std::nullopt, 2, {}, 1},
    };
    for (const auto& c : cases) {
        // Comes before the replies are set, because the assignment replaces the whole object,
        // replies included.
        out.services = FakeOutputServices();
        out.services.printReply = c.printReply;
        out.services.confirmationReply = c.confirmationReply;
        PdfOutputPIController pi;
        pi.setSaveFileNameWithPages(QString(), true, fakePages(2));
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 1) << c.name;
        EXPECT_FALSE(pi.getOutput().toBool()) << c.name;
        EXPECT_EQ(out.services.uploads.size(), c.uploads) << c.name;
        EXPECT_EQ(out.services.apiErrors, c.apiErrors) << c.name;
        EXPECT_EQ(out.services.connectionErrors, c.connectionErrors) << c.name;
        // The PDFs themselves were written, so the alert for PDFs that could not be made must not
        // appear beside the upload error.
        EXPECT_EQ(out.services.orderPdfFailures, 0) << c.name;
        EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList()) << c.name;
    }
}

TEST_F(PdfOutputDriverTest, AnOrderWhosePdfsCannotBeWrittenSaysSoAndSendsNothing)
{
    const struct {
        const char* name;
        bool failRender;
        bool noProfile;
    } cases[] = {
        {"a page that cannot be drawn", true, false},
        {"a product without its colour profile", false, true},
    };
    for (const auto& c : cases) {
        out.services = FakeOutputServices();
        if (c.noProfile) {
            // Takes a copy of the attributes, drops the profile's key and stores the copy back;
            // changing the copy alone would leave the defaults as they were.
            QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
            attributes.remove(QStringLiteral("ColorSpaceFile"));
            UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), attributes);
        }
        PdfOutputPIController pi;
        std::vector<FakeOutputPage*> raw;
        pi.setSaveFileNameWithPages(QString(), true, fakePages(3, &raw));
        // The raw pointers do not own the pages, so they are used while the controller is still
        // alive. Setting the flag after the pages are handed over works because drawing starts
        // with the run.
        raw[1]->failRender = c.failRender;
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 1) << c.name;
        EXPECT_FALSE(pi.getOutput().toBool()) << c.name;
        EXPECT_EQ(out.services.orderPdfFailures, 1) << c.name;
        EXPECT_TRUE(out.services.uploads.empty()) << c.name;
        EXPECT_TRUE(out.services.apiErrors.isEmpty()) << c.name;
        EXPECT_EQ(out.services.connectionErrors, 0) << c.name;
        EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList()) << c.name;
        // Puts the profile back so that the cases do not depend on their order.
        installBookColorSpace();
    }
}

TEST_F(PdfOutputDriverTest, OrderStopsOnAMissingOrAlteredDefinition)
{
    for (const QString& path : {orderFormPath, xmlFormatPath}) {
        out.services = FakeOutputServices();
        const QByteArray original = TempDir::read(path);
        QByteArray altered = original;
        // Each replacement matches just one of the two files: "User" with a capital occurs only in
        // the order form, "order user" only in the XML format. The altered text is still
        // well-formed XML with its checksum attribute untouched, so it is the mismatch with the
        // checksum that has to stop the order.
        altered.replace("User", "Usor");
        altered.replace("order user", "order usor");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(altered);
        // Closing flushes the text to disk before the controller reads it.
        file.close();

        PdfOutputPIController pi;
        std::vector<FakeOutputPage*> raw;
        pi.setSaveFileNameWithPages(QString(), true, fakePages(2, &raw));
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 1);
        EXPECT_EQ(out.services.definitionAlerts, QStringList{"STR_LANG_ERR_XML_FAILED " + path});
        // The definition alert already explains the stop, so no second alert may follow; the page
        // count below shows that the definitions are checked before drawing begins.
        EXPECT_EQ(out.services.orderPdfFailures, 0);
        EXPECT_TRUE(out.services.uploads.empty());
        EXPECT_EQ(raw[0]->rendersStarted.load(), 0);

        // Without the original text, the second round would also meet the first round's altered
        // file and its alert would name the wrong path. The file is flushed when restore goes out
        // of scope at the end of the round.
        QFile restore(path);
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
        restore.write(original);
    }
}

TEST_F(PdfOutputDriverTest, ConfirmationPdfReplacesAnEarlierFileWhenComplete)
{
    const QString target = dir.write(QStringLiteral("book.pdf"), "earlier file");
    Probe<PdfOutputPIController> pi;
    pi.setSaveFileNameWithPages(target, false, fakePages(4));
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 0);
    EXPECT_TRUE(pi.getOutput().toBool());
    const QByteArray pdf = TempDir::read(target);
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_EQ(countPages(pdf), 4);
    EXPECT_EQ(pdfStructureProblems(pdf, false), QString());
    EXPECT_NEAR(pi.valueAtEnd, 92.5, 0.05); // 0.03 + 0.77 + 0.075 + 0.05
    // A confirmation PDF saved to a chosen file stays local.
    EXPECT_TRUE(out.services.uploads.empty());
    EXPECT_TRUE(out.services.definitionAlerts.isEmpty());
}

TEST_F(PdfOutputDriverTest, CancelDuringRenderingLeavesNoFiles)
{
    for (const bool order : {false, true}) {
        out.services = FakeOutputServices();
        const QString target = dir.write(QStringLiteral("kept.pdf"), "earlier file");
        PdfOutputPIController pi;
        std::vector<FakeOutputPage*> raw;
        pi.setSaveFileNameWithPages(order ? QString() : target, order, fakePages(8, &raw));
        pi.setRenderThreads(2);
        // This page waits until the run is stopped. Without it, a fast run could finish before the
        // cancel arrives and the test would pass or fail by timing.
        raw[5]->holdUntilStopped = true;
        ModalDriver driver(pi);
        // True once page 5 has started drawing, so the stop falls in the middle of rendering with
        // earlier page files possibly on disk.
        driver.cancelWhen = [&] { return raw[5]->rendersStarted.load() > 0; };
        EXPECT_EQ(driver.run(), 1) << order;
        EXPECT_EQ(driver.stopQuestions, 1);
        EXPECT_FALSE(pi.getOutput().toBool());
        EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList()) << filesIn(pi.GetTempFilePath()).join(' ').toStdString();
        // In the order round the target is not passed to the controller at all; in the other round
        // this shows that a stopped run leaves the earlier file as it was.
        EXPECT_EQ(TempDir::read(target), "earlier file");
        EXPECT_TRUE(out.services.uploads.empty());
        EXPECT_TRUE(out.services.apiErrors.isEmpty());
        EXPECT_EQ(out.services.connectionErrors, 0);
        EXPECT_EQ(out.services.orderPdfFailures, 0) << "a stop the user chose needs no failure alert";
        EXPECT_EQ(out.services.ordersNotSent, order ? 1 : 0) << "a stopped order says it was not sent";
    }
}

TEST_F(PdfOutputDriverTest, PageFilesAreNamedByIndexInThePrivateFolder)
{
    std::vector<std::shared_ptr<KROOutputPage>> pages;
    std::vector<FakeOutputPage*> raw;
    for (int i = 0; i < 3; ++i) {
        // The pages share one name, so file names taken from it would collide; each has two texts.
        auto page = std::make_shared<FakeOutputPage>(QStringLiteral("same"), 2);
        raw.push_back(page.get());
        pages.push_back(page);
    }
    PdfOutputPIController pi;
    pi.setSaveFileNameWithPages(dir.file(QStringLiteral("o.pdf")), false, pages);
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 0);
    QStringList all;
    for (int i = 0; i < 3; ++i) {
        // For page 1 the stem ends in PDFOutputImage01, giving PDFOutputImage01_Text00.bmp,
        // PDFOutputImage01_Text01.bmp and PDFOutputImage01.jpg, asked for in that order. The
        // folder path is joined directly, so it has to end with a separator.
        const QString stem = pi.GetTempFilePath() + QStringLiteral("PDFOutputImage0%1").arg(i);
        EXPECT_EQ(raw[size_t(i)]->pathsAsked,
                  QStringList({stem + "_Text00.bmp", stem + "_Text01.bmp", stem + ".jpg"}));
        all << raw[size_t(i)]->pathsAsked;
    }
    // A set drops duplicates, so equal sizes mean that the 3 x 3 = 9 paths are distinct.
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size());
    EXPECT_TRUE(pi.GetTempFilePath().startsWith(StandardFolders::runTemporaryFolder()));
    EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList());
}

TEST_F(PdfOutputDriverTest, PageFailureFailsTheRun)
{
    const QString target = dir.write(QStringLiteral("kept.pdf"), "earlier file");
    PdfOutputPIController pi;
    std::vector<FakeOutputPage*> raw;
    pi.setSaveFileNameWithPages(target, false, fakePages(5, &raw));
    raw[3]->failRender = true;
    ModalDriver driver(pi);
    EXPECT_EQ(driver.run(), 1);
    // The target is replaced only by a complete PDF, so a page failing late in the book still
    // leaves the earlier file in place.
    EXPECT_EQ(TempDir::read(target), "earlier file");
    EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList());
}

// Texts and pages share the workers: pages drawn while the last texts are written must not change
// the document, and a text that fails must still leave nothing behind.
TEST_F(PdfOutputDriverTest, TheDocumentIsTheSameOnOneThreadAndOnMany)
{
    std::vector<FakeOutputPage*> raw;
    KROPdfBookWriter::Options options;
    for (int i = 0; i < 9; ++i) {
        // Text counts run 0, 1, 2, 0, 1, 2 and so on, so pages without texts are mixed with pages
        // that have some.
        auto page = std::make_shared<FakeOutputPage>(QStringLiteral("p%1").arg(i), i % 3);
        raw.push_back(page.get());
        options.pages.push_back(page);
    }
    options.tempFolder = dir.file(QStringLiteral("run"));
    QDir().mkpath(options.tempFolder);
    options.iccPath = pdfFixture("sRGB.icc");
    // A fixed moment for both runs; the comparison below is byte for byte and would fail on a
    // differing time in the document.
    options.moment = 1700000000;
    QByteArray documents[2];
    const int threads[2] = {1, 6};
    for (int t = 0; t < 2; ++t) {
        options.threads = threads[t];
        options.outputPath = dir.file(QStringLiteral("threads%1.pdf").arg(threads[t]));
        ASSERT_TRUE(KROPdfBookWriter::write(options, {}));
        documents[t] = TempDir::read(options.outputPath);
        EXPECT_TRUE(QDir(options.tempFolder).isEmpty());
    }
    EXPECT_EQ(countPages(documents[0]), 9);
    EXPECT_EQ(documents[0], documents[1]);

    // Page 8 has 8 % 3 = 2 texts, so there is something to fail; a page such as 6, with none,
    // would not do. The thread count is still 6 from the loop's last round.
    raw[8]->failTexts = true;
    options.outputPath = dir.file(QStringLiteral("failed.pdf"));
    EXPECT_FALSE(KROPdfBookWriter::write(options, {}));
    EXPECT_FALSE(QFile::exists(options.outputPath));
    EXPECT_TRUE(QDir(options.tempFolder).isEmpty());
}

// --- the test mode's export ---

TEST_F(PdfOutputDriverTest, TestModeExportWritesThePrintPdfWithoutUpload)
{
    const QString target = dir.file(QStringLiteral("test.pdf"));
    Probe<LORExportPdfPIController> pi;
    pi.setSaveFileNameWithPages(target, fakePages(3));
    ModalDriver driver(pi);
    // The run's return value is not used here; success and cancel are read from the controller
    // instead.
    driver.run();
    EXPECT_TRUE(pi.getOutput().toBool());
    EXPECT_FALSE(pi.isCancel());
    const QByteArray pdf = TempDir::read(target);
    // Three pages and the info page in front, as in the print PDF of an order.
    EXPECT_EQ(countPages(pdf), 4);
    EXPECT_EQ(pdfStructureProblems(pdf, true), QString());
    EXPECT_TRUE(pdf.contains("(User: hana) Tj"));
    QString output;
    EXPECT_TRUE(qpdfChecks(pdf, dir, &output)) << output.toStdString();
    EXPECT_TRUE(out.services.uploads.empty());
    EXPECT_NEAR(pi.valueAtEnd, 100.0, 0.01); // 0.03 + 3 x 1/3, held at the maximum
}

TEST_F(PdfOutputDriverTest, TestModeExportAlertsMissingDefinitionsAndStillWrites)
{
    // Has to precede setSaveFileNameWithPages, which already looks for the definitions: both
    // alerts are there before the run starts. Unlike an order, this export goes on without them.
    UserDefaults::standard().setObject(QStringLiteral("OrderFormFilePath"), QStringLiteral("/order/none.xml"));
    UserDefaults::standard().setObject(QStringLiteral("XMLFormatFilePath"), QStringLiteral("/order/none2.xml"));
    const QString target = dir.file(QStringLiteral("test.pdf"));
    LORExportPdfPIController pi;
    pi.setSaveFileNameWithPages(target, fakePages(2));
    EXPECT_EQ(out.services.definitionAlerts.size(), 2);
    ModalDriver driver(pi);
    driver.run();
    EXPECT_TRUE(pi.getOutput().toBool());
    // The info page is still written although its definitions are missing: 2 + 1 = 3.
    EXPECT_EQ(countPages(TempDir::read(target)), 3);
}

TEST_F(PdfOutputDriverTest, TestModeExportEdgeCases)
{
    {
        // No pages: nothing is written.
        const QString target = dir.file(QStringLiteral("none.pdf"));
        LORExportPdfPIController pi;
        pi.setSaveFileNameWithPages(target, {});
        ModalDriver driver(pi);
        driver.run();
        EXPECT_FALSE(pi.getOutput().toBool());
        EXPECT_FALSE(QFile::exists(target));
    }
    {
        // An empty name writes "tmp.pdf" in the working folder.
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        LORExportPdfPIController pi;
        pi.setSaveFileNameWithPages(QString(), fakePages(1));
        ModalDriver driver(pi);
        driver.run();
        // The working folder belongs to the whole process, so it is restored right after the run,
        // before the checks and before the temporary folder goes away.
        QDir::setCurrent(previous);
        EXPECT_TRUE(pi.getOutput().toBool());
        EXPECT_EQ(countPages(TempDir::read(dir.file(QStringLiteral("tmp.pdf")))), 2);
    }
    {
        // A stop: no PDF, and the caller sees the cancel.
        const QString target = dir.file(QStringLiteral("stopped.pdf"));
        LORExportPdfPIController pi;
        std::vector<FakeOutputPage*> raw;
        pi.setSaveFileNameWithPages(target, fakePages(3, &raw));
        // Holds page 1 until the stop, so that the cancel surely meets a run in progress.
        raw[1]->holdUntilStopped = true;
        ModalDriver driver(pi);
        driver.cancelWhen = [&] { return raw[1]->rendersStarted.load() > 0; };
        driver.run();
        EXPECT_FALSE(pi.getOutput().toBool());
        EXPECT_TRUE(pi.isCancel());
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList());
    }
}

// --- the writer's measures ---

TEST_F(PdfOutputDriverTest, PixelsAndMicrometresBecomePoints)
{
    auto page = std::make_shared<FakeOutputPage>(QStringLiteral("p"), 1);
    // Covers several conversions at once: pixel sizes, a six-digit and a four-digit colour, an
    // opacity in percent and an empty dash. The line below adds a dash with two numbers.
    page->quads = {QVariantMap{{"Rect", "{{100, 100}, {50, 25}}"}, {"SColor", "FF0000"}, {"FColor", "00FF"},
                               {"FOpacity", "50"}, {"Type", "SLANT-LEFT"}, {"Dash", ""}}};
    page->lines = {QVariantMap{{"Position1", "{0, 0}"}, {"Position2", "{100, 0}"}, {"Color", "0000FF"}, {"Dash", "3,2"}}};
    KROPdfBookWriter::Options options;
    options.pages = {page};
    options.tempFolder = dir.file(QStringLiteral("run"));
    QDir().mkpath(options.tempFolder);
    options.outputPath = dir.file(QStringLiteral("measures.pdf"));
    options.iccPath = pdfFixture("sRGB.icc");
    ASSERT_TRUE(KROPdfBookWriter::write(options, {}));
    // One pixel at 100 dpi is 0.72 pt: 394 x 0.72 = 283.68 and 10 x 0.72 = 7.20. The text measures
    // 16 / 800 x 72 = 1.44 by 0.72 pt. With 5 mm = 14.17 pt, its left edge is 7.20 + 14.17 = 21.37
    // and its lower edge 7.20 + 283.68 - 14.17 - 0.72 = 275.99.
    const QByteArray pdf = TempDir::read(options.outputPath);
    // 394 px at 100 dpi from a 10 px offset on a 414 px page, y measured down.
    EXPECT_TRUE(pdf.contains("q 283.68 0 0 283.68 7.20 7.20 cm /Im1 Do Q"));
    // The text 5 mm from the image's corner, 16 x 8 pixels at 800 dpi, red: 5 mm below the
    // image's top edge, whatever the print page's height around it.
    EXPECT_TRUE(pdf.contains("q 1.00 0.00 0.00 rg 1.44 0 0 0.72 21.37 275.99 cm /Text1 Do Q"));
    EXPECT_TRUE(pdf.contains("1.00 0.00 0.00 RG 0.00 0.00 0.00 rg")); // a short colour is black
    // An opacity of 50 becomes the fill alpha 0.5 in a graphics state.
    EXPECT_TRUE(pdf.contains("<< /ca 0.5 >>"));
    // The 50 x 25 pixel rectangle in points: 50 x 0.72 = 36 and 25 x 0.72 = 18.
    EXPECT_TRUE(pdf.contains("36.00 18.00 re"));
    // Of "3,2" the first number becomes the dash array and the second the phase, not the gap:
    // dashes and gaps of 3, starting 2 into the pattern.
    EXPECT_TRUE(pdf.contains("[ 3 ] 2 d"));
    EXPECT_TRUE(pdf.contains("0.00 0.00 1.00 RG"));
    EXPECT_TRUE(QDir(options.tempFolder).isEmpty());
    QString output;
    EXPECT_TRUE(qpdfChecks(pdf, dir, &output)) << output.toStdString();
}

TEST_F(PdfOutputDriverTest, APageWithoutPrintPageSizeIsRefusedBeforeAnythingIsWritten)
{
    for (const bool order : {false, true}) {
        SCOPED_TRACE(order ? "order" : "confirmation");
        out.services = FakeOutputServices();
        const QString target = dir.write(QStringLiteral("kept.pdf"), "earlier file");
        std::vector<FakeOutputPage*> raw;
        std::vector<std::shared_ptr<KROOutputPage>> pages = fakePages(3, &raw);
        raw[1]->pdfPageSize = {};
        // The returned index counts from 0, while the alert below counts from 1, so the same page
        // is 1 here and 2 there.
        EXPECT_EQ(KROPdfBookWriter::pageWithoutPdfPageSize(pages), 1);
        PdfOutputPIController pi;
        pi.setSaveFileNameWithPages(order ? QString() : target, order, pages);
        ModalDriver driver(pi);
        EXPECT_EQ(driver.run(), 1);
        EXPECT_FALSE(pi.getOutput().toBool());
        // The alert names the page (the second) and the key its definition lacks.
        EXPECT_EQ(out.services.definitionAlerts, QStringList{QStringLiteral("STR_LANG_ERR_PDF_PAGE_SIZE 2")});
        EXPECT_EQ(out.services.orderPdfFailures, 0) << "one alert says it";
        for (const FakeOutputPage* page : raw)
            EXPECT_EQ(page->rendersStarted.load(), 0);
        EXPECT_EQ(TempDir::read(target), "earlier file");
        EXPECT_EQ(filesIn(pi.GetTempFilePath()), QStringList());
        EXPECT_TRUE(out.services.uploads.empty());
    }
    const QString text = localizedString(QStringLiteral("STR_LANG_ERR_PDF_PAGE_SIZE"));
    // The message has to keep the %@ placeholder, or the page number would have no place to
    // appear.
    EXPECT_TRUE(text.contains(QStringLiteral("\"PDFPageSize\"")) && text.contains(QStringLiteral("%@"))) << text.toStdString();

    // The writer refuses such pages on its own too: no file, no page files.
    std::vector<FakeOutputPage*> raw;
    KROPdfBookWriter::Options options;
    options.pages = fakePages(2, &raw);
    // The first page lacks its size and the second is sound, so a count of 0 for the second shows
    // that the pages are checked before drawing starts.
    raw[0]->pdfPageSize = {};
    options.tempFolder = dir.file(QStringLiteral("run"));
    QDir().mkpath(options.tempFolder);
    options.outputPath = dir.file(QStringLiteral("refused.pdf"));
    EXPECT_FALSE(KROPdfBookWriter::write(options, {}));
    EXPECT_FALSE(QFile::exists(options.outputPath));
    EXPECT_EQ(filesIn(options.tempFolder), QStringList());
    EXPECT_EQ(raw[1]->rendersStarted.load(), 0);
}
