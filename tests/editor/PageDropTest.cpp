// Drops onto the page editing view from payloads the real thumbnail grid writes and from file
// lists of other programs: which drags are accepted, the highlight rules, pictures into boxes or
// as new boxes, masks, boards, refused payloads and the object limits.
#include "EditorTestSupport.h"

#include "editor/KRODropBox.h"
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/BaseThumbnailView.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "platform/Strings.h"

#include <QMimeData>
#include <QUrl>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

// A grid of one kind writing under that kind's drag type, as the tab-menu grids do.
class KindGrid : public BaseThumbnailView {
public:
    // The kind and the drag type are given separately, so a test can pair a kind with any type.
    KindGrid(qint64 kind, QString dragType) : _dragType(std::move(dragType)) { setType(kind); }
    QString draggingType() const override { return _dragType; }
    void fill(const QStringList& paths)
    {
        // The whole list is appended and laid out before the selection is set, because the
        // selection refers to items by their index.
        for (const QString& path : paths) {
            auto item = std::make_shared<BaseThumbnailItem>();
            item->setImageFilePath(path);
            thumbnailArray().append(item);
        }
        makeThumbnailViewArray();
        // Everything is selected, so a grid filled with two paths drags two pictures.
        QList<qint64> all;
        for (qint64 i = 0; i < paths.size(); ++i)
            all << i;
        setSelIndexArrayPtr(all);
        setSelectState();
    }

private:
    QString _dragType;
};

class PageDrops : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The alert runner is shared by all views and would otherwise show a real alert. Recording
        // titles and messages lets the tests check which alert came and when.
        KRODocumentView::setAlertRunner(
            [this](const QString& title, const QString& message, const QString&) {
                alerts.push_back(title);
                messages.push_back(message);
            });
        // The view is built after the base set-up because it is handed the page as a raw pointer.
        // The scale and area are then fixed, so that view points are the same in every test.
        makeView();
        page->setScaleRatio(1);
        view->calcViewSize(true, gfx::Rect(0, 0, 400, 500));
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it has to be cleared before the fixture is
        // destroyed. The scroll view is released before the base class cleans up.
        KRODocumentView::setAlertRunner({});
        scroll.reset();
        EditorTest::TearDown();
    }
    // The rendered picture is thrown away; the call is made for the layout that comes with
    // rendering, which the drop positions rely on.
    void layOut() { (void)view->renderRect(view->rect()); }
    // The caller gets a plain pointer and does not own the object: it relies on the page holding
    // the shared one.
    template <typename T>
    T* add(std::shared_ptr<T> o)
    {
        page->addObjectNotUpdate(o);
        layOut();
        return o.get();
    }
    // Objects lie in page units while drops arrive in view coordinates, so the middle of the
    // rectangle is converted before it is used.
    QPointF centre(const KROObject& o) const
    {
        const gfx::Rect r = o.getRect();
        const gfx::Point v = page->getViewPointFromLayerPoint({r.midX(), r.midY()});
        return {v.x, v.y};
    }
    // The grid lives only inside this call; the returned data belongs to the caller and is used
    // after the grid is gone.
    static std::unique_ptr<QMimeData> gridPayload(qint64 kind, const QString& dragType, const QStringList& paths)
    {
        KindGrid grid(kind, dragType);
        grid.fill(paths);
        return grid.newDragPasteboardData();
    }
    static std::unique_ptr<QMimeData> files(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    // Ending the user action closes the undo step, so a following undo takes back the whole drop.
    // The result is taken before that, since alerts may only appear at the end of the action.
    bool dropPictures(const QStringList& paths, QPointF at, unsigned long flags = 0)
    {
        const auto data = gridPayload(0, "FolderThumbnailDragging", paths);
        const bool done = view->performDrop(*data, 0, at, flags);
        endUserAction();
        return done;
    }
    std::vector<QString> alerts;
    std::vector<QString> messages;
};

TEST_F(PageDrops, AcceptanceDependsOnAPageAndOnPictureFiles)
{
    const QString pic = picture("a.png");
    const QString text = dir.write("note.txt", "x");
    EXPECT_TRUE(view->acceptsDrag(*files({pic})));
    EXPECT_FALSE(view->acceptsDrag(*files({pic, text}))) << "one file that is not a picture refuses the drag";
    EXPECT_FALSE(view->acceptsDrag(*files({dir.file("missing.png")})));
    EXPECT_TRUE(view->acceptsDrag(*gridPayload(0, "FolderThumbnailDragging", {pic})));

    // This view was never given a page, so even a good picture is refused.
    KRODocumentView lonely;
    EXPECT_FALSE(lonely.acceptsDrag(*files({pic})));
}

TEST_F(PageDrops, OnePictureFillsAnEmptyBoxUnlessShiftIsHeld)
{
    auto* empty = add(box({40000, 40000, 60000, 60000}, false));
    const QString pic = picture("a.png");
    ASSERT_TRUE(dropPictures({pic}, centre(*empty)));
    EXPECT_TRUE(empty->hasImage());
    EXPECT_EQ(page->totalObjectCount(), 1);
    view->undo();
    endUserAction();
    EXPECT_FALSE(empty->hasImage());

    // The undo above left the box empty again, so only the Shift flag differs from the first drop.
    ASSERT_TRUE(dropPictures({pic}, centre(*empty), KROEditorRules::kShift));
    EXPECT_FALSE(empty->hasImage());
    EXPECT_EQ(page->totalObjectCount(), 2) << "Shift makes a new box";

    // Two pictures onto an empty box become two new boxes.
    page->undoManager()->undo();
    endUserAction();
    // The page is back to the one empty box, so the count must be 1 + 2 = 3.
    ASSERT_TRUE(dropPictures({pic, picture("b.png")}, centre(*empty)));
    EXPECT_FALSE(empty->hasImage());
    EXPECT_EQ(page->totalObjectCount(), 3);
}

TEST_F(PageDrops, APictureReplacesAFilledBoxOnlyInsideTheHighlight)
{
    auto* filled = add(box({40000, 40000, 80000, 80000}, false, picture("old.png")));
    // The mark is set here so that its loss after the replacement can be seen at the end.
    filled->setTemplateImage(true);
    const QString fresh = picture("new.png");
    const QPointF c = centre(*filled);

    // Highlight rules first.
    struct Case {
        const char* what;
        unsigned long flags;
        int kind;
        qint64 count;
        bool shown;
    } cases[] = {
        {"one picture", 0, 0, 1, true},       {"Shift", KROEditorRules::kShift, 0, 1, false},
        {"two dragged", 0, 0, 2, false},      {"organizer", 0, 12, 1, true},
    };
    for (const Case& k : cases) {
        // Hiding the box first keeps a highlight left from the previous row from passing as a new
        // one.
        view->dropBox()->hide();
        view->updateDropHighlight(c, k.flags, k.kind, k.count);
        EXPECT_EQ(!view->dropBox()->isHidden(), k.shown) << k.what;
    }
    // The check starts from a visible highlight, because a kind that is not handled must not hide
    // it either.
    view->dropBox()->show();
    view->updateDropHighlight(c, 0, 3, 1);
    EXPECT_FALSE(view->dropBox()->isHidden()) << "other kinds leave the highlight as it is";

    // Outside the 75-square: a new box.
    view->updateDropHighlight(c, 0, 0, 1);
    // For a square centred on c, half the side is 37.5, so 60 on both axes lies well outside.
    const QPointF outside = c + QPointF(60, 60);
    ASSERT_TRUE(dropPictures({fresh}, outside));
    EXPECT_EQ(page->totalObjectCount(), 2);
    EXPECT_NE(filled->imagePath(), fresh);
    EXPECT_TRUE(view->dropBox()->isHidden());
    view->undo();
    endUserAction();

    // Inside: the picture is replaced, placed afresh and no longer a template picture.
    filled->setImageZoomingInBox(filled->imageZoomingInBox() * 2);
    // The drop before hid the highlight, and without it this drop would make a new box again.
    view->updateDropHighlight(c, 0, 0, 1);
    ASSERT_TRUE(dropPictures({fresh}, c));
    EXPECT_EQ(page->totalObjectCount(), 1);
    EXPECT_TRUE(filled->imageOriginalPath() == fresh || filled->imagePath() == fresh);
    EXPECT_FALSE(filled->isTemplateImage());
}

TEST_F(PageDrops, ALockedBoxIsPassedOverForTheNextOneBelow)
{
    auto* below = add(box({40000, 40000, 60000, 60000}, false));
    // Both boxes cover the same area, and the locked one is added later, so it lies on top and is
    // met first.
    auto* locked = add(box({40000, 40000, 60000, 60000}, false));
    locked->setLocked(true);
    ASSERT_TRUE(dropPictures({picture("a.png")}, centre(*below)));
    EXPECT_TRUE(below->hasImage());
    EXPECT_FALSE(locked->hasImage());
}

TEST_F(PageDrops, MissingAndForeignInputIsRefused)
{
    const QString missing = dir.file("gone.png");
    const PageState before = snapshot(*page);
    // Files from other programs have no grid kind and are passed with -1.
    EXPECT_FALSE(view->performDrop(*files({missing}), -1, QPointF(50, 50), 0));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_DOCUMENT_UNKNOWN_FILE_TITLE"));

    // Bytes under a grid's type that this run did not write, and a payload of another type.
    QMimeData forged;
    // The type is right but the content is not, so recognising the type alone must not be enough
    // to accept a drop.
    forged.setData(ThumbnailDragPayload::mimeType("FolderThumbnailDragging"), QByteArray("not an archive"));
    EXPECT_FALSE(view->performDrop(forged, 0, QPointF(50, 50), 0));
    // Here the payload is genuine but written under another grid's type than the one kind 0 reads.
    const auto other = gridPayload(0, "IllustThumbnailDragging", {picture("a.png")});
    EXPECT_FALSE(view->performDrop(*other, 0, QPointF(50, 50), 0));
    EXPECT_EQ(snapshot(*page), before);

    // A grid kind without items, and the sloppy-border grid's items (read, not used).
    EXPECT_FALSE(view->performDrop(*gridPayload(7, "FolderThumbnailDragging", {picture("b.png")}), 7, {}, 0));
    // The result is true although the page stays as it was: it does not mean that something was
    // placed.
    EXPECT_TRUE(view->performDrop(*gridPayload(13, "SloppyThumbnailDragging", {picture("c.png")}), 13, {}, 0));
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageDrops, MasksGoIntoBoxesOrAWholeGroupAndBoardsOntoThePage)
{
    auto* text = add(textObject("Hello", {20000, 150000}));
    auto* first = add(box({40000, 40000, 40000, 40000}, false, picture("p1.png")));
    auto* second = add(box({90000, 40000, 40000, 40000}, false, picture("p2.png")));
    const QString mask = picture("mask.png");
    const auto maskPayload = gridPayload(4, "StencilThumbnailDragging", {mask});

    const PageState before = snapshot(*page);
    // A text object cannot take a mask, so the drop fails and leaves the page untouched.
    EXPECT_FALSE(view->performDrop(*maskPayload, 4, centre(*text), 0));
    EXPECT_EQ(snapshot(*page), before);

    EXPECT_TRUE(view->performDrop(*maskPayload, 4, centre(*first), 0));
    EXPECT_TRUE(first->isAppliedStencil());
    EXPECT_FALSE(second->isAppliedStencil());
    // The mask is taken off again; otherwise the group check below would pass for this box without
    // the group drop.
    first->cancelStencil();

    // A group selected as a whole: every image box of it.
    page->resetSelectedObjects();
    page->selectObject(page->getObjectIndex(first), true);
    page->selectObject(page->getObjectIndex(second), true);
    ASSERT_TRUE(page->addGroupWithObjectArray({first, second}));
    layOut();
    // The drop point is over the second box only, so a mask on the first shows that the whole
    // group was served.
    EXPECT_TRUE(view->performDrop(*maskPayload, 4, centre(*second), 0));
    EXPECT_TRUE(first->isAppliedStencil());
    EXPECT_TRUE(second->isAppliedStencil());

    const QString board = picture("board.png");
    // A board needs no object under the pointer, since it belongs to the page.
    EXPECT_TRUE(view->performDrop(*gridPayload(5, "ShapeThumbnailDragging", {board}), 5, QPointF(10, 10), 0));
    EXPECT_FALSE(page->getBoardPath().isEmpty());
}

TEST_F(PageDrops, APictureOnAFullPageIsRefusedWithTheAlertAfterTheDrop)
{
    // 100 boxes is exactly the number still allowed; dropLimitAlertKind objects from 101 on.
    for (int i = 0; i < 100; ++i)
        page->addObjectNotUpdate(box({150000, 200000, 1000, 1000}, false));
    const auto data = gridPayload(0, "FolderThumbnailDragging", {picture("a.png")});
    // Shift forces a new box, the 101st. The drop still reports success, and the refusal only
    // shows once the user action ends: no alert before that call, one after it, and still 100
    // boxes.
    ASSERT_TRUE(view->performDrop(*data, 0, QPointF(30, 30), KROEditorRules::kShift));
    EXPECT_TRUE(alerts.empty());
    endUserAction();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], localizedString("STR_COMMON_ERROR_TITLE"));
    EXPECT_EQ(messages[0], localizedString("STR_WARNING_NOT_PUT_ANY_IMAGE"));
    EXPECT_EQ(page->boxObjectCount(), 100);
}

} // namespace
