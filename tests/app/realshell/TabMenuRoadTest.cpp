// The tab menu on the road a user takes first, in the real application: pictures of a folder
// dragged from the picture tab onto the page, each drop one step of Undo with the badges
// following, and pages reordered in the album-pages tab, undone and redone.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "app/realshell/RealShellFixture.h"
#include "editor/KRODocumentView.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "materials/grid/LORTabMenuThumbnailView.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "model/page/KROUndoManager.h"
#include "support/MarkerPicture.h"
#include "tabmenu/LORFolderThumbnailView.h"
#include "tabmenu/LORFolderView.h"
#include "tabmenu/LORPageThumbnailView.h"
#include "tabmenu/LORPageView.h"
#include "tabmenu/LORTabMenuView.h"
#include "tabmenu/LORTabMenuViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

using namespace lumora;
using namespace lumora::testing;

namespace {

// A press on a cell of a grid and a move away from it with the button held, as a user starts a
// drag. Offscreen the drag session ends at once; the release comes back over the cell.
void pressAndDrag(QWidget* grid, QPointF from)
{
    const QPoint a = from.toPoint();
    QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, a);
    for (int step = 1; step <= 3; ++step) {
        const QPoint p = a + QPoint(6 * step, 4 * step);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
    }
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, a);
    QApplication::processEvents();
}

class TabMenuRoad : public RealShell {
protected:
    void SetUp() override
    {
        RealShell::SetUp();
        if (HasFatalFailure())
            return;
        tabs = window()->tabMenuCtrl()->tabView();
        folder = scratch(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        for (int i = 0; i < 5; ++i) {
            const QString path = folder + QStringLiteral("/marker-%1.jpg").arg(i);
            ASSERT_TRUE(markerPicture({120, 80}).save(path, "JPG", 92));
        }
        tabs->selectTab(0);
        ASSERT_TRUE(tabs->folderView()->reOpenFolder(folder));
        pictures = tabs->folderView()->folderThumbnailView();
        ASSERT_TRUE(waitFor([this] {
            if (pictures->viewArray().size() != 5 || pictures->isMakingThumbnail())
                return false;
            for (const auto& item : pictures->viewArray())
                if (item->smallThumbCGImage().isNull())
                    return false;
            return true;
        }));
    }

    qint64 uses(const QString& path) const { return delegate().existImagePathNumFromAlbum(path); }
    QString picture(int cell) const { return pictures->viewArray()[cell]->filePath(); }
    QPointF cellCentre(const BaseThumbnailView& grid, int cell) const
    {
        return grid.viewArray()[cell]->thumbnailDisps().backRect.center();
    }
    // The picture in a cell dragged onto the page at a point of its layer: the grid writes the
    // drag data at the press and move, the page editing view takes the drop from the picture grid.
    bool dragPictureToPage(int cell, double fx, double fy)
    {
        pressAndDrag(pictures, cellCentre(*pictures, cell));
        const QMimeData* data = pictures->dragPasteboard();
        if (!data)
            return false;
        const auto payload = pictures->readObjectForType(LORFolderThumbnailView::kFolderThumbnailDragging, data);
        if (!payload || payload->paths != QStringList{picture(cell)})
            return false;
        const bool dropped = view()->performDrop(*data, int(pictures->type()), pagePoint(*page(), fx, fy), 0);
        QApplication::processEvents();
        return dropped;
    }
    // The grid's picture of a cell's badge corner.
    QImage badgeCorner(int cell)
    {
        pictures->repaint();
        const QImage shot = pictures->grab().toImage();
        const QRectF at = pictures->badgeRect(*pictures->viewArray()[cell],
                                              QSizeF(LORTabMenuThumbnailView::usedCountImage(1).size()));
        return shot.copy(at.toAlignedRect());
    }

    LORTabMenuView* tabs = nullptr;
    LORFolderThumbnailView* pictures = nullptr;
    QString folder;
};

} // namespace

// A press on a picture that is not selected and a drag from it drags that picture: it becomes
// the selection and the drag carries its path.
TEST_F(TabMenuRoad, DraggingAnUnselectedPictureDragsIt)
{
    pictures->setSelIndexArrayPtr({0});
    pictures->setSelectState();
    pressAndDrag(pictures, cellCentre(*pictures, 3));
    EXPECT_EQ(pictures->selIndexes(), QList<qint64>{3});
    ASSERT_NE(pictures->dragPasteboard(), nullptr) << "the drag started";
    const auto payload =
        pictures->readObjectForType(LORFolderThumbnailView::kFolderThumbnailDragging, pictures->dragPasteboard());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->paths, QStringList{picture(3)});

    // The next press and drag, from another unselected picture, starts its own drag.
    pressAndDrag(pictures, cellCentre(*pictures, 1));
    EXPECT_EQ(pictures->selIndexes(), QList<qint64>{1});
    const auto again =
        pictures->readObjectForType(LORFolderThumbnailView::kFolderThumbnailDragging, pictures->dragPasteboard());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->paths, QStringList{picture(1)});
}

// Three pictures dragged onto the page one after another are three steps of Undo; the badges
// of the picture tab follow every drop and every undo.
TEST_F(TabMenuRoad, EachDroppedPictureIsOneUndoStepAndTheBadgesFollow)
{
    const QImage unused = badgeCorner(0);
    const std::pair<double, double> at[] = {{0.2, 0.2}, {0.5, 0.5}, {0.8, 0.8}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dragPictureToPage(i, at[i].first, at[i].second)) << i;
        EXPECT_EQ(uses(picture(i)), 1) << i;
    }
    EXPECT_NE(badgeCorner(0), unused) << "a used picture shows its badge";
    EXPECT_EQ(badgeCorner(3), unused) << "an unused one none";

    for (int i = 2; i >= 0; --i) {
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(uses(picture(i)), 0) << "undo takes back picture " << i;
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(uses(picture(j)), 1) << "and leaves picture " << j;
    }
    EXPECT_EQ(badgeCorner(0), unused) << "the badge goes with the undo";
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(uses(picture(0)), 1);
    EXPECT_EQ(uses(picture(1)), 0) << "redo brings back one picture";
}

// Two pages reordered in the album-pages tab: one step of Undo puts them back, Redo moves them
// again.
TEST_F(TabMenuRoad, PageReorderIsUndoneAndRedone)
{
    tabs->selectTab(1);
    LORPageThumbnailView* pages = tabs->pageView()->pageThumbnailView();
    ASSERT_TRUE(waitFor([&] { return pages->viewArray().size() == qint64(album()->pageObjects().size()); }));
    std::vector<KROPageObject*> before;
    for (const auto& p : album()->pageObjects())
        before.push_back(p.get());
    ASSERT_GE(before.size(), 4u);
    ASSERT_EQ(before[1]->getPageFileId(), before[2]->getPageFileId());

    // The drag of the second inner page starts from the grid, the drop lands before the first.
    pressAndDrag(pages, cellCentre(*pages, 2));
    ASSERT_NE(pages->dragPasteboard(), nullptr);
    const auto payload = pages->readObjectForType(BaseThumbnailView::kPageThumbnailDragging, pages->dragPasteboard());
    ASSERT_TRUE(payload && payload->items.size() == 1);
    ASSERT_TRUE(pages->concludeReorder({payload->items[0]->thumbIndex()}, 1));
    QApplication::processEvents();
    EXPECT_EQ(album()->pageObjects()[1].get(), before[2]);
    EXPECT_EQ(album()->pageObjects()[2].get(), before[1]);

    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(album()->pageObjects()[i].get(), before[i]) << i;
        EXPECT_EQ(album()->pageObjects()[i]->getPageNum(), qint64(i));
        EXPECT_EQ(pages->viewArray()[qsizetype(i)]->thumbIndex(), qint64(i));
    }
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(album()->pageObjects()[1].get(), before[2]);
    EXPECT_EQ(album()->pageObjects()[2].get(), before[1]);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(album()->pageObjects()[1].get(), before[1]);
}

// A drop of page data that does not come from the grid itself (another program) moves nothing,
// and a page paste without a copied page leaves Undo as the book has it.
TEST_F(TabMenuRoad, PagesTakeOnlyTheirOwnDragsAndPasteLeavesUndoToTheBook)
{
    tabs->selectTab(1);
    LORPageThumbnailView* pages = tabs->pageView()->pageThumbnailView();
    ASSERT_TRUE(waitFor([&] { return pages->viewArray().size() == qint64(album()->pageObjects().size()); }));
    std::vector<KROPageObject*> before;
    for (const auto& p : album()->pageObjects())
        before.push_back(p.get());
    pages->setSelIndexArrayPtr({2});
    const std::unique_ptr<QMimeData> data = pages->newDragPasteboardData();
    const QPointF target = cellCentre(*pages, 1);
    QDragEnterEvent enter(target.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pages, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pages, &drop);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(album()->pageObjects()[i].get(), before[i]) << i;

    ASSERT_FALSE(album()->isPageCopy());
    const bool undoBefore = menuItem(2, 0)->isEnabled();
    tabs->pageView()->pastePage();
    QApplication::processEvents();
    EXPECT_EQ(menuItem(2, 0)->isEnabled(), undoBefore);
    EXPECT_EQ(menuItem(2, 0)->isEnabled(), page()->undoManager()->canUndo());
}
