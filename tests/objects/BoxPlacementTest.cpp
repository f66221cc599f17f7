// Image box: picture placement, handle resizing, sloppy border and stencil.
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROBoxObject.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "support/FakeAppServices.h"
#include "support/FakeBookModel.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::FakeImageCache;
using lumora::testing::TempDir;

namespace {

// A box showing a 4000 x 3000 picture (linked, no file needed for placement).
std::unique_ptr<KROBoxObject> boxWithPicture(gfx::Rect rect, gfx::Size pixels = {4000, 3000})
{
    // The default pixel size gives a ratio of 4/3. Many boxes below measure 100000 x 75000, the
    // same ratio, so at zoom 1 the picture covers them exactly with no slack, while a 100000
    // square leaves slack to the left and right.
    auto box = std::make_unique<KROBoxObject>();
    box->setRect(rect);
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink("/pictures/a.jpg", "/pictures/a.jpg", pixels, false,
                                                           true);
    return box;
}

// The default tolerance suits expected values rounded to two decimals, such as -16666.67. Callers
// pass 1e-6 where a rectangle has to come back unchanged. The checks are non-fatal, so one call
// reports every side that is off.
void expectRect(const gfx::Rect& r, double x, double y, double w, double h, double tol = 0.05)
{
    EXPECT_NEAR(r.minX(), x, tol);
    EXPECT_NEAR(r.minY(), y, tol);
    EXPECT_NEAR(r.width(), w, tol);
    EXPECT_NEAR(r.height(), h, tol);
}

bool covers(const gfx::Rect& picture, const gfx::Rect& box)
{
    // At zoom 1 the edges of picture and box often coincide, and rounding may put the picture a
    // hair inside. The small allowance keeps such a touching edge counted as covered.
    const double e = 1e-6;
    return picture.minX() <= box.minX() + e && picture.minY() <= box.minY() + e && picture.maxX() >= box.maxX() - e &&
           picture.maxY() >= box.maxY() - e;
}

QString writePng(const TempDir& dir, const QString& name, int w, int h, const std::function<QRgb(int, int)>& px)
{
    // ARGB32 keeps the colour channels unmultiplied by alpha, and PNG is lossless, so a reader
    // gets back exactly the values that px returned.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, px(x, y));
    const QString path = dir.file(name);
    // An ASSERT would not compile here because the function returns a value. A failed save is
    // therefore recorded and the path is still returned.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

// --- picture rectangle and covering ----------------------------------------------------------

TEST(BoxPlacement, PictureRectangleFromZoomAndOffset)
{
    struct Case {
        gfx::Rect box;
        double zoom;
        gfx::Point offset;
        double x, y, w, h;
    };
    // The covering size comes from the larger of the two scales. In the square, height decides:
    // 100000 * 4/3 = 133333.33 wide, and x = (100000 - 133333.33) / 2 = -16666.67. In the 30000 x
    // 100000 box height decides as well, which gives x = 15000 - 66666.67 = -51666.67.
    const Case cases[] = {
        // 4:3 picture in a square box: as high as the box, centred horizontally.
        {{0, 0, 100000, 100000}, 1, {0, 0}, -16666.67, 0, 133333.33, 100000},
        // Zoom scales the covering rectangle about the box centre.
        {{0, 0, 100000, 75000}, 2, {0, 0}, -50000, -37500, 200000, 150000},
        // The offset moves it.
        {{1000, 2000, 100000, 75000}, 1, {500, -300}, 1500, 1700, 100000, 75000},
        // A tall box: as wide as the box, centred vertically.
        {{0, 0, 30000, 100000}, 1, {0, 0}, -51666.67, 0, 133333.33, 100000},
    };
    for (const Case& c : cases) {
        auto box = boxWithPicture(c.box);
        // Attributes are stored without clamping. The third row depends on that: at zoom 1 its box
        // leaves no slack, so setImageOffsetInBox would turn (500, -300) into (0, 0).
        box->setAttributes({{"image_scale", c.zoom}, {"image_offset", QPointF(c.offset.x, c.offset.y)}});
        expectRect(box->getImageRect(false), c.x, c.y, c.w, c.h);
        // With true the rectangle is relative to the box's own corner. For the box at x 1000 the
        // picture lies at 1500 on the page and at 500 here.
        const gfx::Rect atOrigin = box->getImageRect(true);
        EXPECT_NEAR(atOrigin.minX(), c.x - c.box.minX(), 0.05);
    }
    // Without a readable picture the rectangle is the box.
    KROBoxObject empty;
    // A box without a picture has to answer with neutral values: its own rectangle, and factors of
    // 1 that change nothing when a caller multiplies by them.
    empty.setRect({10, 20, 30, 40});
    EXPECT_EQ(empty.getImageRect(false), gfx::Rect(10, 20, 30, 40));
    EXPECT_EQ(empty.fitImageToBoxFactor(), 1.0);
    EXPECT_EQ(empty.imageZoomingInBoxByDiagonalRatio(), 1.0);
}

TEST(BoxPlacement, OffsetClampAndZoomRaiseKeepTheBoxCovered)
{
    struct Case {
        gfx::Point wanted;
        gfx::Point clamped;
    };
    // 133 333.3 x 100 000 picture over a 100 000 square: 16 666.7 of slack on each side.
    const Case cases[] = {
        {{-50000, 0}, {-16666.67, 0}}, // would uncover the right: right edges meet
        {{50000, 0}, {16666.67, 0}},   // would uncover the left
        {{0, 3000}, {0, 0}},           // no vertical slack at all
        {{10000, -10}, {10000, 0}},    // inside the slack: kept
    };
    // The two axes are clamped independently: in the last row x keeps its 10000 while y goes from
    // -10 to 0. Each pass takes a new box, so no offset carries over from the row before.
    for (const Case& c : cases) {
        auto box = boxWithPicture({0, 0, 100000, 100000});
        box->setImageOffsetInBox(c.wanted);
        EXPECT_NEAR(box->imageOffsetInBox().x, c.clamped.x, 0.05);
        EXPECT_NEAR(box->imageOffsetInBox().y, c.clamped.y, 0.05);
        EXPECT_TRUE(covers(box->getImageRect(false), box->getRect()));
    }

    struct ZoomCase {
        gfx::Rect box;
        long quarter;
        double wanted, result;
    };
    // A quarter turn swaps the sides of the covering picture, 100000 x 75000 becoming 75000 x
    // 100000. The width then needs 100000 / 75000 = 4/3, the height has enough already, and the
    // larger need decides. A half turn swaps nothing, so zoom 1 stays.
    const ZoomCase zooms[] = {
        {{0, 0, 100000, 75000}, 0, 0.5, 1.0},    // exactly covering picture: raised by 2
        {{0, 0, 100000, 75000}, 0, 1.7, 1.7},    // already covering: kept
        {{0, 0, 100000, 75000}, 90, 1.0, 4.0 / 3}, // turned: 75 000 wide against 100 000
        {{0, 0, 100000, 75000}, 270, 1.0, 4.0 / 3},
        {{0, 0, 100000, 75000}, 180, 1.0, 1.0},
    };
    for (const ZoomCase& z : zooms) {
        auto box = boxWithPicture(z.box);
        // The turn is set before the zoom, so that the least zoom is worked out from the turned
        // sides.
        box->setOffsetRotateDegree(z.quarter);
        box->setImageZoomingInBox(z.wanted);
        EXPECT_NEAR(box->imageZoomingInBox(), z.result, 1e-9) << z.quarter << " " << z.wanted;
    }

    // With a quarter turn the offset clamp works on the turned rectangle too.
    auto turned = boxWithPicture({0, 0, 100000, 75000});
    turned->setOffsetRotateDegree(90);
    turned->setImageZoomingInBox(1.0); // 4/3: unturned 133 333 x 100 000, turned 100 000 x 133 333
    // The turned picture is 100000 wide, exactly the box width, so x has no slack and 5000 becomes
    // 0. Vertically it has (133333.33 - 75000) / 2 = 29166.67, which cuts the wanted 40000.
    turned->setImageOffsetInBox({5000, 40000});
    EXPECT_NEAR(turned->imageOffsetInBox().x, 0, 0.05);
    EXPECT_NEAR(turned->imageOffsetInBox().y, 29166.67, 0.05);
}

TEST(BoxPlacement, FitZoomFromSizesAndDiagonal)
{
    // Fit: the factor that brings the picture back to just covering.
    struct FitCase {
        gfx::Rect box;
        double zoom, factor;
    };
    // In these rows the factor is the reciprocal of the zoom, because zoom 1 is the covering size:
    // a picture at zoom 4 needs 0.25 to get back there.
    const FitCase fits[] = {
        {{0, 0, 100000, 75000}, 1.0, 1.0},
        {{0, 0, 100000, 75000}, 2.0, 0.5},
        {{0, 0, 100000, 75000}, 4.0, 0.25},
        {{0, 0, 100000, 100000}, 1.0, 1.0},
    };
    for (const FitCase& f : fits) {
        auto box = boxWithPicture(f.box);
        box->setImageZoomingInBox(f.zoom);
        // At zoom 2 the slack is 50000 on either side, so 20000 is kept. Fitting then removes the
        // slack, and an offset left at 20000 would uncover the left part of the box; the covering
        // check below catches that.
        box->setImageOffsetInBox({20000, 0});
        EXPECT_NEAR(box->fitImageToBoxFactor(), f.factor, 1e-9);
        box->fitImageToBox();
        EXPECT_NEAR(box->imageZoomingInBox(), f.zoom * f.factor, 1e-9);
        EXPECT_TRUE(covers(box->getImageRect(false), box->getRect()));
    }
    // A square box at a high zoom: the factor never under-covers.
    auto square = boxWithPicture({0, 0, 100000, 100000});
    square->setImageZoomingInBox(3.0);
    square->fitImageToBox();
    EXPECT_TRUE(covers(square->getImageRect(false), square->getRect()));

    // Zoom from a wanted size, r = 4/3.
    auto box = boxWithPicture({0, 0, 100000, 75000});
    // The rectangle passed in decides the result, not the box's own one. For 200000 x 75000 the
    // covering picture is 200000 x 150000, so those sizes mean zoom 1. For the square it is
    // 133333.33 x 100000, so twice that size means zoom 2.
    struct SizeCase {
        gfx::Rect in;
        double width, byWidth, height, byHeight;
    };
    const SizeCase sizes[] = {
        {{0, 0, 100000, 75000}, 200000, 2.0, 150000, 2.0},     // w/h == r
        {{0, 0, 200000, 75000}, 200000, 1.0, 150000, 1.0},     // wider than the picture
        {{0, 0, 100000, 100000}, 266666.67, 2.0, 200000, 2.0}, // taller
    };
    for (const SizeCase& s : sizes) {
        EXPECT_NEAR(box->calcZoomRatioByWidth(s.width, s.in), s.byWidth, 1e-6);
        EXPECT_NEAR(box->calcZoomRatioByHeight(s.height, s.in), s.byHeight, 1e-6);
    }

    // setImageWidth: zoom for the width, kept between 1 and 100, offset in proportion.
    box->setImageZoomingInBox(2.0);
    // Both values lie within the slack at zoom 2, which is 50000 across and 37500 down. They are
    // stored as given, and the doubling checked below is not disturbed by a clamp.
    box->setImageOffsetInBox({10000, 5000});
    // The covering width is 100000, so 400000 asks for zoom 4. That is twice the present zoom, and
    // the offset doubles with it to (20000, 10000), which keeps the same part of the picture at
    // the box centre.
    box->setImageWidth(400000);
    EXPECT_NEAR(box->imageZoomingInBox(), 4.0, 1e-9);
    EXPECT_NEAR(box->imageOffsetInBox().x, 20000, 1e-6);
    EXPECT_NEAR(box->imageOffsetInBox().y, 10000, 1e-6);
    box->setImageWidth(50000); // below covering: 1
    EXPECT_NEAR(box->imageZoomingInBox(), 1.0, 1e-9);
    // The height asks for 1e9 / 75000, about 13333, far beyond the upper limit.
    box->setImageHeight(1e9); // above 100: 100
    EXPECT_NEAR(box->imageZoomingInBox(), 100.0, 1e-9);

    // Diagonal ratio.
    box->setImageZoomingInBox(1.0);
    EXPECT_NEAR(box->imageZoomingInBoxByDiagonalRatio(), 1.0, 1e-6);
    box->setImageZoomingInBoxByDiagonalRatio(2.5);
    EXPECT_NEAR(box->imageZoomingInBox(), 2.5, 1e-5);
    EXPECT_TRUE(box->isZoomPermit());
    EXPECT_FALSE(KROBoxObject().isZoomPermit());
}

TEST(BoxPlacement, LeaningAndQuarterTurnCorners)
{
    // The first range takes in both its ends, 45 and 135, while the second runs from 225 up to but
    // not including 315. Angles outside 0 to 360 are brought into it first: -90 counts as 270 and
    // 450 as 90.
    const std::pair<double, bool> lean[] = {{0, false},   {44.9, false}, {45, true},   {135, true}, {135.1, false},
                                            {225, true},  {314.9, true}, {315, false}, {-90, true}, {450, true}};
    for (const auto& [deg, expected] : lean) {
        KROBoxObject box;
        box.setRotateDegree(deg);
        EXPECT_EQ(box.isLeanTo90(), expected) << deg;
    }

    // Corner points: the picture rectangle, turned about its centre when asked.
    auto box = boxWithPicture({0, 0, 100000, 75000});
    QVariantMap pts = box->imageRealPointWithRotate(true, false, true);
    EXPECT_EQ(pts.value("LeftTop").toPointF(), QPointF(0, 0));
    EXPECT_EQ(pts.value("RightBottom").toPointF(), QPointF(100000, 75000));
    // The second argument asks for the turn. A half turn about the centre (50000, 37500) carries
    // the corner (0, 0) to (100000, 75000), and the point keeps the key of the corner it was
    // before the turn.
    box->setOffsetRotateDegree(180);
    pts = box->imageRealPointWithRotate(true, true, true);
    EXPECT_NEAR(pts.value("LeftTop").toPointF().x(), 100000, 1);
    EXPECT_NEAR(pts.value("LeftTop").toPointF().y(), 75000, 1);

    // Edges within 1 mm of the box (or beyond it) set their bits when a resize starts; a picture
    // left 5 mm short of the left edge (attributes do not clamp) does not set bit 1.
    auto fitted = boxWithPicture({0, 0, 100000, 75000});
    // Coordinates are micrometres, so the limit of 1 mm is 1000. At zoom 1 the four edges coincide
    // with the box and set all four bits.
    fitted->startHandringTracekrWith(8);
    EXPECT_EQ(fitted->startDraggFit(), 1u | 2u | 4u | 8u);
    // The drag is cancelled before the new offset is stored, because cancelling puts back the zoom
    // and offset from its start and would undo the change.
    fitted->cancelHandringTracker();
    // Moving the picture by 5000 opens a 5 mm gap on the left and pushes the right edge 5 mm
    // beyond the box. The right edge still counts as fitting, so only bit 1 goes away.
    fitted->setAttributes({{"image_offset", QPointF(5000, 0)}});
    fitted->startHandringTracekrWith(8);
    EXPECT_EQ(fitted->startDraggFit(), 2u | 4u | 8u);
    fitted->startHandringTracekrWith(0); // moving the body records no resize values
    // Tracker 0 leaves the bits of the previous start in place, so they must be read only for a
    // resize that recorded its own.
    EXPECT_EQ(fitted->startDraggFit(), 2u | 4u | 8u);
    fitted->cancelHandringTracker();
}

TEST(BoxPlacement, LayoutSlotFixesTheBoxUnlessFixBoxIsOn)
{
    struct Case {
        std::optional<bool> fixBox;
        bool fixed;
    };
    const Case cases[] = {{std::nullopt, true}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        // The setting lives in the shared defaults. Every row writes or removes it, so nothing
        // left by the previous row counts; a missing entry has to act like false.
        if (c.fixBox)
            UserDefaults::standard().setObject("Box", QVariantMap{{"FixBox", *c.fixBox}});
        else
            UserDefaults::standard().remove("Box");
        auto box = boxWithPicture({0, 0, 10000, 10000});
        box->setImageZoomingInBox(3);
        // The slot replaces the rectangle in all three rows, fixed or not, and 370 degrees is
        // stored as 10. The box also changes from square to 4:3, so the picture has to cover a
        // differently shaped rectangle afterwards.
        box->setLayoutBox({500, 600, 100000, 75000}, 370);
        EXPECT_EQ(box->isFixed(), c.fixed);
        EXPECT_EQ(box->getRect(), gfx::Rect(500, 600, 100000, 75000));
        EXPECT_NEAR(box->rotateDegree(), 10, 1e-9);
        EXPECT_TRUE(covers(box->getImageRect(false), box->getRect()));
    }
    // Later tests in the same process read the same defaults, so the entry must not stay behind.
    UserDefaults::standard().remove("Box");
}

// --- handle resizing -----------------------------------------------------------------------------

TEST(BoxPlacement, HandleResizeModes)
{
    struct Case {
        // The rows show which part each number drags: 5 is the right edge, 2 the top edge, 8 the
        // bottom right corner and 1 the top left corner. The opposite edge or corner stays where
        // it was.
        long tracker;
        unsigned long flags;
        // Decides which part of the move sets the scale of a proportional resize. With true, 20000
        // across makes 120000 / 100000 = 1.2 and the height follows to 90000; with false, 15000
        // down makes 90000 / 75000 = 1.2 and the width follows.
        bool dirH;
        gfx::Point move;
        gfx::Rect expected;
        bool pictureStays; // trim: the picture keeps its place on the page
    };
    const unsigned long S = kShiftKeyMask, C = kCommandKeyMask;
    const Case cases[] = {
        // Edge without modifiers trims and never grows past the picture at the start.
        {5, 0, true, {-20000, 0}, {0, 0, 80000, 75000}, true},
        {5, 0, true, {20000, 0}, {0, 0, 100000, 75000}, true},
        {2, 0, false, {0, 15000}, {0, 15000, 100000, 60000}, true},
        // Edge with a modifier: free, the picture scales with the box.
        {5, S, true, {20000, 0}, {0, 0, 120000, 75000}, false},
        {5, C, true, {20000, 0}, {0, 0, 120000, 75000}, false},
        // Corner: free, proportional with one modifier, trim with both.
        {8, 0, true, {20000, 10000}, {0, 0, 120000, 85000}, false},
        {8, S, true, {20000, 0}, {0, 0, 120000, 90000}, false},
        {8, C, false, {0, 15000}, {0, 0, 120000, 90000}, false},
        {1, S, true, {20000, 0}, {20000, 15000, 80000, 60000}, false},
        {8, S | C, true, {-20000, -15000}, {0, 0, 80000, 60000}, true},
    };
    for (const Case& c : cases) {
        auto box = boxWithPicture({0, 0, 100000, 75000});
        const gfx::Rect before = box->getImageRect(false);
        // The start has to come before resizeObject, since it records the values the trimming
        // modes measure against, such as the picture edge that stops an edge drag at 100000.
        box->startHandringTracekrWith(c.tracker);
        box->resizeObject(c.move, c.tracker, c.flags, c.dirH, {0, 0});
        expectRect(box->getRect(), c.expected.minX(), c.expected.minY(), c.expected.width(), c.expected.height(),
                   1e-6);
        // To stay in place on the page the picture needs new values in the box. In the last row
        // the box shrinks to 80000 x 60000, so the zoom becomes 1.25 and the offset (10000, 7500),
        // the distance from the new box centre (40000, 30000) to the picture centre (50000,
        // 37500).
        if (c.pictureStays)
            expectRect(box->getImageRect(false), before.minX(), before.minY(), before.width(), before.height(),
                       1e-6);
        EXPECT_TRUE(covers(box->getImageRect(false), box->getRect())) << c.tracker << " " << c.flags;
        box->endHandringTracker();
    }

    // A fixed box does not resize; cancel puts back zoom and offset.
    auto fixed = boxWithPicture({0, 0, 100000, 75000});
    fixed->setFixed(true);
    fixed->startHandringTracekrWith(5);
    fixed->resizeObject({-20000, 0}, 5, 0, true, {0, 0});
    EXPECT_EQ(fixed->getRect(), gfx::Rect(0, 0, 100000, 75000));
    auto box = boxWithPicture({0, 0, 100000, 75000});
    box->startHandringTracekrWith(5);
    // Trimming the width to 60000 moves the box centre to 30000 while the picture centre stays at
    // 50000. The zoom remains 1 and the offset becomes 20000, so the offset is the value that
    // proves the cancel below.
    box->resizeObject({-40000, 0}, 5, 0, true, {0, 0});
    EXPECT_NE(box->imageOffsetInBox(), gfx::Point(0, 0));
    box->cancelHandringTracker();
    EXPECT_EQ(box->imageZoomingInBox(), 1.0);
    EXPECT_EQ(box->imageOffsetInBox(), gfx::Point(0, 0));

    // Ending a drag forgets that the box was freed from a slot.
    box->setBeforeFixed(true);
    box->endHandringTracker(); // no tracker active: ignored
    EXPECT_TRUE(box->isBeforeFixed());
    // Tracker 0, a move of the body, counts as an active drag although it records no resize
    // values. Ending it therefore clears the flag, unlike the call above without a start.
    box->startHandringTracekrWith(0);
    box->endHandringTracker();
    EXPECT_FALSE(box->isBeforeFixed());
}

// --- sloppy border and stencil ---------------------------------------------------------------

class BoxDecoration : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.cacheFolder = dir.path();
        // The services keep a plain pointer to the fixture's cache, so it has to be installed
        // before a box applies a border or stencil.
        KROImageCacheServices::setInstance(&cache);
    }
    void TearDown() override
    {
        // The cache is a member and dies with the fixture, so the global pointer is cleared here.
        // The shared app services outlive the test too and are reset, since a test may have given
        // them an album from its own stack.
        KROImageCacheServices::setInstance(nullptr);
        FakeAppServices::shared().reset();
    }
    TempDir dir;
    FakeImageCache cache;
    // Borders take the colour by address, where a null pointer stands for no colour.
    ColorRGB red{255, 0, 0};
};

TEST_F(BoxDecoration, SloppyMarginsGrowAndShrink)
{
    auto box = boxWithPicture({0, 0, 100000, 80000});
    const gfx::Rect picture = box->getImageRect(false);
    box->setSloppyBorder("/base.png", "/borders/s1.png", &red);
    ASSERT_TRUE(box->isAppliedSloppyBorder());
    EXPECT_EQ(box->sloppyImagePath(), dir.path() + "/s1.png"); // the cache copy
    EXPECT_EQ(box->sloppyImageOriginalPath(), "/borders/s1.png");
    // The border adds 7.5 percent of the width at the left and right and 10 percent of the height
    // at the top and bottom: 7500 and 8000 here, hence 115000 x 96000. The picture keeps its place
    // although the box around it grows.
    expectRect(box->getRect(), -7500, -8000, 115000, 96000, 0.01);
    expectRect(box->getImageRect(false), picture.minX(), picture.minY(), picture.width(), picture.height(), 1e-6);
    expectRect(box->getRectWithoutSloppyBorder(), 0, 0, 100000, 80000, 1e-6);
    const gfx::Size margin = box->currentSloppyBorderSize(box->getRectWithoutSloppyBorder());
    EXPECT_NEAR(margin.width, 7500, 0.01);
    EXPECT_NEAR(margin.height, 8000, 0.01);

    box->cancelSloppyBorder();
    expectRect(box->getRect(), 0, 0, 100000, 80000, 1e-6);
    EXPECT_FALSE(box->isAppliedSloppyBorder());
    EXPECT_EQ(box->sloppyColor(), nullptr);

    // The constants are single-precision values.
    KROBoxObject plain;
    EXPECT_EQ(plain.sloppyRect({0, 0, 1, 1}), gfx::Rect(0, 0, 1, 1)); // no border: unchanged
    auto one = boxWithPicture({0, 0, 1, 1});
    // With false as the last argument the border is applied but the box keeps its size, so
    // sloppyRect can be asked for the outer rectangle of a unit square.
    one->setSloppyBorderFromPathFromColorChangeBoxSize("", "/s.png", &red, false);
    const gfx::Rect outer = one->sloppyRect({0, 0, 1, 1});
    // Compared exactly, because the total size and the margin are separate constants. Adding twice
    // the margin to 1 would give 1.150000006 instead, so deriving one from the other changes the
    // result.
    EXPECT_EQ(outer.width(), 1.149999976158142);
    EXPECT_EQ(outer.height(), 1.2000000476837158);
    EXPECT_EQ(outer.minX(), -0.07500000298023224);
    EXPECT_EQ(outer.minY(), -0.10000000149011612);

    // Type 1 is for tall boxes, 0 for wide ones and 2 for the rest. A ratio of 2.01 is enough for
    // the first two, while exactly 2 still gives type 2.
    const std::pair<gfx::Rect, long> types[] = {
        {{0, 0, 100, 201}, 1}, {{0, 0, 201, 100}, 0}, {{0, 0, 100, 200}, 2}, {{0, 0, 150, 100}, 2}};
    for (const auto& [r, t] : types)
        EXPECT_EQ(KROBoxObject::sloppyType(r), t);
}

TEST_F(BoxDecoration, FixedBoxesKeepTheirRectangleAndEmptyBoxesIgnoreDecorations)
{
    auto box = boxWithPicture({0, 0, 100000, 80000});
    // A fixed box cannot grow, so the border is taken from its inside. The inner width is 100000 /
    // 1.15 = 86956.52 with a left margin of 7.5 percent of that, 6521.74; the inner height is
    // 80000 / 1.2 = 66666.67.
    box->setFixed(true);
    box->setSloppyBorder("", "/s.png", &red);
    EXPECT_EQ(box->getRect(), gfx::Rect(0, 0, 100000, 80000));
    expectRect(box->getRectWithoutSloppyBorder(), 6521.74, 6666.67, 86956.52, 66666.67, 0.01);
    EXPECT_TRUE(covers(box->getImageRect(false), box->getRectWithoutSloppyBorder()));
    box->cancelSloppyBorder();
    EXPECT_EQ(box->getRect(), gfx::Rect(0, 0, 100000, 80000));

    KROBoxObject empty;
    empty.setSloppyBorder("", "/s.png", &red);
    empty.setStencil("/st.png");
    EXPECT_FALSE(empty.isAppliedSloppyBorder());
    EXPECT_FALSE(empty.isAppliedStencil());

    // Save mode 2 links the decoration files where they lie.
    lumora::testing::FakeAlbum album;
    album.mode = 2;
    // The album is a local object and the services are shared, so the pointer is valid only during
    // this test body.
    FakeAppServices::shared().album = &album;
    box->setStencil("/stencils/heart.png");
    EXPECT_EQ(box->stencilImagePath(), "/stencils/heart.png");
}

TEST_F(BoxDecoration, ExclusionTable)
{
    enum Action { Sloppy, Stencil, EffectShadow, EffectKeyLine, PartsShadow, PartsKeyLine };
    struct Case {
        Action action;
        bool startSloppy; // else a stencil
        bool sloppyAfter, stencilAfter, shadowAfter, keyLineAfter;
    };
    // The last change wins. A border excludes a stencil, a shadow and a key line; a stencil gets
    // along with a shadow but not with a key line. Switching on an excluded effect removes the
    // decoration, and applying a decoration switches off the effects it excludes.
    const Case cases[] = {
        {Sloppy, false, true, false, false, false},
        {Stencil, true, false, true, true, false},
        {EffectShadow, true, false, false, true, false},
        {EffectShadow, false, false, true, true, false},
        {EffectKeyLine, true, false, false, false, true},
        {EffectKeyLine, false, false, false, false, true},
        {PartsShadow, false, false, true, true, false},
        {PartsShadow, true, false, false, true, false},
        {PartsKeyLine, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        auto box = boxWithPicture({0, 0, 100000, 80000});
        if (c.startSloppy)
            box->setSloppyBorder("", "/s.png", &red);
        else
            box->setStencil("/st.png");
        // The flags are written straight into the box's effect. Going through setImageEffect would
        // already remove the decoration the row starts with.
        if (c.action == Sloppy || c.action == Stencil) {
            // Effects on before the decoration is applied.
            box->imageEffect()->isEnableDropShadow = 1;
            box->imageEffect()->isEnableKeyLine = 1;
        }
        ImageEffect e = *box->imageEffect();
        ImageEffect parts;
        // Every flag set here is -1 and just the one under test becomes 1, so the call asks for a
        // single change.
        parts.isEnableDropShadow = parts.isEnableKeyLine = parts.isEnableTone = parts.isEnableOverlay =
            parts.isEnableInvisible = -1;
        switch (c.action) {
        case Sloppy: box->setSloppyBorder("", "/s2.png", &red); break;
        case Stencil: box->setStencil("/st2.png"); break;
        case EffectShadow: e.isEnableDropShadow = 1; box->setImageEffect(e); break;
        case EffectKeyLine: e.isEnableKeyLine = 1; box->setImageEffect(e); break;
        case PartsShadow: parts.isEnableDropShadow = 1; box->setImageEffectParts(parts); break;
        case PartsKeyLine: parts.isEnableKeyLine = 1; box->setImageEffectParts(parts); break;
        }
        // The trace shows the action as a number, from 0 for Sloppy to 5 for PartsKeyLine. Actions
        // 2, 3 and 4 have two rows each, which differ in startSloppy.
        SCOPED_TRACE(int(c.action));
        EXPECT_EQ(box->isAppliedSloppyBorder(), c.sloppyAfter);
        EXPECT_EQ(box->isAppliedStencil(), c.stencilAfter);
        EXPECT_EQ(box->imageEffect()->isEnableDropShadow == 1, c.shadowAfter);
        EXPECT_EQ(box->imageEffect()->isEnableKeyLine == 1, c.keyLineAfter);
    }

    // A stencil on a free box with a border shrinks it back.
    auto box = boxWithPicture({0, 0, 100000, 80000});
    box->setSloppyBorder("", "/s.png", &red);
    box->setStencil("/st.png");
    expectRect(box->getRect(), 0, 0, 100000, 80000, 1e-6);
}

TEST(BoxDecorationPixels, StencilFrameAndMaskRules)
{
    // The alpha is the plain mean of the three channels: pure red gives 255 / 3 = 85, and (10 + 20
    // + 31) / 3 gives 20.
    const std::tuple<int, int, int, int> stencil[] = {
        {255, 255, 255, 255}, {0, 0, 0, 0}, {128, 128, 128, 128}, {255, 0, 0, 85}, {10, 20, 31, 20}};
    for (const auto& [r, g, b, a] : stencil)
        EXPECT_EQ(KROBoxObject::stencilAlpha(r, g, b), a);

    // base alpha, pattern grey -> frame alpha, mask alpha
    const std::tuple<int, int, int, int> sloppy[] = {
        {255, 255, 255, 255}, {0, 255, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 255},
        {128, 255, 128, 0},   {128, 0, 0, 128}, {200, 100, 78, 121}};
    for (const auto& [a, g, frame, mask] : sloppy) {
        EXPECT_EQ(KROBoxObject::sloppyFrameAlpha(a, g), frame) << a << " " << g;
        EXPECT_EQ(KROBoxObject::sloppyMaskAlpha(a, g), mask) << a << " " << g;
    }
}

TEST_F(BoxDecoration, ImagesFromFiles)
{
    const QString stencil = writePng(dir, "st.png", 3, 1, [](int x, int) {
        return x == 0 ? qRgb(255, 255, 255) : (x == 1 ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
    });
    auto s = KROBoxObject::initStencilImageWithPath(stencil, std::nullopt);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pixel(0, 0) >> 24, 255u);
    EXPECT_EQ(s->pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(s->pixel(2, 0) >> 24, 128u);
    // The grey of the file ends up in the alpha alone; the colour channels of the stencil are
    // black.
    EXPECT_EQ(s->pixel(2, 0) & 0xffffff, 0u);
    EXPECT_FALSE(KROBoxObject::initStencilImageWithPath(dir.file("missing.png"), std::nullopt));

    const QString base = writePng(dir, "BASE.png", 2, 1, [](int x, int) { return x == 0 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0); });
    const QString pattern = writePng(dir, "p.png", 2, 1, [](int, int) { return qRgb(255, 255, 255); });
    std::unique_ptr<gfx::Image> mask;
    const ColorRGB green(0, 255, 0);
    // The first base pixel is opaque under a white pattern, so the frame is solid green and the
    // mask full. The second is transparent, which makes both vanish whatever the pattern holds.
    auto frame = KROBoxObject::initSloppyBorderImage(base, pattern, green, std::nullopt, &mask, nullptr);
    ASSERT_TRUE(frame && mask);
    EXPECT_EQ(frame->pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ(mask->pixel(0, 0) >> 24, 255u);
    EXPECT_EQ(frame->pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(mask->pixel(1, 0) >> 24, 0u);
    // The pattern is 3 pixels wide against 2 in the base. Sizes that differ give no image; the
    // pattern is not stretched.
    const QString other = writePng(dir, "q.png", 3, 1, [](int, int) { return qRgb(255, 255, 255); });
    EXPECT_FALSE(KROBoxObject::initSloppyBorderImage(base, other, green, std::nullopt, &mask, nullptr));

    // Built on demand; the same border again keeps them, another colour drops them.
    QDir().mkpath(QFileInfo(KROUtilsPaths::sloppyBorderBaseImagePath()).absolutePath());
    // QFile::copy refuses to overwrite, so a base image already at this path has to go first or
    // the copy below fails.
    QFile::remove(KROUtilsPaths::sloppyBorderBaseImagePath());
    ASSERT_TRUE(QFile::copy(base, KROUtilsPaths::sloppyBorderBaseImagePath()));
    auto box = boxWithPicture({0, 0, 100000, 80000});
    box->setSloppyBorder("", pattern, &green);
    box->reloadDecorationImages();
    ASSERT_TRUE(box->sloppyImage() && box->sloppyMaskImage());
    const gfx::Rect grown = box->getRect();
    // Applying the same border twice must not count the margin twice, or the width would go from
    // 115000 to 132250.
    box->setSloppyBorder("", pattern, &green);
    EXPECT_TRUE(box->sloppyImage());
    EXPECT_EQ(box->getRect(), grown);
    // The images carry the colour, so they are dropped for a new one. The box keeps its grown
    // size, because the new border has the same margins as the old.
    box->setSloppyBorder("", pattern, &red);
    EXPECT_FALSE(box->sloppyImage());
    expectRect(box->getRect(), grown.minX(), grown.minY(), grown.width(), grown.height(), 1e-6);
    QFile::remove(KROUtilsPaths::sloppyBorderBaseImagePath());
}
