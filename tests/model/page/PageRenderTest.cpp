// The one page-drawing routine: every object kind drawn upright and where it belongs, the print
// mode leaving texts out, progress posts and stops, fit margins, white-base marks.
#include "model/PageTestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include "support/ImageCompare.h"
#include "support/TestPaths.h"
#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace lumora::testing {
namespace {

// 800 x 600 pixels at 254 dpi: one pixel is 100 micrometres.
constexpr double kWidth = 800, kHeight = 600;

// Dropping to RGB32 leaves each pixel opaque, so later checks can compare a pixel with a qRgb
// value, or one whole image with another, without alpha getting in the way.
QImage asQImage(const gfx::Image& image) { return image.toQImage().convertToFormat(QImage::Format_RGB32); }

// The three tests leave room for blended edges. The reds drawn in these tests, (230, 0, 0), pass
// isRed by a wide margin.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
// Grey is weighted, with blue counting least: the blue of the line in buildEveryKind, (30, 30,
// 200), comes out at 56 and counts as dark. A search for text ink must therefore keep clear of
// that line.
bool isDark(QRgb c) { return qGray(c) < 100; }

// Counts pixels of a kind inside a rectangle.
int countIn(const QImage& image, const QRect& r, const std::function<bool(QRgb)>& kind)
{
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive loops. The rectangle must lie within the image, because pixel() has no valid
    // result outside it. Each match adds 1 through the bool.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += kind(image.pixel(x, y));
    return n;
}

// Records the progress posts of one drawing.
struct ProgressRecorder {
    std::vector<double> values;
    std::function<void()> onPost;
    // The observer captures this, so a recorder must stay where it was built and not be copied or
    // moved. The handle is declared last, so values and onPost exist before it is created and
    // outlive it on destruction.
    ObserverHandle handle{NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver(
                              QStringLiteral("IncrementPI"), [this](const Notification& n) {
                                  // The value is stored before onPost runs, so a callback that
                                  // sets the stop flag still leaves the current post in the
                                  // record.
                                  values.push_back(n.userInfo.value(QStringLiteral("ProgressIndicatorValue")).toDouble());
                                  if (onPost)
                                      onPost();
                              })};
    double sum() const
    {
        double s = 0;
        for (double v : values)
            s += v;
        return s;
    }
};

class PageRenderTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // This replaces the fixture's page once the base set-up has run. At this resolution 100
        // page units make one pixel, so an object at 5000 is expected at pixel 50.
        page = std::make_unique<KROPageObject>(0, pageDescription(kWidth, kHeight, 254), nullptr, false);
    }

    // Draws the whole page at its own pixel size. With pdf set the texts are left out. The default
    // null flag means a drawing that posts no progress, and share is the amount of progress the
    // whole drawing is worth.
    std::unique_ptr<gfx::Image> render(bool pdf, const std::atomic<int32_t>* flag = nullptr, double share = 0)
    {
        return page->renderExportBitmap(pdf, {kWidth, kHeight}, gfx::Rect(0, 0, kWidth, kHeight), flag, share, false);
    }

    std::shared_ptr<KROShapeObject> coloured(const gfx::Rect& r, long type, const ColorRGB& colour)
    {
        // The colour goes in through the attribute map in its archive form, as the line and text
        // in buildEveryKind get theirs, so the attribute path is exercised as well as the drawing.
        auto s = shape(r, type);
        s->setAttributes({{"AppMenuColorRGB", colour.archiveValues()}});
        return s;
    }

    // Every kind: a picture box with the marker, an illustration, a rectangle and an ellipse in a
    // group, a line and a text on top. Pixel rectangles: box (50, 50, 300, 200), illustration
    // (600, 180, 150, 100), rectangle (400, 50, 150, 100), ellipse (600, 50, 150, 100), line from
    // (400, 300) to (750, 340), text at (50, 400).
    void buildEveryKind()
    {
        // The marker has as many pixels as the box covers on the page, 30000 / 100 by 20000 / 100,
        // so the box shows it at its own size while the illustration shows it at half size.
        markerPicture(QSize(300, 200)).save(dir.file("marker.png"), "PNG");
        page->addObjectNotUpdate(box({5000, 5000, 30000, 20000}, false, dir.file("marker.png")));
        // release() hands the new object over to the shared_ptr, which owns it from here on and
        // shares it with the page.
        std::shared_ptr<LORIllustObject> illust(LORIllustObject::initWithImage(dir.file("marker.png"), false).release());
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller
        // would go on with a page holding just the picture box.
        ASSERT_TRUE(illust);
        illust->setRect({60000, 18000, 15000, 10000});
        page->addObjectNotUpdate(illust);
        auto rect = coloured({40000, 5000, 15000, 10000}, kObjectTypeRectangle, ColorRGB(20, 160, 40));
        auto ellipse = coloured({60000, 5000, 15000, 10000}, kObjectTypeEllipse, ColorRGB(250, 200, 40));
        page->addObjectNotUpdate(rect);
        page->addObjectNotUpdate(ellipse);
        // The group takes raw pointers to members that are already on the page. They remain
        // separate page objects, which is why the progress test counts the rectangle and the
        // ellipse one by one and the group not at all.
        page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{rect.get(), ellipse.get()}));
        auto l = line({40000, 30000}, {75000, 34000});
        l->setAttributes({{"AppMenuLineWidth", 4}, {"AppMenuColorRGB", ColorRGB(30, 30, 200).archiveValues()}});
        page->addObjectNotUpdate(l);
        // The text goes in last and so lies on top. Print mode draws what is below the texts, so
        // adding it earlier would change what that mode draws.
        auto t = textObject("Ab", {5000, 40000});
        t->setAttributes({{"AppMenuFontSize", 60.0}});
        page->addObjectNotUpdate(t);
    }
};

TEST_F(PageRenderTest, EveryObjectKindIsDrawnUprightWhereItBelongs)
{
    buildEveryKind();
    const std::unique_ptr<gfx::Image> bitmap = render(false);
    ASSERT_TRUE(bitmap);
    const QImage shot = asQImage(*bitmap);
    // The picture is saved before the checks, so a failing run still leaves it behind to look at.
    shot.save(shotPath(QStringLiteral("page-every-kind.png")));

    // The search window is the box's pixel rectangle widened by 10 on each side, so a marker that
    // is slightly off is still found and its offset measured.
    const MarkerReading box = readMarker(shot, QRect(40, 40, 320, 220));
    EXPECT_TRUE(box.upright) << box.describe().toStdString();
    EXPECT_NEAR(box.area.left(), 50, 2);
    EXPECT_NEAR(box.area.top(), 50, 2);
    const MarkerReading illust = readMarker(shot, QRect(590, 170, 170, 120));
    EXPECT_TRUE(illust.upright) << illust.describe().toStdString();
    // Both points lie well inside their shapes, away from blended edges, so the fill colour can be
    // compared exactly. The ellipse is probed at its centre, 600 + 150 / 2 and 50 + 100 / 2.
    EXPECT_EQ(shot.pixel(475, 75), qRgb(20, 160, 40));
    EXPECT_EQ(shot.pixel(675, 100), qRgb(250, 200, 40));
    // The line crosses 350 columns, so 300 blue pixels ask for a little less than one per column:
    // enough to show that the line is there, while its exact look is left to the reference
    // picture.
    EXPECT_GT(countIn(shot, QRect(400, 290, 350, 60), [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 80; }), 300);
    EXPECT_GT(countIn(shot, QRect(30, 380, 300, 150), isDark), 200) << "the text's ink";
    EXPECT_TRUE(isWhite(shot.pixel(780, 580)));

    const QImage reference(QString(LUMORA_TEST_DATA_DIR) + "/model/page-every-kind.png");
    // A missing reference file loads as a null image, so it is caught here before the comparison
    // uses it.
    ASSERT_FALSE(reference.isNull());
    const ImageComparison c = compareImages(shot, reference, qRgb(255, 255, 255), kReferenceTolerance);
    EXPECT_TRUE(matchesReference(c)) << c.describe().toStdString();
}

// Output reads the pictures of several boxes at once before drawing them in order: six boxes
// (more than one read-ahead) each show their own picture, upright and in place, and a second
// drawing after the pictures are released gives the same pixels.
TEST_F(PageRenderTest, PicturesReadAheadReachTheirOwnBoxes)
{
    markerPicture(QSize(200, 150)).save(dir.file("marker.png"), "PNG");
    std::vector<QRgb> colours;
    for (int i = 0; i < 6; ++i) {
        // Boxes fill three columns and two rows, 250 pixels apart across and 260 down. Box 4 is in
        // column 1, row 1, so its corner is at (290, 300), the same sum the checks below repeat in
        // pixels.
        const int column = i % 3, row = i / 3;
        QString path = dir.file("marker.png");
        // A colour is stored for even boxes too, although they show the marker, so that colours[i]
        // stays in step with the box number. The odd ones differ: (40, 200, 215), (120, 200, 135)
        // and (200, 200, 55).
        colours.push_back(qRgb(40 * i, 200, 255 - 40 * i));
        if (i % 2 == 1) {
            QImage flat(200, 150, QImage::Format_RGB32);
            flat.fill(colours.back());
            path = dir.file(QStringLiteral("flat%1.png").arg(i));
            flat.save(path, "PNG");
        }
        page->addObjectNotUpdate(box({4000.0 + column * 25000, 4000.0 + row * 26000, 20000, 15000}, false, path));
    }
    const std::unique_ptr<gfx::Image> first = render(false);
    ASSERT_TRUE(first);
    const QImage shot = asQImage(*first);
    shot.save(shotPath(QStringLiteral("page-read-ahead.png")));
    for (int i = 0; i < 6; ++i) {
        const QRect area(40 + (i % 3) * 250, 40 + (i / 3) * 260, 200, 150);
        if (i % 2 == 0) {
            // Eight extra pixels catch a marker that is slightly off, yet stay clear of the
            // neighbours, which are 50 pixels away across and 110 down.
            const MarkerReading m = readMarker(shot, area.adjusted(-8, -8, 8, 8));
            EXPECT_TRUE(m.upright) << i << " " << m.describe().toStdString();
            EXPECT_NEAR(m.area.left(), area.left(), 2) << i;
            EXPECT_NEAR(m.area.top(), area.top(), 2) << i;
        } else {
            EXPECT_EQ(shot.pixel(area.center()), colours[size_t(i)]) << i;
        }
    }
    page->releaseWithoutMinimumInfo();
    const std::unique_ptr<gfx::Image> second = render(false);
    ASSERT_TRUE(second);
    // No tolerance here: the pictures have to be read again after the release, and the result must
    // match pixel for pixel.
    EXPECT_EQ(asQImage(*second), shot);
}

TEST_F(PageRenderTest, PrintModeLeavesTextsOutAndSharesProgressOverTheRest)
{
    buildEveryKind();
    page->addObjectNotUpdate(textObject("Cd", {40000, 45000}));
    // The drawing polls this flag: 0 lets it run, 1 holds it and 2 stops it, as the later tests
    // show. Handing over a flag is also what turns the progress posts on.
    std::atomic<int32_t> flag{0};
    ProgressRecorder progress;
    const std::unique_ptr<gfx::Image> bitmap = render(true, &flag, 1.0);
    ASSERT_TRUE(bitmap);
    const QImage shot = asQImage(*bitmap);
    shot.save(shotPath(QStringLiteral("page-print-mode.png")));
    // The area spans rows 380 to 589 and takes in both texts. The lowest other object, the line,
    // ends near row 340, so a dark pixel found here could only be text.
    EXPECT_EQ(countIn(shot, QRect(30, 380, 750, 210), isDark), 0) << "no text ink in the print page";
    EXPECT_TRUE(readMarker(shot, QRect(40, 40, 320, 220)).upright);
    // Five objects drawn of seven, each with a fifth of the share.
    ASSERT_EQ(progress.values.size(), 5u);
    for (double v : progress.values)
        EXPECT_DOUBLE_EQ(v, 0.2);
}

TEST_F(PageRenderTest, PrintModeDrawsOnlyTheObjectsBelowTheTexts)
{
    page->addObjectNotUpdate(coloured({10000, 10000, 20000, 20000}, kObjectTypeRectangle, ColorRGB(230, 0, 0)));
    page->addObjectNotUpdate(textObject("Ab", {40000, 10000}));
    page->addObjectNotUpdate(textObject("Cd", {40000, 30000}));
    std::atomic<int32_t> flag{0};
    ProgressRecorder progress;
    ASSERT_TRUE(render(true, &flag, 0.75));
    // One of three objects is drawn, so it carries the whole share, 0.75 / 1. Dividing by all
    // three would post 0.25 and leave the progress short of its end.
    ASSERT_EQ(progress.values.size(), 1u);
    EXPECT_DOUBLE_EQ(progress.values[0], 0.75);
}

TEST_F(PageRenderTest, AnEmptyPagePostsTheWholeShareOnce)
{
    std::atomic<int32_t> flag{0};
    ProgressRecorder progress;
    const std::unique_ptr<gfx::Image> bitmap = render(false, &flag, 0.5);
    ASSERT_TRUE(bitmap);
    // With no object to divide the share by, it is posted in one piece, so a page without objects
    // still moves the progress on by its full amount.
    ASSERT_EQ(progress.values.size(), 1u);
    EXPECT_DOUBLE_EQ(progress.values[0], 0.5);
    EXPECT_TRUE(isWhite(asQImage(*bitmap).pixel(400, 300)));

    // Without a flag nothing is posted.
    ProgressRecorder silent;
    ASSERT_TRUE(render(false));
    EXPECT_TRUE(silent.values.empty());
}

TEST_F(PageRenderTest, AStopEndsTheDrawingAfterTheCurrentObjectWithoutItsPost)
{
    for (int i = 0; i < 4; ++i)
        page->addObjectNotUpdate(coloured({10000.0 + 15000 * i, 10000, 10000, 10000}, kObjectTypeRectangle,
                                          ColorRGB(230, 0, 0)));
    std::atomic<int32_t> flag{0};
    ProgressRecorder progress;
    // The stop is set from inside the first post, that is, after object one is finished. Object
    // two is still drawn but not posted, and objects three and four are not reached, so one value
    // is recorded for two red squares.
    progress.onPost = [&] { flag = 2; };
    // The context is made by hand because the half-finished picture has to be inspected, while a
    // stopped export gives no bitmap at all.
    auto ctx = gfx::Context::createBitmap(int(kWidth), int(kHeight));
    ctx->concatYFlip();
    page->drawSelect(false, false, false, false, true, false);
    EXPECT_FALSE(page->drawPageView(*ctx, gfx::Rect(0, 0, kWidth, kHeight), false, true, &flag, 1.0));
    EXPECT_EQ(progress.values.size(), 1u);
    const QImage shot = asQImage(ctx->image());
    // The squares start at x = 100, 250, 400 and 550 and are 100 wide, so 150, 300 and 450 are the
    // centres of the first three.
    EXPECT_TRUE(isRed(shot.pixel(150, 150))) << "first object";
    EXPECT_TRUE(isRed(shot.pixel(300, 150))) << "the object being drawn when the stop came";
    EXPECT_FALSE(isRed(shot.pixel(450, 150))) << "nothing after the stop";

    // The export of a stopped drawing is no bitmap and no file.
    flag = 0;
    const QString path = dir.file("stopped.jpg");
    // The recorder is still listening, so although the flag was cleared, the first post sets it to
    // 2 again and stops this export midway too.
    EXPECT_FALSE(page->exportJpeg(path, true, false, &flag, 1.0));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PageRenderTest, APausedDrawingWaitsUntilItIsLetGo)
{
    page->addObjectNotUpdate(coloured({10000, 10000, 10000, 10000}, kObjectTypeRectangle, ColorRGB(230, 0, 0)));
    page->addObjectNotUpdate(coloured({30000, 10000, 10000, 10000}, kObjectTypeRectangle, ColorRGB(230, 0, 0)));
    std::atomic<int32_t> flag{1};
    // The drawing blocks the calling thread while the flag is 1, so another thread has to clear
    // it. The thread holds a reference to the flag and must be joined before the flag goes out of
    // scope.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        flag = 0;
    });
    ProgressRecorder progress;
    // This has to stay an EXPECT: an ASSERT would return before join(), and destroying a thread
    // that can still be joined ends the whole program.
    EXPECT_TRUE(render(false, &flag, 1.0));
    release.join();
    EXPECT_EQ(progress.values.size(), 2u);
}

// A page of 200 x 300 page units (25400 dpi: one pixel is one micrometre) drawn fitted into
// 202 x 302: the screen keeps a one-unit margin for the frame, the other modes fill the height.
TEST_F(PageRenderTest, FitMarginIsOneUnitOnTheScreenOnly)
{
    page = std::make_unique<KROPageObject>(0, pageDescription(200, 300, 25400), nullptr, false);
    auto draw = [&](bool screen) {
        auto ctx = gfx::Context::createBitmap(202, 302);
        // The canvas is painted black first, so whatever the page does not cover fails isWhite.
        ctx->setFillColor(0, 0, 0, 1);
        ctx->fillRect(0, 0, 202, 302);
        ctx->concatYFlip();
        // The first argument separates the two modes here: false gives the screen drawing with its
        // margin, true the thumbnail without one.
        page->drawSelect(!screen, false, false, false, false, false);
        EXPECT_TRUE(page->drawPageView(*ctx, gfx::Rect(0, 0, 202, 302), false, true));
        return asQImage(ctx->image());
    };
    const QImage screen = draw(true);
    EXPECT_FALSE(isWhite(screen.pixel(100, 0))) << "frame row";
    // With the margin the page keeps its size and its 300 rows lie at 1 to 300, so rows 1 and 300
    // are its first and last, and 0 and 301 are left for the frame.
    EXPECT_TRUE(isWhite(screen.pixel(100, 1)));
    EXPECT_TRUE(isWhite(screen.pixel(100, 300)));
    EXPECT_FALSE(isWhite(screen.pixel(100, 301))) << "frame row";
    const QImage thumbnail = draw(false);
    // Without the margin the scale is the smaller of 202 / 200 and 302 / 300. The height decides,
    // so the page reaches both the first and the last row.
    EXPECT_TRUE(isWhite(thumbnail.pixel(100, 0)));
    EXPECT_TRUE(isWhite(thumbnail.pixel(100, 301)));
}

TEST_F(PageRenderTest, WhiteBaseMarksAreDashedHatchedAndLeftOutOfExports)
{
    QVariantMap description = pageDescription(kWidth, kHeight, 254);
    // Mark positions are given in page pixels, not in the page units used for objects: {100, 500}
    // is pixel (100, 500). The two lines differ only in height and in Dash, so one measures the
    // other.
    description.insert("WBLine", QVariantList{
        QVariantMap{{"Position1", "{100, 500}"}, {"Position2", "{700, 500}"}, {"Dash", "1"},
                    {"Color", "0000FF"}, {"Opacity", "100"}},
        QVariantMap{{"Position1", "{100, 550}"}, {"Position2", "{700, 550}"}, {"Dash", "0"},
                    {"Color", "0000FF"}, {"Opacity", "100"}}});
    description.insert("WBQuadrangle", QVariantList{QVariantMap{
        {"Rect", "{{100, 100}, {200, 200}}"}, {"Type", "slant-left"}, {"Dash", "0"}, {"SColor", "FF0000"},
        {"SOpacity", "50"}, {"FColor", "000000"}, {"FOpacity", "0"}}});
    // The page is built from the description after the marks have been put in, since the
    // constructor is what receives them.
    page = std::make_unique<KROPageObject>(0, description, nullptr, false);
    auto draw = [&](bool exportMode) {
        auto ctx = gfx::Context::createBitmap(int(kWidth), int(kHeight));
        ctx->concatYFlip();
        page->drawSelect(!exportMode, false, false, false, exportMode, false);
        EXPECT_TRUE(page->drawPageView(*ctx, gfx::Rect(0, 0, kWidth, kHeight), false, true));
        return asQImage(ctx->image());
    };
    const QImage marks = draw(false);
    marks.save(shotPath(QStringLiteral("page-white-base-marks.png")));
    auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 100; };
    // Three rows are searched because a thin line at y = 500 may fall on the row above or below
    // the edge. The solid line fills 600 pixels, so the dashed one should come to about 400.
    const int dashed = countIn(marks, QRect(100, 499, 600, 3), blue);
    const int solid = countIn(marks, QRect(100, 549, 600, 3), blue);
    EXPECT_NEAR(solid, 600, 4);
    EXPECT_NEAR(double(dashed) / solid, 4.0 / 6.0, 0.05) << "4 on, 2 off";
    // Half-transparent red over white: (255, 128, 128).
    const QRgb edge = qGreen(marks.pixel(200, 100)) < 200 ? marks.pixel(200, 100) : marks.pixel(200, 99);
    EXPECT_NEAR(qRed(edge), 255, 3);
    EXPECT_NEAR(qGreen(edge), 128, 4);
    // The area is inset by 5 so the outline is not counted. Of its 36100 pixels a thin stroke
    // every 10 units covers about a tenth, and the two limits, 2578 and 7220, leave room for
    // blended edges.
    const int hatched = countIn(marks, QRect(105, 105, 190, 190), [](QRgb c) { return qGreen(c) < 200; });
    EXPECT_GT(hatched, 190 * 190 / 14) << "diagonal strokes every 10 units";
    EXPECT_LT(hatched, 190 * 190 / 5);

    const QImage exported = draw(true);
    // The page has no objects, so a single pixel that is not white would have to come from a mark.
    EXPECT_EQ(countIn(exported, QRect(0, 0, int(kWidth), int(kHeight)), [](QRgb c) { return !isWhite(c); }), 0);
}

TEST_F(PageRenderTest, TheFinishAreaViewWhitensAndClipsToTheFinishArea)
{
    QVariantMap description = pageDescription(kWidth, kHeight, 254);
    description.insert("FinishArea", "{{100, 100}, {600, 400}}");
    page = std::make_unique<KROPageObject>(0, description, nullptr, false);
    page->addObjectNotUpdate(coloured({0, 0, 80000, 60000}, kObjectTypeRectangle, ColorRGB(230, 0, 0)));
    page->calcScaleRatio(false, gfx::Rect(0, 0, kWidth, kHeight));
    // paperRatio times the scale ratio becomes 0.01 pixels per page unit, so the 80000 wide
    // rectangle covers 800 pixels. calcScaleRatio runs before, and once more after the ratio has
    // changed.
    page->setScaleRatio(1 / page->paperRatio() / 100);
    page->calcScaleRatio(false, gfx::Rect(0, 0, kWidth, kHeight));
    page->setDrawFinishArea(true);
    auto ctx = gfx::Context::createBitmap(int(kWidth), int(kHeight));
    ctx->concatYFlip();
    page->drawInRect(*ctx, gfx::Rect(0, 0, kWidth, kHeight), false);
    const QImage shot = asQImage(ctx->image());
    shot.save(shotPath(QStringLiteral("page-finish-area-view.png")));
    EXPECT_TRUE(isRed(shot.pixel(400, 300)));
    // The finish area covers x from 100 to 700 and y from 100 to 500. This point is one pixel
    // inside its corner, while 90 and 710 below lie ten pixels outside its left and right edges,
    // although the red rectangle covers the whole page.
    EXPECT_TRUE(isRed(shot.pixel(101, 101)));
    EXPECT_FALSE(isRed(shot.pixel(90, 300))) << "outside the finish area";
    EXPECT_FALSE(isRed(shot.pixel(710, 300)));
}

// The page editing view at one pixel per 100 micrometres: a locked selected rectangle shows the
// lock, an automatically removed picture the sample text, and in the test mode its mark.
TEST_F(PageRenderTest, TheEditingViewShowsLockSampleTextAndTestModeMarks)
{
    auto locked = coloured({40000, 10000, 20000, 20000}, kObjectTypeRectangle, ColorRGB(240, 240, 150));
    locked->setLocked(true);
    page->addObjectNotUpdate(locked);
    markerPicture(QSize(300, 200)).save(dir.file("marker.png"), "PNG");
    auto picture = box({5000, 5000, 30000, 20000}, false, dir.file("marker.png"));
    picture->setIsAutoEliminate(true);
    page->addObjectNotUpdate(picture);
    // Index 0 is the locked rectangle, because it was added first. Adding the picture before it
    // would select the wrong object.
    ASSERT_TRUE(page->selectObject(0, false));
    page->setScaleRatio(0.01 / page->paperRatio());
    page->calcScaleRatio(false, gfx::Rect(0, 0, kWidth, kHeight));
    auto draw = [&] {
        auto ctx = gfx::Context::createBitmap(int(kWidth), int(kHeight));
        ctx->concatYFlip();
        page->drawInRect(*ctx, gfx::Rect(0, 0, kWidth, kHeight), false);
        return asQImage(ctx->image());
    };
    // The three inks are told apart by colour range: near black for the lock, red and green near
    // 64 for the sample text, and for the mark a red whose green lies between 26 and 59, which
    // leaves out pure red.
    auto lockInk = [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 90; };
    auto sampleInk = [](QRgb c) { return std::abs(qRed(c) - 64) < 20 && std::abs(qGreen(c) - 64) < 20; };
    auto markInk = [](QRgb c) { return qRed(c) > 190 && qGreen(c) > 25 && qGreen(c) < 60 && qBlue(c) < 60; };

    const QImage plain = draw();
    plain.save(shotPath(QStringLiteral("page-editing-view.png")));
    // The rectangle covers pixels 400 to 600 by 100 to 300, so this window of 20 by 20 surrounds
    // its centre, (500, 200).
    EXPECT_GT(countIn(plain, QRect(490, 190, 20, 20), lockInk), 30) << "the lock at the centre";
    EXPECT_GT(countIn(plain, QRect(60, 110, 280, 80), sampleInk), 30) << "the sample text";
    EXPECT_EQ(countIn(plain, QRect(50, 50, 20, 20), markInk), 0) << "no mark outside the test mode";

    shell().testMode = true;
    UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                       QVariantMap{{"DocumentWindowMarkEliminateImg", true}});
    const QImage marked = draw();
    // The defaults are shared by the whole process, so the setting is removed right after the
    // drawing and before the checks, and does not reach other tests.
    UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
    marked.save(shotPath(QStringLiteral("page-editing-view-test-mode.png")));
    EXPECT_GT(countIn(marked, QRect(50, 50, 20, 20), markInk), 30) << "the elimination mark";
    EXPECT_GT(countIn(marked, QRect(60, 110, 280, 80), sampleInk), 30);
}

} // namespace
} // namespace lumora::testing
