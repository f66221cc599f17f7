// The box-layout pane: the apply payload, the tool bar rows, following the page by its file id,
// the flips and automatic relocation from its buttons, and removing empty fixed boxes.
#include "../TabMenuTestSupport.h"
#include "BoxLayoutTestSupport.h"
#include "foundation/controls/MouseOverButton.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "platform/NotificationCenter.h"
#include "services/KROConfigurationData.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"
#include "tabmenu/boxlayout/LORBoxView.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Exercises the whole box-layout pane from outside, through notifications, its buttons and the
// grid inside it. The fixture builds three pages with makePage and gives the grid a provider that
// turns a page number into layout data. show() posts a page as the shell would, the pane passes
// its number to the grid, the grid asks the provider, and settle() waits until the listing is
// done. Layout files therefore have to be written before show(). Results are read from the grid's
// items or from the notifications the pane posts in return.
std::unique_ptr<KROPageObject> makePage(qint64 number, const QString& fileId)
{
    const QString rect = QStringLiteral("{{0, 0}, {1000, 800}}");
    const QVariantMap info{
        {"WhiteBase", QVariantMap{{"Size", "{1000, 800}"}, {"DPI", "254"}, {"OriginCoord", "{0, 0}"}}},
        {"FillArea", QVariantList{}},
        {"DataFile_ID", fileId},
        {"Document_Name", "Page"},
        {"BoxArea", QVariantList{QVariantMap{
                        {"BoxArea", "1"},
                        {"BoxMountArea", QVariantList{QVariantMap{
                                             {"Offset", "0"}, {"BoxMountAreaBox", rect}, {"BoxMountAreaMax", rect}}}}}}}};
    return std::make_unique<KROPageObject>(number, info, nullptr, false);
}

class BoxPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = KROUtils::boxRootFolderPath();
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        pane = std::make_unique<LORBoxView>();
        pane->resize(900, 300);
        // Each page's number equals its place in the vector, which the provider uses as an index.
        // Pages 1 and 2 share a file id on purpose, and page 0 has another.
        pages.push_back(makePage(0, "cover"));
        pages.push_back(makePage(1, "inner"));
        pages.push_back(makePage(2, "inner"));
        pane->boxThumbnailView()->setPageProvider([this](qint64 n) -> std::optional<BoxLayoutPage> {
            // Numbers outside the book give no page. This includes -1, which the grid holds once
            // the album has been deleted.
            if (n < 0 || size_t(n) >= pages.size())
                return std::nullopt;
            return BoxLayoutPage::fromPage(*pages[size_t(n)], {});
        });
    }
    void TearDown() override
    {
        // The pane goes first, because it was handed plain pointers to the pages and its grid
        // lists the folder removed next.
        pane.reset();
        QDir(root).removeRecursively();
    }
    void show(qint64 page)
    {
        // The page travels as a void pointer in the notification's info, and the fixture keeps
        // ownership. Whoever receives it has to cast it back to KROPageObject, so the pointer
        // stored here must be of exactly that type.
        NotificationCenter::defaultCenter().post(
            "SetPageObject", QVariant(), {{"page", QVariant::fromValue(static_cast<void*>(pages[size_t(page)].get()))}});
        settle();
    }
    // A failed assertion in here leaves only this helper; the calling test goes on and reports its
    // own failures as well.
    void settle()
    {
        LORBoxThumbnailView* grid = pane->boxThumbnailView();
        ASSERT_TRUE(testing::spinUntil([&] { return !grid->isMakingThumbnail(); }));
        testing::spinUntil([] { return false; }, 50);
    }
    // The names are sorted, so tests that use this say nothing about display order.
    QStringList shown() const
    {
        QStringList names;
        for (const auto& item : pane->boxThumbnailView()->viewArray())
            names << item->fileName();
        names.sort();
        return names;
    }

    QString root;
    std::vector<std::unique_ptr<KROPageObject>> pages;
    std::unique_ptr<LORBoxView> pane;
};

TEST_F(BoxPane, FollowsThePageButListsAgainOnlyForAnotherFileId)
{
    testing::writeLayout(root + "/a.txt");
    testing::writeLayout(root + "/b.txt");
    show(1);
    EXPECT_EQ(shown(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(pane->getPageFileId(), "inner");

    // The file disappears behind the pane's back. As long as the old name is still shown, the
    // folder has not been read again.
    QFile::remove(root + "/b.txt");
    show(2);
    EXPECT_EQ(pane->boxThumbnailView()->activePageNum(), 2);
    EXPECT_EQ(shown(), (QStringList{"a.txt", "b.txt"})) << "same page document: nothing listed again";

    // The cover has another file id, so this step reads the folder again and the removed file
    // finally drops out.
    show(0);
    EXPECT_EQ(pane->boxThumbnailView()->activePageNum(), 0);
    EXPECT_EQ(shown(), (QStringList{"a.txt"}));

    NotificationCenter::defaultCenter().post("DeleteCurrentAlbum");
    settle();
    EXPECT_EQ(pane->boxThumbnailView()->activePageNum(), -1);
    EXPECT_EQ(pane->pageObject(), nullptr);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(BoxPane, ApplyCarriesOneDictionaryPerSelectedLayoutInSelectionOrder)
{
    testing::writeLayout(root + "/a.txt");
    // The second layout gets a box of its own so that the two boxInfo dictionaries differ and a
    // swapped order is noticed.
    testing::writeLayout(root + "/b.txt", "1", {{20, 20, 80, 80}});
    show(1);
    LORBoxThumbnailView* grid = pane->boxThumbnailView();
    ASSERT_EQ(grid->viewArray().size(), 2);
    QVariantList posted;
    bool got = false;
    ObserverHandle watch(NotificationCenter::defaultCenter(),
                         NotificationCenter::defaultCenter().addObserver("ApplyBoxNotification", [&](const Notification& n) {
                             posted = n.object.toList();
                             got = true;
                         }));
    pane->apply();
    EXPECT_FALSE(got) << "nothing selected, nothing posted";

    // The setting is written without telling the pane, yet the posted entries are expected to
    // carry it as dispose.
    KROConfigurationData::sharedInstance().setConfigurationBoolData(true, KROConfigurationData::kBox, 3);
    pane->hantenLeftRight();
    // The second layout is selected before the first, so selection order and display order are
    // opposite.
    grid->setSelIndexArrayPtr({1, 0});
    pane->applyButton()->click();
    ASSERT_TRUE(got);
    ASSERT_EQ(posted.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QVariantMap entry = posted[i].toMap();
        // Because of the reversed selection, posted entry 0 belongs to view item 1 and entry 1 to
        // view item 0.
        const auto* item = dynamic_cast<const LORBoxThumbnailItem*>(grid->viewArray()[1 - i].get());
        EXPECT_EQ(entry.value("filepath").toString(), item->filePath());
        EXPECT_EQ(entry.value("dispose"), QVariant(true));
        EXPECT_EQ(entry.value("reverseLR"), QVariant(true));
        EXPECT_EQ(entry.value("reverseTB"), QVariant(false));
        EXPECT_EQ(entry.value("boxInfo").toMap(), *item->boxInfoDic());
    }
}

TEST_F(BoxPane, ButtonsFlipEveryLayoutAndSwitchRelocation)
{
    testing::writeLayout(root + "/a.txt");
    show(1);
    auto item = pane->boxThumbnailView()->activePageThumbnailArray().value(0);
    ASSERT_TRUE(item);
    pane->leftRightButton()->click();
    pane->topBottomButton()->click();
    EXPECT_TRUE(item->horizontalReverse());
    EXPECT_TRUE(item->verticalReverse());
    // A second click undoes the left-right flip and leaves the other one alone: the preview index
    // goes from 3 (1 + 2) back to 2.
    pane->leftRightButton()->click();
    EXPECT_FALSE(item->horizontalReverse());
    EXPECT_EQ(item->layoutBox()->combinationIndex(), 2);

    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    // The configuration is shared between tests, so the click is checked against whatever value it
    // finds, not against a fixed one.
    const bool before = data.configurationBoolData(KROConfigurationData::kBox, 3);
    pane->relocationButton()->click();
    EXPECT_EQ(data.configurationBoolData(KROConfigurationData::kBox, 3), !before);
    EXPECT_EQ(item->dispose(), !before);
    EXPECT_EQ(pane->relocationButton()->isChecked(), !before);

    // The preferences window changes it and says so.
    data.setConfigurationBoolData(before, KROConfigurationData::kBox, 3);
    // The true in this payload only names the setting that changed. The value comes from the
    // configuration: if it was off before the test, dispose has to go back to off despite the true
    // here.
    NotificationCenter::defaultCenter().post("changeValueFromOption", QVariant(),
                                             {{"kCategory_Box", QVariantMap{{"kBox_Relocation", true}}}});
    EXPECT_EQ(item->dispose(), before);
}

TEST_F(BoxPane, CancelPostsTheRemovalOfEmptyFixedBoxes)
{
    int posts = 0;
    ObserverHandle watch(NotificationCenter::defaultCenter(),
                         NotificationCenter::defaultCenter().addObserver("CancelBoxNotification",
                                                                         [&](const Notification& n) {
                                                                             // The notice carries no object, so its receiver has
                                                                             // to find the boxes to remove by itself.
                                                                             EXPECT_FALSE(n.object.isValid());
                                                                             ++posts;
                                                                         }));
    pane->cancelButton()->click();
    EXPECT_EQ(posts, 1);
}

TEST(BoxPaneToolBar, RowsFollowThePanesWidth)
{
    const QList<double> buttons{30, 30, 30, 30, 30, 30};
    struct Case {
        double width;
        int rows;
    };
    // Margin 10, buttons 180, pop-up 120.
    const Case cases[] = {{100, 3}, {189.5, 3}, {190, 2}, {309.5, 2}, {310, 1}, {900, 1}};
    // A limit belongs to the wider case: 10 + 180 + 120 = 310 still fits one row, while 309.5
    // needs two; 10 + 180 = 190 fits the buttons in one row, while 189.5 splits them. Three rows
    // is the most, even at 100.
    for (const Case& c : cases)
        EXPECT_EQ(LORBoxView::toolBarLineCount(c.width, 10, buttons, 120), c.rows) << c.width;

    // The fake is declared before the pane, so it is still installed while the pane is built and
    // destroyed.
    testing::InstalledTabMenuServices services;
    LORBoxView pane;
    pane.resize(60, 300);
    // A widget that has not been shown gets its resize event later, on showing, so the tool bar
    // has to be laid out by hand after each resize.
    pane.setToolBarFrame();
    EXPECT_EQ(pane.lineCount(), 3);
    pane.resize(900, 300);
    pane.setToolBarFrame();
    EXPECT_EQ(pane.lineCount(), 1);
}

} // namespace
} // namespace lumora
