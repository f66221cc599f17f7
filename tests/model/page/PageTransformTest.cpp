// Moving, sizing, stacking, rotating, mirroring and magnifying the objects of a page, each as one
// undo step.
#include "model/PageTestSupport.h"

#include "foundation/utils/KROUtils.h"

#include <QPointF>

#include <cmath>
#include <map>

using namespace lumora;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

class PageTransform : public lumora::testing::PageTest {};

// A rectangle that reports itself mirrored left to right.
class MirroredShape : public KROShapeObject {
public:
    bool isHReverse() const override { return true; }
};

// getRect() gives the rectangle as it is before turning, so its origin is turned about the centre
// to find where that corner is seen on the page. At 0 degrees the result is the origin itself.
gfx::Point seenTopLeft(const KROObject& object)
{
    const gfx::Rect r = object.getRect();
    return KROUtils::rotatePoint(r.origin, -object.rotateDegree(), {r.midX(), r.midY()});
}

} // namespace

// Each case runs one stacking command on a fresh page of four rectangles with two texts above
// them, then checks the order after the command, after undo and after redo. Rectangles and texts
// change places only among themselves.
TEST_F(PageTransform, StackingKeepsEachClassInItsPlaceAndTheSelectionInItsOrder)
{
    enum Command { Front, Back, FrontEnd, BackEnd };
    struct Case {
        const char* name;
        Command command;
        const char* selected; // in selection order
        // Expected order from the bottom up, digits for rectangles and letters for texts. For "13"
        // moved forward, 3 is already the highest rectangle and stays, while 1 passes 2, which
        // gives 0213ab.
        const char* after;
    } cases[] = {
        {"forward: the lower one passes, the top one stays", Front, "13", "0213ab"},
        {"forward: a block at the top stays", Front, "23", "0123ab"},
        {"to the front, selected bottom first", FrontEnd, "01", "2301ab"},
        {"to the front, selected top first", FrontEnd, "10", "2301ab"},
        {"a rectangle to the front stays below the texts", FrontEnd, "0", "1230ab"},
        {"backward", Back, "23", "0231ab"},
        {"to the back, selected top first", BackEnd, "32", "2301ab"},
        {"a text to the back stays above the rest", BackEnd, "b", "0123ba"},
        {"a text forward", Front, "a", "0123ba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        std::map<char, std::shared_ptr<KROObject>> named;
        for (char n : std::string("0123"))
            named[n] = shape({0, 0, 1000, 1000});
        named['a'] = textObject("a", {0, 0});
        named['b'] = textObject("b", {0, 0});
        // Adding objects this way records no undo step, so the single undo below takes back the
        // stacking command and nothing else.
        for (char n : std::string("0123ab"))
            page->addObjectNotUpdate(named[n]);
        std::vector<KROObject*> selection;
        for (const char* n = c.selected; *n; ++n)
            selection.push_back(named[*n].get());
        // Spells the page's current order by looking up each object's letter by address, so the
        // check also shows that undo and redo keep the same objects and don't put copies in their
        // place.
        auto names = [&] {
            std::string s;
            for (KROObject* o : page->getObjectArray())
                for (const auto& [n, object] : named)
                    if (object.get() == o)
                        s += n;
            return s;
        };
        switch (c.command) {
        case Front: page->moveObjectToFront(selection); break;
        case Back: page->moveObjectToBack(selection); break;
        case FrontEnd: page->moveObjectToFrontEnd(selection); break;
        case BackEnd: page->moveObjectToBackEnd(selection); break;
        }
        // Closes the user action, so that what the command recorded can be taken back by one
        // undo().
        endUserAction();
        EXPECT_EQ(names(), c.after);
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(names(), "0123ab");
        ASSERT_TRUE(undo().redo());
        EXPECT_EQ(names(), c.after);
    }
}

TEST_F(PageTransform, AHeldArrowKeyIsOneUndoStep)
{
    auto rect = shape({50000, 50000, 20000, 20000});
    auto locked = shape({10000, 10000, 20000, 20000});
    locked->setLocked(true);
    page->addObjectNotUpdate(rect);
    page->addObjectNotUpdate(locked);
    const std::vector<KROObject*> selection = {rect.get(), locked.get()};
    for (int i = 0; i < 10; ++i) {
        // The last argument is false, so the single steps move the object but record nothing. Ten
        // steps of (1000, 500) add up to the (10000, 5000) handed to endMoveObject.
        page->moveObjectWithDiffMoveImageRegistUndo(selection, {1000, 500}, false, false);
        endUserAction();
    }
    EXPECT_FALSE(undo().canUndo());
    // The objects are already in place here. The total is needed to record the whole way as one
    // step, and it has to equal the sum of the small moves, or undo would miss the starting point.
    page->endMoveObject(selection, {10000, 5000}, false);
    endUserAction();
    EXPECT_EQ(rect->getRect().origin, gfx::Point(60000, 55000));
    // The locked object was in the selection all along, in the moves and at the end, and is passed
    // over without holding back the other one.
    EXPECT_EQ(locked->getRect().origin, gfx::Point(10000, 10000));
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(rect->getRect().origin, gfx::Point(50000, 50000));
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(rect->getRect().origin, gfx::Point(60000, 55000));

    // Nothing moved: the end of the series records nothing.
    page->moveObjectWithDiffMoveImageRegistUndo({locked.get()}, {1000, 0}, false, false);
    page->endMoveObject({locked.get()}, {1000, 0}, false);
    endUserAction();
    // The redo above left one step on the stack. If the locked object's series had recorded
    // something, this undo would take that back and canUndo() would still be true.
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageTransform, ArrowKeysMoveAPictureInItsTurnedBox)
{
    // A tall picture in a square box has room to move up and down.
    const QString path = picture("tall.png", 200, 300);
    // To cover the square box the 200 by 300 picture becomes 40000 by 60000, which leaves 10000 of
    // travel up and down, well over the 1000 asked for.
    auto fixedBox = box({50000, 50000, 40000, 40000}, true, path);
    page->addObjectNotUpdate(fixedBox);
    struct Case {
        const char* name;
        double angle;
        // diff is the movement as seen on the page, offset the same movement along the box's own
        // axes. In a box turned by 90 degrees its y axis points left, so a step of 1000 to the
        // right is -1000 in y.
        gfx::Point diff, offset;
    } cases[] = {{"upright: the picture follows the key", 0, {0, 1000}, {0, 1000}},
                 {"turned by 90 degrees: right is up in the box", 90, {1000, 0}, {0, -1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixedBox->setRotateDegree(c.angle);
        // Both cases share one box, so the offset is set back to zero to let each result be read
        // directly as the distance moved.
        fixedBox->setImageOffsetInBox({0, 0});
        page->moveObjectWithDiffMoveImageRegistUndo({fixedBox.get()}, c.diff, true, true);
        endUserAction();
        EXPECT_EQ(fixedBox->getRect().origin, gfx::Point(50000, 50000));
        EXPECT_NEAR(fixedBox->imageOffsetInBox().x, c.offset.x, 1e-3);
        EXPECT_NEAR(fixedBox->imageOffsetInBox().y, c.offset.y, 1e-3);
        ASSERT_TRUE(undo().undo());
        EXPECT_NEAR(fixedBox->imageOffsetInBox().y, 0, 1e-3);
    }
}

TEST_F(PageTransform, TypedSizesAndPositions)
{
    auto label = textObject("label", {10000, 10000});
    auto rect = shape({50000, 50000, 20000, 10000});
    page->addObjectNotUpdate(rect);
    page->addObjectNotUpdate(label);
    const gfx::Rect labelRect = label->getRect();
    // The number before the last argument picks which typed value counts: 4 takes the width, 5
    // below the height and 0 the x of the first position. The other values are ignored, so the
    // zero height here does not flatten the rectangle.
    page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject({label.get(), rect.get()}, {}, {},
                                                                    {30000, 0}, 4, true);
    endUserAction();
    EXPECT_EQ(rect->getRect(), gfx::Rect(50000, 50000, 30000, 10000));
    // The text is part of the selection but keeps its size, and the rectangle is still changed.
    EXPECT_EQ(label->getRect(), labelRect);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(rect->getRect(), gfx::Rect(50000, 50000, 20000, 10000));

    // A turned object keeps the corner seen at its top left when its size is typed, and a typed
    // position is that of the same corner.
    rect->setRotateDegree(90);
    // The corner is noted before the size changes. A new height moves the centre about which the
    // object turns, so the stored origin has to shift for this corner to stay where it is seen.
    const gfx::Point corner = seenTopLeft(*rect);
    page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject({rect.get()}, {}, {}, {0, 16000}, 5, false);
    EXPECT_EQ(rect->getRect().height(), 16000);
    EXPECT_NEAR(seenTopLeft(*rect).x, corner.x, 0.01);
    EXPECT_NEAR(seenTopLeft(*rect).y, corner.y, 0.01);
    page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject({rect.get()}, {70000, 0}, {}, {}, 0, false);
    EXPECT_NEAR(seenTopLeft(*rect).x, 70000, 0.01);

    // A line's start typed past its end: undo brings back the same two points, not the mirrored
    // line of the same rectangle.
    auto l = lumora::testing::line({10000, 10000}, {20000, 30000});
    page->addObjectNotUpdate(l);
    // Closes the action holding the edits of the turned rectangle, so the undo below takes back
    // only the move of the line's start.
    endUserAction();
    page->moveObjectToPositionToPosition2ToSizeParamKindMultiObject({l.get()}, {40000, 0}, {}, {}, 0, false);
    endUserAction();
    // Only x is typed, so y stays at 10000. The start is now to the right of the end, and the line
    // runs the other way across its rectangle.
    EXPECT_EQ(l->getStartPoint(), gfx::Point(40000, 10000));
    EXPECT_EQ(l->getEndPoint(), gfx::Point(20000, 30000));
    ASSERT_TRUE(undo().undo());
    // Bringing back the rectangle without the direction would give a line from (20000, 10000) to
    // (10000, 30000), so both end points are checked.
    EXPECT_EQ(l->getStartPoint(), gfx::Point(10000, 10000));
    EXPECT_EQ(l->getEndPoint(), gfx::Point(20000, 30000));
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(l->getStartPoint(), gfx::Point(40000, 10000));
}

TEST_F(PageTransform, RotatingTurnsMirroredObjectsTheOtherWay)
{
    auto mirrored = std::make_shared<MirroredShape>();
    mirrored->createShape(kObjectTypeRectangle, {0, 0});
    mirrored->setRect({50000, 50000, 20000, 10000});
    auto plain = shape({100000, 50000, 20000, 10000});
    auto locked = shape({100000, 100000, 20000, 10000});
    locked->setLocked(true);
    auto l = lumora::testing::line({10000, 10000}, {20000, 30000});
    // The vector's type is spelled out because the list mixes pointers to different classes, which
    // a plain braced list could not hold in one loop.
    for (const std::shared_ptr<KROObject>& o : std::vector<std::shared_ptr<KROObject>>{mirrored, plain, locked, l}) {
        o->setRotateDegree(30);
        page->addObjectNotUpdate(o);
    }
    const PageState before = snapshot(*page);
    page->rotateObjectConsideringReverse({mirrored.get(), plain.get(), locked.get(), l.get()}, 90);
    endUserAction();
    // The mirrored shape turns backwards, 30 - 90 = -60, kept as 300, while the plain one goes to
    // 30 + 90 = 120. The line's result is covered by the snapshots.
    EXPECT_EQ(mirrored->rotateDegree(), 300);
    EXPECT_EQ(plain->rotateDegree(), 120);
    EXPECT_EQ(locked->rotateDegree(), 30);
    const PageState after = snapshot(*page);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);

    // The direct form sets angles and does not add to them, one for each object in the list: 120
    // becomes 45, not 165. A locked object still uses up its place in the list.
    page->rotateObjectDirect({plain.get(), locked.get()}, {45, 45});
    endUserAction();
    EXPECT_EQ(plain->rotateDegree(), 45);
    EXPECT_EQ(locked->rotateDegree(), 30);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(plain->rotateDegree(), 120);
}

TEST_F(PageTransform, AFixedBoxTurnsItsPicture)
{
    const QString path = picture("p.png", 300, 200);
    auto fixedBox = box({50000, 50000, 60000, 40000}, true, path);
    page->addObjectNotUpdate(fixedBox);
    const PageState before = snapshot(*page);
    // A fixed box keeps its own angle and rectangle, and the turn goes to the picture inside.
    // Picture and box are both 3 to 2, so after a quarter turn the picture needs a larger scale to
    // cover the box.
    page->rotateObjectConsideringReverse({fixedBox.get()}, 90);
    endUserAction();
    EXPECT_EQ(fixedBox->rotateDegree(), 0);
    EXPECT_EQ(fixedBox->getRect(), gfx::Rect(50000, 50000, 60000, 40000));
    EXPECT_EQ(fixedBox->offsetRotateDegree(), 90);
    EXPECT_GE(fixedBox->imageZoomingInBox(), 1);
    EXPECT_LE(fixedBox->imageZoomingInBox(), 100);
    // The turned picture still covers the box.
    const gfx::Rect p = fixedBox->getImageRect(false);
    // The longer side is compared with the box's longer side and the shorter with the shorter, so
    // it does not matter whether getImageRect gives the sides before or after the quarter turn.
    EXPECT_GE(std::max(p.width(), p.height()), 60000 - 0.01);
    EXPECT_GE(std::min(p.width(), p.height()), 40000 - 0.01);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageTransform, MirroringIsUndoneAndRedone)
{
    auto rect = shape({50000, 50000, 20000, 10000});
    rect->setRotateDegree(30);
    auto label = textObject("label", {10000, 10000});
    page->addObjectNotUpdate(rect);
    page->addObjectNotUpdate(label);
    page->vertReverceObject({rect.get(), label.get()});
    endUserAction();
    // A vertical mirror turns 30 into 180 - 30 = 150, and the horizontal one below turns 150 into
    // 360 - 150 = 210. The text in the selection stays at 0.
    EXPECT_EQ(rect->rotateDegree(), 150);
    EXPECT_EQ(label->rotateDegree(), 0);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(rect->rotateDegree(), 30);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(rect->rotateDegree(), 150);

    page->horzReverceObject({rect.get()});
    endUserAction();
    EXPECT_EQ(rect->rotateDegree(), 210);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(rect->rotateDegree(), 150);

    // A text cannot mirror: nothing is recorded.
    page->horzReverceObject({label.get()});
    endUserAction();
    // After the horizontal mirror was undone, one step is left, the vertical mirror. This undo
    // uses it up, so a step recorded for the text would show as canUndo() still being true.
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageTransform, MagnificationIsTypedAndHeldWithinThePageDiagonal)
{
    // 1000 x 600 pixels at the page's 254 dpi are 100 x 60 mm.
    const QString path = picture("p.png", 1000, 600);
    auto real = box({50000, 50000, 100000, 60000}, false, path);
    auto rect = shape({0, 0, 1000, 1000});
    page->addObjectNotUpdate(real);
    page->addObjectNotUpdate(rect);
    // The later steps build on this start of 100 %, so the test ends here if it does not hold.
    ASSERT_NEAR(page->magnificationBox(real.get()), 100, 0.01);

    // The percentages go with the objects by position. The 300 belongs to the plain rectangle,
    // which has no picture to magnify and keeps its size.
    page->changeBoxObjectMagnification({real.get(), rect.get()}, {200, 300});
    endUserAction();
    EXPECT_NEAR(page->magnificationBox(real.get()), 200, 0.01);
    EXPECT_NEAR(real->getRect().width(), 200000, 0.1);
    // The box grows about its centre: 50000 + 100000 / 2 = 100000 before, and a width of 200000
    // starting at 0 has the same middle.
    EXPECT_NEAR(real->getRect().midX(), 100000, 0.1);
    EXPECT_EQ(rect->getRect(), gfx::Rect(0, 0, 1000, 1000));
    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(page->magnificationBox(real.get()), 100, 0.01);
    EXPECT_NEAR(real->getRect().width(), 100000, 0.1);

    // 400 % would make the box 4000 pixels wide; the page's diagonal is sqrt(2000² + 3000²).
    page->changeBoxObjectMagnification({real.get()}, {400});
    endUserAction();
    gfx::Rect pixels = real->getRect();
    // The conversion changes the rectangle in place, so it works on a copy. At 254 dpi it divides
    // by 100.
    KROUtils::convertUnitRectFrom(KROUtils::kUnitPage, KROUtils::kUnitPixel, &pixels, 254);
    // The limit is about 3605.6 pixels, so the 400 % typed ends near 360.6 %. The height is cut by
    // the same factor, which the check of the sides' ratio confirms.
    EXPECT_NEAR(pixels.width(), std::sqrt(2000.0 * 2000 + 3000.0 * 3000), 0.5);
    EXPECT_NEAR(pixels.width() / pixels.height(), 1000.0 / 600, 1e-4);
    EXPECT_NEAR(real->getRect().midX(), 100000, 0.1);
    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(real->getRect().width(), 100000, 0.1);
}

TEST_F(PageTransform, QuarterTurnsAndFormsForLayoutBoxes)
{
    // Angles are brought into one full turn first, so -30 counts as 330 and gives 0, and -270
    // gives 90. An angle of 45, 135 or 315 still belongs to the lower quarter. The border between
    // 180 and 270 lies between 255 and 260, not at 225.
    struct Turn {
        double angle, quarter;
    } turns[] = {{250, 180}, {260, 270}, {-30, 0}, {45, 0},   {46, 90},  {135, 90},
                 {136, 180}, {255, 180}, {315, 270}, {316, 0}, {360, 0}, {-270, 90}};
    for (const Turn& t : turns)
        EXPECT_EQ(KROPageObject::setOffsetRotation(t.angle), t.quarter) << t.angle;

    struct Form {
        gfx::Rect rect;
        double degree;
        // 0 stands for nearly square, 1 for upright and 2 for wide, judged as the object is seen:
        // 200 by 100 is wide, but turned by 90 degrees it counts as upright. Sides of 100 and 95
        // still pass as square.
        int form;
    } forms[] = {{{0, 0, 100, 95}, 0, 0}, {{0, 0, 100, 200}, 0, 1}, {{0, 0, 200, 100}, 90, 1}, {{0, 0, 200, 100}, 0, 2}};
    for (const Form& f : forms)
        EXPECT_EQ(KROPageObject::formFromObject(f.rect, f.degree), f.form) << f.rect;

    // Half a pixel at 254 dpi is 50 page units.
    auto wide = box({0, 0, 20000, 20000}, true);
    // This box reaches only 40 units into the first search area, less than the half pixel of 50,
    // and is left out there. The second area, 19900 to 20900, meets it over 940 units and the wide
    // box over 100, so both are found.
    auto sliver = box({19960, 0, 20000, 20000}, true);
    auto grouped = box({0, 0, 20000, 20000}, true);
    auto other = shape({0, 0, 20000, 20000});
    for (const std::shared_ptr<KROObject>& o : std::vector<std::shared_ptr<KROObject>>{wide, sliver, grouped, other})
        page->addObjectNotUpdate(o);
    // Being in a group is what keeps the third box out of both results, since its rectangle is the
    // same as that of the box that is found.
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{grouped.get(), other.get()}));
    EXPECT_EQ(page->getBoxObjectInRect({0, 0, 20000, 20000}), std::vector<KROBoxObject*>{wide.get()});
    EXPECT_EQ(page->getBoxObjectInRect({19900, 0, 1000, 1000}),
              (std::vector<KROBoxObject*>{wide.get(), sliver.get()}));
}
