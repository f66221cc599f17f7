// Objects made by the page: pictures dropped or applied (counts, limits, placement and size),
// objects of a page being built, and the temporary shape of the shape tool.
#include "model/PageTrackerSupport.h"

#include "foundation/utils/KROUtils.h"
#include "platform/UserDefaults.h"
#include "support/TestShots.h"

using namespace lumora;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;

namespace {

// The tests hand view points to the page, as a drop or the shape tool would, and check the
// resulting objects in page units. The automatic fitting of pictures is switched through the
// standard user defaults, which outlive a single test, so this fixture also has to tidy them up.
class PageCreate : public lumora::testing::TrackedPageTest {
protected:
    // Without the removal, the fitting choice of one test would decide the picture sizes in the
    // tests that run after it.
    void TearDown() override
    {
        UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
        TrackedPageTest::TearDown();
    }
    // Stores a map with this one key, so whatever else was kept under the setting is replaced.
    static void setAutoFitting(bool on)
    {
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("AutoFittingOfImageSize"), on}});
    }
    // Writes the files p0.png, p1.png and so on in the helper's default size, which the placement
    // test expects to be 300 x 200 pixels.
    QStringList pictures(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << picture(QString("p%1.png").arg(i));
        return paths;
    }
    // At 254 dpi one pixel is 100 page units, so pixels(300) is 30000. The fixed 254 has to match
    // the resolution of the pages the tests build.
    double pixels(double p) const { return KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, p, 254); }
};

// Compares the origin only. The pointer is used unchecked, so callers make sure of the number of
// objects first.
void expectOriginNear(const KROObject* o, gfx::Point expected)
{
    EXPECT_NEAR(o->getRect().minX(), expected.x, 1e-3) << o->getRect();
    EXPECT_NEAR(o->getRect().minY(), expected.y, 1e-3) << o->getRect();
}

} // namespace

// The cases fix both the limits and their order. 250 + 5 = 255 objects pass and 256 do not; 98 + 3
// = 101 pictures of one kind are refused, while boxes and illustrations do not add up with each
// other. In the last case 156 + 98 + 3 = 257 objects and 101 boxes break both limits, and the
// object count is the one reported.
TEST_F(PageCreate, DropsAndAppliesAreRefusedWholeAtTheLimits)
{
    enum Kind { Box, Illust };
    struct Case {
        const char* name;
        int objects;     // shapes already on the page
        int boxes;       // image boxes already on the page
        int illusts;     // illustrations already on the page
        Kind kind;
        int dropped;
        // Expected answer: 0 when the pictures were placed, 1 when the page would hold too many
        // objects, 2 when it would hold too many of that kind.
        int status;
    } cases[] = {
        {"250 objects and 6 pictures: one too many", 250, 0, 0, Box, 6, 1},
        {"250 objects and 5 pictures", 250, 0, 0, Box, 5, 0},
        {"98 image boxes and 3 more", 0, 98, 0, Box, 3, 2},
        {"98 image boxes and 3 illustrations: counted apart", 0, 98, 0, Illust, 3, 0},
        {"98 illustrations and 3 more", 0, 0, 98, Illust, 3, 2},
        {"both limits passed: the object count speaks", 156, 98, 0, Box, 3, 1},
    };
    const QStringList paths = pictures(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that the counts start from nothing.
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        showAtScaleOne();
        for (int i = 0; i < c.objects; ++i)
            add(shape({1000, 1000, 1000, 1000}));
        for (int i = 0; i < c.boxes; ++i)
            add(box({1000, 1000, 1000, 1000}, false));
        for (int i = 0; i < c.illusts; ++i)
            add(std::make_shared<LORIllustObject>());
        const qint64 before = page->totalObjectCount();
        const QStringList dropped = paths.mid(0, c.dropped);
        // Starts at a value that no case expects, so a call that never writes its status is
        // noticed.
        int status = -1;
        if (c.kind == Box)
            page->DropBoxImageForThumbnail(dropped, view({20000, 20000}), false, &status);
        else
            page->NoticeIllustImageForThumbnail(dropped, view({100000, 100000}), &status);
        endUserAction();
        EXPECT_EQ(status, c.status);
        // A refused drop adds nothing at all, not even the pictures that would still have fitted
        // under the limit.
        EXPECT_EQ(page->totalObjectCount(), before + (c.status == 0 ? c.dropped : 0));
        EXPECT_EQ(page->getSelectedObjectArray().size(), size_t(c.status == 0 ? c.dropped : 0));
        EXPECT_EQ(undo().canUndo(), c.status == 0);
        if (c.status == 0) {
            // All of them are one undo step.
            ASSERT_TRUE(undo().undo());
            EXPECT_EQ(page->totalObjectCount(), before);
        }
    }
}

// Boxes and illustrations read the drop point differently: the first box has its top left corner
// there, the first illustration its centre. The pictures after it follow by 100 pixels, or 10000
// units, to the right and down, so the third lies 20000 from the first both ways.
TEST_F(PageCreate, PicturesArePlacedOneShiftApartFromTheDropPointOrAroundTheCentre)
{
    const double s = pixels(100);
    const double w = pixels(300), h = pixels(200);
    const QStringList paths = pictures(3);
    // The expected point goes through the page's own conversion from the view, the way the drop
    // does, instead of being written down as 20000, 30000.
    const gfx::Point p = page->getLayerPointFromViewPoint(view({20000, 30000}));

    int status = -1;
    page->DropBoxImageForThumbnail(paths, view({20000, 30000}), false, &status);
    endUserAction();
    ASSERT_EQ(status, 0);
    std::vector<KROObject*> boxes = page->getObjectArray();
    ASSERT_EQ(boxes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(boxes[size_t(k)]->objectType(), kObjectTypeBox);
        expectOriginNear(boxes[size_t(k)], {p.x + k * s, p.y + k * s});
        EXPECT_NEAR(boxes[size_t(k)]->getRect().width(), w, 1e-3);
        EXPECT_NEAR(boxes[size_t(k)]->getRect().height(), h, 1e-3);
        EXPECT_TRUE(boxes[size_t(k)]->isSelected());
        EXPECT_FALSE(dynamic_cast<KROBoxObject*>(boxes[size_t(k)])->isFixed());
    }

    // Clears the boxes away, so that the list read next holds the illustrations alone and starts
    // with the first of them.
    page->removeObjectAbsolutely(page->getObjectArray());
    const gfx::Point q = page->getLayerPointFromViewPoint(view({100000, 100000}));
    page->NoticeIllustImageForThumbnail(paths, view({100000, 100000}), &status);
    ASSERT_EQ(status, 0);
    std::vector<KROObject*> illusts = page->getObjectArray();
    ASSERT_EQ(illusts.size(), 3u);
    EXPECT_EQ(illusts[0]->objectType(), kObjectTypeIllust);
    EXPECT_NEAR(illusts[0]->getRect().midX(), q.x, 1e-3);
    EXPECT_NEAR(illusts[0]->getRect().midY(), q.y, 1e-3);
    // The pictures are equally large, so the shift between centres is the same as between origins.
    const gfx::Point first = illusts[0]->getRect().origin;
    expectOriginNear(illusts[1], {first.x + s, first.y + s});
    expectOriginNear(illusts[2], {first.x + 2 * s, first.y + 2 * s});

    // Near the page's corner a picture is held inside its moving range.
    page->removeObjectAbsolutely(page->getObjectArray());
    page->DropBoxImageForThumbnail({paths[0]}, view({199000, 299000}), false, &status);
    ASSERT_EQ(page->totalObjectCount(), 1);
    // Only 1000 units are left to each side of the drop point and the picture is 30000 wide. That
    // its frame equals its own moving range shows there is nothing left to correct, and the next
    // check shows that it did move.
    EXPECT_EQ(page->getObjectArray()[0]->getRect(), page->movingObjectRange(page->getObjectArray()[0]));
    EXPECT_LT(page->getObjectArray()[0]->getRect().minX(), 199000);
}

// 600 x 400 pixels go into 300 x 300 at half size, which makes 300 x 200: the width decides and
// the height follows. With the setting off, the box keeps the full 600 x 400 and is larger than
// the page.
TEST_F(PageCreate, AutoFittingShrinksAPictureIntoThePageKeepingItsProportions)
{
    // A 300 x 300 pixel page and a 600 x 400 pixel picture.
    page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(300, 300, 254), nullptr, false);
    showAtScaleOne();
    const QString path = picture("big.png", 600, 400);
    for (bool fit : {true, false}) {
        SCOPED_TRACE(fit);
        setAutoFitting(fit);
        int status = -1;
        page->DropBoxImageForThumbnail({path}, view({0, 0}), false, &status);
        ASSERT_EQ(status, 0);
        // The second pass drops onto the same page, so the newest object is taken from the end of
        // the list.
        const gfx::Rect r = page->getObjectArray().back()->getRect();
        EXPECT_NEAR(r.width(), pixels(fit ? 300 : 600), 1e-3);
        EXPECT_NEAR(r.height(), pixels(fit ? 200 : 400), 1e-3);
    }

    // An unreadable picture still gets a square box of half the shorter page side.
    const QString unreadable = dir.write("broken.png", QByteArray("not a picture"));
    int status = -1;
    page->DropBoxImageForThumbnail({unreadable}, view({0, 0}), false, &status);
    ASSERT_EQ(status, 0);
    const gfx::Rect r = page->getObjectArray().back()->getRect();
    // The page is square, so its width serves as the shorter side: half of 30000 is 15000. The
    // last pass of the loop has left automatic fitting off.
    EXPECT_EQ(r.size, gfx::Size(page->getLayerRect().width() * 0.5, page->getLayerRect().width() * 0.5));
}

TEST_F(PageCreate, ObjectsOfAPageBeingBuiltAreAddedWithoutUndoOrSelection)
{
    const QString path = picture("p.png");
    KROBoxObject* b = page->createBackImageForThumbnail(path, path, {300, 200}, false, false);
    // An empty path still makes a box, one that holds no image.
    KROBoxObject* empty = page->createBackImageForThumbnail(QString(), QString(), {}, false, false);
    LORIllustObject* i = page->createBackIllustForThumbnail(path, path, {300, 200}, false, false);
    KROObject* rect = page->createBackShapeObject(view({10000, 10000}), {{"AppMenuObjType", 3}});
    KROObject* line = page->createBackShapeObject(view({10000, 10000}), {{"AppMenuObjType", 2}});
    // Kind 5 is no shape this call can make. It returns null and adds nothing, which is why the
    // count below is 6 and not 7.
    EXPECT_EQ(page->createBackShapeObject(view({10000, 10000}), {{"AppMenuObjType", 5}}), nullptr);
    KROTextObject* text = page->createBackTextObjectAt({view({10000, 50000}), {40, 20}}, {}, "words");
    endUserAction();
    // Comes before the pointers are used, so a failed creation ends the test instead of crashing
    // it.
    ASSERT_TRUE(b && empty && i && rect && line && text);
    EXPECT_EQ(b->imagePath(), path);
    EXPECT_FALSE(empty->hasImage());
    EXPECT_EQ(rect->objectType(), kObjectTypeRectangle);
    EXPECT_EQ(line->objectType(), kObjectTypeLine);
    EXPECT_EQ(text->text(), "words");
    EXPECT_EQ(page->totalObjectCount(), 6);
    EXPECT_EQ(page->getObjectArray().back(), text); // texts on top
    EXPECT_TRUE(page->getSelectedObjectArray().empty());
    EXPECT_FALSE(undo().canUndo());
}

// The shape lives outside the object list while it is drawn: createShapeObject starts it,
// draggShapeObject stretches it, and then setShapeObject adds it to the page as a selected object
// or clearShapeObject drops it. With an unknown kind there is no temporary shape, and committing
// then adds nothing.
TEST_F(PageCreate, TheShapeToolDrawsATemporaryShapeAndCommitsIt)
{
    page->createShapeObject(view({10000, 10000}), {{"AppMenuObjType", 5}});
    EXPECT_EQ(page->tempShapeObject(), nullptr);
    page->setShapeObject();
    EXPECT_EQ(page->totalObjectCount(), 0);

    page->createShapeObject(view({10000, 10000}), {{"AppMenuObjType", 4}});
    ASSERT_NE(page->tempShapeObject(), nullptr);
    page->draggShapeObject(view({40000, 30000}), 0);
    const gfx::Rect drawn = page->tempShapeObject()->getRect();
    // The drag runs from (10000, 10000) to (40000, 30000), so the frame is 30000 x 20000 and its
    // centre (25000, 20000).
    EXPECT_NEAR(drawn.width(), 30000, 1e-3);
    EXPECT_NEAR(drawn.height(), 20000, 1e-3);
    // Drawn where the view shows it, in the upper part of the view (y down): red at its centre,
    // nothing at the mirrored place.
    auto image = gfx::Image::create(200, 200);
    {
        // The inner block ends the context before the image is saved and its pixels are read.
        gfx::Context ctx(*image);
        ctx.concatYFlip();
        page->shapeDrawingDraw(ctx, {0, 0, 200, 200});
    }
    EXPECT_TRUE(image->toQImage().save(lumora::testing::shotPath("shape-tool-ellipse.png")));
    const gfx::Point centre = view({25000, 20000});
    EXPECT_EQ(image->pixel(int(centre.x), int(centre.y)), 0xFFFF0000u);
    // The same column with the row counted from the bottom. A drawing turned upside down would put
    // the ellipse here instead, so this pixel must stay empty.
    EXPECT_EQ(image->pixel(int(centre.x), 200 - int(centre.y)), 0u);
    page->setShapeObject();
    endUserAction();
    EXPECT_EQ(page->tempShapeObject(), nullptr);
    ASSERT_EQ(page->totalObjectCount(), 1);
    EXPECT_EQ(page->getObjectArray()[0]->objectType(), kObjectTypeEllipse);
    EXPECT_EQ(page->getSelectedObjectArray(), page->getObjectArray());
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(page->totalObjectCount(), 0);

    page->createShapeObject(view({10000, 10000}), {{"AppMenuObjType", 2}});
    ASSERT_NE(page->tempShapeObject(), nullptr);
    EXPECT_EQ(page->tempShapeObject()->objectType(), kObjectTypeLine);
    page->clearShapeObject();
    EXPECT_EQ(page->tempShapeObject(), nullptr);
}

// Starting to drag a fixed box leaves a blank in its place, and the box itself is loose while the
// drag lasts. Putting it back into the blank is refused once a second object is selected, but
// cancelling the drag still restores the fixed state, the frame and the order of the objects.
TEST_F(PageCreate, OneBoxGoesBackIntoItsBlankOnlyWhenItIsTheWholeSelection)
{
    auto fixed = box({20000, 60000, 40000, 30000}, true, picture("p.png"));
    auto other = box({120000, 60000, 40000, 30000}, false);
    add(fixed);
    add(other);
    select(fixed);
    layOutTrackers();
    const gfx::Point from = viewCentre(*fixed);
    page->startDraggObject(from);
    ASSERT_EQ(page->getBlankObjectArray().size(), 1u);
    page->draggObject(plus(from, 50, 0), 0);
    // Widens the selection in the middle of the drag, which is the condition under which the call
    // below has to hold back.
    page->selectObject(page->getObjectIndex(other.get()), true);
    page->deleteBlankBox();
    page->undoOneBoxFromBlankBox(); // two selected objects: nothing
    EXPECT_FALSE(fixed->isFixed());
    EXPECT_EQ(page->totalObjectCount(), 2);
    page->cancelDraggObject();
    EXPECT_TRUE(fixed->isFixed());
    EXPECT_EQ(page->getObjectArray(), (std::vector<KROObject*>{fixed.get(), other.get()}));
    EXPECT_EQ(fixed->getRect(), gfx::Rect(20000, 60000, 40000, 30000));
}
