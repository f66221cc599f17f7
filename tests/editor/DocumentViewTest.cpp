// The page editing view's display side: zoom steps, sizing and centring, guide switches and
// guide drags, rulers, tool tips, and the view drawn offscreen.
#include "EditorTestSupport.h"

#include "editor/SubRulerView.h"
#include "objects/KROBoxObject.h"
#include "objects/ScreenPreviews.h"
#include "platform/gfx/Image.h"
#include "support/HeldPreviewDecodes.h"
#include "support/ImageCompare.h"
#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <QPointF>

#include <cmath>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::line;
using lumora::testing::shape;
using lumora::testing::textObject;

namespace {

class DocumentView : public EditorTest {};

TEST_F(DocumentView, ZoomStepsAreClampedAndPostedWithTheCentrePoint)
{
    struct Case {
        double from;
        bool reverse;
        int lupe;
        double expected;
    } cases[] = {
        {1.0, false, 1, 1.0 + double(0.2f)},
        {1.0, false, 2, 1.0 - double(0.2f)},
        {3.9, false, 1, 4.0},
        {4.0, false, 1, 4.0},
        {0.2, false, 2, double(0.15f)},
        {0.15, false, 2, double(0.15f)},
        {1.0, true, 1, 1.0 - double(0.2f)},
        {1.0, false, 0, 1.0},
        {1.0, false, 3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " mode " << c.lupe << (c.reverse ? " reversed" : ""));
        EXPECT_DOUBLE_EQ(KRODocumentView::steppedScaleRatio(c.from, c.reverse, c.lupe), c.expected);
    }

    makeView();
    page->setScaleRatio(3.9);
    std::vector<Notification> posted;
    ObserverHandle handle(NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver(
                              "ChangeScaleDocumentWindow", [&](const Notification& n) { posted.push_back(n); }));
    const gfx::Point layer = page->getLayerPointFromViewPoint({30, 40});
    view->changeScaleRatio(false, QPointF(30, 40), 1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object.typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(posted[0].object.toFloat(), 4.0f);
    const QPointF centre = posted[0].userInfo.value("centerPoint").toPointF();
    EXPECT_NEAR(centre.x(), layer.x, 1e-6);
    EXPECT_NEAR(centre.y(), layer.y, 1e-6);
    // The post asks; the page keeps its scale until the document area applies it.
    EXPECT_DOUBLE_EQ(page->getScaleRatio(), 3.9);

    view->changeScaleRatio(false, QPointF(0, 0), 0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_FLOAT_EQ(posted[1].object.toFloat(), 3.9f);
}

TEST_F(DocumentView, FitLeavesATwoPointMarginAndCentresASmallPage)
{
    makeView();
    // The page's view size at scale 1.
    page->setScaleRatio(1);
    const gfx::Size atOne = page->getViewSizeFromLayerSize(page->getLayerRect().size);

    // An area two wider and two higher than half the page: scale 0.5.
    page->setScaleRatio(-1);
    view->calcViewSize(true, gfx::Rect(0, 0, atOne.width / 2 + 2, atOne.height / 2 + 2));
    EXPECT_NEAR(page->getScaleRatio(), 0.5, 1e-9);

    // A page narrower than a wide area: centred across, the view as large as the area.
    view->calcViewSize(true, gfx::Rect(0, 0, 1000, 302));
    const gfx::Rect shown = page->getViewRectFromLayerRect(page->getLayerRect());
    EXPECT_NEAR(shown.midX(), 500, 1e-6);
    EXPECT_EQ(view->size(), QSize(1000, 302));

    // Zoomed in beyond the area: the view is exactly the page's view size.
    page->setScaleRatio(2);
    view->calcViewSize(true, gfx::Rect(0, 0, 300, 300));
    const gfx::Size big = page->getViewSizeFromLayerSize(page->getLayerRect().size);
    EXPECT_EQ(view->width(), int(std::ceil(big.width)));
    EXPECT_EQ(view->height(), int(std::ceil(big.height)));

    // Without a page the view takes the area.
    KRODocumentView lonely;
    lonely.calcViewSize(true, gfx::Rect(0, 0, 123, 45));
    EXPECT_EQ(lonely.size(), QSize(123, 45));
}

TEST_F(DocumentView, SnappingFollowsTheGuideAndSnappingSwitches)
{
    makeView();
    struct Step {
        const char* what;
        bool guides, snapping, pageSnaps;
    } steps[] = {
        {"both on", true, true, true},
        {"guides off, switch on", false, true, false},
        {"guides on again", true, true, true},
        {"switch off", true, false, false},
        {"guides on, switch still off", true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        view->setShowGuideLineSwitch(s.guides);
        view->setAdsorbToGuideLine(s.snapping);
        EXPECT_EQ(page->isAdsorbToGuideLine(), s.pageSnaps);
    }
}

TEST_F(DocumentView, GuidesAreAddedMovedAndRemovedOnRelease)
{
    makeView();
    scroll->show();
    view->setShowGuideLineSwitch(true);
    page->addGuideLineH(100000);
    page->addGuideLineV(50000);
    const gfx::Point hView = page->getViewPointFromLayerPoint({0, 100000});

    // Hidden guides cannot be picked up.
    view->setShowGuideLineSwitch(false);
    EXPECT_FALSE(view->GuideLineStartOperation(QPointF(5, hView.y)));
    view->setShowGuideLineSwitch(true);

    // Moving the horizontal guide down.
    ASSERT_TRUE(view->GuideLineStartOperation(QPointF(5, hView.y)));
    EXPECT_EQ(view->rulerDraggMode(), 2);
    EXPECT_EQ(view->draggingGuidIdx(), 0);
    bool handring = false, isH = false;
    double position = 0;
    page->getHandringGuideLine(&handring, &isH, &position);
    EXPECT_TRUE(handring);
    EXPECT_TRUE(isH);
    const QPointF moved(5, hView.y + 40);
    ASSERT_TRUE(view->GuideLineEndOperation(moved));
    ASSERT_EQ(page->guideLineHCount(), 1);
    const double expected =
        page->adjustGuideLineStop(page->getLayerPointFromViewPoint({moved.x(), moved.y()}).y, true);
    EXPECT_NEAR(page->guideLineHAt(0), expected, 1);
    EXPECT_EQ(view->rulerDraggMode(), 0);
    EXPECT_EQ(view->draggingGuidIdx(), -1);
    page->getHandringGuideLine(&handring, &isH, &position);
    EXPECT_FALSE(handring);
    // Not a drag: nothing to end.
    EXPECT_FALSE(view->GuideLineEndOperation(moved));

    // Dragged above the visible rect (back onto the ruler): removed.
    const gfx::Point now = page->getViewPointFromLayerPoint({0, page->guideLineHAt(0)});
    ASSERT_TRUE(view->GuideLineStartOperation(QPointF(5, now.y)));
    ASSERT_TRUE(view->GuideLineEndOperation(QPointF(5, -3)));
    EXPECT_EQ(page->guideLineHCount(), 0);

    // A new vertical guide released left of the visible rect is not created; inside it is.
    view->setRulerDraggMode(3);
    EXPECT_TRUE(view->GuideLineEndOperation(QPointF(-2, 50)));
    EXPECT_EQ(page->guideLineVCount(), 1);
    view->setRulerDraggMode(3);
    EXPECT_TRUE(view->GuideLineEndOperation(QPointF(120, 50)));
    EXPECT_EQ(page->guideLineVCount(), 2);
}

TEST_F(DocumentView, RulersAreCreatedOnceAndHiddenWithoutAPage)
{
    makeView();
    view->setShowRulerSwitch(true, 1);
    SubRulerView* horizontal = view->horizontalRulerView();
    ASSERT_TRUE(horizontal);
    EXPECT_EQ(horizontal->rulerType(), 0);
    EXPECT_EQ(view->verticalRulerView()->rulerType(), 1);
    EXPECT_TRUE(scroll->rulersVisible());
    EXPECT_EQ(scroll->horizontalRulerView(), horizontal);
    view->setShowRulerSwitch(false, 2);
    EXPECT_FALSE(scroll->rulersVisible());
    view->setShowRulerSwitch(true, 2);
    EXPECT_EQ(view->horizontalRulerView(), horizontal);
    EXPECT_EQ(page->getUnitType(), 2);

    view->setPageObject(nullptr);
    view->setShowRulerSwitch(true, 3);
    EXPECT_FALSE(scroll->rulersVisible());
}

TEST_F(DocumentView, SettingsComeFromTheDocumentWindowDefaults)
{
    makeView();
    UserDefaults::standard().setObject("DocumentWindowSetting",
                                       QVariantMap{{"DocumentWindowVisibleRuler", true},
                                                   {"DocumentWindowRulerUnit", 4},
                                                   {"DocumentWindowVisibleGuide", true},
                                                   {"DocumentWindowAbsorbGuide", true}});
    view->awakeFromNib();
    EXPECT_TRUE(view->isShowingRuler());
    EXPECT_EQ(page->getUnitType(), 4);
    EXPECT_TRUE(view->isShowingGuideLine());
    EXPECT_TRUE(page->isAdsorbToGuideLine());

    // The ruler menu stores a setting and the view follows the notification.
    view->horizontalRulerView()->handleMenuRulerGuide(true);
    EXPECT_FALSE(view->isShowingGuideLine());
    EXPECT_FALSE(page->isAdsorbToGuideLine());
    EXPECT_FALSE(UserDefaults::standard().dictionary("DocumentWindowSetting").value("DocumentWindowVisibleGuide").toBool());
    int rulerPosts = 0;
    ObserverHandle handle(NotificationCenter::defaultCenter(),
                          NotificationCenter::defaultCenter().addObserver("ToggleRuler",
                                                                          [&](const Notification&) { ++rulerPosts; }));
    view->horizontalRulerView()->handleMenuRulerUnit(4); // already ticked
    EXPECT_EQ(rulerPosts, 0);
    view->horizontalRulerView()->handleMenuRulerUnit(1);
    EXPECT_EQ(rulerPosts, 1);
    EXPECT_EQ(page->getUnitType(), 1);
}

TEST_F(DocumentView, ARotatedObjectsToolTipCoversItsTurnedOutline)
{
    auto rect = shape({20000, 30000, 40000, 10000});
    rect->setRotateDegree(90);
    page->addObject(rect);
    auto diagonal = line({3000, 4000}, {10000, 10000});
    page->addObject(diagonal);
    makeView();
    view->makeTooltip();
    ASSERT_EQ(view->tooltipRects().size(), 2u);
    const gfx::Rect flat = page->getViewRectFromLayerRect(rect->getRect());
    const QRectF tip = view->tooltipRects()[0];
    EXPECT_NEAR(tip.width(), flat.height(), 1e-4);
    EXPECT_NEAR(tip.height(), flat.width(), 1e-4);
    EXPECT_NEAR(tip.center().x(), flat.midX(), 1e-4);

    page->setOriginPoint({1000, 2000});
    const QVariantMap lineTip = view->getTooltipDictionary(1);
    EXPECT_FALSE(lineTip.contains("AppMenuRectangle"));
    const gfx::Point start = diagonal->getStartPoint();
    EXPECT_EQ(lineTip.value("AppMenuStartPoint").toPointF(), QPointF(start.x - 1000, start.y - 2000));
    EXPECT_EQ(lineTip.value("AppMenuObjType").toLongLong(), 2);
    const QVariantMap rectTip = view->getTooltipDictionary(0);
    EXPECT_EQ(rectTip.value("AppMenuRectangle").toRectF().topLeft(), QPointF(19000, 28000));
}

// The view drawn offscreen: grey around the page, the page upright (a red top-left quarter of
// fill colour on blue), guide lines in the guide colour, the origin cross in magenta.
// A text as a book stores it, its point size and layout size made on another display: drawing it
// at any zoom changes nothing of it and registers no step, and every zoom draws it at the same
// fitted size (the ink takes the same share of the text's rectangle).
TEST_F(DocumentView, DrawingATextAtAnyZoomChangesNothingAndDrawsOneFittedSize)
{
    auto text = std::make_shared<KROTextObject>();
    text->setFontPointSizeFor1stEdit(59, 59, 919);
    ASSERT_TRUE(text->changeTextFont(QStringLiteral("IPAGothic")));
    text->changeTextDirection(true);
    text->setRect({60000, 40000, 1, 1});
    text->setText(QString::fromUtf8("縦書きの写真集"));
    page->addObject(text);
    page->resetSelectedObjects();
    makeView({420, 560});
    endUserAction();
    const QVariantMap stored = text->attributes();
    const gfx::Rect rect = text->getRect();
    const double layout = text->fontPointSizeFor800DPI(), edit = text->fontPointSizeForEdit();
    const bool couldUndo = undo().canUndo();

    struct Share {
        double width, height;
    };
    std::vector<Share> shares;
    for (double zoom : {1.0, 2.5, 0.6}) {
        view->setScaleRatio(view->getScaleRatio() * zoom);
        const gfx::Rect r = page->getViewRectFromLayerRect(text->getRect());
        const QRect place = QRectF(r.minX(), r.minY(), r.width(), r.height()).toAlignedRect();
        const QImage shot = view->renderRect(place).copy();
        endUserAction();
        EXPECT_EQ(text->attributes(), stored) << zoom;
        EXPECT_EQ(text->getRect(), rect) << zoom;
        EXPECT_EQ(text->fontPointSize(), 59) << zoom;
        EXPECT_EQ(text->fontPointSizeFor800DPI(), layout) << zoom;
        EXPECT_EQ(text->fontPointSizeForEdit(), edit) << zoom;
        EXPECT_EQ(undo().canUndo(), couldUndo) << zoom;
        QRect ink;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << zoom;
        shares.push_back({double(ink.width()) / place.width(), double(ink.height()) / place.height()});
        shot.save(lumora::testing::shotPath(QStringLiteral("text-zoom-%1.png").arg(zoom)));
    }
    for (const Share& s : shares) {
        EXPECT_NEAR(s.width, shares.front().width, 0.04);
        EXPECT_NEAR(s.height, shares.front().height, 0.04);
    }
}

TEST_F(DocumentView, TheViewDrawsThePageUprightWithGuidesAndOriginCross)
{
    page = std::make_unique<KROPageObject>(
        0,
        lumora::testing::pageDescription(2000, 3000, 254,
                                         {"{{0, 0}, {1000, 1500}}", "{{1000, 0}, {1000, 1500}}",
                                          "{{0, 1500}, {1000, 1500}}", "{{1000, 1500}, {1000, 1500}}"}),
        nullptr, false);
    std::vector<std::unique_ptr<ColorRGB>> colours;
    colours.push_back(ColorRGB::colorRGBWithRed(255, 0, 0));
    for (int i = 0; i < 3; ++i)
        colours.push_back(ColorRGB::colorRGBWithRed(0, 0, 255));
    page->setBackColorArray(colours);
    // One object of every kind, small and in the bottom-right quarter so that the marker of
    // the fill colours stays readable however the objects are drawn.
    page->addObject(box({120000, 170000, 30000, 20000}, false, picture("marker.png")));
    page->addObject(shape({160000, 170000, 15000, 10000}));
    page->addObject(shape({160000, 190000, 15000, 10000}, kObjectTypeEllipse));
    page->addObject(line({120000, 260000}, {180000, 280000}));
    page->addObject(textObject("Text", {120000, 220000}));
    page->resetSelectedObjects();

    makeView({420, 560});
    scroll->show();
    view->setShowGuideLineSwitch(true);
    page->addGuideLineH(page->getLayerRect().height() * 0.75);
    page->addGuideLineV(page->getLayerRect().width() * 0.75);
    page->setOriginPoint({page->getLayerRect().width() / 4, page->getLayerRect().height() / 4});
    view->setRulerDraggMode(1);

    const QImage shot = view->renderRect(view->rect());
    view->setRulerDraggMode(0);
    ASSERT_EQ(shot.size(), view->size());
    shot.save(lumora::testing::shotPath("document-view.png"));

    const gfx::Rect pageRect = page->getViewRectFromLayerRect(page->getLayerRect());
    const QRect inside = QRectF(pageRect.minX(), pageRect.minY(), pageRect.width(), pageRect.height()).toRect();
    const lumora::testing::MarkerReading marker = lumora::testing::readMarker(shot, inside);
    EXPECT_TRUE(marker.upright) << marker.describe().toStdString();

    // Outside the page the view's grey.
    const QColor corner = shot.pixelColor(0, 0);
    EXPECT_EQ(corner.red(), corner.blue());
    EXPECT_NEAR(corner.red(), 170, 3);

    // The guide lines cross the whole view in the guide colour (away from the origin cross).
    const int gy = int(std::floor(page->getViewPointFromLayerPoint({0, page->getLayerRect().height() * 0.75}).y));
    const int gx = int(std::floor(page->getViewPointFromLayerPoint({page->getLayerRect().width() * 0.75, 0}).x));
    EXPECT_EQ(shot.pixel(2, gy), qRgb(0, 160, 255));
    EXPECT_EQ(shot.pixel(gx, shot.height() - 2), qRgb(0, 160, 255));
    // The origin cross in magenta through the origin.
    const gfx::Point origin = page->getViewPointFromLayerPoint(page->originPoint());
    EXPECT_EQ(shot.pixel(int(std::floor(origin.x)), 1), qRgb(255, 0, 255));
    EXPECT_EQ(shot.pixel(1, int(std::floor(origin.y))), qRgb(255, 0, 255));

    // Rulers on: the view with its rulers, grabbed as the scroll view shows it.
    view->setShowRulerSwitch(true, 1);
    QCoreApplication::processEvents();
    scroll->grab().save(lumora::testing::shotPath("document-view-rulers.png"));
}

} // namespace

namespace {

// The view as the editor window shows it, rulers and guides included, against the stored
// picture of it: every object kind on a page with fill colours, two guides and a moved origin.
TEST_F(DocumentView, TheViewWithRulersAndGuidesMatchesItsStoredPicture)
{
    page = std::make_unique<KROPageObject>(
        0, lumora::testing::pageDescription(2000, 3000, 254, {"{{0, 0}, {2000, 800}}"}), nullptr, false);
    std::vector<std::unique_ptr<ColorRGB>> colours;
    colours.push_back(ColorRGB::colorRGBWithRed(250, 235, 200));
    page->setBackColorArray(colours);
    const QString marker = dir.file("marker.png");
    ASSERT_TRUE(lumora::testing::markerPicture({300, 200}).save(marker, "PNG"));
    page->addObject(box({20000, 20000, 90000, 60000}, false, marker));
    std::shared_ptr<LORIllustObject> illust(LORIllustObject::initWithImage(marker, false).release());
    ASSERT_TRUE(illust);
    illust->setRect({130000, 30000, 45000, 30000});
    page->addObject(illust);
    auto rect = shape({20000, 110000, 50000, 30000});
    rect->setAttributes({{"AppMenuColorRGB", ColorRGB(20, 160, 40).archiveValues()}});
    auto ellipse = shape({90000, 110000, 60000, 40000}, kObjectTypeEllipse);
    ellipse->setAttributes({{"AppMenuColorRGB", ColorRGB(250, 200, 40).archiveValues()}});
    page->addObject(rect);
    page->addObject(ellipse);
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{rect.get(), ellipse.get()}));
    auto l = line({20000, 180000}, {170000, 200000});
    l->setAttributes({{"AppMenuLineWidth", 4}, {"AppMenuColorRGB", ColorRGB(30, 30, 200).archiveValues()}});
    page->addObject(l);
    auto text = textObject("Lumora", {30000, 230000});
    text->setRect({{30000, 230000}, {90000, 25000}});
    page->addObject(text);
    page->resetSelectedObjects();

    makeView({420, 560});
    scroll->show();
    view->setShowRulerSwitch(true, 1);
    view->setShowGuideLineSwitch(true);
    page->addGuideLineH(page->getLayerRect().height() * 0.6);
    page->addGuideLineV(page->getLayerRect().width() * 0.8);
    page->setOriginPoint({page->getLayerRect().width() / 10, page->getLayerRect().height() / 10});
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForScreenPreviews());
    const QImage shot = scroll->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(lumora::testing::shotPath("document-view-stored.png"));

    // The marker box upright where the view lies within the rulers.
    const QPoint viewAt = view->mapTo(scroll.get(), QPoint(0, 0));
    const gfx::Rect boxRect = page->getViewRectFromLayerRect({20000, 20000, 90000, 60000});
    const QRect boxInShot = QRectF(boxRect.minX(), boxRect.minY(), boxRect.width(), boxRect.height())
                                .toAlignedRect()
                                .translated(viewAt);
    const lumora::testing::MarkerReading reading = lumora::testing::readMarker(shot, boxInShot);
    EXPECT_TRUE(reading.upright) << reading.describe().toStdString();
    // The guides cross the view in the guide colour, below the horizontal ruler and right of the vertical one.
    const int gy = int(std::floor(page->getViewPointFromLayerPoint({0, page->getLayerRect().height() * 0.6}).y));
    const int gx = int(std::floor(page->getViewPointFromLayerPoint({page->getLayerRect().width() * 0.8, 0}).x));
    EXPECT_EQ(shot.pixel(viewAt.x() + 2, viewAt.y() + gy), qRgb(0, 160, 255));
    EXPECT_EQ(shot.pixel(viewAt.x() + gx, shot.height() - 2), qRgb(0, 160, 255));
    EXPECT_GE(viewAt.x(), 15) << "room for the vertical ruler";
    EXPECT_GE(viewAt.y(), 15) << "room for the horizontal ruler";

    const QImage stored(QString(LUMORA_TEST_DATA_DIR) + "/editor/document-view-stored.png");
    ASSERT_FALSE(stored.isNull()) << "no stored picture; this run's is " << lumora::testing::shotPath("").toStdString();
    const lumora::testing::ImageComparison c =
        lumora::testing::compareImages(shot, stored, qRgb(170, 170, 170), lumora::testing::kReferenceTolerance);
    EXPECT_TRUE(lumora::testing::matchesReference(c)) << c.describe().toStdString();
}

} // namespace

namespace {

// Frames are handed out without a copy: one still held is never drawn over by the next.
TEST_F(DocumentView, AFrameStillHeldIsNotDrawnOverByTheNext)
{
    auto s = shape({20000, 20000, 40000, 30000});
    page->addObject(s);
    page->resetSelectedObjects();
    makeView({420, 560});
    const QImage held = view->renderRect(view->rect());
    const QImage before = held.copy();
    page->moveObjectWithDiffMoveImageRegistUndo({s.get()}, {60000, 80000}, false, false);
    const QImage next = view->renderRect(view->rect());
    EXPECT_EQ(held, before);
    EXPECT_NE(next, before) << "the move shows in the next frame";
    EXPECT_NE(next.constBits(), held.constBits());
}

} // namespace

namespace {

// The screen's frame never waits for a picture: a box shows what is at hand (here the page
// cache's picture, all grey) until its decode, held on its worker here, reaches it. A page
// deleted while its picture decodes takes the picture with it; the decode's end then reaches
// nobody.
TEST_F(DocumentView, APaintedFrameShowsAStandInUntilThePictureArrivesAndADeletedPageIsLeftAlone)
{
    const std::shared_ptr<KROBoxObject> shown = box({20000, 20000, 90000, 60000}, false, picture("shown.png"));
    page->addObject(shown);
    page->resetSelectedObjects();
    std::unique_ptr<gfx::Image> cache = gfx::Image::create(200, 300);
    for (int y = 0; y < cache->height(); ++y)
        for (int x = 0; x < cache->width(); ++x)
            cache->setPixel(x, y, 0xFFD9D9D9u);
    page->setThumbnailData(*cache);
    makeView({420, 560});
    const gfx::Rect r = page->getViewRectFromLayerRect(shown->getRect());
    // The picture's lower right is blue.
    const QPoint probe(int(r.minX() + r.width() * 0.75), int(r.minY() + r.height() * 0.75));
    const auto paintedFrame = [this] {
        const ScreenPreviews::Deferring deferring;
        return view->renderRect(view->rect()).copy();
    };
    {
        lumora::testing::HeldPreviewDecodes held;
        const QColor before = paintedFrame().pixelColor(probe);
        EXPECT_TRUE(ScreenPreviews::shared().pending(shown.get()));
        EXPECT_NEAR(before.red(), 0xD9, 3);
        EXPECT_NEAR(before.blue(), 0xD9, 3);
    }
    ASSERT_TRUE(waitForScreenPreviews());
    const QColor after = paintedFrame().pixelColor(probe);
    EXPECT_LT(after.red(), 40);
    EXPECT_GT(after.blue(), 200);

    auto other = std::make_unique<KROPageObject>(1, lumora::testing::pageDescription(2000, 3000, 254, {}), nullptr, false);
    std::shared_ptr<KROBoxObject> leaving = box({20000, 20000, 90000, 60000}, false, picture("leaving.png"));
    other->addObject(leaving);
    const KROBoxObject* leavingAddress = leaving.get();
    leaving.reset();
    {
        lumora::testing::HeldPreviewDecodes held;
        controller->setPageObject(other.get());
        paintedFrame();
        EXPECT_TRUE(ScreenPreviews::shared().pending(leavingAddress));
        controller->setPageObject(page.get());
        other.reset();
        EXPECT_FALSE(ScreenPreviews::shared().pending(leavingAddress));
    }
    EXPECT_TRUE(waitForScreenPreviews());
    EXPECT_EQ(paintedFrame().pixelColor(probe), after);
}

} // namespace

namespace {

// With the page cache's picture of the page at hand, a picture still decoding shows its part of
// that picture instead of a plain grey.
TEST_F(DocumentView, APictureStillDecodingShowsItsPartOfThePageCachesPicture)
{
    const std::shared_ptr<KROBoxObject> shown = box({20000, 20000, 90000, 60000}, false, picture("cached.png"));
    page->addObject(shown);
    page->resetSelectedObjects();
    // The cache's picture: green where the box's picture lies, magenta around it.
    const gfx::Rect layer = page->getLayerRect();
    const double k = 200 / layer.width();
    std::unique_ptr<gfx::Image> cache = gfx::Image::create(200, int(std::lround(layer.height() * k)));
    const gfx::Rect at = shown->getImageRect(false);
    for (int y = 0; y < cache->height(); ++y)
        for (int x = 0; x < cache->width(); ++x) {
            const bool inside = x >= (at.minX() - layer.minX()) * k && x < (at.maxX() - layer.minX()) * k &&
                                y >= (at.minY() - layer.minY()) * k && y < (at.maxY() - layer.minY()) * k;
            cache->setPixel(x, y, inside ? 0xFF20C040u : 0xFFE000E0u);
        }
    page->setThumbnailData(*cache);
    lumora::testing::HeldPreviewDecodes held;
    makeView({420, 560});
    const gfx::Rect r = page->getViewRectFromLayerRect(shown->getRect());
    QImage frame;
    {
        const ScreenPreviews::Deferring deferring;
        frame = view->renderRect(view->rect()).copy();
    }
    EXPECT_TRUE(ScreenPreviews::shared().pending(shown.get()));
    for (const double f : {0.2, 0.5, 0.8}) {
        const QColor c = frame.pixelColor(QPoint(int(r.minX() + r.width() * f), int(r.minY() + r.height() * f)));
        EXPECT_TRUE(c.green() > 150 && c.red() < 80 && c.blue() < 110) << f << " " << c.name().toStdString();
    }
}

} // namespace
