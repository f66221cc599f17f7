// The layout preview: its size at the book's scale, the four flip combinations made in one pass,
// the fit test and the orientation of what it draws.
#include "BoxLayoutTestSupport.h"
#include "objects/KROBoxTemplate.h"
#include "support/TempDir.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::TempDir;

QVariantMap layout(const QString& id, const QList<testing::LayoutBoxRect>& boxes)
{
    TempDir dir;
    const QString path = testing::writeLayout(dir.path() + "/l.txt", id, boxes);
    return KROBoxTemplate::readBoxTemplateFile(path).value_or(QVariantMap());
}

// Whether the preview is white at the point (the ground) or not (a box).
bool isWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

TEST(BaseLayoutBox, PreviewsTakeTheScaleOfTheBooksLargestPage)
{
    const QVariantMap info = layout("1", {{10, 10, 90, 90}});
    BaseLayoutBox box;
    box.setBoxInfo(&info);
    // The page is small, the book's largest page 3000 x 2000: 100 points for its longer side.
    box.makeBoxImage(testing::layoutPage(testing::boxAreas("1", 200, 100, 1500, 1000), {1600, 1200}, {3000, 2000}));
    ASSERT_TRUE(box.isMakeImage());
    const auto previews = box.previews();
    ASSERT_EQ(previews->images.size(), 4);
    for (const QImage& image : previews->images)
        EXPECT_EQ(image.size(), QSize(50, 33));
    EXPECT_EQ(box.size(), QSizeF(50, 33));
    EXPECT_DOUBLE_EQ(previews->ratio, 100.0 / 3000);
    EXPECT_EQ(previews->drawArea, QRectF(200, 100, 1500, 1000));

    // Without a book size the page's own size sets the scale.
    box.makeBoxImage(testing::layoutPage(testing::boxAreas("1", 0, 0, 1500, 1000), {1500, 1000}));
    EXPECT_EQ(box.size(), QSizeF(100, 66));
}

TEST(BaseLayoutBox, FlipsChooseAMadePreviewWithoutDrawingAgain)
{
    // One box in the top-left quarter: each flip moves it to another corner.
    const QVariantMap info = layout("1", {{5, 5, 40, 40}});
    BaseLayoutBox box;
    box.setBoxInfo(&info);
    box.makeBoxImage(testing::layoutPage(testing::boxAreas("1", 0, 0, 1000, 1000), {1000, 1000}));
    const auto made = box.previews();
    struct Case {
        bool lr, tb;
        int index;
        QPoint box;   // inside the drawn box
        QPoint empty; // the opposite corner, left white
    };
    const Case cases[] = {
        {false, false, 0, {20, 20}, {80, 80}},
        {true, false, 1, {80, 20}, {20, 80}},
        {false, true, 2, {20, 80}, {80, 20}},
        {true, true, 3, {80, 80}, {20, 20}},
        {false, false, 0, {20, 20}, {80, 80}},
    };
    for (const Case& c : cases) {
        box.setHorizontalReverse(c.lr);
        box.setVerticalReverse(c.tb);
        EXPECT_EQ(box.combinationIndex(), c.index);
        const QImage shown = box.layoutBoxImage();
        EXPECT_EQ(shown.cacheKey(), made->images[c.index].cacheKey()) << "flip " << c.index << " drew again";
        EXPECT_FALSE(isWhite(shown, c.box.x(), c.box.y())) << "flip " << c.index;
        EXPECT_TRUE(isWhite(shown, c.empty.x(), c.empty.y())) << "flip " << c.index;
    }
    EXPECT_EQ(box.previews(), made);
}

TEST(BaseLayoutBox, FitTestIgnoresLetterCaseAndZeroBoxes)
{
    struct Case {
        const char* layoutId;
        const char* pageId;
        QList<testing::LayoutBoxRect> boxes;
        bool fits;
    };
    const Case cases[] = {
        {"ab", "AB", {{10, 10, 50, 50}}, true},
        {"ab", "ac", {{10, 10, 50, 50}}, false},
        // 0 and 100 stand for the maximal rectangle's edges: a mount area at the page origin
        // with 0-sized maximal rectangle gives a zero box, which does not count.
        {"1", "1", {}, false},
    };
    for (const Case& c : cases) {
        const QVariantMap info = layout(c.layoutId, c.boxes);
        BaseLayoutBox box;
        box.setBoxInfo(&info);
        EXPECT_EQ(box.isVisible(testing::boxAreas(c.pageId, 0, 0, 1000, 1000)), c.fits) << c.layoutId << c.pageId;
    }
    const QVariantMap zero = layout("1", {{0, 0, 0, 0}, {20, 20, 60, 60}});
    BaseLayoutBox box;
    box.setBoxInfo(&zero);
    const QVariantList zeroArea = testing::boxAreas("1", 0, 0, 0, 0);
    EXPECT_FALSE(box.isVisible(zeroArea)) << "only zero rectangles";
    box.makeBoxImage(testing::layoutPage(testing::boxAreas("1", 0, 0, 1000, 1000), {1000, 1000}));
    EXPECT_EQ(box.boxInfoArray().size(), 1) << "the zero box is not drawn";
}

TEST(BaseLayoutBox, ZeroDrawAreaMakesNoPreviewsButCountsAsMade)
{
    const QVariantMap info = layout("1", {{10, 10, 50, 50}});
    BaseLayoutBox box;
    box.setBoxInfo(&info);
    box.makeBoxImage(testing::layoutPage(testing::boxAreas("2", 0, 0, 1000, 1000), {1000, 1000}));
    EXPECT_TRUE(box.isMakeImage());
    EXPECT_TRUE(box.layoutBoxImage().isNull());
    EXPECT_EQ(box.size(), QSizeF(0, 0));
    box.resetLayoutBoxImage();
    EXPECT_FALSE(box.isMakeImage());
}

TEST(BaseLayoutBox, AnUnreadableLayoutIsNotUsable)
{
    TempDir dir;
    dir.write("broken.txt", "[information]\n");
    LORBoxThumbnailItem item;
    item.setBoxFilePath(dir.path() + "/broken.txt");
    EXPECT_FALSE(item.isUsableBox());
    EXPECT_FALSE(item.boxInfoDic().has_value());
    item.setBoxFilePath(dir.path() + "/missing.txt");
    EXPECT_FALSE(item.makeBoxInfoDic());
    EXPECT_FALSE(item.isUsableBox());
}

} // namespace
} // namespace lumora
