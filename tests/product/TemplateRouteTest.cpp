// The template route of the product choice against the sample print service: the group step and
// its grid (visible cells first, failures by group identifier, the received index), the book-shape
// step with its cached samples, the page step's "GETTEMPLATE" with the checked template download,
// and the whole route through the window to a mode-1 result.
#include "FakeProductHost.h"
#include "platform/StandardFolders.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "materials/MaterialServiceFixture.h"
#include "materials/data/LORGroupManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/data/LORTemplateGroupCacheData.h"
#include "materials/data/LORTemplateGroupData.h"
#include "materials/template/LORNewTempalteThumbItem.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "product/newSelectProductWindow.h"
#include "product/steps/NewSelectStepBookFinishController.h"
#include "product/steps/NewSelectStepBookPageController.h"
#include "product/steps/NewSelectStepBookShapeController.h"
#include "product/steps/NewSelectStepBookSizeController.h"
#include "product/steps/NewSelectStepBookTypeController.h"
#include "product/steps/NewSelectStepTemplateController.h"
#include "product/steps/NewSelectStepTopController.h"
#include "product/steps/NewTemplateThumbnailView.h"
#include "product/steps/SizeAndShapeTabContainerView.h"
#include "project/bookindex/CKROXmlBookIndex.h"

#include "support/BookDefinitions.h"

#include <QComboBox>
#include <QDirIterator>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::FakeProductHost;
using W = newSelectProductWindow;

namespace {

// Call this only once SetUp has copied the definitions, because the index is read from that
// folder. A file that can't be opened records a failure without ending the test, and a text that
// doesn't parse gives an empty map. The lambda hands each raw string back unchanged.
QVariantMap sampleBookIndex()
{
    QFile file(KROUtilsPaths::xmlRootFolderPath() + QStringLiteral("/bookindex.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return CKROXmlBookIndex::readBookIndexDictionary(file.readAll(), [](const QString& raw) { return raw; })
        .value_or(QVariantMap());
}

// The looked-up folder is dereferenced unchecked, so pass only identifiers that yield one, such as
// "101" or "106".
QString groupFolder(const QString& id) { return *LORMaterialPaths::groupFolder(id); }

// Builds an accepted reply (list value 0) with one item whose code is fixed at 5101. The arguments
// are joined in without XML escaping, so they must already be valid element text. A "{{BASE}}" in
// the data address stands for the sample service and lets the download reach it.
QByteArray templateReply(const QByteArray& name, const QByteArray& checksum, const QByteArray& data,
                         const QByteArray& page = "P8")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\"><item><itemcode>5101</itemcode><name>" + name
           + "</name><datachecksum>" + checksum + "</datachecksum><data>" + data + "</data><page>" + page
           + "</page></item></list>\n";
}

// Each test gets a fresh host, a sample service and a recorder. "posted" collects the
// "NextPageView" notifications whoever posts them, so its size shows how often any step handed on.
// A test that visits a step several times can thus prove that only the click posted something.
class TemplateRoute : public lumora::testing::MaterialServiceFixture {
protected:
    void SetUp() override
    {
        MaterialServiceFixture::SetUp();
        // The folder is removed and filled again for each test, so a definition left by an earlier
        // one can't change the outcome. The book index is read from it, so it has to come after
        // the copy.
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
        lumora::testing::copyShippedDefinitions();
        host.bookIndex = sampleBookIndex();
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The lambda holds this fixture's address, so the observer must not outlive "posted".
        nextObserver = ObserverHandle(center, center.addObserver("NextPageView", [this](const Notification& n) {
            posted.append(n);
        }));
    }
    void TearDown() override
    {
        // The observer goes before the base class takes its parts down, so a notification posted
        // during that work can't reach "posted" any more.
        nextObserver.reset();
        MaterialServiceFixture::TearDown();
    }

    // Counts the log entries that contain the text anywhere. A folder such as
    // "/materials/Template/data/" therefore counts the requests for all files below it.
    int requestsTo(const QString& part) { return int(service().service().requestLog().filter(part).size()); }
    // This is the book as the service holds it, not the downloaded copy in the group folder.
    // Changing it changes what the next visit is told and given.
    QString dataFile() { return service().dataFolder() + "/service/materials/Template/data/holiday_hc_a4.lortemplate"; }

    FakeProductHost host;
    QList<Notification> posted;
    ObserverHandle nextObserver;
};

// ---- the page step: "GETTEMPLATE" and the template download --------------------------------------

TEST_F(TemplateRoute, TemplateQueryEnablesOnlyItsPageCountAndDownloadsTheCheckedBook)
{
    NewSelectStepBookPageController step(&host);
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    ASSERT_EQ(requestsOf("GETTEMPLATE").size(), 1);
    // The address must end after the size: neither the finish "GL" nor the group name "Holiday"
    // follows it in the query.
    EXPECT_TRUE(requestsOf("GETTEMPLATE")[0].endsWith("&GROUP_ID=101&BTYPE=HC&BSIZE=A4")) << requestsOf("GETTEMPLATE")[0].toStdString();
    EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("; ").toStdString();
    // Exactly the template's page count is enabled, already on, and Create can be clicked at once.
    ASSERT_EQ(step.buttons().size(), 2u);
    // The enabled buttons are counted because the checks inside the loop would also pass if no
    // button were enabled.
    int enabled = 0;
    for (MouseOverButton* b : step.buttons())
        if (b->isEnabled()) {
            ++enabled;
            EXPECT_TRUE(b->isChecked());
            EXPECT_EQ(b->property("tag").toInt(), 0) << "P8 is the file's first page count";
        }
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(step.createBookButton()->isEnabled());
    EXPECT_EQ(step.itemCode(), "5101");

    // The download is started by setTempalteInfo but may still be under way, so the file can be
    // looked at only after this wait.
    step.waitForTemplateDownload();
    const QString path = step.dataPath();
    // The folder comes from the group identifier and the file name from the reply's name element.
    EXPECT_EQ(path, groupFolder("101") + "/data/holiday_hc_a4.lortemplate");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(KROUtilsFiles::getMD5(path), KROUtilsFiles::getMD5(dataFile()));
    EXPECT_EQ(step.templateDownloadStarts(), 1);

    // A second visit with the same checksum and the file in place downloads nothing.
    const int fetched = requestsTo("/materials/Template/data/");
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    step.waitForTemplateDownload();
    // The counter runs over the whole life of the step, so 1 here means that the second visit
    // added nothing.
    EXPECT_EQ(step.templateDownloadStarts(), 1);
    EXPECT_EQ(requestsTo("/materials/Template/data/"), fetched);

    // A changed book (so a changed checksum) empties the group's data folder and fetches it again.
    QFile::copy(path, groupFolder("101") + "/data/left-over.tmp");
    {
        // The inner block closes the file, which writes the added bytes out before the next query
        // is made.
        QFile file(dataFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("changed");
    }
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    step.waitForTemplateDownload();
    EXPECT_EQ(step.templateDownloadStarts(), 2);
    // The planted file is named in no reply. Its absence shows that the whole folder was emptied,
    // not just the book overwritten.
    EXPECT_FALSE(QFileInfo::exists(groupFolder("101") + "/data/left-over.tmp"));
    EXPECT_EQ(KROUtilsFiles::getMD5(step.dataPath()), KROUtilsFiles::getMD5(dataFile()));

    step.clickCreateBook();
    // Three visits came before this click, so a size of 1 also shows that a visit alone posts
    // nothing.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].object.toString(), "P8");
}

TEST_F(TemplateRoute, ABookThatDoesNotMatchItsChecksumIsNeverKept)
{
    // The checksum has the usual form of 32 hexadecimal digits but doesn't belong to the served
    // book. The reply itself is therefore accepted, and only the comparison after the download can
    // turn the book down.
    service().write("service/materials/Template/template/101_HC_A4.xml",
                    templateReply("holiday_hc_a4.lortemplate", "0123456789abcdef0123456789abcdef",
                                  "{{BASE}}/materials/Template/data/holiday_hc_a4.lortemplate"));
    NewSelectStepBookPageController step(&host);
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    step.waitForTemplateDownload();
    EXPECT_EQ(requestsTo("/materials/Template/data/"), 1) << "fetched, then refused";
    EXPECT_FALSE(QFileInfo::exists(step.dataPath()));
    // The book must be gone under its final name and also under the ".download" name beside it, so
    // that no later visit can take a rejected file for a finished one.
    EXPECT_FALSE(QFileInfo::exists(step.dataPath() + ".download"));
    step.clickCreateBook();
    EXPECT_TRUE(posted.isEmpty()) << "no book to open: nothing is handed on";
    // One alert covers both the failed download and the click on Create.
    ASSERT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.alerts[0].contains("downloaded")) << host.alerts[0].toStdString();

    // An address outside this machine that is not https is never asked for.
    service().write("service/materials/Template/template/101_HC_A4.xml",
                    templateReply("holiday_hc_a4.lortemplate", "0123456789abcdef0123456789abcdef",
                                  "http://templates.example/holiday_hc_a4.lortemplate"));
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    step.waitForTemplateDownload();
    // The counter rises for the refused address too: one start from the first visit and one from
    // this one make 2.
    EXPECT_EQ(step.templateDownloadStarts(), 2);
    EXPECT_FALSE(QFileInfo::exists(step.dataPath()));
}

// Each case uses a new step and an empty alert list, so the counts belong to that case alone.
// "posted" isn't cleared between cases, because it must stay empty through all four.
TEST_F(TemplateRoute, FailedOrUnsafeTemplateRepliesLeaveCreateDisabledAndSaySo)
{
    // The four rows fail at different points: no reply file for the group, a list value other than
    // 0, text that doesn't parse, and a well-formed reply whose file name climbs out of its
    // folder.
    struct Case {
        const char* what;
        const char* group;
        QByteArray reply; // written for the group when not empty
    } cases[] = {
        {"unknown group", "999", {}},
        {"refused reply", "103", "<?xml version=\"1.0\"?><list value=\"1\"/>"},
        {"no XML", "104", "not a reply"},
        {"a name that is a path", "105",
         templateReply("../../escaped.lortemplate", "x", "{{BASE}}/materials/Template/data/holiday_hc_a4.lortemplate")},
    };
    for (const Case& c : cases) {
        // The first row writes nothing, so the service has no file from this test to answer with
        // for group 999.
        if (!c.reply.isEmpty())
            service().write(QString("service/materials/Template/template/%1_HC_A4.xml").arg(c.group), c.reply);
        host.alerts.clear();
        NewSelectStepBookPageController step(&host);
        step.setTempalteInfo(c.group, "HC", "A4", "GL", "Group");
        step.waitForTemplateDownload();
        EXPECT_FALSE(step.createBookButton()->isEnabled()) << c.what;
        for (MouseOverButton* b : step.buttons())
            EXPECT_FALSE(b->isEnabled()) << c.what;
        ASSERT_EQ(host.alerts.size(), 1) << c.what;
        EXPECT_TRUE(host.alerts[0].contains("could not be fetched")) << c.what;
        // The last case is a complete reply, so its item code may already be taken over when the
        // name is refused. The other three must leave it empty. The std::string makes this a
        // comparison of the text and not of two pointers.
        EXPECT_TRUE(step.itemCode().isEmpty() || std::string(c.what) == "a name that is a path") << c.what;
        EXPECT_TRUE(step.dataPath().isEmpty()) << c.what;
        EXPECT_EQ(step.templateDownloadStarts(), 0) << c.what;
        // The method is called directly, so it runs even though the button is disabled and must
        // itself refuse to post.
        step.clickCreateBook();
        EXPECT_TRUE(posted.isEmpty()) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(LORMaterialPaths::groupListFolder() + "/../../escaped.lortemplate"));
    // Query values go out percent-encoded.
    NewSelectStepBookPageController step(&host);
    // Unencoded, "a&b" would end the value at "a" and start a new parameter "b". Encoded it reads
    // "a%26b", and the plain "&" after it is the real separator. The last request is taken because
    // the loop above has already made others.
    step.setTempalteInfo("a&b", "HC", "A4", "GL", "Group");
    EXPECT_TRUE(requestsOf("GETTEMPLATE").last().contains("GROUP_ID=a%26b&")) << requestsOf("GETTEMPLATE").last().toStdString();
}

// One step object serves both routes, so setBookType has to undo what the template visit left
// behind: the item code, the single enabled page count and the ready Create button.
TEST_F(TemplateRoute, NewBookRouteClearsTheTemplate)
{
    NewSelectStepBookPageController step(&host);
    step.setTempalteInfo("101", "HC", "A4", "GL", "Holiday");
    step.setBookType("HC", "A4", "GL");
    EXPECT_TRUE(step.itemCode().isEmpty());
    EXPECT_FALSE(step.createBookButton()->isEnabled());
    for (MouseOverButton* b : step.buttons())
        EXPECT_TRUE(b->isEnabled());
}

// ---- the type and size steps on the template route ------------------------------------------------

TEST_F(TemplateRoute, TypeAndSizeStepsKeepToTheTemplatesSizes)
{
    W window(&host);
    NewSelectStepBookTypeController* types = window.bookTypeStep();
    // The cases below rely on this order: button 0 is hard cover (HC) and button 1 is soft cover
    // (SC).
    ASSERT_EQ(types->buttons().size(), 2u);
    // The map leads from book type to size to shape. A type is enabled if one of its sizes has the
    // wanted shape: "VERTICAL" is found only under HC, "SQUARE" only under SC, and "HORIZONTAL"
    // under neither, so both buttons go off.
    const QVariantMap sizes{{"HC", QVariantMap{{"A4", "VERTICAL"}}}, {"SC", QVariantMap{{"SQ21", "SQUARE"}}}};
    struct Case {
        const char* shape;
        bool hardCover, softCover;
    } cases[] = {{"VERTICAL", true, false}, {"SQUARE", false, true}, {"HORIZONTAL", false, false}};
    for (const Case& c : cases) {
        types->setTemplateInfo(c.shape, sizes);
        EXPECT_EQ(types->buttons()[0]->isEnabled(), c.hardCover) << c.shape;
        EXPECT_EQ(types->buttons()[1]->isEnabled(), c.softCover) << c.shape;
        EXPECT_EQ(types->detailsButtons()[0]->isEnabled(), c.hardCover) << c.shape;
    }
    // The last case disabled both types, so an enabled soft cover here can only come from this
    // call.
    types->enableAllButtons();
    EXPECT_TRUE(types->buttons()[1]->isEnabled());

    // On the size step a size the template does not have for the shape is shown, disabled.
    NewSelectStepBookSizeController* size = window.bookSizeStep();
    // The sizes have to be read first, since setTemplateInfo enables or disables the buttons made
    // from them.
    ASSERT_TRUE(size->readBookSizeXML("HC", "VERTICAL"));
    // The template has A4 here, but as "SQUARE". Matching the size alone isn't enough, so the
    // vertical A4 button stays in the list and is disabled.
    size->setTemplateInfo("HC", "VERTICAL", QVariantMap{{"HC", QVariantMap{{"A4", "SQUARE"}}}});
    ASSERT_EQ(size->sizeList(0)->buttons().size(), 1u);
    EXPECT_FALSE(size->sizeList(0)->buttons()[0]->isEnabled());
    size->setTemplateInfo("HC", "VERTICAL", sizes);
    EXPECT_TRUE(size->sizeList(0)->buttons()[0]->isEnabled());
    EXPECT_EQ(size->tabView()->tabCount(), 0) << "the template's one shape: no strip";
}

// ---- the book-shape step -------------------------------------------------------------------------

TEST_F(TemplateRoute, ShapeStepShowsOfferedShapesAndCachesTheSamples)
{
    NewSelectStepBookShapeController step;
    step.resize(1290, 700);
    step.show();
    // A filter the group does not offer opens on its first offered shape.
    step.setBookShape("000", "101");
    // value(0) gives an empty string if no request was made, so the check fails cleanly instead of
    // reading past the end of the list.
    EXPECT_TRUE(requestsOf("GETTEMPLATEGROUP_DETAIL").value(0).endsWith("&PARAM=4208&GROUP_ID=101"));
    EXPECT_EQ(step.shapeArray(), (QStringList{"VERTICAL", "SQUARE"}));
    // Tab 0 is square, 1 vertical and 2 horizontal. The group lists "VERTICAL" first, so tab 1
    // opens, although square has the lower number.
    EXPECT_EQ(step.selectTabIndex(), 1);
    EXPECT_EQ(step.groupName(), "Holiday");
    EXPECT_EQ(step.bookSizeDict(), (QVariantMap{{"HC", QVariantMap{{"A4", "VERTICAL"}}},
                                                {"SC", QVariantMap{{"SQ21", "SQUARE"}}}}));
    EXPECT_EQ(step.groupData()->message(), "Templates for every page\nof a holiday book");
    EXPECT_EQ(step.downloadThreadStarts(), 1);
    ShapeStepController* vertical = step.shapeView(1);
    // The first picture can appear while others are still being fetched. The cache checks below
    // need all the files, so the wait also asks for the worker to have ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vertical->hasPageImage() && !step.isDownloadThreadRunning(); }, 120000));
    EXPECT_TRUE(vertical->hasPageTagImage());
    EXPECT_EQ(vertical->pageCount(), 3);
    EXPECT_FALSE(vertical->previousPageButton()->isVisible());
    // With three pages the clicks go from page 1 to 2, to 3, and then stay at 3, since the last
    // one must not run past the end.
    vertical->clickNextPageBtn();
    vertical->clickNextPageBtn();
    vertical->clickNextPageBtn();
    EXPECT_EQ(vertical->selectPageNo(), 3);
    EXPECT_FALSE(vertical->nextPageButton()->isVisible());
    const auto cache = LORGroupManager::cacheDataForGroup("101");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->detailChecksum(), "d101-1");
    // The record holds two maps for each shape, page pictures and page tags, each from page number
    // to local file. Both must name files that exist inside this group's own folder.
    for (const QVariant& shape : cache->detailInfoDict())
        for (const char* key : {"urlDict", "pageTagDict"})
            for (const QVariant& file : shape.toMap().value(key).toMap()) {
                EXPECT_TRUE(QFileInfo::exists(file.toString())) << file.toString().toStdString();
                EXPECT_TRUE(file.toString().startsWith(groupFolder("101") + "/detailInfo/"));
            }

    // A tab the group does not offer is ignored; Next on the vertical tab posts "VERTICAL".
    NotificationCenter::defaultCenter().post("SelectBookShapeTab", 2, {}, step.tabView());
    EXPECT_EQ(step.selectTabIndex(), 1);
    step.clickNextBtn();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].object.toString(), "VERTICAL");
    // Tab 0 is a shape the group offers, so the same notification that was ignored for tab 2 takes
    // effect here.
    NotificationCenter::defaultCenter().post("SelectBookShapeTab", 0, {}, step.tabView());
    EXPECT_EQ(step.selectTabIndex(), 0);

    // A second visit with the same checksum and every file there starts no download.
    const int samples = requestsTo("/materials/Template/samples/");
    // Three vertical and two square pages make 5, and each page has a picture and a tag, so 10
    // requests.
    EXPECT_EQ(samples, 10) << "three and two pages with their tags";
    step.setBookShape("VERTICAL", "101");
    EXPECT_EQ(step.downloadThreadStarts(), 1);
    EXPECT_EQ(requestsTo("/materials/Template/samples/"), samples);
    EXPECT_TRUE(step.shapeView(1)->hasPageImage()) << "shown from the cache at once";

    // A changed checksum replaces the cached samples in the same visit.
    const QString detail = service().dataFolder() + "/service/materials/Template/detail/101.xml";
    QFile file(detail);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the checksum text changes and the sample addresses stay the same, so any new request
    // can only come from the checksum.
    const QByteArray changed = file.readAll().replace("d101-1", "d101-2");
    file.close();
    service().write("service/materials/Template/detail/101.xml", changed);
    const QString stale = groupFolder("101") + "/detailInfo/stale.png";
    // The copy must be made before the next visit, while the cached source file is still there.
    // The reply names no "stale.png", so only clearing the folder can remove it.
    QFile::copy(cache->detailInfoDict().first().toMap().value("urlDict").toMap().first().toString(), stale);
    step.setBookShape("VERTICAL", "101");
    EXPECT_EQ(step.downloadThreadStarts(), 2);
    // This is checked before the wait below, so the old samples must be gone by the time
    // setBookShape returns.
    EXPECT_FALSE(QFileInfo::exists(stale));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !step.isDownloadThreadRunning(); }, 120000));
    // All 10 samples are fetched again, which brings the total to 20.
    EXPECT_EQ(requestsTo("/materials/Template/samples/"), samples * 2);
    // The record is looked up again, so this reads what the cache holds now and not the pointer
    // taken before the change.
    EXPECT_EQ(LORGroupManager::cacheDataForGroup("101")->detailChecksum(), "d101-2");
}

TEST_F(TemplateRoute, ShapeStepKeepsReplyNamesInsideTheGroupFolder)
{
    // The reply puts "../" parts in the places from which local names could be made: the shape of
    // the preview, the ends of the addresses and a page number. The group offers "HORIZONTAL"
    // properly, so the step still opens.
    service().write("service/materials/Template/detail/106.xml",
                    "<?xml version=\"1.0\"?><list value=\"0\"><item><group_id>106</group_id><group_name>Odd</group_name>"
                    "<checksum>1</checksum><bookshape><bp>HORIZONTAL</bp></bookshape>"
                    "<booksize booktype=\"HC\"><bs bookshape=\"HORIZONTAL\">A4</bs></booksize>"
                    "<preview bookshape=\"../../../escape\"><pagethumbnail no=\"1\" url=\"{{BASE}}/a/../../x.png\" "
                    "pagetag=\"{{BASE}}/materials/Template/groups/..\"/><pagethumbnail no=\"../2\" url=\"u\" pagetag=\"t\"/>"
                    "</preview><preview bookshape=\"HORIZONTAL\"/></item></list>");
    NewSelectStepBookShapeController step;
    step.setBookShape("HORIZONTAL", "106");
    // A group offering only the horizontal shape opens on tab 2.
    EXPECT_EQ(step.selectTabIndex(), 2);
    // The worker is stopped before the cache is read and the folder walked, so no file can appear
    // halfway through.
    step.stopDownloadThread();
    const QVariantMap local = LORGroupManager::cacheDataForGroup("106")->detailInfoDict();
    // The odd shape name remains as a key of the map. What matters is that the files kept under it
    // stay in the group folder.
    ASSERT_EQ(local.size(), 2);
    const QVariantMap escape = local.value("../../../escape").toMap();
    // The preview lists pages "1" and "../2", and only the first is kept.
    EXPECT_EQ(escape.value("urlDict").toMap().size(), 1) << "a page number that is a path is left out";
    for (const char* key : {"urlDict", "pageTagDict"})
        for (const QVariant& file : escape.value(key).toMap())
            EXPECT_TRUE(QFileInfo(file.toString()).absoluteFilePath().startsWith(groupFolder("106") + "/detailInfo/"))
                << file.toString().toStdString();
    // The walk covers files and folders at every depth of the material folder, so an empty folder
    // with the odd name, made outside "detailInfo", would be noticed too.
    QDirIterator all(KROUtilsPaths::materialListPath(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString entry = all.next();
        EXPECT_FALSE(entry.contains("escape") && !entry.startsWith(groupFolder("106") + "/detailInfo/")) << entry.toStdString();
    }
}

// ---- the group step and its grid -----------------------------------------------------------------

TEST_F(TemplateRoute, GroupStepFiltersAndHandsOnTheClickedGroup)
{
    NewSelectStepTemplateController step(&host);
    step.resize(1290, 700);
    step.show();
    ASSERT_EQ(step.categoryButtons().size(), 2u);
    EXPECT_TRUE(step.categoryButtons()[0]->isChecked());
    EXPECT_EQ(step.bookTypeArray().size(), 3);
    // The list is asked for when the dialog is shown. With no filter chosen yet, all four values
    // go out as "000".
    step.displayDialog();
    ASSERT_EQ(requestsOf("GETTEMPLATEGROUP_LIST").size(), 1);
    EXPECT_TRUE(requestsOf("GETTEMPLATEGROUP_LIST")[0].endsWith("&CATEGORYID=000&BTYPE=000&BSHAPE=000&BSIZE=000"));
    step.setbookType("HC");
    step.setbookType("HC");
    // displayDialog made the first request and the change from "000" to "HC" the second. The
    // repeated "HC" adds none.
    EXPECT_EQ(requestsOf("GETTEMPLATEGROUP_LIST").size(), 2) << "the same type again asks nothing";
    step.categoryButtons()[1]->click();
    // Changing the category keeps the book type chosen before, so "HC" is still in the query.
    EXPECT_TRUE(requestsOf("GETTEMPLATEGROUP_LIST").last().endsWith("&CATEGORYID=001&BTYPE=HC&BSHAPE=000&BSIZE=000"));
    EXPECT_FALSE(step.categoryButtons()[0]->isChecked());
    NewTemplateThumbnailView* grid = step.thumbView();
    // Only the holiday group is listed under travel.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto items = grid->templateItems();
        return items.size() == 1 && items[0]->templateGroupData()->groupID() == "101";
    }, 120000));
    step.categoryButtons()[0]->click();
    EXPECT_TRUE(requestsOf("GETTEMPLATEGROUP_LIST").last().endsWith("&CATEGORYID=000&BTYPE=HC&BSHAPE=000&BSIZE=000"));

    // The size is tested first, so items[1] is never read from a shorter list while the grid is
    // still filling. Waiting for made thumbnails also lets the cells settle before a click
    // position is taken from them.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto items = grid->templateItems();
        return items.size() == 2 && items[0]->isMakeThumbnail() && items[1]->isMakeThumbnail();
    }, 120000));
    // The second group of the list, wherever its cell is.
    for (const auto& item : grid->templateItems()) {
        if (item->templateGroupData()->groupID() != "102")
            continue;
        QTest::mouseClick(grid, Qt::LeftButton, {}, item->thumbnailDisps().backRect.center().toPoint());
    }
    ASSERT_EQ(posted.size(), 1);
    // The type is the filter set above, and the shape is still "000" because none was chosen.
    EXPECT_EQ(posted[0].userInfo, (QVariantMap{{"groupID", "102"}, {"booktype", "HC"}, {"shape", "000"}}));
}

// 30 groups, three rows of seven on screen: the cells on screen are fetched and made first, and
// after a scroll the newly visible ones go ahead of the rest.
TEST_F(TemplateRoute, GridAsksForTheVisibleThumbnailsFirst)
{
    // Makes groups 200 to 229. For i = 7 the item has the file g07.png, identifier 207, the name
    // "Group 07" and the tip "Tip 07". The padding to two digits makes the sorted names follow the
    // numbers.
    QByteArray list = "<?xml version=\"1.0\"?><list value=\"0\">";
    for (int i = 0; i < 30; ++i)
        list += QString("<item><thumbnail>{{BASE}}/materials/Template/groups/g%1.png</thumbnail><group_id>%2</group_id>"
                        "<group_name>Group %1</group_name><checksum>1</checksum><tips>Tip %1</tips></item>")
                    .arg(i, 2, 10, QChar('0'))
                    .arg(200 + i)
                    .toUtf8();
    service().write("service/materials/Template/grouplist.xml", list + "</list>");
    // The manager is declared before the scroll area, so it is destroyed after the grid that
    // points to it.
    LORGroupManager manager;
    ASSERT_TRUE(manager.updateGroupTempalteList("000", "000", "000", "000"));
    // The queue starts with one entry per group. The test takes entries out by hand below, which
    // makes their order visible.
    ASSERT_EQ(manager.groupTempalteDataQueue()->count(), 30);

    QScrollArea scroll;
    scroll.resize(1210, 590);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new NewTemplateThumbnailView(QSize(1210, 590));
    // The scroll area takes ownership of the grid here, so the test must not delete it.
    scroll.setWidget(grid);
    grid->resize(1210, 590);
    scroll.show();
    grid->setGroupManager(&manager);
    grid->setGroupListArray(manager.getGroupTemplateList());
    grid->relist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->templateItems().size() == 30 && !grid->isMakingThumbnail(); }, 120000));
    // Takes up to n entries out of the queue for good and returns their names sorted. The order
    // inside one batch is therefore not checked, only which entries came out. An empty queue gives
    // fewer names.
    const auto takeNames = [&](int n) {
        QStringList names;
        for (int i = 0; i < n; ++i)
            if (const auto next = manager.groupTempalteDataQueue()->dequeue())
                names << next->dataID();
        names.sort();
        return names;
    };
    // A cell counts as visible as soon as part of it lies in the visible area, so rows cut off at
    // the edge are included.
    const auto visibleNames = [&] {
        QStringList names;
        for (const auto& item : grid->templateItems())
            if (item->thumbnailDisps().backRect.intersects(grid->visibleRect()))
                names << item->templateGroupData()->groupName();
        names.sort();
        return names;
    };
    // repaint paints at once, while update would wait for the event loop. The cells on screen have
    // thus been drawn before the queue is read.
    grid->repaint(grid->visibleRect().toAlignedRect());
    const QStringList top = visibleNames();
    // At seven to a row, 30 cells fill four rows and leave two in a fifth. At least two full rows
    // must show, but not all cells, or the order of the queue would prove nothing.
    ASSERT_GE(top.size(), 14);
    ASSERT_LT(top.size(), 30);
    EXPECT_TRUE(top.contains("Group 00"));
    EXPECT_FALSE(top.contains("Group 29"));
    // Five is fewer than the 14 or more visible cells, so at least nine top entries stay in the
    // queue for the check after the scroll.
    const QStringList firstFive = takeNames(5);
    for (const QString& name : firstFive)
        EXPECT_TRUE(top.contains(name)) << name.toStdString();

    // After a scroll the cells now on screen go first; the rest of the top waits behind them.
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    grid->repaint(grid->visibleRect().toAlignedRect());
    const QStringList bottom = visibleNames();
    ASSERT_TRUE(bottom.contains("Group 29"));
    // As many entries are taken as cells are on screen, and the two lists must be equal. This
    // works only if none of the five entries taken earlier is on screen now, since those have left
    // the queue.
    EXPECT_EQ(takeNames(int(bottom.size())), bottom);
    EXPECT_FALSE(takeNames(1).value(0).isEmpty()) << "the demoted top cells still wait";

    // Tool tips follow the cells on screen.
    grid->makeToolTip();
    ASSERT_FALSE(grid->toolTips().isEmpty());
    EXPECT_EQ(grid->toolTips()[0].second, "Tip 00");
    // The grid lets go of the manager before the local objects are destroyed.
    grid->setGroupManager(nullptr);
}

TEST_F(TemplateRoute, GridFailuresAreKeyedByGroupIdentifierAndClicksByReceivedIndex)
{
    // The reply lists 102 first; the grid orders its cells by thumbnail file name (101 first).
    service().write("service/materials/Template/grouplist.xml",
                    "<?xml version=\"1.0\"?><list value=\"0\">"
                    "<item><thumbnail>{{BASE}}/materials/Template/groups/group102.png</thumbnail><group_id>102</group_id>"
                    "<group_name>Same</group_name><checksum>1</checksum></item>"
                    "<item><thumbnail>{{BASE}}/materials/Template/groups/group101.png</thumbnail><group_id>101</group_id>"
                    "<group_name>Same</group_name><checksum>1</checksum></item></list>");
    LORGroupManager manager;
    ASSERT_TRUE(manager.updateGroupTempalteList("000", "000", "000", "000"));
    NewTemplateThumbnailView grid(QSize(1210, 590));
    grid.resize(1210, 590);
    grid.show();
    grid.setGroupListArray(manager.getGroupTemplateList());
    grid.relist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.templateItems().size() == 2 && !grid.isMakingThumbnail(); }, 120000));
    // Entry 0 is the first group received, 102, although the grid shows it in the second cell.
    // Passing false reports that its thumbnail failed.
    grid.setNeedDisplayThumbnail(manager.getGroupTemplateList()[0], false);
    EXPECT_TRUE(grid.isErrData("102"));
    EXPECT_FALSE(grid.isErrData("101")) << "a group of the same name is another group";

    const auto cells = grid.viewArray();
    ASSERT_EQ(cells.size(), 2);
    // The grid hands out its cells as base items. The cast gives null for any other kind, which
    // the next line catches.
    const auto firstCell = std::dynamic_pointer_cast<LORNewTempalteThumbItem>(cells[0]);
    ASSERT_TRUE(firstCell);
    EXPECT_EQ(firstCell->templateGroupData()->groupID(), "101");
    QList<qint64> indexes;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The handle is declared after "indexes", to which its lambda refers, so it is destroyed
    // first.
    ObserverHandle watch(center, center.addObserver(NewTemplateThumbnailView::kSelectTemplate,
                                                    [&](const Notification& n) { indexes << n.object.toLongLong(); }));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, firstCell->thumbnailDisps().backRect.center().toPoint());
    // Group 101 sits in the first cell but was second in the reply, so the click reports 1 and not
    // 0.
    EXPECT_EQ(indexes, (QList<qint64>{1}));
    EXPECT_EQ(grid.selectCount(), 0) << "a click selects nothing";

    // A new listing forgets the failures.
    grid.relist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.isErrData("102"); }, 120000));
}

// Sets state of both kinds, the two records and the item's own flag and rotation, to show what
// survives. An archive keeps only the records. A copy also keeps the rotation of 90, but neither
// keeps the made-thumbnail flag.
TEST(TemplateThumbItem, ArchiveAndCopyKeepTheTwoRecordsAndNothingElse)
{
    auto group = std::make_shared<LORTemplateGroupData>();
    group->setGroupID("101");
    group->setGroupName("Holiday");
    group->setIsNewly(true);
    auto cache = std::make_shared<LORTemplateGroupCacheData>();
    // No file is made at this path, so the item can be asked for a thumbnail it has nothing to
    // build from.
    const QString thumbnailPath = StandardFolders::runTemporaryFolder() + QStringLiteral("/none/group101.png");
    cache->setThumbnailPath(thumbnailPath);
    cache->setDataChecksum("abc");
    LORNewTempalteThumbItem item;
    item.setTemplateGroupData(group);
    item.setTemplateGroupCacheData(cache);
    item.setMakeThumbnailFlag(true);
    item.setRotate(90);
    // The pointers themselves are compared, so equal contents in another record would not pass.
    EXPECT_EQ(item.templateGroupData(), group) << "kept, not copied";
    EXPECT_EQ(item.fileName(), "group101.png");
    EXPECT_EQ(item.dataID(), "group101.png");
    EXPECT_FALSE(item.makeSmallThumbnailForced(true)) << "no file: stays as it was";

    KeyedArchiver archiver;
    item.encodeWithCoder(archiver);
    const KeyedUnarchiver reader(archiver.encodedData());
    LORNewTempalteThumbItem decoded;
    ASSERT_TRUE(decoded.initWithCoder(reader));
    EXPECT_EQ(decoded.templateGroupData()->groupName(), "Holiday");
    EXPECT_TRUE(decoded.templateGroupData()->isNewly());
    EXPECT_EQ(decoded.templateGroupCacheData()->dataChecksum(), "abc");
    EXPECT_EQ(decoded.filePath(), thumbnailPath);
    EXPECT_FALSE(decoded.isMakeThumbnail());
    EXPECT_EQ(decoded.rotate(), 0) << "the base item's fields are not archived";

    // The copy comes back as a base item owned by "copied". The cast pointer below only looks into
    // it and must not outlive it.
    const std::unique_ptr<BaseThumbnailItem> copied = item.copy();
    auto* copy = dynamic_cast<LORNewTempalteThumbItem*>(copied.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->templateGroupData(), group) << "a copy has its own records";
    EXPECT_EQ(copy->templateGroupData()->groupID(), "101");
    EXPECT_FALSE(copy->isMakeThumbnail());
    EXPECT_EQ(copy->rotate(), 90);
    EXPECT_EQ(copy->indicator(), nullptr);
}

// ---- the whole route through the window ----------------------------------------------------------

TEST_F(TemplateRoute, WindowRouteFromGroupToATemplateResult)
{
    W window(&host);
    window.changeScreenType(4);
    window.show();
    window.topStep()->pushTemplateCreateBtn();
    ASSERT_EQ(window.currentTab(), W::kTemplate);
    EXPECT_FALSE(window.bookTypePopup()->isHidden());
    EXPECT_EQ(window.bookTypePopup()->count(), 3);
    EXPECT_EQ(window.bookShapePopup()->itemData(1).toString(), "VERTICAL");
    // The argument is the position in the pop-up, whose entry 1 was just shown to hold "VERTICAL".
    window.selectBookShape(1);
    EXPECT_EQ(window.templateStep()->bookShape(), "VERTICAL");

    NewTemplateThumbnailView* grid = window.templateStep()->thumbView();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto items = grid->templateItems();
        return items.size() == 2 && items[0]->isMakeThumbnail() && items[1]->isMakeThumbnail() && !grid->isMakingThumbnail();
    }, 120000));
    // If group 101 were missing, nothing would be clicked, and the check of the current tab below
    // would stop the test.
    for (const auto& item : grid->templateItems())
        if (item->templateGroupData()->groupID() == "101")
            QTest::mouseClick(grid, Qt::LeftButton, {}, item->thumbnailDisps().backRect.center().toPoint());
    ASSERT_EQ(window.currentTab(), W::kBookShape);
    EXPECT_TRUE(window.bookTypePopup()->parentWidget()->isHidden()) << "the pop-ups belong to the group step";
    // The shape chosen in the pop-up is carried along, so the step opens on the vertical tab.
    EXPECT_EQ(window.bookShapeStep()->selectTabIndex(), 1);
    window.bookShapeStep()->shapeView(1)->nextButton()->click();

    // These checks end the test at the first step that doesn't open, since the button positions
    // used later hold only on the right tab.
    ASSERT_EQ(window.currentTab(), W::kBookType);
    ASSERT_EQ(window.bookTypeStep()->buttons().size(), 2u);
    EXPECT_TRUE(window.bookTypeStep()->buttons()[0]->isEnabled()) << "hard cover has a vertical size";
    EXPECT_FALSE(window.bookTypeStep()->buttons()[1]->isEnabled()) << "soft cover has none";
    window.bookTypeStep()->buttons()[0]->click();
    ASSERT_EQ(window.currentTab(), W::kBookSize);
    ASSERT_EQ(window.bookSizeStep()->sizeList(0)->buttons().size(), 1u);
    window.bookSizeStep()->sizeList(0)->buttons()[0]->click();
    ASSERT_EQ(window.currentTab(), W::kBookFinish);
    window.bookFinishStep()->buttons()[0]->click();
    ASSERT_EQ(window.currentTab(), W::kBookPage);
    // No page count is clicked here: the template's own is already on when the step opens.
    ASSERT_TRUE(window.bookPageStep()->createBookButton()->isEnabled());
    // There is no wait for the download before this click, yet the path in the result must name a
    // file that is already there.
    window.bookPageStep()->createBookButton()->click();

    ASSERT_FALSE(host.results.isEmpty());
    const QVariantMap result = host.results.last().toMap();
    EXPECT_EQ(result.value("NewOpenMode").toInt(), 1);
    EXPECT_EQ(result.value("itemcode").toString(), "5101");
    EXPECT_EQ(result.value("datapath").toString(), groupFolder("101") + "/data/holiday_hc_a4.lortemplate");
    EXPECT_TRUE(QFileInfo::exists(result.value("datapath").toString()));
    // The first finish button was clicked, so its index is 0.
    EXPECT_EQ(result.value("bookFinishDict").toMap().value("index").toInt(), 0);
    EXPECT_EQ(window.retCode(), 1);
}

} // namespace

namespace {

TEST_F(TemplateRoute, LeavingTheRouteEndsItsWorkers)
{
    W window(&host);
    window.changeScreenType(1);
    // Posts by hand what a click on group 101 would send, with type and shape left at "000". This
    // takes the window straight to the shape step and starts its download.
    NotificationCenter::defaultCenter().post("NextPageView", QVariant(), {{"groupID", "101"}, {"booktype", "000"}, {"shape", "000"}});
    ASSERT_EQ(window.currentTab(), W::kBookShape);
    EXPECT_EQ(window.bookShapeStep()->downloadThreadStarts(), 1);
    // The change comes while the samples may still be on their way. Nothing is waited for
    // afterwards, so both workers must have ended by the time this call returns.
    window.changeScreenType(4);
    EXPECT_FALSE(window.isTemplateBook());
    EXPECT_FALSE(window.bookShapeStep()->isDownloadThreadRunning());
    EXPECT_FALSE(window.templateStep()->groupManager()->isDownloadThreadRunning());
}

} // namespace
