// The product-selection window over the sample step files: the navigation of both routes, the
// Back map, the links, the close codes and the start step's recent books and banner.
#include "FakeProductHost.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "product/newSelectProductWindow.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTopController.h"
#include "project/bookindex/CKROXmlBookIndex.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::FakeProductHost;
using lumora::testing::TempDir;
using W = newSelectProductWindow;

namespace {

// The definitions must already be in the folder, since bookindex.xml is read from there. The
// converter hands each raw text back unchanged, and a file that yields no index gives an empty
// map.
QVariantMap sampleBookIndex()
{
    QFile file(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/bookindex.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return CKROXmlBookIndex::readBookIndexDictionary(file.readAll(), [](const QString& raw) { return raw; })
        .value_or(QVariantMap());
}

// retCode starts at -1, which also stands in when a notification carries no code, so neither case
// can be mistaken for 0 (closed by the user) or 1 (a book was opened).
struct CloseRecord {
    int count = 0;
    int retCode = -1;
};

// Gives the window a host that records its calls, services with a fixed link and version, and a
// listener for the close notification. Tests drive the window through its buttons or through
// NextPageView and then look at the host, the stored defaults and closed.
class ProductWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
        // The copy has to follow the removal and come before sampleBookIndex, which reads from
        // this folder.
        lumora::testing::copyShippedDefinitions();
        host.bookIndex = sampleBookIndex();
        services.systemSettings = {{"URL", QVariantMap{{"LINK", "https://service.example/if.php"}}}};
        services.systemValues = {{"version-major", "1"}, {"version-minor", "2"}, {"version-revision", "3"},
                                 {"version-build", "4"}};
        AppServices::setInstance(&services);
        NotificationCenter& center = NotificationCenter::defaultCenter();
        closeObserver = ObserverHandle(center, center.addObserver("CloseSelectProductWindow", [this](const Notification& n) {
            ++closed.count;
            closed.retCode = n.userInfo.value("retCode", -1).toInt();
        }));
    }
    void TearDown() override
    {
        AppServices::setInstance(&FakeAppServices::shared());
        UserDefaults::standard().removeAll();
    }

    FakeAppServices services;
    FakeProductHost host;
    CloseRecord closed;
    ObserverHandle closeObserver;
};

TEST_F(ProductWindow, NewBookRouteFromTypeToPageCount)
{
    W window(&host);
    window.changeScreenType(4);
    EXPECT_EQ(window.currentTab(), W::kTop);
    EXPECT_TRUE(window.isHeaderHidden());
    EXPECT_EQ(host.topReports.value(host.topReports.size() - 1), true);

    window.topStep()->pushNewCreateBtn();
    ASSERT_EQ(window.currentTab(), W::kBookType);
    EXPECT_FALSE(window.isHeaderHidden());
    EXPECT_EQ(window.stepImageName(), "new_step1");
    ASSERT_EQ(window.bookTypeStep()->buttons().size(), 2u);
    window.bookTypeStep()->buttons()[0]->click();
    ASSERT_EQ(window.currentTab(), W::kBookSize);
    EXPECT_EQ(window.bookType(), "HC");
    EXPECT_EQ(window.messageImageName(), "selectBookSize") << "one shape: no strip";
    SizeStepController* sizes = window.bookSizeStep()->sizeList(0);
    ASSERT_EQ(sizes->buttons().size(), 1u);
    sizes->buttons()[0]->click();
    ASSERT_EQ(window.currentTab(), W::kBookFinish);
    EXPECT_EQ(window.bookSize(), "A4");
    ASSERT_EQ(window.bookFinishStep()->buttons().size(), 2u);
    window.bookFinishStep()->buttons()[1]->click();
    ASSERT_EQ(window.currentTab(), W::kBookPage);
    EXPECT_EQ(window.bookFinishDict(), (QVariantMap{{"key", "MT"}, {"index", 1}}));

    NewSelectStepBookPageController* pages = window.bookPageStep();
    ASSERT_EQ(pages->buttons().size(), 2u);
    EXPECT_FALSE(pages->createBookButton()->isEnabled()) << "nothing chosen yet";
    // The first page count of the file is the top button.
    const auto top = std::min_element(pages->buttons().begin(), pages->buttons().end(),
                                      [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    EXPECT_EQ((*top)->property("tag").toInt(), 0);
    // The tag, not the position in buttons(), identifies the page count: this button has tag 1, so
    // selectIndex becomes 1 and the stored PageKey is P12.
    pages->buttons()[0]->click(); // made last to first: tag 1
    EXPECT_EQ(pages->selectIndex(), 1);
    EXPECT_TRUE(pages->createBookButton()->isEnabled());
    pages->createBookButton()->click();

    ASSERT_EQ(host.results.size(), 1);
    EXPECT_EQ(host.results[0].toMap(), (QVariantMap{{"NewOpenMode", 0}, {"isTemplate", false}}));
    // Creating the book also writes the selection to the user defaults: HC, A4, MT and P12
    // together give product 100212, and the book specification path is the one for hc_a4.
    const QVariantMap attributes = UserDefaults::standard().dictionary("BookAttributes");
    EXPECT_EQ(attributes.value("BookTypeKey"), "HC");
    EXPECT_EQ(attributes.value("SizeKey"), "A4");
    EXPECT_EQ(attributes.value("PageKey"), "P12");
    EXPECT_EQ(attributes.value("FinishKey"), "MT");
    EXPECT_EQ(attributes.value("ColorSpaceKey"), "sRGB");
    EXPECT_EQ(attributes.value("Product").toMap().value("ProductCode"), "100212");
    EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "/books/hc_a4.xml");
    EXPECT_EQ(window.retCode(), 1);
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(closed.retCode, 1);
}

// Back depends on the route as well as the step. From kBookType it leads to the start step for a
// new book but to kBookShape in the template route, which continues back through kTemplate to
// kTop. From kTop it stays there.
TEST_F(ProductWindow, BackGoesWhereTheRouteCameFrom)
{
    struct Case {
        int from;
        bool templateRoute;
        int to;
    } cases[] = {{W::kTop, false, W::kTop},       {W::kBookType, false, W::kTop}, {W::kBookType, true, W::kBookShape},
                 {W::kBookSize, false, W::kBookType}, {W::kBookSize, true, W::kBookType},
                 {W::kBookFinish, true, W::kBookSize}, {W::kBookPage, false, W::kBookFinish},
                 {W::kTemplate, true, W::kTop},   {W::kBookShape, true, W::kTemplate}};
    for (const Case& c : cases) {
        W window(&host);
        // 1 selects the template route and 0 the new-book route. setHeaderAreaImage then sets the
        // step Back starts from, without walking the route up to it.
        window.changeScreenType(c.templateRoute ? 1 : 0);
        window.setHeaderAreaImage(c.from);
        window.clickBackBtn();
        EXPECT_EQ(window.currentTab(), c.to) << c.from << (c.templateRoute ? " template" : " new book");
        EXPECT_EQ(window.isTemplateBook(), c.templateRoute) << "Back keeps the route";
    }
    W window(&host);
    window.changeScreenType(0);
    window.setHeaderAreaImage(W::kBookPage);
    window.clickStartOverBtn();
    EXPECT_EQ(window.currentTab(), W::kTop);
    EXPECT_TRUE(window.isHeaderHidden()) << "the start step never shows the header";
}

TEST_F(ProductWindow, TemplateRouteEntersAndLeaves)
{
    W window(&host);
    window.changeScreenType(4);
    // The object of NextPageView picks the path: 1 enters the template route, 3 opens the recent
    // book named by historyPath, and 0 starts a new book.
    NotificationCenter::defaultCenter().post("NextPageView", 1);
    EXPECT_EQ(window.currentTab(), W::kTemplate);
    EXPECT_TRUE(window.isTemplateBook());
    EXPECT_EQ(window.stepImageName(), "tpl_step1");
    window.clickStartOverBtn();
    // The recent-book choice keeps the route; the new-book choice leaves it.
    host.createAnswer = false;
    // The host refuses this book, so the window stays open and can still take the next
    // notification.
    NotificationCenter::defaultCenter().post("NextPageView", 3, {{"historyPath", "/books/a.kvd"}});
    EXPECT_TRUE(window.isTemplateBook());
    EXPECT_EQ(host.results.last().toMap(), (QVariantMap{{"NewOpenMode", 3}, {"path", "/books/a.kvd"}}));
    NotificationCenter::defaultCenter().post("NextPageView", 0);
    EXPECT_FALSE(window.isTemplateBook());
    EXPECT_EQ(window.currentTab(), W::kBookType);
}

// A refusal by the host must leave the window usable: no close notification, code 0, start step
// still showing. The second press of the same button, now accepted, closes it once with code 1.
TEST_F(ProductWindow, RefusedOpenKeepsTheStartStep)
{
    W window(&host);
    window.changeScreenType(4);
    host.createAnswer = false;
    window.topStep()->pushReadBookBtn();
    EXPECT_EQ(host.results.last().toMap(), (QVariantMap{{"NewOpenMode", 2}}));
    EXPECT_EQ(window.currentTab(), W::kTop);
    EXPECT_TRUE(window.isHeaderHidden());
    EXPECT_EQ(window.retCode(), 0);
    EXPECT_EQ(closed.count, 0);

    host.createAnswer = true;
    window.topStep()->pushReadBookBtn();
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(closed.retCode, 1);
}

TEST_F(ProductWindow, UserCloseEndsWithCodeZero)
{
    auto* window = new W(&host);
    window->show();
    window->close();
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(closed.retCode, 0);
    // The window is deleted by hand to check that destruction after a close does not post a second
    // notification.
    delete window;
    EXPECT_EQ(closed.count, 1) << "one notification per window";
}

TEST_F(ProductWindow, LinksCarryTheStepsParam)
{
    W window(&host);
    window.changeScreenType(0);
    window.clickPriceBtn();
    // The price link carries SITEID even though it is empty, while the help links below have no
    // such field. VER joins the four version values from SetUp with dots.
    EXPECT_EQ(host.openedUrls.last(),
              "https://service.example/if.php?CMD=LINK&OS=M&TYPE=C&SITEID=&CLIENTID=KN1&PARAM=4105&VER=1.2.3.4");
    // The help parameter depends on step and route: tab 1 gives 5013 for a new book and 5023 for a
    // template, tab 4 gives 5016 and 5026.
    struct Case {
        int tab;
        bool templateRoute;
        const char* param;
    } cases[] = {{0, false, "5001"}, {1, false, "5013"}, {1, true, "5023"}, {4, false, "5016"},
                 {4, true, "5026"},  {5, false, "5021"}, {6, true, "5022"}};
    for (const Case& c : cases) {
        W w(&host);
        w.changeScreenType(c.templateRoute ? 1 : 0);
        w.setHeaderAreaImage(c.tab);
        w.clickHelpBtn();
        EXPECT_EQ(host.openedUrls.last(), QStringLiteral("https://service.example/if.php?CMD=LINK&OS=M&TYPE=C&CLIENTID=KN1"
                                                         "&PARAM=%1&VER=1.2.3.4").arg(c.param))
            << c.tab;
    }
}

TEST_F(ProductWindow, RecentBooksShowFiveAndDropMissingOnes)
{
    TempDir dir;
    for (int i = 0; i < 7; ++i)
        host.history << dir.write(QStringLiteral("book%1.kvd").arg(i), "x");
    // The history now has eight entries: book0, gone, then book1 to book6. The step shows the
    // first five without dropping missing files, so the missing book gets a button at position 1.
    host.history.insert(1, dir.file("gone.kvd"));
    NewSelectStepTopController step(&host);
    ASSERT_EQ(step.usedFileButtons().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(step.usedFileButtons()[size_t(i)]->toolTip(), host.history[i]);
        EXPECT_EQ(step.usedFileButtons()[size_t(i)]->text(), QFileInfo(host.history[i]).fileName());
    }
    QVariant reported;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle next(center, center.addObserver("NextPageView", [&](const Notification& n) {
        reported = QVariantList{n.object, n.userInfo.value("historyPath")};
    }));
    step.usedFileButtons()[0]->click();
    EXPECT_EQ(reported, (QVariantList{3, host.history[0]}));

    // Cleared because the first click left a value here; afterwards an invalid variant means that
    // nothing was posted.
    reported = QVariant();
    step.usedFileButtons()[1]->click();
    EXPECT_FALSE(reported.isValid()) << "a missing book is not opened";
    ASSERT_EQ(host.alerts.size(), 1);
    // Removing the missing book leaves seven entries, so there are still five buttons and book1
    // moves up from position 2 to 1. Ask the step for its buttons again after such a click, since
    // they now stand for other books.
    EXPECT_FALSE(host.history.contains(dir.file("gone.kvd")));
    ASSERT_EQ(step.usedFileButtons().size(), 5u);
    EXPECT_EQ(step.usedFileButtons()[1]->toolTip(), dir.file("book1.kvd"));
}

// Adds a local server that offers one PNG, with the digest taken from the same bytes so that a
// download can be verified. server is declared last and so destroyed first, while the png its
// handler reads still exists.
class Banner : public ProductWindow {
protected:
    void SetUp() override
    {
        ProductWindow::SetUp();
        picture = QImage(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.server().Get("/b.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(png.constData(), size_t(png.size()), "image/png");
        });
        ASSERT_TRUE(server.start());
        const QString pngFile = dir.write("b.png", png);
        digest = KROSha256::getFileSha256(pngFile);
    }

    QImage picture;
    QByteArray png;
    TempDir dir;
    QString digest;
    lumora::testing::TestHttpServer server;
};

TEST_F(Banner, CachedOrVerifiedDownload)
{
    const QString cached = KROUtilsPaths::bannerImageRootFolderPath() + "/b.png";
    const QVariantMap info{{"img", server.url("/b.png")}, {"checksum", digest}, {"link", server.url("/news")}};

    // Nothing cached: fetched, checked, moved into place.
    EXPECT_EQ(NewSelectStepTopController::fetchBannerFile(info, nullptr), cached);
    EXPECT_EQ(server.hits("/b.png"), 1);
    // The download is written under a temp_ name and takes the final name only once its digest
    // fits, so no temp_ file may remain after either outcome.
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::bannerImageRootFolderPath() + "/temp_b.png"));
    // Cached with the right digest: no download.
    EXPECT_EQ(NewSelectStepTopController::fetchBannerFile(info, nullptr), cached);
    EXPECT_EQ(server.hits("/b.png"), 1);
    // A download whose digest differs replaces nothing.
    QVariantMap wrong = info;
    // A SHA-256 digest in hex has 64 digits, so the refusal comes from comparing the content and
    // not from a checksum of the wrong length.
    wrong["checksum"] = QString(64, QLatin1Char('0'));
    EXPECT_EQ(NewSelectStepTopController::fetchBannerFile(wrong, nullptr), cached) << "the old file stays shown";
    EXPECT_EQ(server.hits("/b.png"), 2);
    EXPECT_EQ(TempDir::read(cached), png);
    EXPECT_FALSE(QFileInfo::exists(KROUtilsPaths::bannerImageRootFolderPath() + "/temp_b.png"));
    // A name from the address that is no plain file name is refused.
    QVariantMap odd = info;
    // The last part of this address is "..", which as a file name would lead out of the banner
    // folder.
    odd["img"] = server.url("/..");
    EXPECT_TRUE(NewSelectStepTopController::fetchBannerFile(odd, nullptr).isEmpty());
}

TEST_F(Banner, LoaderShowsTheBannerAndItsLinkOpensOnOneClick)
{
    host.news = {{"start", QVariantMap{{"img", server.url("/b.png")}, {"checksum", digest}, {"link", server.url("/news")}}}};
    NewSelectStepTopController step(&host);
    step.resize(1290, 700);
    QLabel* banner = step.bannerView();
    // A click before the answer arrived does nothing.
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_TRUE(host.openedUrls.isEmpty());
    step.startBannerLoader();
    // Waits for about five seconds at most, 500 times 10 ms. qWait keeps the event loop running
    // meanwhile, so results handed to this thread can be delivered; a plain sleep would block
    // them.
    for (int i = 0; i < 500 && step.topImageLink().isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(step.topImageLink(), server.url("/news"));
    EXPECT_FALSE(banner->pixmap().isNull());
    QTest::mouseDClick(banner, Qt::LeftButton);
    EXPECT_TRUE(host.openedUrls.isEmpty()) << "a double click opens nothing";
    // Without this pause the next click could count as part of the double click. The final list
    // must hold exactly one link, so an opening that the double click merely delayed would show up
    // too.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_EQ(host.openedUrls, QStringList{server.url("/news")});
}

TEST_F(Banner, ClosingTheStepStopsTheLoader)
{
    host.news = {{"start", QVariantMap{{"img", server.url("/b.png")}, {"checksum", digest}}}};
    auto* step = new NewSelectStepTopController(&host);
    step->startBannerLoader();
    delete step; // joins the loader: no thread outlives the step
    // The step was deleted right after the start, while the loader may still have been working.
    // This wait lets events that are still queued run, and getting past it without a crash is the
    // whole test.
    QTest::qWait(20);
    SUCCEED();
}

} // namespace
