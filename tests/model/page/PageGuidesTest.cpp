// Guide lines of a page: their lists, hit tests, the stops a released guide lands on, and the
// snapping of dragged rectangles and of pictures inside their boxes.
#include "model/PageTrackerSupport.h"

#include "foundation/utils/KROUtils.h"

using namespace lumora;
using lumora::testing::shape;

namespace {

// 254 dpi: one pixel is 100 page units. Snap margins of 10 pixels on every edge, stops in pixels.
QVariantMap guidePage()
{
    QVariantMap d = lumora::testing::pageDescription(2000, 3000, 254);
    d.insert("Adsorb", QVariantMap{{"Left", "10"}, {"Right", "10"}, {"Top", "10"}, {"Bottom", "10"}});
    d.insert("VGuideLineStop", QVariantList{"500", "440"});
    d.insert("HGuideLineStop", QVariantList{"800"});
    return d;
}

class PageGuides : public lumora::testing::TrackedPageTest {
protected:
    void SetUp() override
    {
        TrackedPageTest::SetUp();
        page = std::make_unique<KROPageObject>(0, guidePage(), nullptr, false);
        showAtScaleOne();
        snap = page->getLayerSizeFromViewSize({15, 15}).width;
    }
    // The snap distance in page units.
    double snap = 0;
    // The margin of a 10-pixel snap margin: (10 + 0.5) pixels.
    const double kEdge = KROUtils::convertUnitFrom(KROUtils::kUnitPixel, KROUtils::kUnitPage, 10.5, 254);
};

} // namespace

TEST_F(PageGuides, ListsKeepSinglePrecisionAndCopyOutAsNumbers)
{
    page->addGuideLineV(10000.3);
    EXPECT_EQ(page->guideLineVAt(0), double(10000.3f));
    page->addGuideLineVArray({20000.0, 30000.0}, {5000.0});
    page->addGuideLineVArray({}, {});
    EXPECT_EQ(page->guideLineVCount(), 3);
    EXPECT_EQ(page->guideLineHCount(), 1);
    page->modGuideLineV(1, 25000);
    page->removeGuideLineV(0);
    page->removeGuideLineV(7); // no such guide
    page->modGuideLineH(3, 1);
    EXPECT_EQ(page->getGuideLineV(), (std::vector<float>{25000, 30000}));
    const QVariantMap info = page->getGuideLineInfoDict();
    EXPECT_EQ(info.value("posVArray").toList(), (QVariantList{25000.0f, 30000.0f}));
    EXPECT_EQ(info.value("posHArray").toList(), QVariantList{5000.0f});

    page->setHandringGuideLine(true, true, 1234);
    page->getHandringGuideLine(nullptr, nullptr, nullptr);
    bool handring = false, isH = false;
    double position = 0;
    page->getHandringGuideLine(&handring, &isH, &position);
    EXPECT_TRUE(handring && isH);
    EXPECT_EQ(position, 1234);
}

TEST_F(PageGuides, HitTestReportsTheLastGuideInTheSquareAndVerticalFirst)
{
    const double u = unitsPerPixel();
    page->addGuideLineV(50000);
    page->addGuideLineV(50000 + 3 * u); // both inside the 5-pixel square
    page->addGuideLineV(90000);
    page->addGuideLineH(70000);
    bool isH = true;
    qint64 index = -1;
    EXPECT_TRUE(page->guideLineHitTest(view({50000 + u, 20000}), &isH, &index));
    EXPECT_FALSE(isH);
    EXPECT_EQ(index, 1);
    // On a vertical and a horizontal guide at once.
    EXPECT_TRUE(page->guideLineHitTest(view({90000, 70000}), &isH, &index));
    EXPECT_FALSE(isH);
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(page->guideLineHitTest(view({120000, 70000 + u}), &isH, &index));
    EXPECT_TRUE(isH);
    EXPECT_EQ(index, 0);
    isH = false;
    index = 99;
    EXPECT_FALSE(page->guideLineHitTest(view({120000, 120000}), &isH, &index));
    EXPECT_FALSE(isH);
    EXPECT_EQ(index, 99);
}

TEST_F(PageGuides, AReleasedGuideTakesTheFirstStopWithinReachBeforeAnObjectEdge)
{
    // Stops at x 50000 and 44000 (in stored order) and y 80000, from pixels in single precision.
    ASSERT_EQ(page->getVGuideLineStopArray().size(), 2u);
    const double v0 = page->getVGuideLineStopArray()[0], v1 = page->getVGuideLineStopArray()[1];
    const double h0 = page->getHGuideLineStopArray()[0];
    ASSERT_NEAR(v0, 50000, 1);
    ASSERT_NEAR(v1, 44000, 1);
    // A selected rectangle with x edges at 47000, 49000 and 51000, far from the stops in y.
    auto r = shape({47000, 200000, 4000, 4000});
    page->addObjectNotUpdate(r);
    page->selectObject(0, false);
    struct Case {
        const char* name;
        double position;
        bool isH;
        double expected;
    } cases[] = {
        {"a stop within reach wins over a nearer object edge", 48800, false, v0},
        {"the first stop in stored order wins over a nearer later one", 46000, false, v0},
        {"exactly the snap distance from a stop is not within reach", h0 + snap, true, h0 + snap},
        {"just within", h0 + snap * 0.999, true, h0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page->adjustGuideLineStop(c.position, c.isH), c.expected);
    }
    // Without a stop in reach: the unit's left edge, centre and right edge, in that order.
    auto far = shape({150000, 150000, 20000, 4000});
    page->addObjectNotUpdate(far);
    page->selectObject(1, false);
    EXPECT_EQ(page->adjustGuideLineStop(151000, false), 150000);
    EXPECT_EQ(page->adjustGuideLineStop(155000, false), 150000); // left and centre both in reach
    EXPECT_EQ(page->adjustGuideLineStop(158000, false), 160000);
    EXPECT_EQ(page->adjustGuideLineStop(168000, false), 170000);
    EXPECT_EQ(page->adjustGuideLineStop(180000, false), 180000);
}

TEST_F(PageGuides, RectanglesSnapToGuidesThenToThePageEdges)
{
    const double w = 20000, h = 10000;
    const double edge = kEdge;
    const double bottom = page->getLayerRect().maxY();
    struct Case {
        const char* name;
        bool snapping;
        bool toPageEdge;
        gfx::Point at;
        gfx::Point expected;
    } cases[] = {
        {"snapping off: the page edges still hold", false, true, {edge - 1, bottom - h - edge + 1}, {0, bottom - h}},
        {"snapping off, no page edges: unchanged", false, false, {edge - 1, 100}, {edge - 1, 100}},
        {"top to a horizontal guide", true, true, {70000, 62000}, {70000, 60000}},
        {"centre to a horizontal guide", true, true, {70000, 53000}, {70000, 55000}},
        // x snapped to the guide at 1000 is not tested against the left edge; y still snaps.
        {"x on a guide, y to the top edge", true, true, {500, edge - 1}, {1000, 0}},
        {"the margin distance is strict", false, true, {edge, 150000}, {edge, 150000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->removeAllGuideLine();
        page->addGuideLineV(1000);
        page->addGuideLineH(60000);
        page->setAdsorbToGuideLine(c.snapping);
        const gfx::Rect snapped = page->getAdsorbRect({c.at, {w, h}}, c.toPageEdge);
        EXPECT_EQ(snapped, gfx::Rect(c.expected, {w, h}));
    }
    // Near the left and the right edge at once: the left edge.
    page->removeAllGuideLine();
    EXPECT_EQ(page->getAdsorbRect({500, 150000, page->getLayerRect().width() - 800, h}, true).minX(), 0);
    EXPECT_EQ(page->getAdsorbValue(500, false, false), 500);
}

TEST_F(PageGuides, PictureOffsetSnapsToTheNearerBoxEdgeAndTheRightOneOnATie)
{
    // A 300 x 200 picture filling a 40000 x 30000 box reaches 2500 past either side.
    auto b = box({20000, 20000, 40000, 30000}, false, picture("p.png"));
    const gfx::Point fitted = b->imageOffsetInBox();
    const gfx::Rect picture = b->getImageRect(false);
    ASSERT_NEAR(b->getRect().minX() - picture.minX(), picture.maxX() - b->getRect().maxX(), 1e-6);
    const double reach = b->getRect().minX() - picture.minX();
    ASSERT_LT(reach, snap);
    gfx::Point offset = page->getImageOffsetForAdsorb(b.get());
    EXPECT_NEAR(offset.x, fitted.x - reach, 1e-6); // the right edge on a tie
    EXPECT_NEAR(offset.y, fitted.y, 1e-6);

    b->setImageOffsetInBox({fitted.x + 1000, fitted.y + 1000});
    offset = page->getImageOffsetForAdsorb(b.get());
    EXPECT_NEAR(offset.x, fitted.x + 1000 + (reach - 1000), 1e-6); // the nearer left edge
    EXPECT_NEAR(offset.y, fitted.y, 1e-6);                        // the top edge pulled back up
    EXPECT_EQ(page->getImageOffsetForAdsorb(nullptr), gfx::Point());
}
