// The picture-folder pane and its grid: the folder pop-up, the sort keys, the used-count badges,
// apply and a dropped folder.
#include "TabMenuTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/TempDir.h"
#include "tabmenu/LORFolderThumbnailView.h"
#include "tabmenu/LORFolderView.h"

#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::TempDir;

// The tests put pictures into a fresh temporary folder, point the pane at it and read the result
// back from the pane or its grid. Listing goes on after the call that starts it, so tests that
// look at listed pictures go through open, which waits for the grid to come to rest. The pop-up
// tests set the folder themselves and build its entries with makeChildFolder.
class FolderPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wide and low: the scrolling test needs its pictures to overflow this size sideways.
        pane.resize(900, 200);
        pane.setViewType(0);
    }
    // Lists the folder and waits until the grid shows its pictures.
    void open(const QString& folder, qint64 expected)
    {
        pane.setFolderPath(folder);
        // All three conditions count: the listing is over, the grid holds the expected number, and
        // no thumbnail is still being made. A failure prints the number listed. The ASSERT returns
        // from this helper only, so the calling test still runs on to its own checks.
        ASSERT_TRUE(testing::spinUntil([&] {
            return !pane.isUpdateNow() && pane.thumbnailView()->viewArray().size() == expected &&
                   !pane.thumbnailView()->isMakingThumbnail();
        })) << pane.thumbnailView()->viewArray().size();
    }
    // Names come in the order of the grid's cells, so comparing them checks the sorting as well as
    // the contents.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto& item : pane.thumbnailView()->viewArray())
            names << item->fileName();
        return names;
    }

    // Members are built from top to bottom and destroyed in reverse: the services are in place
    // before the pane is made and are still there while it is destroyed.
    testing::InstalledTabMenuServices services;
    TempDir dir;
    LORFolderView pane;
};

TEST_F(FolderPane, PopupListsParentFolderAndVisibleChildFolders)
{
    // Only "holiday" may join the list; the hidden folder and the plain file are the two kinds of
    // entry that must stay out.
    QDir(dir.path()).mkpath("holiday");
    QDir(dir.path()).mkpath(".hidden");
    dir.write("picture.jpg", "not a folder");
    pane.reOpenFolder(dir.path());
    pane.makeChildFolder();
    EXPECT_EQ(pane.childFolderList(), (QStringList{QFileInfo(dir.path()).absolutePath(), dir.path(),
                                                   dir.path() + "/holiday"}));
    EXPECT_EQ(pane.moveToChildFolderPopup()->currentIndex(), 1) << "the folder itself is selected";

    // The argument is a position in the pop-up. The positions refer to the new folder after a
    // move: inside "holiday", 1 is "holiday" itself and 0 is dir.path(). With the list of the
    // first folder still in use, 1 would lead back to dir.path() and 0 to the folder above it.
    pane.moveLowerFolder(2);
    EXPECT_EQ(pane.folderPath(), dir.path() + "/holiday");
    pane.moveLowerFolder(1);
    EXPECT_EQ(pane.folderPath(), dir.path() + "/holiday") << "the folder itself changes nothing";
    pane.moveLowerFolder(0);
    EXPECT_EQ(pane.folderPath(), dir.path()) << "the parent entry";
}

TEST_F(FolderPane, TheRootHasNoParentEntryAndRefusedFoldersStayOut)
{
    pane.reOpenFolder(QStringLiteral("/"));
    pane.makeChildFolder();
    ASSERT_FALSE(pane.childFolderList().isEmpty());
    // With no parent entry the folder itself moves up from position 1 to position 0, and the
    // selected index has to follow it.
    EXPECT_EQ(pane.childFolderList().first(), QStringLiteral("/"));
    EXPECT_EQ(pane.moveToChildFolderPopup()->currentIndex(), 0);
    // A folder of the volume's root that root owns and that is not one of the offered system
    // folders is refused.
    if (QFileInfo(QStringLiteral("/proc")).isDir()) {
        EXPECT_FALSE(pane.childFolderList().contains(QStringLiteral("/proc")));
    }
}

// The steps build on each other, since key and direction are kept between calls. A new key keeps
// the current direction, and the key already in use flips it. After date has been chosen twice the
// direction is descending, so choosing name gives c, b, a until changeSortOrder turns it back.
TEST_F(FolderPane, EachSortKeyGivesItsOrderAndTheSameKeyTwiceReverses)
{
    // Names, sizes and dates in three different orders.
    const QString b = testing::writeMarker(dir.file("b.jpg"), {300, 200});
    const QString a = testing::writeMarker(dir.file("a.jpg"), {60, 40});
    const QString c = testing::writeMarker(dir.file("c.jpg"), {150, 100});
    // One reading of the clock serves all three files, so their ages differ by whole days: c is
    // the oldest, then b, then a.
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<QString, int> ages[] = {{c, 3}, {b, 2}, {a, 1}};
    for (const auto& [path, days] : ages) {
        // setFileTime needs an open file. ReadWrite leaves the picture's bytes alone, where
        // WriteOnly by itself would empty the file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime);
    }
    open(dir.path(), 3);
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg", "c.jpg"})) << "by name at first";
    pane.changeSortType(1);
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "c.jpg", "b.jpg"})) << "by size";
    pane.changeSortType(2);
    EXPECT_EQ(shownNames(), (QStringList{"c.jpg", "b.jpg", "a.jpg"})) << "by date";
    pane.changeSortType(2);
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg", "c.jpg"})) << "by date, reversed";
    pane.changeSortType(0);
    EXPECT_EQ(shownNames(), (QStringList{"c.jpg", "b.jpg", "a.jpg"})) << "by name, still descending";
    pane.changeSortOrder();
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(FolderPane, OnlyRgbPicturesAreListed)
{
    testing::writeMarker(dir.file("colour.jpg"));
    // An 8-bit grey image is saved as a one-channel JPEG: a readable picture with the right
    // suffix, which can be turned down only for its colours.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.save(dir.file("grey.jpg"), "JPG");
    dir.write("notes.txt", "text");
    // Expecting one picture makes the wait itself a check: if the grey picture or the text file
    // were listed too, it would run out.
    open(dir.path(), 1);
    EXPECT_EQ(shownNames(), QStringList{"colour.jpg"});
}

TEST_F(FolderPane, UsedCountBadgesNameAndPlace)
{
    // 9 and 10 stand on either side of the limit: 9 still has an image of its own, while 10 and 12
    // share one.
    const std::pair<qint64, const char*> names[] = {{1, "maisuu_num_1"}, {2, "maisuu_num_2"}, {9, "maisuu_num_9"},
                                                    {10, "maisuu_num_more"}, {12, "maisuu_num_more"}};
    for (const auto& [count, name] : names)
        EXPECT_EQ(LORTabMenuThumbnailView::usedCountImageName(count), QLatin1String(name)) << count;

    const QString used = testing::writeMarker(dir.file("used.jpg"), {120, 80});
    testing::writeMarker(dir.file("unused.jpg"), {120, 80});
    // Uses are looked up by full path. This one is set before the folder is listed; unused.jpg
    // gets no entry.
    services.fake.uses[used] = 2;
    open(dir.path(), 2);
    LORFolderThumbnailView* grid = pane.folderThumbnailView();
    const QImage shot = grid->grab().toImage();
    // The size of the badge for two uses serves both cells, so the place is checked for the unused
    // picture as well, although no badge is drawn there.
    const QSizeF badge(LORTabMenuThumbnailView::usedCountImage(2).size());
    for (const auto& item : grid->viewArray()) {
        const QRectF at = grid->badgeRect(*item, badge);
        // The badge sits on the thumbnail's bottom-right corner, one point outside it.
        QRectF thumb = item->thumbnailDisps().thumbRect;
        // badgeRect answers for the thumbnail as drawn, 18 points times the size rate above
        // thumbRect. At a rate of 1, a thumbRect with its bottom at 100 is drawn with its bottom
        // at 82, and the badge must end at 83.
        thumb.translate(0, -18 * grid->thumbnailSizeRate());
        EXPECT_NEAR(at.right(), thumb.right() + 1, 1e-6);
        EXPECT_NEAR(at.bottom(), thumb.bottom() + 1, 1e-6);
        // Beside the count, inside the badge's round face.
        const QColor centre = shot.pixelColor(QPointF(at.x() + 3.5, at.center().y()).toPoint());
        const bool badgeRed = centre.red() > 180 && centre.green() < 90;
        EXPECT_EQ(badgeRed, item->fileName() == QLatin1String("used.jpg")) << item->fileName().toStdString();
    }
}

TEST_F(FolderPane, BadgeOfAQuarterTurnedPictureSitsAtTheTurnedCorner)
{
    testing::writeMarker(dir.file("p.jpg"), {120, 80});
    open(dir.path(), 1);
    LORFolderThumbnailView* grid = pane.folderThumbnailView();
    BaseThumbnailItem& item = *grid->viewArray().first();
    // The turn is made on the listed item itself. badgeRect works from the item, so no new listing
    // or drawing is needed before asking it.
    item.setRotate(90);
    QRectF thumb = item.thumbnailDisps().thumbRect;
    thumb.translate(0, -18 * grid->thumbnailSizeRate());
    const QRectF at = grid->badgeRect(item, QSizeF(20, 20));
    // A quarter turn about the centre swaps the half sides: the right edge lies half the height
    // from the centre, the bottom half the width. A 120 by 80 thumbnail centred on (100, 100) then
    // ends at 140 and 160, so the badge starts at (128, 144).
    EXPECT_NEAR(at.x(), thumb.center().x() + thumb.height() / 2 - 12, 1e-6);
    EXPECT_NEAR(at.y(), thumb.center().y() + thumb.width() / 2 - 16, 1e-6);
}

TEST_F(FolderPane, ApplyPostsTheSelectedPathsAndTypeZero)
{
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg", "four.jpg"})
        testing::writeMarker(dir.file(QLatin1String(name)));
    open(dir.path(), 4);
    QVariantMap posted;
    // The observer writes to posted by reference. The handle is declared after posted and so is
    // destroyed before it.
    ObserverHandle handle(NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver(
                              "ApplyImage", [&](const Notification& n) { posted = n.userInfo; }));
    LORFolderThumbnailView* grid = pane.folderThumbnailView();
    grid->apply();
    EXPECT_TRUE(posted.isEmpty()) << "nothing selected";
    // The indexes are deliberately out of grid order, so the checks below show that paths are
    // posted in the order of selection. They are read right after apply, so the notification has
    // to arrive within the call.
    grid->setSelIndexArrayPtr({2, 0, 3});
    grid->apply();
    EXPECT_EQ(posted.value("type").toLongLong(), 0);
    const QStringList paths = posted.value("filePaths").toStringList();
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[0], grid->viewArray()[2]->filePath());
    EXPECT_EQ(paths[1], grid->viewArray()[0]->filePath());
}

// However large the folder, the grid holds the thumbnails of the cells in view and of a bounded
// number of their neighbours; cells scrolled into view get theirs, upright.
TEST_F(FolderPane, ThumbnailsHeldStayNearTheViewAsItScrolls)
{
    // 120 pictures more than the grid keeps beyond the view. As long as fewer than 120 cells are
    // in view, some pictures have to be without a thumbnail.
    const qsizetype count = LORFolderThumbnailView::kKeptThumbnails + 120;
    const QImage marker = testing::markerPicture({48, 32});
    // Four digits with leading zeros make the order by name the same as the order by number. One
    // marker picture is drawn and saved under all the names.
    for (qsizetype i = 0; i < count; ++i)
        marker.save(dir.file(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPG", 90);
    // The pane has to be on screen here: the thumbnails held depend on the visible part, and
    // repaint does nothing on a hidden widget.
    pane.show();
    open(dir.path(), count);
    LORFolderThumbnailView* grid = pane.folderThumbnailView();
    // Works out the cells in view afresh on each call, because scrolling changes the answer. The
    // indexes come in ascending order, so last() is the cell furthest along.
    const auto inView = [grid] {
        QList<qint64> shown;
        const QRectF visible = grid->visibleRect();
        for (qint64 i = 0; i < grid->viewArray().size(); ++i)
            if (grid->viewArray()[i]->thumbnailDisps().backRect.intersects(visible))
                shown << i;
        return shown;
    };
    // An idle grid is not proof enough, as it may not have begun on newly shown cells. Hence the
    // second condition, that no cell in view lacks its thumbnail.
    const auto settled = [&] {
        return testing::spinUntil([&] {
            if (grid->isMakingKeptThumbnails())
                return false;
            for (const qint64 i : inView())
                if (grid->viewArray()[i]->smallThumbCGImage().isNull())
                    return false;
            return true;
        });
    };
    ASSERT_FALSE(inView().isEmpty());
    // The grid follows the view after each drawing pass.
    grid->repaint();
    ASSERT_TRUE(settled());
    // Worked out at the start and used again after the scroll, so moving through the folder may
    // not raise the number held.
    const qsizetype bound = inView().size() + LORFolderThumbnailView::kKeptThumbnails;
    EXPECT_LE(grid->heldThumbnailCount(), bound);
    EXPECT_LT(grid->heldThumbnailCount(), count) << "not every picture of the folder";

    QScrollBar* bar = pane.scrollView()->horizontalScrollBar();
    // Without room to scroll, the rest of the test would look at the same cells again and prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    grid->repaint();
    ASSERT_TRUE(settled()) << "the cells at the end get their thumbnails";
    EXPECT_LE(grid->heldThumbnailCount(), bound);
    EXPECT_TRUE(grid->viewArray().first()->smallThumbCGImage().isNull()) << "the first cell's was let go";
    // Taken from the far end of the folder, so the direction is checked on a thumbnail from the
    // part scrolled to.
    const QImage shown = grid->viewArray()[inView().last()]->smallThumbCGImage();
    EXPECT_TRUE(testing::readMarker(shown).upright) << testing::readMarker(shown).describe().toStdString();
}

TEST_F(FolderPane, OnlyADroppedFolderBecomesThePanesFolder)
{
    QDir(dir.path()).mkpath("dropped");
    const QString picture = testing::writeMarker(dir.file("loose.jpg"));
    // The first path decides: a folder followed by a picture is taken, the same two the other way
    // round give an empty string, and so does an empty drop.
    EXPECT_EQ(LORFolderThumbnailView::droppedFolder({dir.path() + "/dropped", picture}), dir.path() + "/dropped");
    EXPECT_TRUE(LORFolderThumbnailView::droppedFolder({picture, dir.path() + "/dropped"}).isEmpty());
    EXPECT_TRUE(LORFolderThumbnailView::droppedFolder({}).isEmpty());
}

} // namespace
} // namespace lumora
