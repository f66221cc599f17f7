// A page's geometry from its page description: units, the view mapping and fit scale, the
// thumbnail, fill colours, the ready-made page file and value snapping.
#include "model/page/KROPageObject.h"
#include "model/page/KROPageThumbnails.h"

#include "model/ModelTestSupport.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"
#include "platform/NotificationCenter.h"
#include "platform/gfx/Image.h"

#include <QFile>
#include <QImage>

#include <array>
#include <cmath>

using namespace lumora;

namespace {

// Fixes the display at 72 dpi, so a micrometre is about 0.0028346 view pixels at scale 1. The
// setting is written after the base set-up, which therefore can't replace it.
class PageGeometry : public lumora::testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        shell().systemSettings.insert("DISPLAY_DPI", 72.0);
    }
};

// Builds the smallest description these tests need. Sizes and areas are strings in pixels, such as
// "{300, 200}", and the resolution is a string too. Tests insert further keys for what they
// examine.
QVariantMap description(double width, double height, double dpi, const QVariantList& fillAreas = {})
{
    return {{"WhiteBase", QVariantMap{{"Size", QString("{%1, %2}").arg(width).arg(height)},
                                      {"DPI", QString::number(dpi)},
                                      {"OriginCoord", "{0, 0}"}}},
            {"FillArea", fillAreas},
            {"DataFile_ID", "layout"},
            {"Document_Name", "Page"}};
}

// The colours are held by unique pointers, which can't be copied out of an initializer list, so
// callers give number triples and hand over the finished list.
std::vector<std::unique_ptr<ColorRGB>> colors(std::initializer_list<std::array<int, 3>> rgb)
{
    std::vector<std::unique_ptr<ColorRGB>> list;
    for (const auto& c : rgb)
        list.push_back(ColorRGB::colorRGBWithRed(c[0], c[1], c[2]));
    return list;
}

} // namespace

// The expected sizes depend on rounding to single precision between the steps. 100 px at 72 dpi is
// 35277.777..., whose nearest float is 35277.77734375, but the page gives 35277.7734375, one float
// step lower. Doing the sum in double, or rounding once at the end, would break the exact
// comparison.
TEST_F(PageGeometry, PixelsBecomeMicrometresInSinglePrecisionSteps)
{
    struct Case {
        double width, height, dpi;
        double microWidth, microHeight;
    } cases[] = {
        {2480, 3508, 300, 209973.328125, 297010.6875},
        {5316, 3744, 300, 450087.96875, 316991.96875},
        {100, 1, 72, 35277.7734375, 352.77777099609375},
        {1, 1, 350, 72.57142639160156, 72.57142639160156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KROPageObject page(0, description(c.width, c.height, c.dpi), nullptr, false);
        EXPECT_EQ(page.getLayerRect(), gfx::Rect(0, 0, c.microWidth, c.microHeight));
    }
}

// The scale is held between 0.15 in single precision and 4. Zero counts as a scale that is too
// small and gives the lower bound; it takes a negative value to switch to fit mode.
TEST_F(PageGeometry, ScaleIsClampedAndANegativeScaleMeansFit)
{
    struct Case {
        double asked;
        double scale;
        bool fit;
    } cases[] = {{0.1, 0.15000000596046448, false}, {5, 4, false}, {0.5, 0.5, false}, {0, 0.15000000596046448, false},
                 {4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        KROPageObject page;
        page.setScaleRatio(c.asked);
        EXPECT_EQ(page.getScaleRatio(), c.scale);
        EXPECT_EQ(page.isFitRatio(), c.fit);
    }
    KROPageObject page;
    page.setScaleRatio(2);
    page.setScaleRatio(-1);
    EXPECT_TRUE(page.isFitRatio());
    // Switching to fit mode keeps the last scale until a view size is given.
    EXPECT_EQ(page.getScaleRatio(), 2);
}

TEST_F(PageGeometry, FitScaleAndCentring)
{
    KROPageObject page(0, description(2480, 3508, 300), nullptr, false);
    const double ratio = page.paperRatio();
    // The constant is about 1/25400, the inches in a micrometre, so the ratio is view pixels per
    // micrometre at 72 dpi.
    EXPECT_DOUBLE_EQ(ratio, 72 * 3.937008061013588e-5);
    const gfx::Size view = page.getViewSizeFromLayerSize(page.getLayerRect().size);
    ASSERT_GT(view.width, 0);

    // At scale 1 the view is 2 larger each way: scale 1 and the page at (1, 1).
    page.setScaleRatio(1);
    const gfx::Size atOne = page.getViewSizeFromLayerSize(page.getLayerRect().size);
    // Back to fit mode, as calcScaleRatio leaves an explicitly set scale alone.
    page.setScaleRatio(-1);
    gfx::Rect shown = page.calcScaleRatio(false, gfx::Rect(0, 0, atOne.width + 2, atOne.height + 2));
    EXPECT_DOUBLE_EQ(page.getScaleRatio(), 1);
    EXPECT_NEAR(page.getViewPaperOffset().x, 1, 1e-9);
    EXPECT_NEAR(page.getViewPaperOffset().y, 1, 1e-9);
    EXPECT_NEAR(shown.minX(), 1, 1e-9);

    // A view twice as wide as tall: the height limits, the page is centred across.
    shown = page.calcScaleRatio(true, gfx::Rect(10, 20, 1000, 500));
    // Fitting keeps 2 px of each side free: 500 - 2 = 498, divided by the page height of about
    // 841.9 px at scale 1, gives a scale of about 0.59. The width would allow a larger one, so the
    // smaller wins.
    EXPECT_DOUBLE_EQ(page.getScaleRatio(), 498 / (page.getLayerRect().height() * ratio));
    EXPECT_NEAR(shown.height(), 498, 1e-9);
    EXPECT_NEAR(shown.midX(), 10 + 500, 1e-9);
    // The two spare pixels of the height are split too.
    EXPECT_NEAR(page.getViewPaperOffset().y, 21, 1e-9);

    // Out of fit mode the scale stays and only the offset follows the view.
    page.setScaleRatio(0.5);
    shown = page.calcScaleRatio(true, gfx::Rect(0, 0, 50, 50));
    EXPECT_EQ(page.getScaleRatio(), 0.5);
    // At scale 0.5 the page is about 298 by 421 px and larger than the 50 by 50 view. The offset
    // then stops at the view's origin instead of becoming negative.
    EXPECT_EQ(page.getViewPaperOffset(), gfx::Point(0, 0));

    // The view mapping and its inverse.
    const gfx::Point p{12345, 67890};
    const gfx::Point back = page.getLayerPointFromViewPoint(page.getViewPointFromLayerPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.y, p.y, 1e-6);
}

// The resolution falls back to 72 when the setting is missing. calcScaleRatio reads the setting
// again, so a page that already exists picks up the change, and text such as "96" is accepted as a
// number.
TEST_F(PageGeometry, DisplayResolutionDefaultsWhenTheSettingIsMissing)
{
    shell().systemSettings.remove("DISPLAY_DPI");
    KROPageObject page(0, description(100, 100, 100), nullptr, false);
    EXPECT_DOUBLE_EQ(page.paperRatio(), 72 * 3.937008061013588e-5);
    shell().systemSettings.insert("DISPLAY_DPI", "96");
    page.calcScaleRatio(true, gfx::Rect(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(page.paperRatio(), 96 * 3.937008061013588e-5);
}

// The description made here has none of the keys for these values, so the page has to supply the
// defaults itself.
TEST_F(PageGeometry, MissingAreasReadAsZeroAndMissingStopsAsNone)
{
    KROPageObject page(0, description(300, 200, 100), nullptr, false);
    EXPECT_EQ(page.getFinishAreaRect(), gfx::Rect());
    EXPECT_EQ(page.getPdfPageSize(), gfx::Size());
    EXPECT_EQ(page.getPdfPageOffset(), gfx::Point());
    EXPECT_EQ(page.leftAdsorb() + page.rightAdsorb() + page.topAdsorb() + page.bottomAdsorb(), 0);
    EXPECT_TRUE(page.getHGuideLineStopArray().empty());
    EXPECT_TRUE(page.getVGuideLineStopArray().empty());
    EXPECT_TRUE(page.getBackColorArray().empty());
}

// The number of colours is set by the fill areas, three here, not by the list passed in. Areas
// without a colour become white, and surplus colours are dropped.
TEST_F(PageGeometry, BackColoursFollowTheFillAreas)
{
    KROPageObject page(0, description(300, 200, 100, {"{{0, 0}, {10, 10}}", "{{10, 0}, {10, 10}}", "{{20, 0}, {1, 1}}"}),
                       nullptr, false);
    ASSERT_EQ(page.getBackColorArray().size(), 3u);
    page.setBackColorArray(colors({{1, 2, 3}}));
    EXPECT_EQ(page.getBackColorArray()[0]->hexString(), "010203");
    EXPECT_EQ(page.getBackColorArray()[1]->hexString(), "FFFFFF");
    EXPECT_EQ(page.getBackColorArray()[2]->hexString(), "FFFFFF");
    // The fourth colour has no area and disappears; the first three replace the earlier colours,
    // including the white fillers.
    page.setBackColorArray(colors({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}}));
    ASSERT_EQ(page.getBackColorArray().size(), 3u);
    EXPECT_EQ(page.getBackColorArray()[2]->hexString(), "070707");
}

// The longer side becomes 200 px, so 400 by 200 is halved and the red area covers the top-left 100
// by 50 px.
TEST_F(PageGeometry, ThumbnailIsDrawnUprightWithTheFillColours)
{
    // A marker: the fill area in the top-left quarter is red, the rest of the page white.
    KROPageObject page(4, description(400, 200, 100, {"{{0, 0}, {200, 100}}"}), nullptr, false);
    EXPECT_EQ(page.getThumbnailSize(), gfx::Size(200, 100));
    page.setBackColorArray(colors({{255, 0, 0}}));

    const KROPageObject* told = nullptr;
    // Declared after told, so the registration ends before the variable that the callback writes
    // to goes away.
    ObserverHandle handle(NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver(
                              "UpdateThumbnailNotification",
                              [&](const Notification& n) { told = n.object.value<KROPageObject*>(); }));
    page.thumbnailRedraw();
    EXPECT_EQ(told, &page);

    const std::shared_ptr<const gfx::Image> thumbnail = page.thumbnailData();
    ASSERT_TRUE(thumbnail);
    // The size is asserted first, because the pixel reads below need these bounds.
    ASSERT_EQ(thumbnail->width(), 200);
    ASSERT_EQ(thumbnail->height(), 100);
    EXPECT_EQ(thumbnail->pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(thumbnail->pixel(190, 10), 0xFFFFFFFFu);
    // This pixel would be red if the thumbnail were drawn upside down.
    EXPECT_EQ(thumbnail->pixel(10, 90), 0xFFFFFFFFu);
    gfx::Image::toQImage(std::const_pointer_cast<gfx::Image>(thumbnail))
        .save(dir.file("thumbnail.png"));
}

// Switched off (only a fuzzing harness does), a new page keeps its thumbnail size and draws none
// until asked; back on, new pages draw theirs at once again.
TEST_F(PageGeometry, NewPagesDrawNoThumbnailWhileSwitchedOff)
{
    {
        // The switch is shared by all pages, so the destructor turns it back on even when an
        // assertion leaves the test early.
        struct Off {
            Off() { setNewPagesDrawThumbnails(false); }
            ~Off() { setNewPagesDrawThumbnails(true); }
        } off;
        // The last argument asks for a thumbnail at construction, and the switch overrides it. The
        // size is still worked out: 2480 / 3508 * 200 is about 141.4, kept as 141.
        KROPageObject page(0, description(2480, 3508, 300), nullptr, true);
        EXPECT_EQ(page.getThumbnailSize(), gfx::Size(141, 200));
        EXPECT_FALSE(page.thumbnailData());
        // An explicit redraw draws in spite of the switch.
        page.thumbnailRedraw();
        ASSERT_TRUE(page.thumbnailData());
        EXPECT_EQ(page.thumbnailData()->height(), 200);
    }
    KROPageObject page(0, description(2480, 3508, 300), nullptr, true);
    EXPECT_TRUE(page.thumbnailData());
}

// The height is the longer side here and becomes 200. A page without area gets an empty size and
// no drawing, even though one is asked for at construction.
TEST_F(PageGeometry, PortraitThumbnailSizeAndNoneForAnEmptyPage)
{
    KROPageObject portrait(0, description(2480, 3508, 300), nullptr, true);
    EXPECT_EQ(portrait.getThumbnailSize(), gfx::Size(141, 200));
    ASSERT_TRUE(portrait.thumbnailData());
    EXPECT_EQ(portrait.thumbnailData()->height(), 200);

    KROPageObject empty(0, description(0, 0, 300), nullptr, true);
    EXPECT_EQ(empty.getThumbnailSize(), gfx::Size());
    EXPECT_FALSE(empty.thumbnailData());
    const auto image = gfx::Image::create(3, 3);
    // An image handed over from outside is accepted even by a page that can't draw its own.
    empty.setThumbnailData(*image);
    EXPECT_TRUE(empty.thumbnailData());
}

// The path is taken relative to the definition folder, with or without one leading slash. An empty
// path, one that climbs out with "..", or one that starts with two slashes gives an empty result.
TEST_F(PageGeometry, ReadyMadePageFileStaysInsideTheDefinitionFolder)
{
    const QString root = KROUtils::xmlRootFolderPath();
    struct Case {
        const char* filePath;
        QString expected;
    } cases[] = {
        {"/pages/cover.kvp", root + "/pages/cover.kvp"},
        {"pages/cover.kvp", root + "/pages/cover.kvp"},
        {"", QString()},
        {"/../outside.kvp", QString()},
        {"//etc/passwd", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filePath);
        QVariantMap info = description(10, 10, 10);
        info.insert("DataFile_FilePath", c.filePath);
        KROPageObject page(0, info, nullptr, false);
        EXPECT_EQ(page.pageDataFilePath(), c.expected);
    }
}

// Covers the order of the guides, their reach, the limit on either side and the page edges. Guides
// are tested when snapping to them is on; page edges have their own switch and work without it.
TEST_F(PageGeometry, ValuesSnapToGuidesAndPageEdges)
{
    // 1000 x 1000 pixels at 100 dpi: 254000 micrometres, snap margins of 10 pixels.
    QVariantMap info = description(1000, 1000, 100);
    info.insert("Adsorb", QVariantMap{{"Left", "10"}, {"Right", "10"}, {"Top", "10"}, {"Bottom", "10"}});
    KROPageObject page(0, info, nullptr, false);
    // The reach is measured in view pixels, so it depends on the scale; at scale 1 the 15 px are
    // about 5292 micrometres.
    page.setScaleRatio(1);
    // The order of adding matters: 51000 is equally far from both guides, and the one added first
    // wins.
    page.addGuideLineV(50000);
    page.addGuideLineV(52000);
    // Stored in single precision as 80000.296875, which is why the expected values are written
    // with 80000.3f.
    page.addGuideLineH(80000.3);
    const double edge = page.getLayerRect().width();
    // The page edges take half a pixel more than the margin given: 10.5 px at 100 dpi is 2667
    // micrometres, so 2767 no longer snaps.
    const double margin = (10 + 0.5) / 100.0 * 25400; // about 2667
    const double snap = 15 / page.paperRatio();       // 15 view pixels at scale 1

    struct Case {
        const char* name;
        bool guides;
        double value;
        bool toH, toPageEdge, useLimit;
        double limit;
        bool over;
        double expected;
    } cases[] = {
        {"guides off, no edges: unchanged", false, 50010, false, false, false, 0, false, 50010},
        {"first guide within reach wins", true, 51000, false, false, false, 0, false, 50000},
        {"beyond reach stays", true, 50000 - snap - 1, false, false, false, 0, false, 50000 - snap - 1},
        {"limit over skips guides below it", true, 51000, false, false, true, 51000, true, 52000},
        {"limit under skips guides above it", true, 51500, false, false, true, 51000, false, 50000},
        {"horizontal guide in single precision", true, 80100, true, false, false, 0, false, double(80000.3f)},
        {"near page edge", false, margin - 1, false, true, false, 0, false, 0},
        {"just beyond the margin stays", false, 2767, false, true, false, 0, false, 2767},
        {"far page edge", false, edge - 100, true, true, false, 0, false, edge},
        {"over: near edge not tested", false, 100, false, true, true, 50000, true, 100},
        {"over: far edge beyond the limit", false, edge - 100, false, true, true, 50000, true, edge},
        {"under: far edge not tested", false, edge - 100, false, true, true, 50000, false, edge - 100},
        {"under: near edge below the limit", false, 100, false, true, true, 50000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.setAdsorbToGuideLine(c.guides);
        // The limit says which side may be snapped to. From 51500 the guide at 52000 is nearer,
        // but with a limit of 51000 and over false it is left out and the value goes to 50000.
        EXPECT_EQ(page.getAdsorbValue(c.value, c.toH, c.toPageEdge, c.useLimit, c.limit, c.over), c.expected);
    }
    EXPECT_EQ(page.guideLineHAt(0), double(80000.3f));
    // An index past the last guide gives 0.
    EXPECT_EQ(page.guideLineVAt(7), 0);
}

// 300 by 200 px at the page's 100 dpi are 76200 by 50800 micrometres, which counts as 100 percent.
// A box twice as wide and high shows the picture at 200.
TEST_F(PageGeometry, MagnificationOfAPictureAgainstItsSizeAtThePageResolution)
{
    KROPageObject page(0, description(1000, 1000, 100), nullptr, false);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.file("picture.png");
    ASSERT_TRUE(picture.save(path));

    struct Case {
        const char* name;
        double scale; // of the box against the picture's size at 100 dpi
        double magnification;
    } cases[] = {{"real size", 1, 100}, {"twice", 2, 200}, {"half", 0.5, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KROBoxObject> box = KROBoxObject::initWithImage(path, false);
        ASSERT_TRUE(box);
        box->setRect(gfx::Rect(0, 0, 76200 * c.scale, 50800 * c.scale));
        // Has to follow setRect, so that the picture is fitted to the new size of the box.
        box->fitImageToBox();
        EXPECT_NEAR(page.magnificationBox(box.get()), c.magnification, 1e-3);
    }

    std::unique_ptr<KROBoxObject> gone = KROBoxObject::initWithImage(path, false);
    ASSERT_TRUE(gone);
    // The box was made while the file existed. With the file gone there is no size to compare with
    // and the result is 0, the same as for a box without a picture.
    QFile::remove(path);
    EXPECT_EQ(page.magnificationBox(gone.get()), 0);
    KROBoxObject empty(true);
    EXPECT_EQ(page.magnificationBox(&empty), 0);
}
