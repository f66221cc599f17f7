// Mouse drags of the selection scripted as the page editing view sends them: mouse down, drag
// steps, mouse up or Escape, each checked against the page and its undo steps.
#include "model/PageTrackerSupport.h"

#include <cmath>

using namespace lumora;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

// The base fixture supplies the page, its undo history and the helpers that turn layer points into
// view points. Tests driven by a table put a new page in place for each case, so the guides and
// objects of one case can't affect the next.
class PageDrag : public lumora::testing::TrackedPageTest {};

// A rectangle that reports itself mirrored left to right.
class MirroredShape : public KROShapeObject {
public:
    // When such a shape follows another object's handle, this answer narrows it where a plain
    // shape would widen, and turns it the other way. Its height still grows with the primary
    // object.
    bool isHReverse() const override { return true; }
};

// Compares within a thousandth of a layer unit, because a dragged rectangle is the result of
// converting view pixels to layer units and can't be expected to match to the last bit.
void expectRectNear(const gfx::Rect& actual, const gfx::Rect& expected)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-3) << actual;
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-3) << actual;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << actual;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << actual;
}

} // namespace

// Shift drops the smaller part of the movement, and snapping must not bring it back. A pixel is
// about 352.8 units here, so 30 px across puts the right edge at 50583; snapping adds the missing
// 417 and the left edge ends at 31000 instead of 30583. Without Shift, 5 px down puts the top at
// 21764, from where it goes on to the guide at 23000.
TEST_F(PageDrag, ShiftKeepsAMoveToOneAxisAndSnappingCorrectsOnlyThatAxis)
{
    const double u = unitsPerPixel();
    struct Case {
        const char* name;
        unsigned long flags;
        double dx, dy;
        gfx::Point expected;
    } cases[] = {
        // The right edge (50583) snaps to the guide at 51000; the unmoved top would snap to 23000.
        {"shift, mostly across: x moves and snaps, y stays", kShiftKeyMask, 30, 5, {31000, 20000}},
        {"no shift: both move and both snap", 0, 30, 5, {31000, 23000}},
        // The unmoved right edge (40000) would snap to the guide at 41000.
        {"shift, mostly down: only y moves", kShiftKeyMask, 5, 30, {20000, 20000 + 30 * u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        showAtScaleOne();
        // Upright guides can correct x and the horizontal guide y, so the result shows for each
        // axis separately whether it was held or snapped.
        page->addGuideLineV(51000);
        page->addGuideLineV(41000);
        page->addGuideLineH(23000);
        page->setAdsorbToGuideLine(true);
        auto a = shape({20000, 20000, 20000, 20000});
        add(a);
        select(a);
        layOutTrackers();
        const gfx::Point from = viewCentre(*a);

        page->startDraggObject(from);
        ASSERT_TRUE(page->draggingObject());
        // The step is given as the pointer's position in the view, not as a distance, and the
        // flags carry the modifier keys.
        page->draggObject(plus(from, c.dx, c.dy), c.flags);
        EXPECT_TRUE(page->draggedObject());
        expectRectNear(a->getRect(), {c.expected, {20000, 20000}});
        page->endDraggObject();
        // Closes everything the drag recorded into one undo step; the single undo below has to
        // empty the history.
        endUserAction();
        EXPECT_FALSE(page->draggingObject());
        // The same rectangle again: ending the drag must not move or snap the object a second
        // time.
        expectRectNear(a->getRect(), {c.expected, {20000, 20000}});

        ASSERT_TRUE(undo().undo());
        // Compared exactly, unlike the dragged position: undo has to bring back the stored
        // rectangle, not one recalculated from the movement.
        EXPECT_EQ(a->getRect(), gfx::Rect(20000, 20000, 20000, 20000));
        EXPECT_FALSE(undo().canUndo());
        ASSERT_TRUE(undo().redo());
        expectRectNear(a->getRect(), {c.expected, {20000, 20000}});
    }
}

// The handle of a goes 10 px right and 20 px down, which is 10u/20000 of its width and 20u/20000
// of its height. Applied to b's 40000 by 10000 that gives 20u of width and 10u of height. A
// mirrored b loses the 20u of width but still gains the 10u of height. In the same way its turn of
// 90 degrees becomes -90, which reads back as 270.
TEST_F(PageDrag, HandlesResizeAndTurnEveryUnitAMirroredOneTheOtherWay)
{
    const double u = unitsPerPixel();
    struct Case {
        const char* name;
        bool mirrored;
        bool rotate;
        gfx::Rect second;
        double secondAngle;
    } cases[] = {
        // The second grows by the first's share of its own size: 10 px of 20000 across, 20 px down.
        {"resize", false, false, {60000, 20000, 40000 + 20 * u, 10000 + 10 * u}, 0},
        {"resize, second mirrored", true, false, {60000, 20000, 40000 - 20 * u, 10000 + 10 * u}, 0},
        {"turn", false, true, {60000, 20000, 40000, 10000}, 90},
        {"turn, second mirrored", true, true, {60000, 20000, 40000, 10000}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        showAtScaleOne();
        auto a = shape({20000, 20000, 20000, 20000});
        // Held as the plain shape type either way, so the setup is shared and the mirroring
        // reaches the page through the virtual isHReverse.
        std::shared_ptr<KROShapeObject> b =
            c.mirrored ? std::make_shared<MirroredShape>() : std::make_shared<KROShapeObject>();
        b->createShape(kObjectTypeRectangle, {60000, 20000});
        b->setRect({60000, 20000, 40000, 10000});
        add(a);
        add(b);
        select(b);
        // With true the call toggles: it adds an object to the selection, or takes out one that is
        // already in it.
        select(a, true);
        select(b, true);
        select(b, true); // b out and in again: a first, b last in the selection
        // Needed for the check after the press: b starts as the primary object, so finding a there
        // later proves that the press on its handle changed it.
        ASSERT_EQ(page->getLastSelectObject(), b.get());
        layOutTrackers();
        const gfx::Point corner = view({40000, 40000});

        if (!c.rotate) {
            // The bottom-right handle of a: a becomes the primary object.
            page->startDraggObject(corner);
            ASSERT_TRUE(page->draggingObject());
            EXPECT_EQ(page->getLastSelectObject(), a.get());
            page->draggObject(plus(corner, 10, 20), 0);
        } else {
            // Just outside the corner: the rotate handle; a quarter turn about a's centre.
            const gfx::Point from = plus(corner, 5, 5);
            const gfx::Point centre = viewCentre(*a);
            page->startDraggObject(from);
            ASSERT_TRUE(page->draggingObject());
            // Turning (v.x, v.y) into (-v.y, v.x) is a clockwise quarter turn, as y grows
            // downwards in the view. Half of a is about 28.3 px, plus the 5 px outside the corner,
            // so v is about (33.3, 33.3) and the pointer ends at (-33.3, 33.3) from the centre,
            // below and to the left.
            const gfx::Point v{from.x - centre.x, from.y - centre.y};
            page->draggObject({centre.x - v.y, centre.y + v.x}, 0);
        }
        page->endDraggObject();
        endUserAction();
        if (!c.rotate) {
            expectRectNear(a->getRect(), {20000, 20000, 20000 + 10 * u, 20000 + 20 * u});
        } else {
            EXPECT_NEAR(a->rotateDegree(), 90, 1e-6);
            // The rectangle is stored unrotated, so a turn about the object's own centre changes
            // the angle and leaves the rectangle alone.
            expectRectNear(a->getRect(), {20000, 20000, 20000, 20000});
        }
        // In the turn cases this is the rectangle b started with: b turns about its own centre and
        // doesn't swing round the centre of a.
        expectRectNear(b->getRect(), c.second);
        EXPECT_NEAR(b->rotateDegree(), c.secondAngle, 1e-6);

        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(a->getRect(), gfx::Rect(20000, 20000, 20000, 20000));
        EXPECT_EQ(b->getRect(), gfx::Rect(60000, 20000, 40000, 10000));
        EXPECT_EQ(a->rotateDegree(), 0);
        EXPECT_EQ(b->rotateDegree(), 0);
    }
}

// The mouse down alone already changes the page: the box loses its fixed state, rises in the
// order, and an empty fixed box takes its old index. The one undo step therefore has to cover what
// happened at the press as well as the move.
TEST_F(PageDrag, PullingAPictureOutOfAFixedBoxLeavesABlankAndOneUndoPutsItBack)
{
    const double u = unitsPerPixel();
    auto r = shape({0, 0, 10000, 10000});
    auto fixed = box({20000, 60000, 40000, 30000}, true, picture("p.png"));
    auto s = shape({100000, 100000, 10000, 10000});
    // The text is last in the order r 0, fixed 1, s 2, t 3. It shows that a pulled-out box is
    // raised above s but stays below text.
    auto t = textObject("t", {0, 150000});
    for (const auto& o : std::vector<std::shared_ptr<KROObject>>{r, fixed, s, t})
        add(o);
    // Taken before the press, since the press already alters the order and the fixed state.
    const PageState before = snapshot(*page);
    select(fixed);
    layOutTrackers();
    const gfx::Point from = viewCentre(*fixed);

    page->startDraggObject(from);
    ASSERT_TRUE(page->draggingObject());
    ASSERT_EQ(page->getBlankObjectArray().size(), 1u);
    // This pointer is used again after the drag, to show that the very same blank stays on the
    // page.
    KROBoxObject* blank = page->getBlankObjectArray().front();
    // The blank holds the box's place; the box is on top of the non-text objects.
    EXPECT_EQ(page->getObjectArray(), (std::vector<KROObject*>{r.get(), blank, s.get(), fixed.get(), t.get()}));
    EXPECT_TRUE(blank->isFixed());
    EXPECT_FALSE(blank->hasImage());
    EXPECT_FALSE(fixed->isFixed());
    // While it is being dragged, the box is unfixed but remembers that it was fixed before.
    EXPECT_TRUE(fixed->isBeforeFixed());
    // The answer is the place in the blank array; the blank's index on the page is 1.
    EXPECT_EQ(page->pointOnBlankObject(from), 0);

    // This is about 70555 by 35278 units, which carries the pointer from the centre well clear of
    // the 40000 by 30000 blank.
    page->draggObject(plus(from, 200, 100), 0);
    // Mouse up on empty page space: the view takes the blanks out, then ends the drag.
    page->deleteBlankBox();
    // The recorded number is the page index at which the blank stands.
    EXPECT_EQ(page->getBlankObjectDeleteIndexArray(), std::vector<qint64>{1});
    page->endDraggObject();
    endUserAction();
    const PageState after = snapshot(*page);
    // After the drag the blank is an ordinary object of the page: the same pointer at the same
    // index 1, still fixed and without a picture.
    EXPECT_EQ(page->getObjectArray(), (std::vector<KROObject*>{r.get(), blank, s.get(), fixed.get(), t.get()}));
    EXPECT_EQ(blank->getRect(), gfx::Rect(20000, 60000, 40000, 30000));
    EXPECT_TRUE(blank->isFixed());
    EXPECT_FALSE(blank->hasImage());
    EXPECT_FALSE(fixed->isFixed());
    EXPECT_TRUE(fixed->hasImage());
    expectRectNear(fixed->getRect(), {20000 + 200 * u, 60000 + 100 * u, 40000, 30000});
    // The list of blanks belongs to the running drag and is emptied with it, although the blank
    // itself remains among the page's objects.
    EXPECT_TRUE(page->getBlankObjectArray().empty());
    // A stray mouse up or Escape after the drag changes nothing.
    page->endDraggObject();
    page->cancelDraggObject();
    EXPECT_EQ(snapshot(*page), after);

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_FALSE(undo().canUndo());
    // Redo has to bring back the blank and the raised order along with the new position, and the
    // undo after it shows that a redone step can be taken back again.
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

// For a filled fixed box even a click without movement has something to restore, because the press
// has already pulled the picture out and put a blank in its place. Whichever way the drag ends
// here, the page must match its state before the press and the history must stay empty.
TEST_F(PageDrag, EscapeAndAClickThatDoesNotMoveLeaveThePageAsItWas)
{
    enum Ending { Escape, ClickWithoutMove, ClickOnOwnBlank };
    struct Case {
        const char* name;
        bool fixedBox;
        Ending ending;
    } cases[] = {
        {"Escape after moving a rectangle", false, Escape},
        {"Escape after pulling a picture out", true, Escape},
        {"a click on a rectangle", false, ClickWithoutMove},
        {"a click on a filled fixed box", true, ClickWithoutMove},
        {"a pulled-out picture dropped on its own blank", true, ClickOnOwnBlank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        showAtScaleOne();
        auto below = shape({0, 0, 10000, 10000});
        std::shared_ptr<KROObject> o;
        if (c.fixedBox)
            o = box({20000, 60000, 40000, 30000}, true, picture("p.png"));
        else
            o = shape({20000, 60000, 40000, 30000});
        auto above = shape({150000, 150000, 10000, 10000});
        add(below);
        add(o);
        add(above);
        select(o);
        layOutTrackers();
        const PageState before = snapshot(*page);
        const gfx::Point from = viewCentre(*o);

        page->startDraggObject(from);
        ASSERT_TRUE(page->draggingObject());
        switch (c.ending) {
        case Escape:
            // Moves first, so that Escape has a changed position to take back and not just the
            // effects of the press.
            page->draggObject(plus(from, 120, -40), 0);
            page->cancelDraggObject();
            break;
        case ClickWithoutMove:
            page->endDraggObject();
            break;
        case ClickOnOwnBlank:
            // 3 by 2 px is about 1058 by 706 units, so a pointer that started at the centre is
            // still over the 40000 by 30000 blank.
            page->draggObject(plus(from, 3, 2), 0);
            ASSERT_EQ(page->pointOnBlankObject(plus(from, 3, 2)), 0);
            // Mouse up over the blank the picture came from: the blanks are taken out first, then
            // the box goes back to its place. This ending doesn't call endDraggObject, yet the
            // drag has to be over afterwards.
            page->deleteBlankBox();
            page->undoOneBoxFromBlankBox();
            break;
        }
        endUserAction();
        EXPECT_EQ(snapshot(*page), before);
        // Asked after the user action is closed, because closing it is what would turn leftover
        // changes into an undo step.
        EXPECT_FALSE(undo().canUndo());
        EXPECT_FALSE(page->draggingObject());
        // Both flags have to be cleared: the one for a drag in progress and the one for a drag
        // that has moved.
        EXPECT_FALSE(page->draggedObject());
        EXPECT_TRUE(page->getBlankObjectArray().empty());
        // A stray mouse up afterwards changes nothing either.
        page->endDraggObject();
        EXPECT_EQ(snapshot(*page), before);
    }
}

// Pulling a picture out adds a blank, so the page needs room for one more object and one more box.
// 254 shapes and the filled box make 255 objects, which gives status 1. 99 empty boxes and the
// filled one make 100, which gives status 2. With 253 shapes there are 254 objects, the blank
// brings them to exactly 255, and the drag starts with status 0.
TEST_F(PageDrag, APullOutOnAFullPageStartsNoDragAndSaysWhichLimit)
{
    struct Case {
        const char* name;
        int shapes;
        int boxes;
        int status;
    } cases[] = {
        {"255 objects", 254, 0, 1},
        {"100 image boxes", 0, 99, 2},
        {"room for the blank", 253, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        showAtScaleOne();
        // The fillers lie in one pile away from the filled box, so the press at its centre can't
        // land on them.
        for (int i = 0; i < c.shapes; ++i)
            add(shape({150000, 150000, 1000, 1000}));
        for (int i = 0; i < c.boxes; ++i)
            add(box({150000, 150000, 1000, 1000}, true));
        auto fixed = box({20000, 60000, 40000, 30000}, true, picture("p.png"));
        add(fixed);
        select(fixed);
        layOutTrackers();
        const PageState before = snapshot(*page);

        // -1 is not an expected result, so the test also fails if the call leaves the status
        // unwritten, even when the drag starts.
        int status = -1;
        page->startDraggObject(viewCentre(*fixed), &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(page->draggingObject(), c.status == 0);
        if (c.status != 0) {
            // A refused press must leave no trace: the box is still fixed, at its old index and
            // without a blank.
            EXPECT_EQ(snapshot(*page), before);
            EXPECT_TRUE(page->getBlankObjectArray().empty());
        } else {
            EXPECT_EQ(page->totalObjectCount(), KROPageObject::kMaxObjectCount);
            page->cancelDraggObject();
            EXPECT_EQ(snapshot(*page), before);
        }
    }
}

// A press works on the selection as it stands and doesn't select what is under the pointer. That
// is why the press in the middle of b, which is not selected, starts nothing.
TEST_F(PageDrag, LockedObjectsAndPointsOffTheSelectionStartNoDrag)
{
    auto a = shape({20000, 20000, 20000, 20000});
    auto b = shape({60000, 20000, 20000, 20000});
    add(a);
    add(b);
    select(a);
    layOutTrackers();
    page->startDraggObject(viewCentre(*b)); // not selected
    EXPECT_FALSE(page->draggingObject());
    page->startDraggObject(view({150000, 150000})); // empty page space
    EXPECT_FALSE(page->draggingObject());
    // The object stays selected, so the lock alone is what stops the next press.
    a->setLocked(true);
    layOutTrackers();
    page->startDraggObject(viewCentre(*a));
    EXPECT_FALSE(page->draggingObject());
    // Drag steps that follow a refused press must not reach the object.
    page->draggObject(plus(viewCentre(*a), 50, 50), 0);
    EXPECT_EQ(a->getRect(), gfx::Rect(20000, 20000, 20000, 20000));
}

// The page order is low 0, high 1, apart 2, and low and high share the square from 40000 to 60000.
// The queries differ in whether they look at the whole page or the selection, and in whether they
// answer with a page index or a place in the selection.
TEST_F(PageDrag, HitTestsFindTheTopmostObjectAndTheSelectedHandles)
{
    auto low = shape({20000, 20000, 40000, 40000});
    auto high = shape({40000, 40000, 40000, 40000});
    auto apart = shape({120000, 20000, 20000, 20000});
    add(low);
    add(high);
    add(apart);
    layOutTrackers();
    const gfx::Point overlap = view({50000, 50000});
    EXPECT_EQ(page->objectHitTest(overlap), high.get());
    EXPECT_EQ(page->pointOnObject(overlap), 1);
    // The list runs from the topmost object down.
    EXPECT_EQ(page->pointOnObjects(overlap), (std::vector<qint64>{1, 0}));
    // The object passed in is left out of the search, so the answer is the next one below it.
    EXPECT_EQ(page->pointOnObjectMyElse(overlap, high.get()), 0);
    EXPECT_EQ(page->pointOnObject(view({100000, 100000})), KROPageObject::kNotFound);
    EXPECT_EQ(page->objectHitTest(view({100000, 100000})), nullptr);

    // Handles count only for selected objects in the selection variants.
    const gfx::Point lowCorner = view({20000, 20000});
    EXPECT_EQ(page->pointOnDragPointIncludeSelected(lowCorner), KROPageObject::kNotFound);
    // Without the limit to the selection the handle is found, and the answer is the page index.
    EXPECT_EQ(page->pointOnDragPointInclude(lowCorner), 0);
    select(apart);
    // With apart selected first, low has place 1 in the selection but index 0 on the page, so the
    // checks below can tell the two kinds of answer apart.
    select(low, true);
    EXPECT_EQ(page->pointOnDragPointIncludeSelected(lowCorner), 1); // its place in the selection
    // At this point high lies on top but isn't selected, so it is passed over; the answer is the
    // page index of low.
    EXPECT_EQ(page->pointOnObjectTopSelected(overlap), 0);
    EXPECT_EQ(page->pointOnNotGroupObjectTopSelected(overlap), 0);
}

// A locked picture can cover objects that are still editable. The call takes the page index of the
// locked object and the clicked point, and reports whether it moved the selection to an unlocked
// object there.
TEST_F(PageDrag, AClickOnASelectedLockedPictureSelectsTheUnlockedObjectUnderIt)
{
    auto under = shape({20000, 20000, 40000, 40000});
    auto locked = box({10000, 10000, 80000, 80000}, false, picture("p.png"));
    auto elsewhere = shape({120000, 120000, 10000, 10000});
    add(under);
    add(locked);
    add(elsewhere);
    locked->setLocked(true);
    select(locked);
    const qint64 lockedIndex = page->getObjectIndex(locked.get());

    // When nothing is found, the call returns false and the locked picture stays selected.
    EXPECT_FALSE(page->selectLockObject(lockedIndex, view({5000, 5000}))); // nothing unlocked there
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>{locked.get()});
    // The point is inside both objects: under reaches from 20000 to 60000, locked from 10000 to
    // 90000. The selection is replaced, not extended.
    EXPECT_TRUE(page->selectLockObject(lockedIndex, view({30000, 30000})));
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>{under.get()});
    EXPECT_TRUE(under->isSelected());
    EXPECT_FALSE(locked->isSelected());
    // Only a selected locked object passes the click on.
    EXPECT_FALSE(page->selectLockObject(page->getObjectIndex(under.get()), view({30000, 30000})));
}

// Flags belong to objects by position in the two lists. Of the four setter calls the first changes
// nothing, so there are exactly three undo steps, and they come back newest first: eliminate,
// fixed, lock.
TEST_F(PageDrag, LockFixedAndRemovalStatesWithUndo)
{
    auto empty = box({10000, 10000, 20000, 20000}, true);
    auto filled = box({40000, 10000, 20000, 20000}, false, picture("p.png"));
    auto member = shape({70000, 10000, 20000, 20000});
    auto partner = shape({100000, 10000, 20000, 20000});
    for (const auto& o : std::vector<std::shared_ptr<KROObject>>{empty, filled, member, partner})
        add(o);
    // Adding the group this way records no undo step, which the first canUndo check relies on.
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{member.get(), partner.get()}));

    // An empty box and a grouped object keep their lock state; nothing to undo.
    page->setObjectLockedStatus({empty.get(), member.get()}, {true, true});
    endUserAction();
    EXPECT_FALSE(empty->isLocked());
    EXPECT_FALSE(member->isLocked());
    EXPECT_FALSE(undo().canUndo());

    // An object that refuses the state is skipped without holding up the others: empty stays
    // unlocked while filled is locked.
    page->setObjectLockedStatus({empty.get(), filled.get()}, {true, true});
    endUserAction();
    EXPECT_TRUE(filled->isLocked());
    // A locked box keeps its fixed state.
    page->setBoxObjectFixedStatus({filled.get(), empty.get()}, {true, false});
    endUserAction();
    EXPECT_FALSE(filled->isFixed());
    EXPECT_FALSE(empty->isFixed());
    // The lock doesn't hold this state back: filled is locked and still takes it, while the
    // grouped member does not.
    page->setObjectEliminateStatus({filled.get(), member.get()}, {true, true});
    endUserAction();
    EXPECT_TRUE(filled->isAutoEliminate());
    EXPECT_FALSE(member->isAutoEliminate());

    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(filled->isAutoEliminate());
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(empty->isFixed());
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(filled->isLocked());
    EXPECT_FALSE(undo().canUndo());
    // Redo starts with the oldest undone step, which is the lock.
    ASSERT_TRUE(undo().redo());
    EXPECT_TRUE(filled->isLocked());
}

// The same group is moved and then turned. Each drag must reach both members and be taken back by
// one undo.
TEST_F(PageDrag, AGroupMovesAndTurnsAsOneAndOneUndoPutsItBack)
{
    const double u = unitsPerPixel();
    auto a = shape({20000, 20000, 20000, 20000});
    auto b = shape({60000, 40000, 20000, 20000});
    add(a);
    add(b);
    // There is no separate select call before the press, so grouping has to leave its members
    // selected; a press on an unselected object would start no drag.
    ASSERT_TRUE(page->addGroupWithObjectArray({a.get(), b.get()}));
    endUserAction();
    // Removes the grouping step, so that the undos below take back the drags and not the group
    // itself.
    undo().removeAllActions();
    KROGroupObject* group = page->groupObjects().front().get();
    layOutTrackers();
    const PageState before = snapshot(*page);

    // A move from a member's body: the whole group goes.
    gfx::Point from = viewCentre(*a);
    page->startDraggObject(from);
    ASSERT_TRUE(page->draggingObject());
    page->draggObject(plus(from, 40, 20), 0);
    page->endDraggObject();
    endUserAction();
    expectRectNear(a->getRect(), {20000 + 40 * u, 20000 + 20 * u, 20000, 20000});
    expectRectNear(b->getRect(), {60000 + 40 * u, 40000 + 20 * u, 20000, 20000});
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);

    // A quarter turn from the group's rotate handle outside its bottom-right corner.
    layOutTrackers();
    // The handles sit around the group's frame, not around the pressed member, and the undo has
    // just moved them back.
    const gfx::Rect frame = page->getViewRectFromLayerRect(group->getRect());
    from = {frame.maxX() + 5, frame.maxY() + 5};
    page->startDraggObject(from);
    ASSERT_TRUE(page->draggingObject());
    // The pivot is the centre of the last entry in the selection with groups included. Turning the
    // pointer about another point would not give an angle of 90.
    const gfx::Point centre = viewCentre(*page->selectedObjectAndGroupArray().back());
    const gfx::Point v{from.x - centre.x, from.y - centre.y};
    page->draggObject({centre.x - v.y, centre.y + v.x}, 0);
    page->endDraggObject();
    endUserAction();
    EXPECT_NEAR(group->rotateDegree(), 90, 1e-6);
    EXPECT_NEAR(a->rotateDegree(), 90, 1e-6);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(group->rotateDegree(), 0);
    const PageState undone = snapshot(*page);
    // Stops the test here if an object is missing, as the loop indexes both lists by the same
    // number.
    ASSERT_EQ(undone.objects.size(), before.objects.size());
    for (size_t i = 0; i < undone.objects.size(); ++i) {
        // After a turn the members may differ by rounding, whereas the undone move above had to
        // match the snapshot exactly.
        expectRectNear(undone.objects[i].rect, before.objects[i].rect);
        EXPECT_NEAR(undone.objects[i].angle, 0, 1e-9);
    }
    ASSERT_TRUE(undo().redo());
    EXPECT_NEAR(group->rotateDegree(), 90, 1e-6);
}

// Both boxes are fixed and selected, but a blank is made just for the one with a picture. Undo has
// to match that blank with the box it came from.
TEST_F(PageDrag, UndoPutsOnlyThePulledOutBoxIntoTheBlanksPlace)
{
    // An empty fixed box selected along with the filled one stays where it is.
    auto emptyFixed = box({120000, 60000, 40000, 30000}, true);
    auto filled = box({20000, 60000, 40000, 30000}, true, picture("p.png"));
    auto r = shape({0, 0, 10000, 10000});
    add(emptyFixed);
    add(filled);
    add(r);
    select(emptyFixed);
    select(filled, true);
    layOutTrackers();
    const PageState before = snapshot(*page);
    const gfx::Point from = viewCentre(*filled);
    page->startDraggObject(from);
    ASSERT_TRUE(page->draggingObject());
    ASSERT_EQ(page->getBlankObjectArray().size(), 1u);
    page->draggObject(plus(from, 100, 100), 0);
    // Here the drag ends without deleteBlankBox before it. The blank still stays, making four
    // objects out of three.
    page->endDraggObject();
    endUserAction();
    EXPECT_EQ(page->totalObjectCount(), 4);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

// The page order is a 0, b 1, free 2, with a and b grouped. The variants tell apart hits on the
// group, on a member of it and on an ungrouped object.
TEST_F(PageDrag, HitTestsThroughSelectedGroups)
{
    auto a = shape({20000, 20000, 20000, 20000});
    auto b = shape({60000, 20000, 20000, 20000});
    auto free = shape({120000, 20000, 20000, 20000});
    add(a);
    add(b);
    add(free);
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{a.get(), b.get()}));
    KROGroupObject* group = page->groupObjects().front().get();
    select(free);
    layOutTrackers();
    const gfx::Point onB = viewCentre(*b);
    // Not selected yet: no answer through the group.
    EXPECT_EQ(page->pointOnGroupObjectTopSelected(onB), KROPageObject::kNotFound);
    // Selecting one member selects the whole group, which is why a hit on b counts below although
    // b was not selected by name.
    select(a, true);
    ASSERT_TRUE(group->isSelected());
    EXPECT_EQ(page->pointOnGroupObjectTopSelected(onB), 0);
    // This variant answers with the page index of the member that was hit, here 1 for b.
    EXPECT_EQ(page->pointOnContainGroupObjectTopSelected(onB), 1);
    EXPECT_EQ(page->pointOnNotGroupObjectTopSelected(onB), KROPageObject::kNotFound);
    EXPECT_EQ(page->pointOnNotGroupObjectTopSelected(viewCentre(*free)), 2);
    // The group's corner handle answers with its last-selected member's place in the selection.
    const gfx::Rect frame = page->getViewRectFromLayerRect(group->getRect());
    const std::vector<KROObject*> selection = page->getSelectedObjectArray();
    // Calculated rather than written down, so the test doesn't depend on the order in which the
    // members enter the selection.
    const qint64 expected = std::find(selection.begin(), selection.end(), group->lastSelectObject()) - selection.begin();
    EXPECT_EQ(page->pointOnGroupDragPointIncludeSelected({frame.minX(), frame.minY()}), expected);
    // The query for single objects doesn't answer for the handle of a group.
    EXPECT_EQ(page->pointOnDragPointIncludeSelected({frame.minX(), frame.minY()}), KROPageObject::kNotFound);
}

TEST_F(PageDrag, SelectionQueriesByKindLockAndPicture)
{
    auto rect = shape({10000, 10000, 10000, 10000});
    auto withPicture = box({30000, 10000, 20000, 20000}, false, picture("p.png"));
    auto templatePicture = box({60000, 10000, 20000, 20000}, false, picture("q.png"));
    templatePicture->setTemplateImage(true);
    auto empty = box({90000, 10000, 20000, 20000}, false);
    auto lockedPicture = box({120000, 10000, 20000, 20000}, false, picture("r.png"));
    lockedPicture->setLocked(true);
    for (const auto& o : std::vector<std::shared_ptr<KROObject>>{rect, withPicture, templatePicture, empty, lockedPicture})
        add(o);
    EXPECT_FALSE(page->objectSelecting());
    EXPECT_FALSE(page->objectSelectingWithUnlock());
    // Selected first although it is last on the page, so the lists below show that they follow the
    // order of selection.
    select(lockedPicture);
    EXPECT_TRUE(page->objectSelecting());
    EXPECT_FALSE(page->objectSelectingWithUnlock());
    for (const auto& o : std::vector<std::shared_ptr<KROObject>>{rect, withPicture, templatePicture, empty})
        select(o, true);
    EXPECT_TRUE(page->objectSelectingWithUnlock());
    EXPECT_TRUE(page->objectSelectingWithType(kObjectTypeRectangle));
    EXPECT_FALSE(page->objectSelectingWithType(kObjectTypeText));
    EXPECT_EQ(page->selectingObjectWithType(kObjectTypeBox),
              (std::vector<KROObject*>{lockedPicture.get(), withPicture.get(), templatePicture.get(), empty.get()}));
    // Leaves out the locked picture but counts the template picture.
    EXPECT_EQ(page->selectingUnlockAndHasImageBoxObject(),
              (std::vector<KROBoxObject*>{withPicture.get(), templatePicture.get()}));
    // The other way round: the locked picture counts and the template picture does not.
    EXPECT_EQ(page->selectingHasImageBoxObject(),
              (std::vector<KROBoxObject*>{lockedPicture.get(), withPicture.get()}));
}
