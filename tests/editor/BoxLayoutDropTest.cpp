// Box layouts dragged onto the page editing view: the first layout is placed where it is dropped
// with its flips, one undo step takes it away again, and payloads that carry no layout are refused.
#include "EditorTestSupport.h"

#include "foundation/thumbnails/BoxLayoutDragItem.h"
#include "foundation/thumbnails/ThumbnailDragPayload.h"
#include "objects/KROBoxObject.h"

#include <QMimeData>

using namespace lumora;
using lumora::testing::EditorTest;

namespace {

// The coordinates are strings, like the values of a layout file, and give two opposite corners:
// "10.0" to "30.0" is a box 20 wide.
QVariantMap section(const char* x1, const char* y1, const char* x2, const char* y2)
{
    return {{"offset", "a"}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"rotate", "0.0"}};
}

// Two boxes side by side in the upper half of the mount area, the left one narrower.
QVariantMap twoBoxes()
{
    // num1 is 20 wide with its middle at x = 20, num2 is 40 wide with its middle at x = 70. The
    // tests tell the boxes apart by these differences.
    return {{"information", QVariantMap{{"boxid", "l1"}}},
            {"num1", section("10.0", "10.0", "30.0", "40.0")},
            {"num2", section("50.0", "10.0", "90.0", "40.0")}};
}

// Packs one layout the way a thumbnail drag carries it. The item may live on the stack because
// encodeItems turns it into bytes before the function returns.
std::unique_ptr<QMimeData> boxDrag(const QVariantMap& layout, bool lr, const QString& path)
{
    BoxLayoutDragItem item;
    item.setImageFilePath(path);
    BoxLayoutDragFields fields;
    fields.boxInfoDic = layout;
    fields.horizontalReverse = lr;
    item.setFields(fields);
    auto data = std::make_unique<QMimeData>();
    data->setData(ThumbnailDragPayload::mimeType("BoxThumbnailDragging"),
                  ThumbnailDragPayload::encodeItems("BoxThumbnailDragging", {&item}));
    return data;
}

class BoxLayoutDrops : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The mount area runs from 100 to 1900 across and from 100 to 2900 down, inside a page of
        // 2000 by 3000.
        QVariantMap description = lumora::testing::pageDescription(2000, 3000, 254);
        const QVariantMap mount{{"Offset", "a"},
                                {"BoxMountAreaBox", gfx::stringFromRect({100, 100, 1800, 2800})},
                                {"BoxMountAreaMax", gfx::stringFromRect({0, 0, 2000, 3000})}};
        description.insert("BoxArea", QVariantList{QVariantMap{{"BoxArea", "L1"}, {"BoxMountArea", QVariantList{mount}}}});
        // This page takes the place of the fixture's own and must exist before makeView, so that
        // the view works on the page with the box area.
        page = std::make_unique<KROPageObject>(0, description, nullptr, false);
        makeView();
        page->setScaleRatio(1);
        view->calcViewSize(true, gfx::Rect(0, 0, 400, 500));
        (void)view->renderRect(view->rect());
        file = dir.write("two.txt", "[information]\nboxid=l1\n");
    }
    // performDrop takes a point of the view, so the middle of the layer is converted first.
    QPointF pageCentre() const
    {
        const gfx::Rect r = page->getLayerRect();
        const gfx::Point v = page->getViewPointFromLayerPoint({r.width() / 2, r.height() / 2});
        return {v.x, v.y};
    }
    // Keeps the order of the object array, which lets the tests treat index 0 as the box from
    // num1.
    std::vector<gfx::Rect> boxRects() const
    {
        std::vector<gfx::Rect> rects;
        for (KROObject* o : page->getObjectArray())
            if (o->objectType() == kObjectTypeBox)
                rects.push_back(o->getRect());
        return rects;
    }
    QString file;
};

} // namespace

TEST_F(BoxLayoutDrops, TheLayoutIsPlacedAtTheDropAndUndoneInOneStep)
{
    ASSERT_TRUE(view->performDrop(*boxDrag(twoBoxes(), false, file), 2, pageCentre(), 0));
    const std::vector<gfx::Rect> placed = boxRects();
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_LT(placed[0].width(), placed[1].width());
    EXPECT_LT(placed[0].midX(), placed[1].midX()) << "the narrow box stands left";
    // Lets the event loop turn before the undo state is read, so that work the drop has queued is
    // done by then.
    QCoreApplication::processEvents();
    ASSERT_TRUE(undo().canUndo());
    view->undo();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxRects().empty());
    // Nothing is left to undo after a single undo, so both boxes went in as one step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(BoxLayoutDrops, TheLeftRightFlipTravelsWithTheLayout)
{
    ASSERT_TRUE(view->performDrop(*boxDrag(twoBoxes(), true, file), 2, pageCentre(), 0));
    const std::vector<gfx::Rect> placed = boxRects();
    ASSERT_EQ(placed.size(), 2u);
    // Only the order of the centres is compared, which is enough to show the flip: unflipped,
    // index 0 stands left.
    EXPECT_GT(placed[0].midX(), placed[1].midX()) << "flipped: the narrow box stands right";
}

TEST_F(BoxLayoutDrops, DragsWithoutALayoutAreRefused)
{
    // The item itself is well formed here and only its layout is empty.
    EXPECT_FALSE(view->performDrop(*boxDrag({}, false, file), 2, pageCentre(), 0));
    QMimeData forged;
    // The type is right but the bytes cannot be decoded, so the type alone must not get a drop
    // accepted.
    forged.setData(ThumbnailDragPayload::mimeType("BoxThumbnailDragging"), "not an archive");
    EXPECT_FALSE(view->performDrop(forged, 2, pageCentre(), 0));
    // Paths instead of items.
    QMimeData paths;
    paths.setData(ThumbnailDragPayload::mimeType("BoxThumbnailDragging"),
                  ThumbnailDragPayload::encodePaths("BoxThumbnailDragging", {file}));
    EXPECT_FALSE(view->performDrop(paths, 2, pageCentre(), 0));
    // Checked once at the end, so it covers the three refused drops together.
    EXPECT_TRUE(boxRects().empty());
}
