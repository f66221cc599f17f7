// The box-layout grid and its items: which user layouts it lists and in what order, the previews
// made for the active page, the flags that travel with a drag and the drag itself.
#include "../TabMenuTestSupport.h"
#include "BoxLayoutTestSupport.h"
#include "foundation/AppServices.h"
#include "foundation/thumbnails/BoxLayoutDragItem.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "foundation/utils/KROUtils.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "services/KROConfigurationData.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"
#include "tabmenu/boxlayout/LORBoxThumbnailView.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::TempDir;

// Runs a real layout grid inside a scroll area against layout files written into the user layout
// folder. A test writes its files first and then calls list(), which starts the background
// listing, waits for it and returns what the grid shows; after that the test reads the items,
// draws the grid, drags from it or sends it mouse events. The page provider stands in for the open
// book with one 1000 x 800 page whose single box area "1" covers the whole page. The folder, the
// configuration and the notification center are shared beyond a single test, so the folder is
// emptied before and after each fixture test. The relocation test at the end needs no grid and
// checks how the starting value of one setting is chosen.
class BoxGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll.resize(600, 400);
        grid = new LORBoxThumbnailView;
        // The scroll area takes ownership of the grid here, which is why the fixture holds a plain
        // pointer and does not delete it.
        scroll.setWidget(grid);
        grid->setUserDataFlag(true);
        grid->setIsRecursive(true);
        // The provider reads hasPage at each call, so a test can withdraw the page after SetUp. It
        // ignores the page number it is given.
        grid->setPageProvider([this](qint64) -> std::optional<BoxLayoutPage> {
            if (!hasPage)
                return std::nullopt;
            return testing::layoutPage(testing::boxAreas("1", 0, 0, 1000, 800), {1000, 800});
        });
        grid->setActivePageNum(0);
        root = KROUtils::boxRootFolderPath();
        // Layouts left by an interrupted run would be listed along with the test's own and upset
        // the counts.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
    void TearDown() override { QDir(root).removeRecursively(); }

    // Lists the folder again and returns the shown paths relative to the root, in display order.
    // Files written after the call are not part of the result, so tests write first.
    QStringList list()
    {
        grid->makeBackgroundImageArray(root, true);
        EXPECT_TRUE(testing::spinUntil([&] { return !grid->isMakingThumbnail(); }));
        // The condition cannot become true, so this simply spins for 50 ms more and lets work that
        // follows the end of the listing arrive. Its result is ignored on purpose.
        testing::spinUntil([] { return false; }, 50);
        QStringList names;
        for (const auto& item : grid->viewArray())
            names << QDir(root).relativeFilePath(item->filePath());
        return names;
    }

    QScrollArea scroll;
    LORBoxThumbnailView* grid = nullptr;
    bool hasPage = true;
    QString root;
};

TEST_F(BoxGrid, ListsFittingUserLayoutsWithFavouritesLastAndOnce)
{
    // Each file stands for one rule: upper-case extension, wrong extension, hidden name, another
    // box area ("7"), unreadable content, nested folders, and the favourites folder with one name
    // that also exists outside it.
    testing::writeLayout(root + "/a.txt");
    testing::writeLayout(root + "/B.TXT");
    testing::writeLayout(root + "/other.ini");
    testing::writeLayout(root + "/.hidden.txt");
    testing::writeLayout(root + "/elsewhere.txt", "7");
    QFile::copy(root + "/a.txt", root + "/broken.txt");
    QFile broken(root + "/broken.txt");
    // Truncating drops the copied layout, so the file keeps a matching name but holds no layout
    // text.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no layout");
    broken.close();
    testing::writeLayout(root + "/Spring/c.txt");
    testing::writeLayout(root + "/Spring/Deep/d.txt");
    testing::writeLayout(root + "/Favorite/a.txt");
    testing::writeLayout(root + "/Favorite/f.txt");

    const QStringList shown = list();
    ASSERT_EQ(shown.size(), 5) << shown.join(", ").toStdString();
    // The four ordinary layouts are compared as a set, because their order among themselves is not
    // part of the rule; the position of the favourite is.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.begin() + 4),
              (QSet<QString>{"a.txt", "B.TXT", "Spring/c.txt", "Spring/Deep/d.txt"}));
    EXPECT_EQ(shown.last(), "Favorite/f.txt") << "favourites last, a name shown once";
    // The six are the five shown plus elsewhere.txt. The unreadable broken.txt and the repeated
    // Favorite/a.txt are in neither list.
    EXPECT_EQ(grid->thumbnailArray().size(), 6) << "a layout of another box area is listed, not shown";
    EXPECT_EQ(grid->activePageThumbnailArray().size(), 5);
    for (const auto& item : grid->activePageThumbnailArray())
        EXPECT_FALSE(item->layoutBox()->layoutBoxImage().isNull());

    // Without recursion the Spring folder and the favourites both drop out, which leaves the two
    // fitting files directly in the root.
    grid->setIsRecursive(false);
    const QStringList flat = list();
    EXPECT_EQ(QSet<QString>(flat.begin(), flat.end()), (QSet<QString>{"a.txt", "B.TXT"}));
}

TEST_F(BoxGrid, DrawsEachPreviewInItsCell)
{
    testing::writeLayout(root + "/a.txt", "1", {{5, 5, 40, 40}});
    ASSERT_EQ(list().size(), 1);
    // Grabbing paints the grid at once, and painting is what stores thumbRect, so this has to come
    // before the comparison with the cell below.
    const QImage shot = grid->grab().toImage();
    const auto item = grid->activePageThumbnailArray().front();
    const QRectF cell = grid->previewRect(item->thumbnailDisps().backRect, *item);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(item->thumbnailDisps().thumbRect, cell) << "the preview's rectangle is stored when drawn";
    // The preview: its white ground at the bottom right, its box near the top left.
    const QPoint ground = cell.bottomRight().toPoint() - QPoint(4, 4);
    // The layout's box spans 5 to 40 percent in both directions, so a point at 20 percent lies
    // well inside it, while the ground point near the opposite corner lies well outside.
    const QPoint inBox = cell.topLeft().toPoint() + QPoint(int(cell.width() * 0.2), int(cell.height() * 0.2));
    EXPECT_EQ(shot.pixel(ground), qRgb(255, 255, 255));
    EXPECT_NE(shot.pixel(inBox), qRgb(255, 255, 255)) << "the box is drawn where the layout puts it";
}

TEST_F(BoxGrid, ShowsNothingWithoutAnActivePage)
{
    testing::writeLayout(root + "/a.txt");
    hasPage = false;
    EXPECT_TRUE(list().isEmpty());
    // The provider would hand out a page even for -1, so the empty list in this half is due to the
    // grid's own check of the page number.
    grid->setActivePageNum(-1);
    hasPage = true;
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(BoxGrid, FlagsFollowThePaneAndTheConfiguration)
{
    testing::writeLayout(root + "/a.txt");
    ASSERT_EQ(list().size(), 1);
    auto item = grid->activePageThumbnailArray().front();
    // Keeping the previews from before the flips lets the test compare identity afterwards: a
    // redraw would give another object even if the pictures looked alike.
    const auto made = item->layoutBox()->previews();
    grid->reverseHorizontal(true);
    grid->reverseVertical(true);
    EXPECT_TRUE(item->horizontalReverse());
    EXPECT_TRUE(item->verticalReverse());
    // The horizontal flip counts 1 and the vertical flip 2, so both together choose preview 3.
    EXPECT_EQ(item->layoutBox()->combinationIndex(), 3);
    EXPECT_EQ(item->layoutBox()->previews(), made) << "no preview is made again";

    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    // The two settings get opposite values in each round, so an item flag that read the other
    // one's entry would fail. Entry 3 feeds dispose and entry 2 feeds aspectRatio.
    for (bool on : {true, false}) {
        data.setConfigurationBoolData(on, KROConfigurationData::kBox, 3);
        data.setConfigurationBoolData(!on, KROConfigurationData::kBox, 2);
        grid->setReArrangeBoxFlag();
        grid->setAspectRatioFlag();
        EXPECT_EQ(item->dispose(), on);
        EXPECT_EQ(item->aspectRatio(), !on);
    }
}

TEST_F(BoxGrid, DragCarriesTheLayoutAndItsFlagsButNoPreview)
{
    testing::writeLayout(root + "/a.txt");
    ASSERT_EQ(list().size(), 1);
    // The drag picture and the drag data are both made for the selection, so a layout has to be
    // selected first.
    grid->setSelIndexArrayPtr({0});
    grid->reverseHorizontal(true);
    auto item = grid->activePageThumbnailArray().front();
    item->setDispose(true);
    item->setAspectRatio(true);

    const QImage picture = grid->draggImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_LE(std::max(picture.width(), picture.height()), 160);

    const std::unique_ptr<QMimeData> data = grid->newDragPasteboardData();
    const QByteArray bytes = data->data(ThumbnailDragPayload::mimeType("BoxThumbnailDragging"));
    ASSERT_FALSE(bytes.isEmpty());
    // The same bytes are decoded twice, since both receivers have to understand one payload
    // although they build different item types.
    for (int receiver = 0; receiver < 2; ++receiver) {
        // The page editing view decodes into the plain drag item, the grid into its own items.
        const auto decoded = ThumbnailDragPayload::decode("BoxThumbnailDragging", bytes, [&]() -> std::unique_ptr<BaseThumbnailItem> {
            if (receiver == 0)
                return std::make_unique<BoxLayoutDragItem>();
            return std::make_unique<LORBoxThumbnailItem>();
        });
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->items.size(), 1u);
        BoxLayoutDragFields fields;
        if (receiver == 0) {
            // The cast relies on the factory above having made this very type for receiver 0; the
            // two branches have to stay in step.
            fields = static_cast<const BoxLayoutDragItem&>(*decoded->items.front()).fields();
        } else {
            const auto& copy = static_cast<const LORBoxThumbnailItem&>(*decoded->items.front());
            EXPECT_EQ(copy.layoutBox(), nullptr) << "a decoded item has no preview maker";
            fields = copy.dragFields();
        }
        EXPECT_EQ(decoded->items.front()->filePath(), root + "/a.txt");
        EXPECT_TRUE(fields.horizontalReverse);
        // The vertical flip was left off while the other three flags were set, so a payload that
        // mixed up or merged the flags would show here.
        EXPECT_FALSE(fields.verticalReverse);
        EXPECT_TRUE(fields.dispose);
        EXPECT_TRUE(fields.aspectRatio);
        EXPECT_EQ(fields.boxInfoDic, *item->boxInfoDic());
    }
}

TEST_F(BoxGrid, APressPostsNoSelectionOnlyTheReleaseDoes)
{
    testing::writeLayout(root + "/a.txt");
    ASSERT_EQ(list().size(), 1);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    int selections = 0, applies = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The handles are declared after the counters their callbacks capture by reference, so they
    // are destroyed before the counters go out of scope.
    ObserverHandle selected(center, center.addObserver("SelectThumbnail", [&](const Notification&) { ++selections; }));
    ObserverHandle applied(center, center.addObserver("ApplyBoxNotification", [&](const Notification&) { ++applies; }));
    // The cell's centre is in the grid's own coordinates, as the mouse calls expect when the grid
    // is their target.
    const QPoint at = grid->viewArray().front()->thumbnailDisps().backRect.center().toPoint();

    QTest::mousePress(grid, Qt::LeftButton, {}, at);
    EXPECT_EQ(selections, 0) << "the press itself posts nothing";
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at);
    EXPECT_GT(selections, 0) << "the release posts the new selection";
    EXPECT_EQ(grid->selIndexes(), QList<qint64>{0});
    // One release may post more than one notice, so the double click is measured against this
    // count and not against a fixed number.
    const int afterRelease = selections;

    // A double click on a selected layout: no selection notice from the press and nothing applied.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), grid->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A hand-built event delivers the double click alone. QTest::mouseDClick would send presses
    // and releases too, and their notices would blur the count.
    QApplication::sendEvent(grid, &twice);
    QCoreApplication::processEvents();
    EXPECT_EQ(selections, afterRelease);
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(grid->selIndexes(), QList<qint64>{0});
}

TEST(BoxRelocation, UserSettingThenSystemSettingsThenOn)
{
    testing::FakeAppServices& services = testing::FakeAppServices::shared();
    const QVariantMap savedSettings = services.systemSettings;
    // The language id picks the system settings entry: "de" leads to BOX_DE, so a value under
    // BOX_EN has no effect in the cases below.
    UserDefaults::standard().setObject("language", QVariantMap{{"id", "de"}});
    KROConfigurationData& data = KROConfigurationData::sharedInstance();
    struct Case {
        std::optional<bool> stored;
        QVariantMap settings;
        bool expected;
    };
    // The first two cases store a user setting that contradicts the system setting, and the user's
    // wins. The third has no user setting, so "0" turns relocation off. The last two find no value
    // for the language and end up on.
    const Case cases[] = {
        {true, QVariantMap{{"BOX_DE", QVariantMap{{"AUTORELOCATION", "0"}}}}, true},
        {false, QVariantMap{{"BOX_DE", QVariantMap{{"AUTORELOCATION", "1"}}}}, false},
        {std::nullopt, QVariantMap{{"BOX_DE", QVariantMap{{"AUTORELOCATION", "0"}}}}, false},
        {std::nullopt, QVariantMap{{"BOX_EN", QVariantMap{{"AUTORELOCATION", "0"}}}}, true},
        {std::nullopt, QVariantMap{{"BOX_DE", QVariantMap{}}}, true},
    };
    for (const Case& c : cases) {
        // The previous round stored a value, which would count as the user's own setting in this
        // round.
        data.deleteConfigurationData(KROConfigurationData::kBox, 3);
        if (c.stored)
            data.setConfigurationBoolData(*c.stored, KROConfigurationData::kBox, 3);
        services.systemSettings = c.settings;
        LORBoxThumbnailView::storeInitialRelocation();
        EXPECT_EQ(data.configurationBoolData(KROConfigurationData::kBox, 3), c.expected);
    }
    // These stores are shared by the whole test program, so the entries made here are taken out
    // and the system settings put back.
    data.deleteConfigurationData(KROConfigurationData::kBox, 3);
    UserDefaults::standard().remove("language");
    services.systemSettings = savedSettings;
}

} // namespace
} // namespace lumora
