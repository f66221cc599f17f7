// The template selection window against the sample print service: its menus with and without a
// category list, the chosen template's information and page previews with the page buttons, and
// OK with the MD5-checked download of the template's data file.
#include "materials/MaterialServiceFixture.h"
#include "platform/StandardFolders.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/template/LORTemplateSelectWindowController.h"
#include "materials/template/LORTemplateThumbnailItem.h"
#include "materials/template/LORTemplateThumbnailView.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "materials/data/LORQueue.h"
#include "support/TestShots.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Builds one item of the served list. The page count goes both into the information's page field
// and into the number of page previews, so the two agree. Every item points at the same data file,
// which leaves the checksum as the only thing that decides whether a download is accepted.
QByteArray templateItem(const QByteArray& name, int pages, const QByteArray& checksum)
{
    QByteArray details;
    // Preview numbers start at 1: three pages give no="1" to no="3" with page1.png to page3.png,
    // and zero pages would leave the details empty.
    for (int page = 1; page <= pages; ++page)
        details += "<pagethumbnail no=\"" + QByteArray::number(page)
                   + "\">{{BASE}}/materials/Template/samples/101/vertical/page" + QByteArray::number(page)
                   + ".png</pagethumbnail>";
    // The message holds a backslash and the letter n, not a line break; the window test expects a
    // real line break from it. The item's own name and the "Book ..." name inside the info are
    // different texts, so a test can tell which one is shown.
    return "<item isactualdata=\"true\" categoryid=\"000\" newly=\"true\"><name>" + name
           + "</name><thumbnail>{{BASE}}/materials/Template/groups/group101.png</thumbnail>"
             "<data>{{BASE}}/materials/Template/data/holiday_hc_a4.lortemplate</data><datachecksum>"
           + checksum + "</datachecksum><tips>Tip of " + name + "</tips><itemcode>77</itemcode>"
                        "<title>{{BASE}}/materials/Template/samples/101/vertical/tag1.png</title>"
                        "<info><product>Hard cover A4</product><name>Book " + name + "</name><page>"
           + QByteArray::number(pages) + "</page><price>3200</price><message>One\\nTwo</message></info><details>"
           + details + "</details></item>";
}

class TemplateWindow : public lumora::testing::MaterialServiceFixture {
protected:
    // Replaces the whole list. The tests call it before they construct the window, so that its
    // listing finds these items.
    void writeItems(const QByteArray& items)
    {
        service().write("service/materials/Template/items.xml", "<?xml version=\"1.0\"?><list value=\"0\">" + items + "</list>");
    }
    // Chooses the cell of a template by clicking it.
    void choose(LORTemplateSelectWindowController& window, int cell)
    {
        LORTemplateThumbnailView* grid = window.thumbView();
        // The cell has to exist and thumbnail making has to be over before the click, since the
        // cell's rectangle is read right afterwards. On a timeout the assertion leaves only this
        // helper, and the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(grid->templateItems().size()) > cell && !grid->isMakingThumbnail(); }, 120000));
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->templateItems()[size_t(cell)]->thumbnailDisps().backRect.center().toPoint());
    }
    // Filled by the alert runner that a test installs; each test gets a fresh fixture and so
    // begins with an empty list.
    QStringList alerts;
};

TEST_F(TemplateWindow, WithoutACategoryListTheSortMenuOffersTheDigits)
{
    // A list element without entries, which leaves the category popup empty.
    service().write("service/materials/Template/category.xml", "<?xml version=\"1.0\"?><list value=\"1\"/>");
    LORTemplateSelectWindowController window;
    ASSERT_EQ(window.sortMenu()->actions().size(), 10);
    EXPECT_EQ(window.sortMenu()->actions()[3]->text(), "3");
    EXPECT_EQ(window.categoryPopup()->count(), 0);
    // The count is taken after construction, so a request made while the window was being built
    // does not matter. An equal count afterwards shows that neither selection asked for another
    // listing.
    const int lists = int(requestsOf("GETITEM").size());
    window.selectCategory(0);
    window.selectBookSize(0);
    EXPECT_EQ(requestsOf("GETITEM").size(), lists) << "no category and no size: choosing does nothing";
}

TEST_F(TemplateWindow, ChosenTemplateShowsItsInformationAndPages)
{
    // Cell 0 has one page and cell 1 has three, so the two choices below cover both states of the
    // page buttons.
    writeItems(templateItem("one.lortemplate", 1, "x") + templateItem("three.lortemplate", 3, "y"));
    LORTemplateSelectWindowController window;
    window.show();
    EXPECT_EQ(window.categoryPopup()->count(), 1);
    EXPECT_EQ(window.categoryID(), "000");
    EXPECT_EQ(window.bookSizeID(), "21");
    EXPECT_TRUE(window.isInfoViewHidden());
    ASSERT_TRUE(requestsOf("GETITEM").last().contains("CATEGORYID=000"));

    choose(window, 1);
    EXPECT_FALSE(window.isInfoViewHidden());
    // This is the name from the info element, not the file-like item name.
    EXPECT_EQ(window.detailText(0), "Book three.lortemplate");
    EXPECT_EQ(window.detailText(1), "3");
    EXPECT_EQ(window.detailText(3), "One\nTwo");
    EXPECT_EQ(window.pageText(), "1/3");
    // On the first of three pages button 0 is off and button 3 on. On the last page button 1 is on
    // and button 2 off, so the lower two lead back and the upper two forward.
    EXPECT_FALSE(window.pageButton(0)->isEnabled());
    EXPECT_TRUE(window.pageButton(3)->isEnabled());
    // The preview arrives through the event loop, so the test has to keep it running instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pageViewHasImage(); }, 10000)) << "the preview arrives and is shown";
    window.endButtonClicked();
    EXPECT_EQ(window.pageText(), "3/3");
    EXPECT_TRUE(window.pageButton(1)->isEnabled());
    EXPECT_FALSE(window.pageButton(2)->isEnabled());
    window.prevButtonClicked();
    // The index counts from 0 while the page text counts from 1: going back from "3/3" gives index
    // 1, the second page.
    EXPECT_EQ(window.pageIndex(), 1);
    EXPECT_TRUE(window.pageButton(2)->isEnabled());

    // One page preview: every page button off, page 1 of 1.
    choose(window, 0);
    // The window stood at index 1 of the other template; a new choice starts again at the first
    // page.
    EXPECT_EQ(window.pageText(), "1/1");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(window.pageButton(i)->isEnabled()) << i;
    EXPECT_EQ(window.bookItemCode(), "77");
    window.grab().save(lumora::testing::shotPath("template-select-window.png"));
    window.cancelButtonClicked();
    EXPECT_EQ(window.result(), 0);
}

// The grid: the list's order, tool tips only for templates with one, a failed thumbnail keeps the
// error picture and is not asked for again until the next listing, and the download entry.
TEST_F(TemplateWindow, GridKeepsTheListOrderAndItsFailures)
{
    // The names are in reverse alphabetical order, so a grid that sorted would put "a" first and
    // fail.
    writeItems(templateItem("b.lortemplate", 1, "x") + templateItem("a.lortemplate", 2, "y"));
    LORTemplateSelectWindowController window;
    window.show();
    LORTemplateThumbnailView* grid = window.thumbView();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto items = grid->templateItems();
        return items.size() == 2 && items[0]->isMakeThumbnail() && items[1]->isMakeThumbnail() && !grid->isMakingThumbnail();
    }, 120000));
    EXPECT_EQ(grid->templateItems()[0]->materialData()->materialName(), "b.lortemplate") << "no sorting";
    grid->makeToolTip();
    ASSERT_EQ(grid->toolTips().size(), 2);
    EXPECT_EQ(grid->toolTips()[1].second, "Tip of a.lortemplate");

    const auto first = grid->templateItems()[0];
    // Reports the thumbnail as failed directly, so no broken picture has to be served.
    grid->setNeedDisplayThumbnail(first->materialData(), false);
    EXPECT_TRUE(grid->isErrData("b.lortemplate"));
    // A visible widget paints before repaint() returns, so a request made by painting would
    // already be queued at the next check.
    grid->repaint();
    const auto queue = window.materialManager()->materialDataQueue("Template");
    // A missing queue and a queue without this name both count as not asked for.
    EXPECT_TRUE(!queue || queue->duplicateResult("b.lortemplate") == 0) << "a failed template is not asked for again";

    // The data file is missing: the download entry is offered for the selected template.
    ASSERT_TRUE(grid->selectAt(first->thumbnailDisps().backRect.center()));
    EXPECT_TRUE(grid->canDownload());
    EXPECT_FALSE(grid->selectAt(QPointF(-5, -5))) << "outside every cell nothing is selected";
    EXPECT_FALSE(grid->canDownload());
    // A new listing drops the error mark, and the wait covers the thumbnails being made again.
    grid->relist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->isErrData("b.lortemplate") && !grid->isMakingThumbnail(); }, 120000));
}

TEST_F(TemplateWindow, OkNeedsAChoiceAndKeepsOnlyAFileThatMatchesItsChecksum)
{
    // Computed from the sample file itself, so the good item keeps matching if that file is
    // replaced.
    const QByteArray md5 = KROUtilsFiles::getMD5(service().dataFolder()
                                                 + "/service/materials/Template/data/holiday_hc_a4.lortemplate")
                               .toLatin1();
    writeItems(templateItem("good.lortemplate", 1, md5) + templateItem("bad.lortemplate", 1, "0123456789abcdef0123456789abcdef"));
    LORTemplateSelectWindowController window;
    // Records the message in place of showing an alert, which would otherwise wait for an answer.
    window.setAlertRunner([this](const QString&, const QString& message, const QString&) { alerts << message; });
    window.show();
    window.okButtonClicked();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], "Choose a template first.");
    EXPECT_TRUE(window.isVisible());

    // A mismatching file: the download window refuses it, the error alert is answered, the window stays.
    choose(window, 1);
    // The timer must run before OK is clicked, because that call returns only after the alert is
    // closed. Its ticks arrive in the modal event loop, and the name check leaves the download
    // window alone.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (modal->objectName() == QLatin1String("LORMaterialErrorAlert"))
                modal->close();
    });
    answer.start(20);
    window.okButtonClicked();
    EXPECT_EQ(window.retCode(), 0);
    // Refusing the file also means that nothing remains at its destination path.
    EXPECT_FALSE(QFileInfo::exists(window.templateDataPath()));

    // The same window is used again, so this also shows that a refused download does not prevent a
    // later good one. The timer still runs: an unexpected alert would be closed and then show up
    // as a wrong return code.
    choose(window, 0);
    window.okButtonClicked();
    EXPECT_EQ(window.retCode(), 1);
    EXPECT_EQ(window.result(), 1);
    ASSERT_TRUE(QFileInfo::exists(window.templateDataPath()));
    EXPECT_EQ(KROUtilsFiles::getMD5(window.templateDataPath()).toLatin1(), md5);
    EXPECT_EQ(window.templateBookName(), "Book good.lortemplate");
}

TEST(TemplateThumbItemArchive, KeepsTheTwoRecordsAndNothingElse)
{
    auto material = std::make_shared<LORMaterialData>();
    material->setMaterialName("a.lortemplate");
    material->setBookName("A");
    auto cache = std::make_shared<LORMaterialCacheData>();
    // The path lies in a folder that the test never creates; only the text has to survive the
    // archive.
    const QString dataPath = StandardFolders::runTemporaryFolder() + QStringLiteral("/none/a.lortemplate");
    cache->setDataPath(dataPath);
    LORTemplateThumbnailItem item;
    item.setMaterialData(material);
    item.setMaterialCacheData(cache);
    item.setRotate(180);
    // Compares the shared pointers, that is the object addresses, not the contents.
    EXPECT_NE(item.materialData(), material) << "the setters keep copies";
    EXPECT_EQ(item.dataID(), "a.lortemplate");
    KeyedArchiver archiver;
    item.encodeWithCoder(archiver);
    const KeyedUnarchiver reader(archiver.encodedData());
    LORTemplateThumbnailItem decoded;
    ASSERT_TRUE(decoded.initWithCoder(reader));
    EXPECT_EQ(decoded.materialData()->bookName(), "A");
    EXPECT_EQ(decoded.filePath(), dataPath);
    // The rotation of 180 is not archived, so the decoded item has the initial 0.
    EXPECT_EQ(decoded.rotate(), 0);
}

} // namespace
