// The arrangement commands on the selected units: pull, fit, align and equalize, with their undo.
#include "model/PageTestSupport.h"

#include "foundation/utils/KROUtils.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// The tests put their units on the page through select, run a command on that selection and read
// the frames back; only the last one calls static functions alone. The order given to select
// matters, since fitting and aligning take the unit selected last as their reference.
class PageArrange : public PageTest {
protected:
    // Adds the objects and selects them in the given order.
    void select(const std::vector<std::shared_ptr<KROObject>>& objects)
    {
        // Two passes, so that the whole list is on the page before an index is asked for. The
        // reset between them drops an earlier selection, which leaves just this list selected, in
        // its order.
        for (const auto& o : objects)
            page->addObjectNotUpdate(o);
        page->resetSelectedObjects();
        for (const auto& o : objects)
            page->selectObject(page->getObjectIndex(o.get()), true);
    }
    // The snapshot must be taken before the command runs. A single undo has to bring it back, so a
    // command that split its work over two steps fails here. The page is left in the redone state,
    // from which a test can go on. A failed ASSERT leaves only this helper, not the calling test.
    void expectUndoRedoRestore(const PageState& before)
    {
        endUserAction();
        const PageState after = snapshot(*page);
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(snapshot(*page), before);
        ASSERT_TRUE(undo().redo());
        EXPECT_EQ(snapshot(*page), after);
    }
};

} // namespace

TEST_F(PageArrange, PullLinesUpTurnedBoundingBoxesAndLineFrames)
{
    auto upright = shape({10000, 10000, 20000, 10000});
    // The centre is (70000, 35000), so the quarter turn gives a box 10000 wide and 40000 high: x
    // 65000 to 75000, y 15000 to 55000.
    auto turned = shape({50000, 30000, 40000, 10000});
    turned->setRotateDegree(90); // its bounding box starts at x 65000
    auto stroke = line({30000, 50000}, {60000, 60000});
    select({upright, turned, stroke});
    const PageState before = snapshot(*page);

    page->pullObjects(1);
    EXPECT_NEAR(KROPageObject::boundingRectOfUnit(turned.get()).minX(), 10000, 1e-2);
    EXPECT_NEAR(stroke->getRect().minX(), 10000, 1e-6);
    // The left end moves from 30000 to 10000 with the frame, while the heights of both ends stay
    // as they were.
    EXPECT_NEAR(stroke->getStartPoint().x, 10000, 1e-6);
    EXPECT_NEAR(stroke->getEndPoint().y, 60000, 1e-6);
    EXPECT_EQ(upright->getRect(), before.objects[0].rect);
    expectUndoRedoRestore(before);

    // Right edges, then vertical centres.
    page->pullObjects(3);
    // After the first pull all three units start at 10000 and the line is the widest with 30000,
    // so its right end at 40000 is the edge the others go to.
    EXPECT_NEAR(upright->getRect().maxX(), 40000, 1e-6); // the line's right end
    page->pullObjects(5);
    // Units that share a vertical centre also share it with the box around them, so the box can be
    // measured after the move.
    EXPECT_NEAR(upright->getRect().midY(), KROPageObject::makeBesiegeObjectsRect(page->selectedGroupObjectArray()).midY(), 1e-6);
}

TEST_F(PageArrange, PullWithOneUnitOrAnUnknownModeDoesNothing)
{
    select({shape({10000, 10000, 20000, 10000})});
    page->pullObjects(1);
    endUserAction();
    // This also relies on adding and selecting leaving no undo step of their own.
    EXPECT_FALSE(undo().canUndo());

    // The shape from the first half is still on the page, so indices 0 and 1 make a selection of
    // two. That leaves the mode 7 as the only reason for nothing to happen.
    select({shape({40000, 40000, 20000, 10000})});
    page->resetSelectedObjects();
    page->selectObject(0, true);
    page->selectObject(1, true);
    page->pullObjects(7);
    endUserAction();
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageArrange, FittingToAUnitWithoutWidthMakesTheOthersTenPixelsWide)
{
    auto wide = shape({10000, 10000, 30000, 20000});
    auto other = shape({10000, 40000, 15000, 5000});
    auto text = textObject("kept", {60000, 10000});
    auto upright = line({80000, 10000}, {80000, 50000}); // last selected: no width
    select({wide, other, text, upright});
    const PageState before = snapshot(*page);
    // The text is selected like the others but must keep its frame exactly, since fitting passes
    // over it.
    const gfx::Rect textFrame = text->getRect();

    page->fitSelectedObjects(1);
    // Ten pixels depend on the page's resolution, so the expected width is converted with the
    // page's own dpi.
    const double tenPixels = KROUtils::convertMicroMUnitFrom(KROUtils::kUnitPixel, 10, page->getDpi());
    EXPECT_NEAR(wide->realObjectSize().width, tenPixels, 1e-6);
    EXPECT_NEAR(wide->realObjectSize().height, 20000, 1e-6);
    EXPECT_NEAR(other->realObjectSize().width, tenPixels, 1e-6);
    EXPECT_EQ(text->getRect(), textFrame);
    expectUndoRedoRestore(before);
}

TEST_F(PageArrange, FittingBothSidesTakesTheLastUnitsSize)
{
    auto first = shape({10000, 10000, 30000, 20000});
    auto reference = shape({50000, 50000, 12000, 8000});
    select({first, reference});
    // Mode 3 takes width and height together, where mode 1 above changes the width and leaves the
    // height.
    page->fitSelectedObjects(3);
    EXPECT_NEAR(first->realObjectSize().width, 12000, 1e-6);
    EXPECT_NEAR(first->realObjectSize().height, 8000, 1e-6);
}

TEST_F(PageArrange, AlignedBoxesTouchInOrderOfTheirCentresAndTheLastKeepsItsCentre)
{
    // The centres lie at x 15000, 60000 and 32500, so the row runs a, c, b whatever the order of
    // selection. c stays at 30000 to 35000, a moves right to end at 30000 and b moves left to
    // start at 35000.
    auto a = box({10000, 10000, 10000, 10000}, false);
    auto b = box({50000, 12000, 20000, 10000}, false);
    auto c = box({30000, 14000, 5000, 5000}, false); // selected last
    select({a, b, c});
    const PageState before = snapshot(*page);
    const double centre = c->getRect().midX();

    page->alignSelectedObjects(1, 0);
    EXPECT_NEAR(a->getRect().maxX(), c->getRect().minX(), 1e-6);
    EXPECT_NEAR(c->getRect().maxX(), b->getRect().minX(), 1e-6);
    EXPECT_NEAR(c->getRect().midX(), centre, 1e-6);
    EXPECT_NEAR(b->getRect().minY(), 12000, 1e-6);
    expectUndoRedoRestore(before);
}

TEST_F(PageArrange, AlignInAColumnKeepsTheDistance)
{
    auto a = shape({10000, 10000, 10000, 10000});
    auto b = shape({12000, 60000, 10000, 20000});
    auto c = shape({14000, 30000, 10000, 5000});
    select({a, b, c});
    // c keeps y 30000 to 35000 as the last selected, so a has to end at 28000 and b to start at
    // 37000.
    page->alignSelectedObjects(2, 2000);
    EXPECT_NEAR(c->getRect().minY() - a->getRect().maxY(), 2000, 1e-6);
    EXPECT_NEAR(b->getRect().minY() - c->getRect().maxY(), 2000, 1e-6);
    EXPECT_NEAR(c->getRect().midY(), 32500, 1e-6);
}

TEST_F(PageArrange, EqualizeNeedsThreeUnitsAndAlwaysRecordsAStep)
{
    auto a = shape({0, 10000, 10000, 10000});
    auto b = shape({15000, 30000, 5000, 10000});
    select({a, b});
    page->equalizeSelectedObjects(1);
    endUserAction();
    EXPECT_FALSE(undo().canUndo());

    auto c = shape({50000, 20000, 10000, 10000});
    select({a, b, c});
    const PageState before = snapshot(*page);
    // The outer units stay. The 35000 left over makes two gaps of 17500, and b starts at 10000 +
    // 17500 = 27500.
    page->equalizeSelectedObjects(1);
    // Free space 50000 - 10000 - 5000 shared by two gaps.
    EXPECT_NEAR(b->getRect().minX(), 27500, 1e-6);
    EXPECT_NEAR(b->getRect().minY(), 30000, 1e-6);
    expectUndoRedoRestore(before);

    // Already equal: nothing moves, still one step.
    ASSERT_TRUE(undo().undo());
    ASSERT_TRUE(undo().redo());
    endUserAction();
    // The history is emptied while the units stay equalized, so a step found afterwards can only
    // come from the second call.
    undo().removeAllActions();
    page->equalizeSelectedObjects(1);
    endUserAction();
    EXPECT_TRUE(undo().canUndo());
    EXPECT_NEAR(b->getRect().minX(), 27500, 1e-6);
}

TEST_F(PageArrange, EqualizeMovesALineAlongTheAxisOnly)
{
    auto a = shape({0, 10000, 10000, 10000});
    auto stroke = line({40000, 50000}, {30000, 70000}); // runs left and down
    auto c = shape({70000, 20000, 10000, 10000});
    select({a, stroke, c});
    page->equalizeSelectedObjects(1);
    // Gap (70000 - 10000 - 10000) / 2 = 25000: the line's frame starts at 35000.
    EXPECT_NEAR(stroke->getRect().minX(), 35000, 1e-6);
    // The frame moves from 30000 to 35000, so both ends gain 5000 and the line still runs from
    // right to left.
    EXPECT_NEAR(stroke->getStartPoint().x, 45000, 1e-6);
    EXPECT_NEAR(stroke->getEndPoint().x, 35000, 1e-6);
    EXPECT_NEAR(stroke->getStartPoint().y, 50000, 1e-6);
    EXPECT_NEAR(stroke->getEndPoint().y, 70000, 1e-6);
}

TEST_F(PageArrange, BoundingRectanglesOfUnits)
{
    auto flat = line({10000, 10000}, {40000, 10000});
    auto turned = shape({0, 0, 20000, 10000});
    turned->setRotateDegree(90);
    // The turned shape alone spans x 5000 to 15000 and y -5000 to 15000. Had the line counted, the
    // box would reach x 40000.
    const gfx::Rect b = KROPageObject::makeBesiegeObjectsRect({flat.get(), turned.get()});
    // The flat line has no height and is left out.
    // Turned corners are computed in single precision.
    EXPECT_NEAR(b.minX(), 5000, 1e-2);
    EXPECT_NEAR(b.minY(), -5000, 1e-2);
    EXPECT_NEAR(b.width(), 10000, 1e-2);
    EXPECT_NEAR(b.height(), 20000, 1e-2);
    // With nothing else in the list, the flat line's own frame is the answer in spite of its
    // missing height.
    EXPECT_EQ(KROPageObject::makeBesiegeObjectsRect({flat.get()}), flat->getRect());
    EXPECT_EQ(KROPageObject::makeBesiegeObjectsRect({}), gfx::Rect());
    EXPECT_EQ(KROPageObject::getArrayRect({}, {}), gfx::Rect());
}
