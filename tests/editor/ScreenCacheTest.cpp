// The page view's screen drawings of pictures: a redraw served from them shows the same pixels as
// one that composes every picture afresh, a move keeps them, and a change of effect, size, turn
// or zoom makes them again.
#include "EditorTestSupport.h"

#include "editor/KROPageLayer.h"
#include "effects/ImageEffect.h"
#include "foundation/color/ColorRGB.h"
#include "objects/ScreenPictureCache.h"
#include "platform/UserDefaults.h"
#include "support/ImageCompare.h"
#include "support/MarkerPicture.h"
#include "support/TestShots.h"

#include <QScrollBar>

#include <functional>

using namespace lumora;
using lumora::testing::EditorTest;
using lumora::testing::compareImages;
using lumora::testing::ImageComparison;
using lumora::testing::markerPicture;
using lumora::testing::readMarker;

namespace {

// A cached redraw differs from a fresh one only where the drawing's own premultiplied pixels
// round the anti-aliased edges of a turned picture: no channel of any pixel by more than 3.
constexpr int kCachedTolerance = 3;

class ScreenCache : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The page is the one the window shows: its thumbnail keeps its pictures.
        shell().pageNumber = int(page->getPageNum());
        standardLimit = limit = ScreenPictureCache::shared().byteLimit();
        ScreenPictureCache::shared().clear();
        const QString marker = dir.file("marker.png");
        ASSERT_TRUE(markerPicture({300, 200}).save(marker, "PNG"));

        // The marker box with a shadow and a key line; a turned one with overlay and a fading
        // transparency; an illustration; a shape and a text over them.
        plain = box({20000, 20000, 90000, 60000}, false, marker);
        ImageEffect e = *plain->imageEffect();
        e.isEnableDropShadow = 1;
        e.dropShadowSize = 100;
        e.dropShadowRange = 40;
        e.dropShadowAlpha = 60;
        e.dropShadowSpread = 20;
        e.dropShadowAngles = -45;
        e.isEnableKeyLine = 1;
        e.keyLineWidth = 15;
        e.setKeyLineColor(255, 255, 255);
        plain->setImageEffect(e);
        page->addObject(plain);

        turned = box({40000, 120000, 80000, 50000}, false, marker);
        ImageEffect t = *turned->imageEffect();
        t.isEnableOverlay = 1;
        t.setOverlayColor(255, 230, 120);
        t.overlayApplyRate = 25;
        t.isEnableInvisible = 1;
        t.invisibleApplyRate = 40;
        t.invisibleIsGradation = true;
        t.invisibleAngles = 30;
        t.invisibleGradationRate = 60;
        t.isEnableDropShadow = 1;
        t.dropShadowSize = 100;
        t.dropShadowRange = 30;
        t.dropShadowAlpha = 50;
        t.dropShadowSpread = 15;
        t.dropShadowAngles = 60;
        turned->setImageEffect(t);
        turned->setRotateDegree(25);
        page->addObject(turned);

        std::shared_ptr<LORIllustObject> illust(LORIllustObject::initWithImage(marker, false).release());
        ASSERT_TRUE(illust);
        illust->setRect({130000, 200000, 45000, 30000});
        page->addObject(illust);
        ellipse = lumora::testing::shape({150000, 15000, 30000, 20000}, kObjectTypeEllipse);
        page->addObject(ellipse);
        // A text with its sizes, as the page makes them: a size change changes its rectangle.
        caption = std::make_shared<KROTextObject>();
        caption->setFontPointSizeFor1stEdit(14, 14, 14 * 800 / 72.0);
        caption->setRect({30000, 240000, 1, 1});
        caption->setText(QStringLiteral("Cached"));
        page->addObject(caption);
        page->resetSelectedObjects();
        makeView({420, 560});
    }
    void TearDown() override
    {
        ScreenPictureCache::shared().setByteLimit(standardLimit);
        EditorTest::TearDown();
    }

    QImage shot(double deviceScale = 1) { return view->renderRect(view->rect(), deviceScale).copy(); }
    // Every picture composed afresh, without the screen cache, and the page drawn whole instead
    // of copied from the view's kept drawing (which stays as it was).
    QImage uncachedShot(double deviceScale = 1)
    {
        ScreenPictureCache::shared().setByteLimit(0);
        for (KROObject* o : page->getObjectArray())
            if (auto* b = dynamic_cast<KROBaseObject*>(o))
                b->setIsRedrawDisplay(true);
        view->setKeepsPageDrawing(false);
        QImage image = shot(deviceScale);
        view->setKeepsPageDrawing(true);
        ScreenPictureCache::shared().setByteLimit(limit);
        return image;
    }
    static ImageComparison compared(const QImage& cached, const QImage& fresh)
    {
        return compareImages(cached, fresh, qRgb(170, 170, 170), kCachedTolerance);
    }
    QRect viewRectOf(const KROObject& o) const
    {
        const gfx::Rect r = page->getViewRectFromLayerRect(o.getRect());
        return QRectF(r.minX(), r.minY(), r.width(), r.height()).toAlignedRect();
    }

    size_t standardLimit = 0;
    // The limit the cached shots run with.
    size_t limit = 0;
    std::shared_ptr<KROBoxObject> plain, turned;
    std::shared_ptr<KROTextObject> caption;
    std::shared_ptr<KROShapeObject> ellipse;
};

TEST_F(ScreenCache, ACachedRedrawShowsWhatAFreshOneShows)
{
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    const QImage first = shot(); // composes and keeps
    const size_t made = cache.storedCount();
    EXPECT_EQ(cache.count(), 3u) << "two boxes and the illustration";
    const QImage second = shot(); // copies
    EXPECT_EQ(cache.storedCount(), made);
    const QImage fresh = uncachedShot();
    first.save(lumora::testing::shotPath("screen-cache-cached.png"));
    fresh.save(lumora::testing::shotPath("screen-cache-fresh.png"));

    for (const QImage* cached : {&first, &second}) {
        const ImageComparison c = compared(*cached, fresh);
        EXPECT_TRUE(c.within(0, kCachedTolerance)) << c.describe().toStdString();
    }
    const lumora::testing::MarkerReading marker = readMarker(second, viewRectOf(*plain));
    EXPECT_TRUE(marker.upright) << marker.describe().toStdString();
    EXPECT_GT(marker.area.width(), viewRectOf(*plain).width() - 4);
}

TEST_F(ScreenCache, AMoveKeepsTheDrawingAndAChangeOfContentMakesItAgain)
{
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool drawsAgain;
        bool markerReadable; // the marker box stays unturned and inside the view
    };
    const Change changes[] = {
        {"a move", [this] { page->moveObjectWithDiffMoveImageRegistUndo({plain.get()}, {7000, 9000}, false, false); },
         false, true},
        {"a move of the turned box",
         [this] { page->moveObjectWithDiffMoveImageRegistUndo({turned.get()}, {-3000, 4000}, false, false); }, false,
         true},
        {"an effect",
         [this] {
             ImageEffect e = *plain->imageEffect();
             e.keyLineWidth = 30;
             plain->setImageEffect(e);
         },
         true, true},
        {"a size",
         [this] {
             gfx::Rect r = plain->getRect();
             r.size.width += 20000;
             plain->setRect(r);
             plain->fitImageToBox();
         },
         true, true},
        {"a turn", [this] { plain->setRotateDegree(10); }, true, false},
        {"the zoom", [this] { view->setScaleRatio(view->getScaleRatio() * 1.25); }, true, false},
    };
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    shot();
    for (const Change& c : changes) {
        c.apply();
        const size_t before = cache.storedCount();
        const QImage cached = shot();
        EXPECT_EQ(cache.storedCount() > before, c.drawsAgain) << c.what;
        const size_t after = cache.storedCount();
        shot();
        EXPECT_EQ(cache.storedCount(), after) << c.what << ": the next redraw copies again";
        const QImage fresh = uncachedShot();
        const ImageComparison d = compared(cached, fresh);
        EXPECT_TRUE(d.within(0, kCachedTolerance)) << c.what << ": " << d.describe().toStdString();
        if (c.markerReadable) {
            const lumora::testing::MarkerReading m = readMarker(cached, viewRectOf(*plain));
            EXPECT_TRUE(m.upright) << c.what << ": " << m.describe().toStdString();
        }
        cached.save(lumora::testing::shotPath(QStringLiteral("screen-cache-after-%1.png").arg(QString(c.what).replace(' ', '-'))));
        // The screen cache warm again for the next change, which the kept page drawing leaves alone.
        view->setKeepsPageDrawing(false);
        shot();
        view->setKeepsPageDrawing(true);
    }
    view->setScaleRatio(view->getScaleRatio() / 1.25);
}

// Every kept drawing (the view's drawing of the page, the pictures' and the texts' layouts)
// follows the page's own edits and their undo at once: the frame after an edit shows the edit and
// matches the page drawn afresh, the frame after its undo the page as it was, at both densities.
// The kept page drawing is drawn again only where an object changed, and an unchanged text is not
// laid out again.
TEST_F(ScreenCache, EditsAndTheirUndoAreRedrawnAtOnce)
{
    std::shared_ptr<KROShapeObject> added = lumora::testing::shape({60000, 185000, 40000, 30000});
    struct Edit {
        const char* what;
        std::function<void()> apply;
        const KROObject* object;
        bool undoLooksAsBefore = true;
    };
    const Edit edits[] = {
        {"a text edit", [this] { page->setTextToTextObject(caption.get(), QStringLiteral("Edited words"), false); },
         caption.get()},
        {"a text size",
         [this] { page->setAttributeWithAttributeForKey({caption.get()}, 30.0f, QStringLiteral("AppMenuFontSize")); },
         caption.get()},
        {"a picture move",
         [this] { page->moveObjectWithDiffMoveImageRegistUndo({plain.get()}, {9000, 12000}, false, true); },
         plain.get()},
        {"a picture resize",
         [this] {
             const gfx::Rect r = plain->getRect();
             page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject(
                 {plain.get()}, r.origin, {}, {r.width() + 25000, r.height()}, 4, false);
         },
         plain.get()},
        {"a picture turn", [this] { page->rotateObjectConsideringReverse({plain.get()}, 30); }, plain.get()},
        {"a turn of the turned box", [this] { page->rotateObjectConsideringReverse({turned.get()}, -25); },
         turned.get()},
        {"a shape colour",
         [this] {
             page->setAttributeWithAttributeForKey({ellipse.get()}, ColorRGB(20, 160, 40).archiveValues(),
                                                   QStringLiteral("AppMenuColorRGB"));
         },
         ellipse.get()},
        {"a delete", [this] { page->removeObject({plain.get()}); }, plain.get(), false},
        {"an added shape", [&] { page->addObject(added); }, added.get(), false},
        // Last: the box stays fixed.
        {"a turn of a fixed box's picture",
         [this] {
             page->setBoxObjectFixedStatus({plain.get()}, {true});
             page->rotateObjectConsideringReverse({plain.get()}, 90);
         },
         plain.get()},
    };
    endUserAction();
    undo().removeAllActions(); // the page's making is not one of the edits
    shot();
    const size_t layouts = caption->screenLayoutsMade();
    shot();
    EXPECT_EQ(caption->screenLayoutsMade(), layouts) << "an unchanged text is drawn from its layout";
    for (const Edit& e : edits) {
        for (const double density : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1 at density %2").arg(QLatin1String(e.what)).arg(density).toStdString());
            const auto showsThePageAsDrawnAfresh = [&](const QImage& kept, const char* step) {
                const ImageComparison c = compared(kept, uncachedShot(density));
                EXPECT_TRUE(c.within(0, kCachedTolerance)) << step << ": " << c.describe().toStdString();
            };
            const QImage before = shot(density);
            const QRect around = viewRectOf(*e.object).adjusted(-40, -40, 40, 40);
            const QRect aroundPixels(around.topLeft() * density, around.size() * density);
            const size_t wholes = view->pageLayer().wholeDrawings();
            const size_t parts = view->pageLayer().partialDrawings();
            e.apply();
            endUserAction();
            const QImage after = shot(density);
            EXPECT_EQ(view->pageLayer().wholeDrawings(), wholes) << "only the changed part is drawn again";
            EXPECT_EQ(view->pageLayer().partialDrawings(), parts + 1);
            EXPECT_FALSE(compared(after.copy(aroundPixels), before.copy(aroundPixels)).within(0.01, kCachedTolerance))
                << "the edit is drawn";
            showsThePageAsDrawnAfresh(after, "edited");
            if (density == 1)
                after.save(lumora::testing::shotPath(
                    QStringLiteral("screen-cache-edit-%1.png").arg(QString(e.what).replace(' ', '-'))));
            ASSERT_TRUE(undo().undo());
            endUserAction();
            const QImage undone = shot(density);
            showsThePageAsDrawnAfresh(undone, "undone");
            // An undone delete or addition leaves the object it brings back selected: its handles differ.
            if (e.undoLooksAsBefore) {
                const ImageComparison asBefore = compared(undone, before);
                EXPECT_TRUE(asBefore.within(0, kCachedTolerance)) << "undone: " << asBefore.describe().toStdString();
            }
            ASSERT_TRUE(undo().redo());
            endUserAction();
            showsThePageAsDrawnAfresh(shot(density), "redone");
            ASSERT_TRUE(undo().undo());
            endUserAction();
            shot(density);
        }
    }
    EXPECT_GT(view->pageLayer().partialDrawings(), 0u);
    // At another zoom the text is drawn from its layout still, and everything where it belongs.
    view->setScaleRatio(view->getScaleRatio() * 1.5);
    const size_t zoomed = caption->screenLayoutsMade();
    const size_t wholes = view->pageLayer().wholeDrawings();
    const QImage cached = shot();
    EXPECT_EQ(view->pageLayer().wholeDrawings(), wholes + 1) << "a zoom draws the page again";
    EXPECT_EQ(caption->screenLayoutsMade(), zoomed) << "the layout does not depend on the zoom";
    const ImageComparison fresh = compared(cached, uncachedShot());
    EXPECT_TRUE(fresh.within(0, kCachedTolerance)) << fresh.describe().toStdString();
    EXPECT_TRUE(readMarker(cached, viewRectOf(*plain)).upright);
    view->setScaleRatio(view->getScaleRatio() / 1.5);
}

// The kept page drawing belongs to one page, one density and one set of pictures: another page
// shown, a picture that arrives and the way back each show at once, the marker upright.
TEST_F(ScreenCache, APageSwitchAndAnArrivingPictureAreDrawnAtOnce)
{
    KROPageObject other(1, lumora::testing::pageDescription(2000, 3000, 254, {}), nullptr, false);
    other.addObject(lumora::testing::shape({20000, 20000, 100000, 80000}));
    other.resetSelectedObjects();
    const QImage first = shot();
    controller->setPageObject(&other);
    const QImage otherShot = shot();
    EXPECT_FALSE(compared(otherShot, first).within(0.01, kCachedTolerance)) << "the other page is shown";
    EXPECT_TRUE(compared(otherShot, uncachedShot()).within(0, kCachedTolerance));
    controller->setPageObject(page.get());
    const QImage back = shot();
    EXPECT_TRUE(compared(back, first).within(0, kCachedTolerance));
    EXPECT_TRUE(readMarker(back, viewRectOf(*plain)).upright);

    // The density is part of the kept drawing.
    const QImage two = shot(2);
    EXPECT_TRUE(compared(two, uncachedShot(2)).within(0, kCachedTolerance));
    const QRect r = viewRectOf(*plain);
    QImage sharp = two;
    sharp.setDevicePixelRatio(1);
    EXPECT_TRUE(readMarker(sharp, QRect(r.topLeft() * 2, r.size() * 2)).upright);

    // Zoomed in and scrolled, frames of the shown part only: the kept part moves with the scroll.
    view->setScaleRatio(view->getScaleRatio() * 2.5);
    view->calcViewSize(false, gfx::Rect(0, 0, scroll->width(), scroll->height()));
    scroll->show();
    endUserAction();
    const auto shownPart = [this] { return scroll->documentVisibleRect().toAlignedRect() & view->rect(); };
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 100);
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 100);
    view->renderRect(shownPart());
    for (const QPoint by : {QPoint(0, 90), QPoint(70, 0), QPoint(-30, -40)}) {
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->value() + by.x());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + by.y());
        const QRect part = shownPart();
        const QImage kept = view->renderRect(part).copy();
        view->setKeepsPageDrawing(false);
        const QImage afresh = view->renderRect(part).copy();
        view->setKeepsPageDrawing(true);
        EXPECT_TRUE(compared(kept, afresh).within(0, kCachedTolerance)) << "scrolled by " << by.x() << ", " << by.y();
    }
    view->setScaleRatio(view->getScaleRatio() / 2.5);
    view->calcViewSize(false, gfx::Rect(0, 0, scroll->width(), scroll->height()));
    endUserAction();
    const QImage shown = shot();

    // A picture that arrives at its box's path after the box was drawn.
    const QString path = plain->imagePath();
    QImage green(300, 200, QImage::Format_RGB32);
    green.fill(qRgb(30, 200, 60));
    ASSERT_TRUE(green.save(path, "PNG"));
    ASSERT_TRUE(view->reloadThumbnailFromFilePath(path));
    const size_t parts = view->pageLayer().partialDrawings();
    const QImage arrived = shot();
    EXPECT_EQ(view->pageLayer().partialDrawings(), parts + 1);
    EXPECT_FALSE(compared(arrived.copy(r), shown.copy(r)).within(0.01, kCachedTolerance)) << "the new picture is shown";
    EXPECT_TRUE(compared(arrived, uncachedShot()).within(0, kCachedTolerance));
}

// With the picture beyond a selected box shown dimmed under the objects, that picture follows the
// box's moves, turns and their undo in the kept page drawing as the box itself does.
TEST_F(ScreenCache, TheDimmedPictureBeyondASelectedBoxFollowsItsEdits)
{
    UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                       QVariantMap{{QStringLiteral("ShowAreaOfTrimming"), true}});
    plain->setImageZoomingInBox(1.6);
    ASSERT_TRUE(page->selectObject(0, false));
    endUserAction();
    undo().removeAllActions();
    const QImage before = shot();
    EXPECT_TRUE(compared(before, uncachedShot()).within(0, kCachedTolerance));
    const std::function<void()> edits[] = {
        [this] { page->moveObjectWithDiffMoveImageRegistUndo({plain.get()}, {15000, 25000}, false, true); },
        [this] { page->rotateObjectConsideringReverse({plain.get()}, 30); },
    };
    for (const auto& edit : edits) {
        const size_t wholes = view->pageLayer().wholeDrawings();
        edit();
        endUserAction();
        const QImage after = shot();
        EXPECT_EQ(view->pageLayer().wholeDrawings(), wholes);
        EXPECT_FALSE(compared(after, before).within(0.01, kCachedTolerance));
        // The turned dimmed picture drawn in part rounds a few edge pixels otherwise than drawn
        // whole: no channel by more than 8, where a stale picture differs by far more.
        const ImageComparison edited = compareImages(after, uncachedShot(), qRgb(170, 170, 170), 8);
        EXPECT_TRUE(edited.within(0, 8)) << edited.describe().toStdString();
        ASSERT_TRUE(undo().undo());
        endUserAction();
        const ImageComparison undone = compareImages(shot(), before, qRgb(170, 170, 170), 8);
        EXPECT_TRUE(undone.within(0, 8)) << undone.describe().toStdString();
    }
}

TEST_F(ScreenCache, ASmallBudgetKeepsLessAndStillDrawsRight)
{
    const QImage fresh = uncachedShot();
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    shot();
    const size_t all = cache.bytesInUse();
    ASSERT_GT(all, 0u);
    // Room for about one drawing: the others are composed on each redraw.
    limit = all / 2;
    cache.setByteLimit(limit);
    EXPECT_LE(cache.bytesInUse(), limit);
    EXPECT_LT(cache.count(), 3u);
    const QImage cached = shot();
    EXPECT_LE(cache.bytesInUse(), limit);
    const ImageComparison c = compared(cached, fresh);
    EXPECT_TRUE(c.within(0, kCachedTolerance)) << c.describe().toStdString();
}

// A shape's shadow is drawn onto the screen's pixels once and copied after, at either density:
// the copies show what the shadow drawn afresh shows, and a new shadow is drawn again.
TEST_F(ScreenCache, AShapesShadowIsKeptOnTheScreenPixelsAndFollowsItsChanges)
{
    auto shaded = lumora::testing::shape({60000, 170000, 50000, 25000});
    ImageEffect e;
    e.isEnableDropShadow = 1;
    e.dropShadowSize = 100;
    e.dropShadowRange = 40;
    e.dropShadowAlpha = 70;
    e.dropShadowSpread = 25;
    e.dropShadowAngles = -45;
    shaded->setImageEffect(e);
    shaded->setRotateDegree(20);
    page->addObject(shaded);
    page->resetSelectedObjects();
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    for (const double scale : {1.0, 2.0}) {
        view->setKeepsPageDrawing(false);
        const QImage first = shot(scale);
        EXPECT_EQ(cache.count(), 4u) << "the pictures' drawings and the shadow's";
        const size_t made = cache.storedCount();
        const QImage second = shot(scale);
        EXPECT_EQ(cache.storedCount(), made) << scale;
        view->setKeepsPageDrawing(true);
        const QImage fresh = uncachedShot(scale);
        for (const QImage* kept : {&first, &second}) {
            const ImageComparison c = compared(*kept, fresh);
            EXPECT_TRUE(c.within(0, kCachedTolerance)) << scale << ": " << c.describe().toStdString();
        }
    }
    // The same place and size, a lighter shadow.
    view->setKeepsPageDrawing(false);
    shot(2);
    e.dropShadowAlpha = 25;
    shaded->setImageEffect(e);
    const size_t before = cache.storedCount();
    const QImage changed = shot(2);
    EXPECT_EQ(cache.storedCount(), before + 1);
    view->setKeepsPageDrawing(true);
    const ImageComparison c = compared(changed, uncachedShot(2));
    EXPECT_TRUE(c.within(0, kCachedTolerance)) << c.describe().toStdString();
}

TEST_F(ScreenCache, APageThatReleasesItsPicturesDropsItsDrawings)
{
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    shot();
    EXPECT_EQ(cache.count(), 3u);
    page->releaseWithoutMinimumInfo(); // what the view asks of a page it stops showing
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytesInUse(), 0u);
    const QImage again = shot();
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_TRUE(readMarker(again, viewRectOf(*plain)).upright);
}

} // namespace

// A screen of double density: the view is drawn on twice the pixels (not a drawing at the view's
// size scaled up), the marker upright; the screen drawings are kept per density, so a redraw at
// that density copies them and one at the plain density gets its own.
TEST_F(ScreenCache, AtTwiceTheDensityThePageIsDrawnOnTwiceThePixelsAndKeptPerDensity)
{
    ScreenPictureCache& cache = ScreenPictureCache::shared();
    const QImage one = shot();
    const QImage two = view->renderRect(view->rect(), 2).copy();
    ASSERT_EQ(two.size(), one.size() * 2);
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    const size_t made = cache.storedCount();
    const QImage again = view->renderRect(view->rect(), 2).copy();
    EXPECT_EQ(cache.storedCount(), made) << "the redraw at double density is served from the cache";
    const QImage oneAgain = shot();
    EXPECT_GT(cache.storedCount(), made) << "the plain density has drawings of its own";

    ScreenPictureCache::shared().setByteLimit(0);
    for (KROObject* o : page->getObjectArray())
        if (auto* b = dynamic_cast<KROBaseObject*>(o))
            b->setIsRedrawDisplay(true);
    const QImage fresh = view->renderRect(view->rect(), 2).copy();
    ScreenPictureCache::shared().setByteLimit(limit);
    fresh.save(lumora::testing::shotPath("screen-cache-density-2.png"));
    for (const QImage* cached : {&two, &again}) {
        const ImageComparison c = compared(*cached, fresh);
        EXPECT_TRUE(c.within(0.001, kCachedTolerance)) << c.describe().toStdString();
    }
    EXPECT_TRUE(compared(oneAgain, one).within(0, kCachedTolerance));

    // The same page in the same places: halved, the double-density drawing is the plain one but
    // for the edges of glyphs and lines, which the finer grid places and smooths otherwise...
    QImage halved = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    halved.setDevicePixelRatio(1);
    EXPECT_TRUE(compared(halved, one).within(0.06, 255)) << compared(halved, one).describe().toStdString();
    // ...and it holds detail the plain drawing blown up does not: its edges (text, the marker's
    // letters, lines) are as steep as the plain drawing's, where a smooth enlargement softens
    // them, and they lie elsewhere than a doubling of the plain pixels puts them.
    QImage sharp = two;
    sharp.setDevicePixelRatio(1);
    const auto steepness = [](const QImage& image) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 1; x < grey.width(); ++x)
                sum += double(row[x] - row[x - 1]) * double(row[x] - row[x - 1]);
        }
        return sum;
    };
    const QImage smooth = one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(steepness(sharp), 1.4 * steepness(smooth));
    const QImage doubled = one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_GT(compareImages(sharp, doubled, qRgb(170, 170, 170), 24).overFraction, 0.002);

    const QRect r = viewRectOf(*plain);
    const lumora::testing::MarkerReading marker =
        readMarker(sharp, QRect(r.topLeft() * 2, r.size() * 2));
    EXPECT_TRUE(marker.upright) << marker.describe().toStdString();
}
