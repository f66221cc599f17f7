// The template route of the product selection, through the real delegate and main window against
// the sample print service: from a start without a file through the group, shape, type, size,
// finish and page steps to a book made from the downloaded template in the editing view; a second
// visit downloads nothing. Each step is left as a picture for a look by eye.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROProductSelectionConnection.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/AppServices.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/template/LORNewTempalteThumbItem.h"
#include "materials/data/LORTemplateGroupData.h"
#include "model/album/KROAlbumObject.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "product/steps/SizeAndShapeTabContainerView.h"
#include "product/newSelectProductWindow.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookShapeController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTemplateController.h"
#include "product/steps/NewSelectStepTopController.h"
#include "product/steps/NewTemplateThumbnailView.h"
#include "support/BookDefinitions.h"
#include "support/FakeAppServices.h"
#include "support/SamplePrintService.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using D = KROAppllicationDelegate;
using W = newSelectProductWindow;

namespace {

// Waits 60 ms while events are handled, so repaints a click has queued are done before the widget
// is drawn into the picture.
void shoot(QWidget* widget, const char* name)
{
    QTest::qWait(60);
    widget->grab().save(lumora::testing::shotPath(QString::fromLatin1(name)));
}

// Each test gets its own service and delegate, and starts with empty material caches, so the
// request counts it checks are its own.
class TemplateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service has to be running before its address is read for the settings below. A
        // failed start ends the set-up here, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(service.start());
        UserDefaults::standard().removeAll();
        // Anything left in the material folder or the group list would be taken as already
        // downloaded, and the tests that expect a template to be requested would count 0.
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::cacheTemplateGroupInfoPlistPath());
        lumora::testing::installBookDefinitions();
        delegate.setSystemSettingKRODic({{"URL", QVariantMap{{"LINK", service.interfaceUrl()}}}});
        AppServices::setInstance(&delegate);
        // Answers every question with 0 at once, so no dialog waits for a user. The text is kept
        // because it is the only trace of a refusal, and the assertions print it when no book was
        // made.
        delegate.setQuestionHandler([this](const QString&, const QString& message, const QStringList&) {
            messages << message;
            return 0;
        });
        delegate.setPanelRunner([](const D::PanelRequest&) { return QString(); });
        // Counts a wish to quit and does not act on it, as ending the application would end the
        // test run.
        delegate.shellHooks().quitApplication = [this] { ++quits; };
        delegate.documentHooks().openUrl = [](const QString&) {};
    }
    void TearDown() override
    {
        // The book is closed while the delegate is still the installed AppServices. The shared
        // fake then takes its place, because the delegate is a member of the fixture and is
        // destroyed soon after this method.
        delegate.closeAlbumObj();
        AppServices::setInstance(&lumora::testing::FakeAppServices::shared());
        UserDefaults::standard().removeAll();
        UserDefaults::standard().synchronize();
        // The downloads are removed again so that tests run later do not find these templates in
        // the cache.
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::cacheTemplateGroupInfoPlistPath());
    }

    // Counts the log entries that contain the text anywhere, so a folder path counts the requests
    // for all files below it. The log grows over the whole test, and a repeat visit is judged by
    // the count staying the same.
    int requestsTo(const QString& part) const { return int(service.service().requestLog().filter(part).size()); }

    // From the start step to the page step of group 101, vertical, hard cover A4, gloss.
    W* walkToThePageStep(bool shots)
    {
        W* window = KROProductSelectionConnection::of(&delegate)->window();
        // The ASSERT macros return without a value and cannot be used in a method that returns a
        // pointer. The failure is recorded here, null is returned, and the caller asserts on the
        // result.
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        window->topStep()->templateCreateButton()->click();
        EXPECT_EQ(window->currentTab(), W::kTemplate);
        NewTemplateThumbnailView* grid = window->templateStep()->thumbView();
        // Both groups must have their thumbnails before a cell is clicked. The items are fetched
        // anew at each poll, and the size is tested first so that items[1] is not read from a
        // shorter list.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto items = grid->templateItems();
            return items.size() == 2 && items[0]->isMakeThumbnail() && items[1]->isMakeThumbnail();
        }, 120000));
        if (shots)
            shoot(window, "template-1-groups.png");
        // The cells are items of the grid and not widgets, so the click goes to the grid at the
        // middle of the item's rectangle. If no group matches, nothing is clicked and the tab
        // check below fails.
        for (const auto& item : grid->templateItems())
            if (item->templateGroupData()->groupID() == "101")
                QTest::mouseClick(grid, Qt::LeftButton, {}, item->thumbnailDisps().backRect.center().toPoint());
        EXPECT_EQ(window->currentTab(), W::kBookShape);
        NewSelectStepBookShapeController* shapes = window->bookShapeStep();
        // View 1 is the vertical shape. The walk goes on only when a sample page has arrived,
        // which on a first visit means a download.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shapes->shapeView(1)->hasPageImage(); }, 120000));
        if (shots) {
            shoot(window, "template-2-shape.png");
            shapes->shapeView(1)->clickNextPageBtn();
            shoot(window, "template-2-shape-page2.png");
        }
        shapes->shapeView(1)->nextButton()->click();
        EXPECT_EQ(window->currentTab(), W::kBookType);
        if (shots)
            shoot(window, "template-3-booktype.png");
        // Takes the first button by its index, whether or not others are offered; walkRoute below
        // picks among the enabled ones instead.
        window->bookTypeStep()->buttons()[0]->click();
        EXPECT_EQ(window->currentTab(), W::kBookSize);
        if (shots)
            shoot(window, "template-4-size.png");
        window->bookSizeStep()->sizeList(0)->buttons()[0]->click();
        EXPECT_EQ(window->currentTab(), W::kBookFinish);
        window->bookFinishStep()->buttons()[0]->click(); // finish position 0
        EXPECT_EQ(window->currentTab(), W::kBookPage);
        return window;
    }


    // From the start step to the page step along one route: the group, the shape's tab (0 square,
    // 1 vertical), the first book type and size the template offers, the finish at that position.
    W* walkRoute(const QString& groupID, int shapeTab, int finishPosition)
    {
        W* window = KROProductSelectionConnection::of(&delegate)->window();
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        window->topStep()->templateCreateButton()->click();
        NewTemplateThumbnailView* grid = window->templateStep()->thumbView();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto items = grid->templateItems();
            return items.size() == 2 && items[0]->isMakeThumbnail() && items[1]->isMakeThumbnail();
        }, 10000));
        for (const auto& item : grid->templateItems())
            if (item->templateGroupData()->groupID() == groupID)
                QTest::mouseClick(grid, Qt::LeftButton, {}, item->thumbnailDisps().backRect.center().toPoint());
        EXPECT_EQ(window->currentTab(), W::kBookShape);
        NewSelectStepBookShapeController* shapes = window->bookShapeStep();
        // The routes visit group 101 with tab 1 and with tab 0, so the tab is switched only when
        // another one is selected. The notification carries the new index and names the tab view
        // as its sender; the view itself is then moved to that tab.
        if (shapes->selectTabIndex() != shapeTab) {
            // As a click on the shape's tab reports it.
            NotificationCenter::defaultCenter().post(QStringLiteral("SelectBookShapeTab"), shapeTab, {},
                                                     shapes->tabView());
            shapes->tabView()->selectTabViewItemAtIndex(shapeTab);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shapes->shapeView(shapeTab)->hasPageImage(); }, 10000));
        shapes->shapeView(shapeTab)->nextButton()->click();
        EXPECT_EQ(window->currentTab(), W::kBookType);
        // Keeps the buttons a user could press, in their order, and skips null, hidden and
        // disabled ones. With the first of three disabled, position 0 is the second button.
        // Visibility is asked relative to the window, so it does not depend on the window itself
        // being on screen.
        const auto enabledOf = [](const std::vector<MouseOverButton*>& buttons) {
            std::vector<MouseOverButton*> enabled;
            for (MouseOverButton* button : buttons)
                if (button && button->isVisibleTo(button->window()) && button->isEnabled())
                    enabled.push_back(button);
            return enabled;
        };
        const auto types = enabledOf(window->bookTypeStep()->buttons());
        EXPECT_FALSE(types.empty());
        // front() on an empty vector is undefined, so the walk stops here after the failure is
        // recorded.
        if (types.empty())
            return nullptr;
        types.front()->click();
        EXPECT_EQ(window->currentTab(), W::kBookSize);
        std::vector<MouseOverButton*> sizes;
        // The loop ends at the first visible list that has an enabled button; lists that are null
        // or hidden add nothing.
        for (int list = 0; list < 3 && sizes.empty(); ++list)
            if (SizeStepController* step = window->bookSizeStep()->sizeList(list); step && step->isVisibleTo(window))
                sizes = enabledOf(step->buttons());
        EXPECT_FALSE(sizes.empty());
        if (sizes.empty())
            return nullptr;
        sizes.front()->click();
        EXPECT_EQ(window->currentTab(), W::kBookFinish);
        const auto finishes = enabledOf(window->bookFinishStep()->buttons());
        // The position counts enabled finishes only, so it stands for no fixed finish: position 0
        // gives GL on the A4 routes of the table below and MT on the SQ21 route.
        EXPECT_LT(finishPosition, int(finishes.size()));
        if (finishPosition >= int(finishes.size()))
            return nullptr;
        finishes[size_t(finishPosition)]->click();
        EXPECT_EQ(window->currentTab(), W::kBookPage);
        return window;
    }

    // Declared before the delegate and therefore destroyed after it, so the server outlives the
    // program that talks to it.
    lumora::testing::SamplePrintService service;
    D delegate;
    QStringList messages;
    int quits = 0;
};

TEST_F(TemplateEndToEnd, TemplateRouteEndsInABookMadeFromTheDownloadedTemplate)
{
    delegate.buildMainWindow();
    // With no file to open, this is the step after which the product selection is expected to be
    // open; the main window is built before it.
    delegate.introduceInitialOperation();
    ASSERT_TRUE(KROProductSelectionConnection::of(&delegate)->isOpen());
    W* window = walkToThePageStep(true);
    ASSERT_TRUE(window);
    NewSelectStepBookPageController* pages = window->bookPageStep();
    ASSERT_TRUE(pages->createBookButton()->isEnabled());
    // The button is already enabled while the template may still be loading. Waiting here makes
    // the request count below final.
    pages->waitForTemplateDownload();
    shoot(window, "template-5-pages.png");
    // The cache was emptied in SetUp, so 0 would mean the template came from elsewhere and 2 that
    // it was fetched twice.
    EXPECT_EQ(requestsTo("/materials/Template/data/holiday_hc_a4.lortemplate"), 1);
    pages->createBookButton()->click();
    // Runs what the click left in the event queue before the book is looked for.
    QCoreApplication::processEvents();

    ASSERT_TRUE(delegate.albumObject()) << messages.join(" | ").toStdString();
    EXPECT_FALSE(KROProductSelectionConnection::of(&delegate)->isOpen());
    EXPECT_EQ(quits, 0);
    KROAlbumObject* album = delegate.albumObject();
    EXPECT_EQ(album->bookItemCode(), 5101);
    EXPECT_EQ(album->pageObjects().size(), 9u) << "the cover and eight pages of the template";
    LORMainWindowController* main = delegate.mainWindowCtrl();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(main->pageObject());
    shoot(main, "template-6-editing.png");

    // Home, and the same route again: the cached template and samples are used, nothing fetched.
    const int samples = requestsTo("/materials/Template/samples/");
    // A book from a template is a new, unsaved book: closed without saving.
    ASSERT_TRUE(delegate.deleteAlbumObjectIsPreLoadBook(false, false));
    delegate.runNewSelectProductWindow(4);
    QCoreApplication::processEvents();
    ASSERT_TRUE(KROProductSelectionConnection::of(&delegate)->isOpen());
    window = walkToThePageStep(false);
    ASSERT_TRUE(window);
    // No wait for a download comes before this check, as none may have been started on the second
    // visit.
    EXPECT_EQ(window->bookPageStep()->templateDownloadStarts(), 0);
    EXPECT_EQ(window->bookShapeStep()->downloadThreadStarts(), 0);
    window->bookPageStep()->createBookButton()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(delegate.albumObject()) << messages.join(" | ").toStdString();
    // These are totals since the start of the test: still 1 template request, and as many sample
    // requests as after the first visit.
    EXPECT_EQ(requestsTo("/materials/Template/data/holiday_hc_a4.lortemplate"), 1);
    EXPECT_EQ(requestsTo("/materials/Template/samples/"), samples);
}

TEST_F(TemplateEndToEnd, EveryTemplateRouteOfTheSampleTemplatesMakesABook)
{
    // The group, shapeTab and finishPosition steer walkRoute; the other fields are what the
    // finished book must show. The 9 pages of the A4 template are the cover and 8 inner pages, the
    // 13 of the square one the cover and 12.
    struct Route {
        const char* group;
        int shapeTab;
        int finishPosition;
        const char* bookType;
        const char* size;
        const char* finish;
        size_t pages; // the cover and the inner pages
        const char* file;
    };
    const Route routes[] = {
        {"101", 1, 0, "HC", "A4", "GL", 9, "holiday_hc_a4.lortemplate"},
        {"101", 1, 1, "HC", "A4", "MT", 9, "holiday_hc_a4.lortemplate"},
        {"101", 0, 0, "SC", "SQ21", "MT", 13, "holiday_sc_sq21.lortemplate"},
        {"102", 1, 0, "HC", "A4", "GL", 9, "holiday_hc_a4.lortemplate"},
        {"102", 1, 1, "HC", "A4", "MT", 9, "holiday_hc_a4.lortemplate"},
    };
    delegate.buildMainWindow();
    delegate.introduceInitialOperation();
    bool first = true;
    for (const Route& route : routes) {
        SCOPED_TRACE(std::string(route.group) + " " + route.bookType + " " + route.size + " " + route.finish);
        // The first route uses the selection window opened at the start. Each later one has to
        // close the previous route's book, unsaved, before the window is opened again.
        if (!first) {
            ASSERT_TRUE(delegate.deleteAlbumObjectIsPreLoadBook(false, false));
            delegate.runNewSelectProductWindow(4);
            QCoreApplication::processEvents();
        }
        first = false;
        ASSERT_TRUE(KROProductSelectionConnection::of(&delegate)->isOpen());
        // Cleared after the previous book is closed, so that the check for no messages below
        // covers this route alone.
        messages.clear();
        W* window = walkRoute(QString::fromLatin1(route.group), route.shapeTab, route.finishPosition);
        ASSERT_TRUE(window);
        NewSelectStepBookPageController* pages = window->bookPageStep();
        ASSERT_TRUE(pages->createBookButton()->isEnabled());
        pages->waitForTemplateDownload();
        pages->createBookButton()->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(delegate.albumObject()) << messages.join(" | ").toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        const QVariantMap attributes = UserDefaults::standard().dictionary(QStringLiteral("BookAttributes"));
        // A key that is missing reads as an empty text and fails the comparison, since every
        // expected code has letters.
        EXPECT_EQ(attributes.value("BookTypeKey").toString(), route.bookType);
        EXPECT_EQ(attributes.value("SizeKey").toString(), route.size);
        EXPECT_EQ(attributes.value("FinishKey").toString(), route.finish);
        EXPECT_EQ(delegate.albumObject()->pageObjects().size(), route.pages);
        // At least 1 and not exactly 1, because four of the five routes share one file and the log
        // covers all routes so far.
        EXPECT_GE(requestsTo(QStringLiteral("/materials/Template/data/") + QString::fromLatin1(route.file)), 1);
        // Group, size and finish together differ in every row, so no picture overwrites another:
        // the first is template-route-101-A4-GL.png. The joined string lives until the call
        // returns, which keeps the c_str() pointer valid.
        shoot(delegate.mainWindowCtrl(), (std::string("template-route-") + route.group + "-" + route.size + "-" +
                                          route.finish + ".png")
                                             .c_str());
    }
}

} // namespace
