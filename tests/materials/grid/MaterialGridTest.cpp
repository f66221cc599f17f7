// The material grid against the sample print service: list order, favourites order, download
// states, visible cells first, the error list, the context-menu commands and the keyboard.
#include "materials/MaterialServiceFixture.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialManagerDelegate.h"
#include "materials/data/LORMaterialPaths.h"
#include "materials/data/LORQueue.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "materials/grid/LORThumbnailPaneHost.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "support/MarkerPicture.h"
#include "support/SpinUntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <thread>
#include <vector>

namespace lumora {
namespace {

using testing::MaterialServiceFixture;
using testing::spinUntil;

constexpr qint64 kIllust = LORMaterialKind::kIllust;

// The grid in the pane shape it lives in: a scroll area inside a widget that answers for the pane.
class TestPane : public QWidget, public LORThumbnailPaneHost {
public:
    explicit TestPane(LORTabMenuThumbnailView* grid, qint64 viewType = 3) : viewType_(viewType)
    {
        // The scroll area takes ownership of the grid in setWidget, so destroying the pane deletes
        // the grid as well. The fixture therefore keeps only a plain pointer to it.
        auto* layout = new QVBoxLayout(this);
        scroll = new QScrollArea(this);
        scroll->setWidget(grid);
        layout->addWidget(scroll);
        scroller = new QScrollBar(Qt::Horizontal, this);
        scroller->setRange(0, 10000);
        resize(420, 300);
    }
    void waitTumbnail() override { ++waits; }
    // The count is what tests wait on: it goes up when the grid reports a finished listing to its
    // pane.
    void updateTumbnail() override { ++updates; }
    void horizonScrollUpdate() override {}
    QScrollBar* scrollerHorizon() const override { return scroller; }
    qint64 viewType() const override { return viewType_; }

    QScrollArea* scroll = nullptr;
    QScrollBar* scroller = nullptr;
    int waits = 0;
    int updates = 0;
    qint64 viewType_;
};

class AnsweringGrid : public LORTabMenuThumbnailView {
public:
    // Stops the threads while this object is still whole. Once this destructor has ended, virtual
    // calls would reach the base class and no longer the overrides below.
    ~AnsweringGrid() override { stopWorkers(); }
    bool answer = true;
    int questions = 0;
    int writeFailures = 0;

protected:
    bool keepsListOrder() const override { return true; }
    // Answers in place of a dialog, which would block the test, and counts how often the user
    // would have been asked.
    bool confirmRemoveFavorites() override
    {
        ++questions;
        return answer;
    }
    void showFavoritesWriteFailed() override { ++writeFailures; }
};

// Hands the manager's thumbnail reports to the grid, as the tab window does.
class GridDelegate : public LORMaterialManagerDelegate {
public:
    explicit GridDelegate(LORTabMenuThumbnailView* grid) : grid_(grid) {}
    void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64, bool success) override
    {
        // There is no null check, so a delegate made with a null grid must be replaced before it
        // is given to the manager.
        grid_->setNeedDisplayThumbnail(material, success);
    }
    void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}
    void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>&, const QString&, bool) override {}

private:
    LORTabMenuThumbnailView* grid_;
};

QStringList names(const LORTabMenuThumbnailView& grid)
{
    QStringList result;
    // An entry of another type is left out, so a position in the result equals the grid index only
    // while every cell holds a material item, as it does in these tests.
    for (const auto& base : grid.viewArray())
        if (const auto item = std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(base))
            result << item->materialName();
    return result;
}

std::shared_ptr<LORTabMenuThumbnailItem> itemAt(const LORTabMenuThumbnailView& grid, qint64 i)
{
    // value() gives a null pointer for an index out of range, and the cast passes it on, so
    // callers must stay within the listed items.
    return std::dynamic_pointer_cast<LORTabMenuThumbnailItem>(grid.viewArray().value(i));
}

class MaterialGridTest : public MaterialServiceFixture {
protected:
    void SetUp() override
    {
        // The service has to be up first, because the category list at the end of this method is
        // requested from it.
        MaterialServiceFixture::SetUp();
        grid = new AnsweringGrid;
        pane = std::make_unique<TestPane>(grid);
        grid->setType(3);
        // The key under which the grid and the tests find the same download queue in the manager.
        grid->setQueueKey(QStringLiteral("Illust"));
        grid->setMaterialManager(&manager);
        grid->resize(400, 260);
        pane->show();
        manager.updateCategoryList(kIllust);
    }
    void TearDown() override
    {
        // The order matters: reports are cut off first, then the workers are waited for, and only
        // then does the pane delete the grid that both of them use. The service goes last, so
        // running fetches still have a server.
        manager.setDelegate(nullptr);
        manager.waitStopDownloadThreadAll();
        pane.reset();
        MaterialServiceFixture::TearDown();
    }
    // Both have to be over before cells are read: the listing that makes the items and the thread
    // that draws them.
    bool gridIdle() const { return !grid->isMakingThumbnail() && !grid->isDrawThreadRunning(); }
    // Lists the category into the grid and waits for the listing and its draw thread.
    void list(const QString& category)
    {
        manager.updateMaterialList(kIllust, category, QString(), QString(), QString());
        grid->setMaterialList(manager.getMaterialList(kIllust));
        // Read before the listing starts. Taken afterwards, it could already include a quick
        // update, and the wait below would never see the count rise.
        const int before = pane->updates;
        grid->makeBackgroundImageArray(QString(), true);
        // On a timeout the ASSERT leaves only this helper, so the test goes on and fails at its
        // own checks.
        ASSERT_TRUE(spinUntil([&] { return pane->updates > before && gridIdle(); }));
    }
    void downloadThumbnails()
    {
        // Set only here, after the listing. The test must have assigned a GridDelegate with the
        // real grid before, since the member starts out with a null one.
        manager.setDelegate(&delegate);
        manager.runDownloadMaterialThread(kIllust);
        ASSERT_TRUE(spinUntil([&] { return !manager.isDownloadThreadRunning(); }));
        // A paint that met a file before its report starts the draw thread, and a paint while
        // that thread holds the cells draws nothing: wait for it as the listing does.
        ASSERT_TRUE(spinUntil([&] { return gridIdle(); }));
        // Handles repaints still waiting in the event queue, so that the test looks at a settled
        // grid.
        QCoreApplication::processEvents();
    }

    LORMaterialManager manager;
    // Owned by the scroll area in the pane; not valid after pane.reset().
    AnsweringGrid* grid = nullptr;
    std::unique_ptr<TestPane> pane;
    GridDelegate delegate{nullptr};
};

TEST_F(MaterialGridTest, ListsInListOrderAndShowsEachThumbnailWhenItArrives)
{
    list(QStringLiteral("000"));
    ASSERT_EQ(names(*grid), (QStringList{"star.png", "heart.png", "leaf.png"})) << "the service's order, not the names'";
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_FALSE(itemAt(*grid, i)->isMakeThumbnail()) << "loading: nothing is on disk yet";
    // An item whose files are not here yet must not be dragged.
    EXPECT_FALSE(grid->canDragCurrentItem());

    delegate = GridDelegate(grid);
    downloadThumbnails();
    for (qint64 i = 0; i < 3; ++i) {
        const auto item = itemAt(*grid, i);
        ASSERT_TRUE(item->isMakeThumbnail()) << i;
        EXPECT_FALSE(item->smallThumbCGImage().isNull()) << i;
        EXPECT_FALSE(grid->isErrData(item->materialName()));
    }
    // Ready: the cell shows the downloaded thumbnail upright: the sample thumbnails have a red
    // top-left corner on white (leaf: green, and no "new" mark over it).
    const QImage shot = grid->grab().toImage();
    const QRectF thumb = itemAt(*grid, 2)->thumbnailDisps().thumbRect;
    // The picture is drawn above thumbRect by 18 units times the size rate. At rate 1 a rectangle
    // with its top at 100 is looked for at 82.
    const QRect shown = thumb.translated(0, -double(18) * grid->thumbnailSizeRate()).toAlignedRect();
    // The limits leave room for colours that scaling has blended a little. The points tested lie
    // two pixels inside the corners for the same reason.
    const auto isRed = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    // Red at the top left and nowhere else rules out a picture that is mirrored, upside down or
    // turned.
    EXPECT_TRUE(isRed(shown.left() + 2, shown.top() + 2));
    EXPECT_FALSE(isRed(shown.right() - 2, shown.top() + 2));
    EXPECT_FALSE(isRed(shown.left() + 2, shown.bottom() - 2));
    EXPECT_FALSE(isRed(shown.right() - 2, shown.bottom() - 2));

    grid->setSelIndexArrayPtr({1});
    EXPECT_TRUE(grid->canDragCurrentItem());
    // The item's file is the material file; its archive keeps both records and not the made flag.
    const auto item = itemAt(*grid, 1);
    EXPECT_EQ(item->filePath(), item->materialCacheData()->dataPath());
    // Writes the item and reads it back into an empty one, so each value compared below must have
    // come through the archive.
    KeyedArchiver archive;
    item->encodeWithCoder(archive);
    const KeyedUnarchiver reader(archive.encodedData());
    LORTabMenuThumbnailItem decoded;
    ASSERT_TRUE(decoded.initWithCoder(reader));
    EXPECT_EQ(decoded.materialName(), "heart.png");
    EXPECT_EQ(decoded.materialData()->dataURL(), item->materialData()->dataURL());
    EXPECT_EQ(decoded.materialCacheData()->thumbnailPath(), item->materialCacheData()->thumbnailPath());
    EXPECT_EQ(decoded.filePath(), item->filePath());
    EXPECT_FALSE(decoded.isMakeThumbnail());
    // copy() returns a plain pointer that the caller owns, hence the unique_ptr around it.
    const auto copy = std::unique_ptr<BaseThumbnailItem>(item->copy());
    const auto* copied = dynamic_cast<LORTabMenuThumbnailItem*>(copy.get());
    ASSERT_TRUE(copied);
    // With shared records, a change made through the copy would show up in the grid's own item.
    EXPECT_NE(copied->materialData().get(), item->materialData().get()) << "a copy shares no record";
}

TEST_F(MaterialGridTest, FailedAndUnusableThumbnailsShowTheErrorUntilTheNextListing)
{
    list(QStringLiteral("000"));
    // A thumbnail that is not an RGB picture, already in the cache.
    const auto leaf = itemAt(*grid, 2);
    QImage grey(40, 40, QImage::Format_Grayscale8);
    grey.fill(200);
    // Nothing has been downloaded yet, so the folder may not exist, and save does not create it.
    QDir().mkpath(QFileInfo(leaf->materialCacheData()->thumbnailPath()).absolutePath());
    ASSERT_TRUE(grey.save(leaf->materialCacheData()->thumbnailPath(), "PNG"));
    // Lists again so that the grid meets the grey file as one already in the cache, with no
    // download report involved.
    list(QStringLiteral("000"));
    EXPECT_TRUE(grid->isErrData(QStringLiteral("leaf.png"))) << "a thumbnail that is not RGB is on the error list";
    // Reports the failure straight to the grid, without a worker, which keeps the outcome
    // independent of timing.
    grid->setNeedDisplayThumbnail(itemAt(*grid, 0)->materialData(), false);
    EXPECT_TRUE(grid->isErrData(QStringLiteral("star.png"))) << "a failed download";
    grid->setSelIndexArrayPtr({0});
    EXPECT_FALSE(grid->canDragCurrentItem());

    // A failed material is neither drawn nor fetched again until the next listing.
    const auto downloads = manager.materialDataQueue(QStringLiteral("Illust"));
    ASSERT_TRUE(downloads);
    // Takes out what the listing queued. Whatever is found in the queue after the grab was put
    // there by painting.
    while (downloads->dequeue()) {
    }
    (void)grid->grab();
    EXPECT_EQ(downloads->duplicateResult(QStringLiteral("star.png")), 0);
    // The value 2 means the priority list alone. The heart has no thumbnail and no error, so
    // painting its cell asks for it, while the star, on the error list, is left out.
    EXPECT_EQ(downloads->duplicateResult(QStringLiteral("heart.png")), 2) << "the visible missing one goes first";

    // Without this the new listing would meet the same grey file and put leaf back on the error
    // list.
    QFile::remove(leaf->materialCacheData()->thumbnailPath());
    list(QStringLiteral("000"));
    EXPECT_FALSE(grid->isErrData(QStringLiteral("star.png")));
    EXPECT_FALSE(grid->isErrData(QStringLiteral("leaf.png")));
}

TEST_F(MaterialGridTest, ReportsInAnyOrderShowWhatIsOnDisk)
{
    // Fetches end in any order and several at once: whatever the order of a material's reports,
    // a usable thumbnail on disk is shown and anything else is the error picture.
    const QString good = service().dataFolder() + QStringLiteral("/service/materials/Illust/thumb/star_t.png");
    QImage grey(40, 40, QImage::Format_Grayscale8);
    grey.fill(200);
    // What lies on disk when a report comes in: no file, a usable thumbnail, or a greyscale one
    // the grid cannot use.
    enum class File { None, Good, Grey };
    struct Case {
        const char* name;
        std::vector<std::pair<bool, File>> reports; // the outcome reported, then what is on disk
        bool shown;
    };
    // The fourth row reports a failure while a good file is on disk and still expects the picture:
    // the file decides, not the flag. The last row is the reverse, a success whose file cannot be
    // used.
    const std::vector<Case> cases = {
        {"failed", {{false, File::None}}, false},
        {"arrived", {{true, File::Good}}, true},
        {"failed, then arrived", {{false, File::None}, {true, File::Good}}, true},
        {"arrived, then a late failure", {{true, File::Good}, {false, File::Good}}, true},
        {"arrived, not an RGB picture", {{true, File::Grey}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new listing clears the error list, so no row starts with the error of the one before.
        list(QStringLiteral("000"));
        const auto star = itemAt(*grid, 0);
        const QString path = star->materialCacheData()->thumbnailPath();
        for (const auto& [success, file] : c.reports) {
            // Puts the disk into the reported state before the grid is told, since the grid looks
            // at the file during the report. QFile::copy also refuses to overwrite, so the old
            // file has to go first.
            QFile::remove(path);
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (file == File::Good) {
                ASSERT_TRUE(QFile::copy(good, path));
            } else if (file == File::Grey) {
                ASSERT_TRUE(grey.save(path, "PNG"));
            }
            grid->setNeedDisplayThumbnail(star->materialData(), success);
        }
        EXPECT_EQ(grid->isErrData(QStringLiteral("star.png")), !c.shown) << "the error picture";
        if (c.shown) {
            EXPECT_TRUE(star->isMakeThumbnail());
            EXPECT_FALSE(star->smallThumbCGImage().isNull());
        }
        // Keeps the next listing from finding this row's thumbnail in the cache.
        QFile::remove(path);
    }

    // Many arrivals at once from several threads: every cell ends with its thumbnail.
    list(QStringLiteral("000"));
    for (qint64 i = 0; i < 3; ++i) {
        const QString path = itemAt(*grid, i)->materialCacheData()->thumbnailPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(good, path));
    }
    std::vector<std::thread> threads;
    // The sum t + round picks both the cell and the outcome. Sum 0 reports success for cell 0 and
    // sum 3 a failure for it; over six sums each cell gets both, and neighbouring threads overlap
    // on them.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                grid->setNeedDisplayThumbnail(itemAt(*grid, (t + round) % 3)->materialData(), (t + round) % 2 == 0);
        });
    // All threads have to end before the cells are checked, and the vector may not be destroyed
    // with threads still joinable.
    for (std::thread& thread : threads)
        thread.join();
    for (qint64 i = 0; i < 3; ++i) {
        EXPECT_TRUE(itemAt(*grid, i)->isMakeThumbnail()) << i;
        EXPECT_FALSE(grid->isErrData(itemAt(*grid, i)->materialName())) << i;
    }
}

TEST_F(MaterialGridTest, VisibleCellsGoFirstInTheDownloadQueue)
{
    // Forty illustrations, so that most of the grid lies out of view.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    // The number is padded to two digits, giving m00.png to m39.png.
    for (int i = 0; i < 40; ++i)
        xml += QStringLiteral("<item categoryid=\"3\"><name>m%1.png</name><thumbnail>{{BASE}}/materials/Illust/thumb/star_t.png</thumbnail>"
                              "<data>{{BASE}}/materials/Illust/data/star.png</data><datachecksum>0</datachecksum></item>\n")
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    service().write(QStringLiteral("service/materials/Illust/items.xml"), xml + "</list>\n");
    list(QStringLiteral("000"));
    ASSERT_EQ(grid->viewArray().size(), 40);
    const auto downloads = manager.materialDataQueue(QStringLiteral("Illust"));
    ASSERT_TRUE(downloads);
    (void)grid->grab();
    // The grab above painted the top rows and so put their materials at the head of the queue.
    // Scrolling to the end and painting again must replace them with the last rows.
    pane->scroll->verticalScrollBar()->setValue(pane->scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    (void)grid->grab(grid->visibleRect().toAlignedRect());
    // The first thing fetched is a cell now in view; what left the view waits in the normal line.
    const auto first = downloads->dequeue();
    ASSERT_TRUE(first);
    // Looks up the grid index by name, which works because every listed name is different.
    const qint64 at = names(*grid).indexOf(first->dataID());
    ASSERT_GE(at, 0);
    EXPECT_TRUE(itemAt(*grid, at)->thumbnailDisps().backRect.intersects(grid->visibleRect()))
        << first->dataID().toStdString();
    EXPECT_GT(at, 20) << "the top rows are out of view";
    // 1 means the normal list alone: m00.png was moved to the head by the first paint and has been
    // put back since.
    EXPECT_EQ(downloads->duplicateResult(QStringLiteral("m00.png")), 1) << "out of view: back in the normal line";
    // Promoted, not added: every other material still waits once, so none is fetched twice.
    EXPECT_EQ(downloads->count(), 39);
    // Starts with the item already taken, so the remaining 39 must bring the set to exactly 40
    // different names.
    QSet<QString> waiting{first->dataID()};
    while (const auto next = downloads->dequeue()) {
        EXPECT_FALSE(waiting.contains(next->dataID())) << "fetched twice: " << next->dataID().toStdString();
        waiting.insert(next->dataID());
    }
    EXPECT_EQ(waiting.size(), 40);
}

TEST_F(MaterialGridTest, FavouritesFollowTheCompleteListAndChangeOnlyWhenWritten)
{
    list(QStringLiteral("000"));
    delegate = GridDelegate(grid);
    downloadThumbnails();

    // The context menu on leaf, then on star while leaf stays selected: both are added.
    grid->setSelIndexArrayPtr({2});
    const QRectF starCell = itemAt(*grid, 0)->thumbnailDisps().backRect;
    // The caller owns the returned menu. The lambda below searches it by object name and can be
    // used only until menu.reset().
    std::unique_ptr<QMenu> menu(grid->menuForEvent(starCell.center(), true));
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid->selIndexes(), (QList<qint64>{2, 0})) << "the clicked item joins the selection";
    const auto action = [&](const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
    ASSERT_TRUE(action("STR_MENU_B_FAVORITE"));
    EXPECT_TRUE(action("STR_MENU_B_FAVORITE")->isEnabled());
    EXPECT_TRUE(action("STR_MENU_B_DOWNLOAD")->isEnabled()) << "the material files are not here";
    EXPECT_FALSE(action("STR_MENU_B_DEL")->isEnabled()) << "not the favourites";
    // Works on the whole selection, so one command adds both materials.
    action("STR_MENU_B_FAVORITE")->trigger();
    menu.reset();
    grid->menuClose();
    EXPECT_FALSE(std::unique_ptr<QMenu>(grid->menuForEvent(QPointF(-50, -50), true))) << "beside every item: no menu";

    const auto favorites = manager.getFavoriteMaterialList(kIllust);
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->materialDataDic().keys(), (QStringList{"leaf.png", "star.png"}));
    // Read from the stored file, to show that the change was written and not just kept in memory.
    const QVariantMap stored = LORMaterialManager::favoriteMaterialInfo();
    EXPECT_TRUE(stored.contains(LORMaterialPaths::cacheEntryKey(kIllust, "leaf.png")));
    EXPECT_TRUE(stored.contains(LORMaterialPaths::cacheEntryKey(kIllust, "star.png")));

    // Listed in the order of the kind's complete list (star before leaf), not by when they were
    // added; a favourite the complete list no longer holds is not shown.
    auto withGone = favorites->copy();
    auto gone = std::make_shared<LORMaterialData>();
    gone->setMaterialName(QStringLiteral("gone.png"));
    auto dic = withGone->materialDataDic();
    dic.insert(QStringLiteral("gone.png"), gone);
    withGone->setMaterialDataDic(dic);
    manager.setFavoriteMatialList(withGone, kIllust);
    // Category -1 lists the favourites in place of a category of the service.
    list(QStringLiteral("-1"));
    EXPECT_TRUE(grid->isFavoriteList());
    EXPECT_EQ(names(*grid), (QStringList{"star.png", "leaf.png"}));

    // Only favourites selected: adding is off, removing on.
    grid->setSelIndexArrayPtr({0});
    EXPECT_FALSE(grid->canAddSelectedToFavorites());
    EXPECT_TRUE(grid->canDeleteSelected());

    // A favourites file that cannot be written: the user is told and the old list stays.
    const QString plist = KROUtilsPaths::favoriteMaterialInfoPlistPath();
    // A folder with the file's name makes every write to that path fail. The file has to go first,
    // since mkpath cannot create a folder where a file exists.
    QFile::remove(plist);
    ASSERT_TRUE(QDir().mkpath(plist));
    int removals = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverHandle observer(center, center.addObserver("FavoriteListDidDeleteItem", [&](const Notification&) { ++removals; }));
    grid->deleteSelectedFile();
    // The question was answered with yes, so the removal got as far as writing. The failed write
    // leaves the list in memory as it was and sends no notification.
    EXPECT_EQ(grid->writeFailures, 1);
    EXPECT_EQ(removals, 0);
    EXPECT_TRUE(manager.getFavoriteMaterialList(kIllust)->materialDataForKey("star.png"));
    // Clears the way for the file, so that the accepted removal below can be written.
    QDir(plist).removeRecursively();

    // Declined: nothing changes; accepted: star goes, and the panes are told.
    grid->answer = false;
    grid->deleteSelectedFile();
    EXPECT_TRUE(manager.getFavoriteMaterialList(kIllust)->materialDataForKey("star.png"));
    grid->answer = true;
    grid->deleteSelectedFile();
    // One notification in all: neither the failed write nor the declined question sent one.
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(manager.getFavoriteMaterialList(kIllust)->materialDataForKey("star.png"));
    EXPECT_FALSE(LORMaterialManager::favoriteMaterialInfo().contains(LORMaterialPaths::cacheEntryKey(kIllust, "star.png")));
    // A new listing shows that the removal holds for the grid too, not only for the manager's
    // list.
    list(QStringLiteral("-1"));
    EXPECT_EQ(names(*grid), (QStringList{"leaf.png"}));
}

TEST_F(MaterialGridTest, OwnFilesAreNeverDeletedFromTheGrid)
{
    const QString folder = KROUtilsPaths::illustRootFolderPath();
    QDir().mkpath(folder);
    const QString mine = folder + "/mine.png";
    ASSERT_TRUE(testing::markerPicture({60, 40}).save(mine));
    // With this flag and no material list, the grid shows the files of a folder instead of the
    // service's materials.
    grid->setUserDataFlag(true);
    grid->setMaterialList(nullptr);
    const int before = pane->updates;
    grid->makeBackgroundImageArray(folder, true);
    ASSERT_TRUE(spinUntil([&] { return pane->updates > before && !grid->isMakingThumbnail(); }));
    ASSERT_EQ(grid->viewArray().size(), 1);
    grid->selectAll();
    // The selection counts as deletable here, so what keeps the file is deleteSelectedFile itself,
    // not a disabled command.
    EXPECT_TRUE(grid->canDeleteSelected());
    EXPECT_FALSE(grid->canDownloadSelected());
    grid->deleteSelectedFile();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key counts as handled although nothing is removed, and the user is not asked either.
    EXPECT_TRUE(grid->performKeyEquivalent(&del));
    EXPECT_EQ(grid->questions, 0);
    EXPECT_TRUE(QFileInfo::exists(mine));
}

// One key press: the selection before it, the key, and the selection expected after it in
// ascending order.
struct KeyCase {
    const char* name;
    QList<qint64> before;
    int key;
    Qt::KeyboardModifiers modifiers;
    QList<qint64> after;
};

TEST_F(MaterialGridTest, KeyboardSelectionTable)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"0\">\n";
    for (int i = 0; i < 9; ++i)
        xml += QStringLiteral("<item categoryid=\"3\"><name>k%1.png</name><thumbnail>{{BASE}}/materials/Illust/thumb/star_t.png</thumbnail>"
                              "<data>{{BASE}}/materials/Illust/data/star.png</data><datachecksum>0</datachecksum></item>\n")
                   .arg(i)
                   .toUtf8();
    service().write(QStringLiteral("service/materials/Illust/items.xml"), xml + "</list>\n");
    list(QStringLiteral("000"));
    ASSERT_EQ(grid->viewArray().size(), 9);
    grid->setAllowMutiSelect(false); // Shift and Command-A work all the same
    // The number of columns follows from the grid's width, so the "down one row" case takes it
    // from the grid: from index 0 the cell below is at index columns.
    const qint64 columns = grid->columns();
    // With a single column, down and right would lead to the same cell, and the table could not
    // tell them apart.
    ASSERT_GE(columns, 2);
    const KeyCase cases[] = {
        {"right", {1}, Qt::Key_Right, Qt::NoModifier, {2}},
        {"left stops at the first", {0}, Qt::Key_Left, Qt::NoModifier, {0}},
        {"right stops at the last", {8}, Qt::Key_Right, Qt::NoModifier, {8}},
        {"down one row", {0}, Qt::Key_Down, Qt::NoModifier, {columns}},
        {"shift extends", {3}, Qt::Key_Right, Qt::ShiftModifier, {3, 4}},
        {"option selects the first", {4}, Qt::Key_Left, Qt::AltModifier, {0}},
        {"option selects the last", {4}, Qt::Key_Right, Qt::AltModifier, {8}},
        {"command-A selects all", {4}, Qt::Key_A, Qt::ControlModifier, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const KeyCase& c : cases) {
        // The selection and the base index are both set again, because the key press of the row
        // before has moved them.
        grid->setSelIndexArrayPtr(c.before);
        grid->setBaseIndex(c.before.first());
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_TRUE(grid->performKeyEquivalent(&event)) << c.name;
        QList<qint64> got = grid->selIndexes();
        // The grid keeps the order in which cells were selected, while the table lists positions,
        // so the order is evened out here.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.after) << c.name;
    }
    // Delete outside the favourites neither asks nor removes.
    grid->setSelIndexArrayPtr({1});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(grid->performKeyEquivalent(&del));
    EXPECT_EQ(grid->questions, 0);
}

TEST(MaterialGridOrder, FavouritePlaceInTheCompleteList)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The second item has two names on purpose: a.png stands at place 1, and x.png is not found,
    // because it is not the first name of its item.
    out.write("<list value=\"0\"><item><name>b.png</name></item><item><name>a.png</name><name>x.png</name></item></list>");
    // Closing writes out what is still buffered; the function under test opens the file by its
    // path.
    out.close();
    EXPECT_EQ(LORTabMenuThumbnailView::getFavoriteSortIndex(file, "b.png"), 0);
    EXPECT_EQ(LORTabMenuThumbnailView::getFavoriteSortIndex(file, "a.png"), 1);
    EXPECT_EQ(LORTabMenuThumbnailView::getFavoriteSortIndex(file, "x.png"), -1) << "only the first name counts";
    EXPECT_EQ(LORTabMenuThumbnailView::getFavoriteSortIndex(dir.filePath("none.xml"), "a.png"), -1);
    EXPECT_EQ(LORTabMenuThumbnailView::sortListKey(6, ""), "4") << "no page: the key has no page part";
    EXPECT_EQ(LORTabMenuThumbnailView::sortListKey(6, "P2"), "4P2");
    // For type 3 the page is left out of the key even though one is given, while type 6 appends
    // it: "4" and "P2" give "4P2".
    EXPECT_EQ(LORTabMenuThumbnailView::sortListKey(3, "P2"), "1");
}

} // namespace
} // namespace lumora
