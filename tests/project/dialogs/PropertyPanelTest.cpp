/*
 * Tests the property panel, which shows a product's details read only and looks up its picture on
 * a background thread. The product comes from UserDefaults under `kBookAttributes`, and its codes
 * form the picture name. FakeAppServices answers that name with an address and a checksum, and a
 * local HTTP server delivers the file. All of this has to be set up before awakeFromNib, which
 * starts the work. Tests then wait for the thread to end and run pending events before they look
 * at the shown picture or the picture folder.
 */
#include "project/dialogs/KROProjectPropertyPanelController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtils.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "project/ProjectFileFixtures.h"
#include "project/dialogs/DialogTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace lumora;
using namespace lumora::testing;
using Panel = KROProjectPropertyPanelController;

namespace {

// The entries ending in Key give the picture name hard_a4_matt, and those ending in Value are the
// texts for the boxes. "#booktype" is not shown as it stands but looked up in the fake text table.
// Entries in `extra` replace defaults of the same name.
QVariantMap attributes(const QVariantMap& extra = {})
{
    QVariantMap a{{QStringLiteral("BookTypeKey"), QStringLiteral("hard")},
                  {QStringLiteral("SizeKey"), QStringLiteral("a4")},
                  {QStringLiteral("FinishKey"), QStringLiteral("matt")},
                  {QStringLiteral("BookTypeValue"), QStringLiteral("#booktype")},
                  {QStringLiteral("SizeValue"), QStringLiteral("A4")},
                  {QStringLiteral("PageValue"), QStringLiteral("24")},
                  {QStringLiteral("FinishValue"), QStringLiteral("Matt")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

QVariantMap product(const QVariantList& prices)
{
    return {{QStringLiteral("Product"), QVariantMap{{QStringLiteral("ProductPriceArray"), prices}}}};
}

// The price can be text or a number, as the tests need both. Without a value the Price entry is
// left out entirely, which is a different case from a price of zero.
QVariantMap price(const char* min, const QVariant& value = {})
{
    QVariantMap p{{QStringLiteral("Min"), QString::fromLatin1(min)}};
    if (value.isValid())
        p.insert(QStringLiteral("Price"), value);
    return p;
}

TEST(ProjectPropertyPanel, PictureNameJoinsTheProductCodes)
{
    struct Case {
        const char* type;
        const char* size;
        const char* finish;
        const char* name;
    };
    // An empty size is skipped along with its underscore, so "A", "" and "B" give "A_B". An empty
    // or missing type becomes "default". A null pointer leaves the entry out of the map, while ""
    // stores an empty one.
    const Case cases[] = {
        {"A", "", "B", "A_B"},       {"", "s", "f", "default_s_f"}, {"hard", "a4", "matt", "hard_a4_matt"},
        {"A", nullptr, nullptr, "A"}, {nullptr, nullptr, nullptr, "default"},
    };
    for (const Case& c : cases) {
        QVariantMap a;
        if (c.type)
            a.insert(QStringLiteral("BookTypeKey"), QString::fromLatin1(c.type));
        if (c.size)
            a.insert(QStringLiteral("SizeKey"), QString::fromLatin1(c.size));
        if (c.finish)
            a.insert(QStringLiteral("FinishKey"), QString::fromLatin1(c.finish));
        EXPECT_EQ(Panel::productPictureName(a), QString::fromLatin1(c.name));
    }
}

TEST(ProjectPropertyPanel, PriceOfOneCopyWithTax)
{
    const QString none = QStringLiteral("--円");
    // The expected text comes from the same price helper, so these checks cover which price is
    // picked and not the tax or number format.
    EXPECT_EQ(Panel::priceText(product({price("1", QStringLiteral("1000"))})),
              KROUtils::priceStringAtTaxIncluded(1000, true));
    // The entry whose Min is 1 wins wherever it stands in the list: 1000 is used although 900 for
    // five comes first.
    EXPECT_EQ(Panel::priceText(product({price("5", 900), price("1", 1000)})),
              KROUtils::priceStringAtTaxIncluded(1000, true));
    // A price that starts at five copies says nothing about one copy, so the placeholder is shown.
    EXPECT_EQ(Panel::priceText(product({price("5", QStringLiteral("1000"))})), none);
    EXPECT_EQ(Panel::priceText(product({price("1")})), none);
    EXPECT_EQ(Panel::priceText(product({})), none);
    EXPECT_EQ(Panel::priceText({}), none);
}

// Adds a clean picture folder, a stored product and the fake service answers to the places
// fixture. The fake services are shared by the whole process, so whatever a test registers must be
// undone in TearDown.
class PropertyPanelTest : public PlacesTest {
protected:
    void SetUp() override
    {
        PlacesTest::SetUp();
        folder = KROUtils::productImageRootFolderPath();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // The price list is merged in beside the product codes, so one stored map feeds the boxes,
        // the price and the picture name.
        UserDefaults::standard().setObject(Panel::kBookAttributes, attributes(product({price("1", 2000)})));
        FakeAppServices::shared().charsetTexts.insert(QStringLiteral("#booktype"), QStringLiteral("Hardcover"));
    }
    void TearDown() override
    {
        FakeAppServices::shared().reset();
        UserDefaults::standard().remove(Panel::kBookAttributes);
        QDir(folder).removeRecursively();
        PlacesTest::TearDown();
    }
    QString picture() const { return folder + QStringLiteral("/hard_a4_matt.jpg"); }
    // Hidden files are included so that a temporary download left behind would be noticed.
    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Registers the answer under the picture name without its extension, which must match the
    // codes stored in SetUp.
    void serviceLists(const QString& url, const QByteArray& checksum)
    {
        FakeAppServices::shared().imageInfo.insert(
            QStringLiteral("hard_a4_matt"),
            QVariantMap{{QStringLiteral("url"), url}, {QStringLiteral("checksum"), QString::fromLatin1(checksum)}});
    }
    // Runs the event loop while waiting, and gives up after 3000 turns of at least 10 ms, so about
    // 30 seconds. The result must be checked, since false means the thread is still running.
    static bool threadEnds(Panel& panel)
    {
        return spinUntil([&] { return !panel.isPictureThreadRunning(); });
    }

    QString folder;
};

TEST_F(PropertyPanelTest, ShowsTheProductReadOnly)
{
    Panel panel;
    panel.awakeFromNib();
    ASSERT_TRUE(threadEnds(panel));
    EXPECT_EQ(panel.windowTitle(), localizedString(QStringLiteral("STR_PROPERTY_TITLE")));
    // The stored value is "#booktype"; the text shown is the one registered for it in SetUp.
    EXPECT_EQ(panel.bookTypePopUp()->currentText(), QStringLiteral("Hardcover"));
    EXPECT_EQ(panel.bookSizePopUp()->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(panel.pageNumberPopUp()->currentText(), QStringLiteral("24"));
    EXPECT_EQ(panel.finishingPopUp()->currentText(), QStringLiteral("Matt"));
    for (QComboBox* box : {panel.bookTypePopUp(), panel.bookSizePopUp(), panel.pageNumberPopUp(), panel.finishingPopUp()}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->count(), 1);
    }
    EXPECT_EQ(panel.priceLabel()->text(), KROUtils::priceStringAtTaxIncluded(2000, true));
    EXPECT_EQ(panel.linkLabel()->text(), localizedString(QStringLiteral("STR_CREATE_LINK_LBL")));
}

TEST_F(PropertyPanelTest, OkAndBackSetTheReturnCode)
{
    Panel ok;
    // The click is queued before runModal, which does not return until the panel ends.
    QTimer::singleShot(30, &ok, [&] { ok.okButton()->click(); });
    EXPECT_EQ(ok.runModal(), 1);
    Panel back;
    QTimer::singleShot(30, &back, [&] { back.backButton()->click(); });
    EXPECT_EQ(back.runModal(), 0);
}

TEST_F(PropertyPanelTest, WithoutAnAnswerTheLocalOrDefaultPictureIsShown)
{
    // No service answer is registered in this test, so the panel can only use what is in the
    // folder. The default picture is the fallback until the product's own one exists.
    writePicture(folder + QStringLiteral("/default.jpg"));
    {
        Panel panel;
        panel.awakeFromNib();
        ASSERT_TRUE(threadEnds(panel));
        // The thread can finish before the main thread has handled its result, so pending events
        // are run before the shown path is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.shownPicturePath(), folder + QStringLiteral("/default.jpg"));
    }
    writePicture(picture());
    Panel panel;
    panel.awakeFromNib();
    ASSERT_TRUE(threadEnds(panel));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.shownPicturePath(), picture());
}

TEST_F(PropertyPanelTest, LocalPictureMatchingTheChecksumIsNotDownloaded)
{
    TestHttpServer server;
    server.server().Get("/pictures/product.jpg", [](const httplib::Request&, httplib::Response& res) {
        // This content differs from the local file, so an unwanted download would show in the file
        // as well as in the hit count.
        res.set_content("other", "image/jpeg");
    });
    ASSERT_TRUE(server.start());
    const QByteArray local = markerJpeg(40, 40);
    write(picture(), local);
    serviceLists(server.url(QStringLiteral("/pictures/product.jpg")), sha256Hex(local));
    Panel panel;
    panel.awakeFromNib();
    ASSERT_TRUE(threadEnds(panel));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.hits("/pictures/product.jpg"), 0);
    EXPECT_EQ(panel.shownPicturePath(), picture());
    EXPECT_EQ(TempDir::read(picture()), local);
}

// The download is checked against the listed checksum before it replaces anything, and it is
// kept under the panel's own names only, whatever the address calls the file.
TEST_F(PropertyPanelTest, DownloadReplacesThePictureOnlyWhenItsChecksumMatches)
{
    const QByteArray served = markerJpeg(64, 48);
    TestHttpServer server;
    server.server().Get(R"(/images/(.*))", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(served.toStdString(), "image/jpeg");
    });
    ASSERT_TRUE(server.start());
    const QString url = server.url(QStringLiteral("/images/served-name.jpg"));

    // A mismatching download is deleted; the picture shown before stays.
    const QByteArray old = markerJpeg(30, 30);
    // The old and the served picture have different sizes, so their bytes tell which one is in
    // place.
    write(picture(), old);
    // The right length for a SHA-256 in hex, but the sum of neither picture.
    serviceLists(url, QByteArray(64, 'c'));
    {
        Panel panel;
        panel.awakeFromNib();
        ASSERT_TRUE(threadEnds(panel));
        QCoreApplication::processEvents();
        EXPECT_EQ(server.hits("/images/served-name.jpg"), 1);
        EXPECT_EQ(TempDir::read(picture()), old);
        EXPECT_EQ(panel.shownPicturePath(), picture());
        // The rejected download leaves nothing behind, neither under the served name nor as a
        // temporary file.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("hard_a4_matt.jpg")});
    }

    // A matching one takes the picture's place under the picture's own name.
    serviceLists(url, sha256Hex(served).toUpper());
    Panel panel;
    panel.awakeFromNib();
    ASSERT_TRUE(threadEnds(panel));
    QCoreApplication::processEvents();
    // The count covers both panels: one request for the rejected download and one for this
    // accepted one. The checksum was listed in upper case, so the comparison must ignore letter
    // case.
    EXPECT_EQ(server.hits("/images/served-name.jpg"), 2);
    EXPECT_EQ(TempDir::read(picture()), served);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("hard_a4_matt.jpg")});
    EXPECT_EQ(panel.shownPicturePath(), picture());
    saveShot(panel, QStringLiteral("property-panel.png"));
}

TEST_F(PropertyPanelTest, ClosingDuringADownloadEndsThePictureThread)
{
    // The server's handler runs on another thread, so both flags are touched only under this
    // mutex. They are declared before the server and so are destroyed after it.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
    TestHttpServer server;
    server.server().Get("/slow.jpg", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        // Holds the reply back so that the panel is closed in the middle of a download. The time
        // limit keeps a failed test from blocking the server for good.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        res.set_content("late", "image/jpeg");
    });
    ASSERT_TRUE(server.start());
    serviceLists(server.url(QStringLiteral("/slow.jpg")), QByteArray(64, 'd'));
    Panel panel;
    panel.show();
    panel.awakeFromNib();
    {
        std::unique_lock lock(m);
        // Wait until the request has reached the server; closing earlier would not test an
        // interrupted download.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
    }
    EXPECT_TRUE(panel.isDownloading());
    panel.close();
    ASSERT_TRUE(threadEnds(panel));
    bool serverStillWaiting = false;
    {
        std::lock_guard lock(m);
        // Read before the release: if the thread ended while the reply was still held back,
        // closing must have stopped the download, not the reply completing it.
        serverStillWaiting = !released;
        released = true;
    }
    cv.notify_all();
    EXPECT_TRUE(serverStillWaiting);
    EXPECT_FALSE(QFileInfo::exists(picture()));
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(PropertyPanelTest, ProductCodesThatAreNoPlainNameDownloadNothing)
{
    // Replaces the product from SetUp. With only this code present, the picture name would be the
    // text itself, path parts included.
    UserDefaults::standard().setObject(Panel::kBookAttributes,
                                       QVariantMap{{QStringLiteral("BookTypeKey"), QStringLiteral("../../evil")}});
    TestHttpServer server;
    server.server().Get("/x.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "image/jpeg"); });
    ASSERT_TRUE(server.start());
    // The service does list this name, with a working address and the correct checksum, so the
    // name is the only reason left for not downloading.
    FakeAppServices::shared().imageInfo.insert(
        QStringLiteral("../../evil"),
        QVariantMap{{QStringLiteral("url"), server.url(QStringLiteral("/x.jpg"))},
                    {QStringLiteral("checksum"), QString::fromLatin1(sha256Hex("x"))}});
    Panel panel;
    panel.awakeFromNib();
    ASSERT_TRUE(threadEnds(panel));
    EXPECT_EQ(server.hits("/x.jpg"), 0);
    EXPECT_TRUE(folderEntries().isEmpty());
}

} // namespace
