// A page's object list: the order rule, the limits, deleting and restoring with fixed boxes and
// nested groups, replacing the content, attributes and fill colours, pictures handed between
// boxes, and every edit undone and redone.
#include "model/PageTestSupport.h"

#include <QPointF>

#include <functional>

using namespace lumora;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;
using lumora::testing::textObject;

namespace {

// The fixture adds fill areas to the shared page and a short way to read its list. The tests
// compare raw pointers, so a restored object has to be the very same object and not an equal copy.
class PageObjectList : public lumora::testing::PageTest {
protected:
    // Two squares of 1000 pixels that share the part from 500 to 1000 on both axes, so a point at
    // 700, 700 lies in both. Colour index 0 belongs to the first and 1 to the second.
    QVariantList fillAreas() const override { return {"{{0, 0}, {1000, 1000}}", "{{500, 500}, {1000, 1000}}"}; }

    // Index 0 is the bottom of the stack, so the last entry is the object on top.
    std::vector<KROObject*> order() const { return page->getObjectArray(); }
};

// A page to edit: two rectangles grouped in a group nested in another with an ellipse, a fixed
// box and a free box with pictures, a locked rectangle and two texts on top.
struct Content {
    // The shared pointers keep every object alive while an edit has taken it off the page; groups
    // hold plain pointers to their members, and the edits and checks use plain pointers too.
    std::shared_ptr<KROShapeObject> a, b, ellipse, locked;
    std::shared_ptr<KROBoxObject> fixedBox, freeBox;
    std::shared_ptr<KROTextObject> t1, t2;
    std::shared_ptr<KROGroupObject> inner, outer;
};

} // namespace

// Follows the indexes as objects of both kinds arrive: the boxes take 0 to 2 and the two texts 3
// and 4. Anything that is not a text must slip in just under the lowest text, whenever it is
// added.
TEST_F(PageObjectList, NewObjectsGoBelowTheTextsAndNewTextsOnTop)
{
    const QString path = picture("p.png");
    for (int i = 0; i < 3; ++i)
        page->addObjectNotUpdate(box({10000.0 * i, 0, 20000, 20000}, false, path));
    auto t1 = textObject("one", {10000, 50000});
    auto t2 = textObject("two", {10000, 80000});
    page->addObjectNotUpdate(t1);
    page->addObjectNotUpdate(t2);
    // Even an object read in after the texts goes below them.
    auto rect = shape({50000, 50000, 20000, 20000});
    // The rectangle takes index 3, the place of the first text, and moves both texts up by one to
    // 4 and 5. The next text therefore lands at 6.
    ASSERT_TRUE(page->addObject(rect));
    EXPECT_EQ(page->getObjectIndex(rect.get()), 3);
    EXPECT_EQ(page->getObjectIndex(t1.get()), 4);
    auto t3 = textObject("three", {0, 0});
    ASSERT_TRUE(page->addObject(t3));
    EXPECT_EQ(page->getObjectIndex(t3.get()), 6);

    auto e = shape({0, 0, 1000, 1000}, kObjectTypeEllipse);
    auto t4 = textObject("four", {0, 0});
    auto r = shape({0, 0, 1000, 1000});
    // One request may mix both kinds: the ellipse and the rectangle go to 4 and 5 in the order
    // given, while the text between them goes to the very end at 9.
    ASSERT_TRUE(page->addObjects({e, t4, r}));
    const std::vector<KROObject*> expected = {order()[0], order()[1], order()[2], rect.get(), e.get(), r.get(),
                                              t1.get(),   t2.get(),   t3.get(),   t4.get()};
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(page->objectCount(kObjectTypeText), 4);
    // The static count works on any list of objects, so it must agree with the page's own count by
    // type.
    EXPECT_EQ(lumora::KROPageObject::textObjectCount(order()), 4);
}

TEST_F(PageObjectList, LimitStatusOfARequest)
{
    // A page holds at most 255 objects, and at most 100 boxes and 100 illustrations, each kind
    // counted on its own. Status 1 means the total is passed, 2 the limit of the kind, 0 that the
    // request fits. For example 250 + 6 = 256 gives 1, 250 + 5 = 255 gives 0, and 98 + 3 = 101
    // boxes gives 2. When both are passed the total is reported.
    struct Case {
        const char* name;
        int objects, boxes, illustrations; // on the page, the boxes and illustrations among them
        // The first number is everything to be added, the second how many of those are of the kind
        // asked about.
        int adding, addingOfKind;
        long kind;
        int status;
    } cases[] = {
        {"250 objects and 6 more", 250, 0, 0, 6, 0, kObjectTypeBox, 1},
        {"250 objects and 5 more", 250, 0, 0, 5, 0, kObjectTypeBox, 0},
        {"98 boxes and 3 boxes", 98, 98, 0, 3, 3, kObjectTypeBox, 2},
        {"98 boxes and 2 boxes", 98, 98, 0, 2, 2, kObjectTypeBox, 0},
        {"98 boxes and 3 illustrations", 98, 98, 0, 3, 3, kObjectTypeIllust, 0},
        {"98 illustrations and 3 illustrations", 98, 0, 98, 3, 3, kObjectTypeIllust, 2},
        {"both limits passed", 253, 99, 0, 3, 3, kObjectTypeBox, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills a page of its own, since the counts must start from zero.
        KROPageObject full(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        for (int i = 0; i < c.objects; ++i) {
            std::shared_ptr<KROObject> o;
            if (i < c.boxes)
                o = std::make_shared<KROBoxObject>(false);
            else if (i < c.boxes + c.illustrations)
                o = std::make_shared<LORIllustObject>(false);
            else
                o = shape({0, 0, 1000, 1000});
            full.addObjectNotUpdate(o);
        }
        EXPECT_EQ(full.objectOverStatus(c.adding, c.addingOfKind, c.kind), c.status);
    }
}

// Reaches the limit of boxes first and the total limit second, and checks that each way of adding
// refuses as a whole and leaves neither a change nor an undo step.
TEST_F(PageObjectList, AddingPastTheLimitsIsRefusedWithoutChange)
{
    for (int i = 0; i < 100; ++i)
        page->addObjectNotUpdate(std::make_shared<KROBoxObject>(false));
    EXPECT_FALSE(page->addObject(std::make_shared<KROBoxObject>(false)));
    // The rectangle alone would fit, but the box beside it would be number 101, so neither is
    // added.
    EXPECT_FALSE(page->addObjects({shape({0, 0, 1000, 1000}), std::make_shared<KROBoxObject>(false)}));
    EXPECT_EQ(page->totalObjectCount(), 100);
    // The hundred boxes were added without recording and both requests were refused, so there is
    // nothing to undo yet.
    EXPECT_FALSE(undo().canUndo());
    // The limit of boxes does not stop other kinds: this becomes object 101 and the one recorded
    // edit of the test.
    EXPECT_TRUE(page->addObject(shape({0, 0, 1000, 1000})));

    // Adds 154 rectangles, which makes 100 + 1 + 154 = 255, exactly the total limit.
    for (int i = 101; i < 255; ++i)
        page->addObjectNotUpdate(shape({0, 0, 1000, 1000}));
    endUserAction();
    const PageState full = snapshot(*page);
    EXPECT_FALSE(page->addObject(shape({0, 0, 1000, 1000})));
    // Inserting at a given index is held to the same total as adding on top.
    EXPECT_FALSE(page->insertObject({shape({0, 0, 1000, 1000})}, {gfx::Rect(0, 0, 1000, 1000)}, {0}));
    // The text tool on a full page: the typed text cannot join it, and nothing stops.
    page->createTextObjectAt({10, 10}, {});
    ASSERT_TRUE(page->tempTextObject());
    page->setTextObject();
    EXPECT_FALSE(page->tempTextObject());
    EXPECT_EQ(snapshot(*page), full);
    // The only step to take back is the single rectangle added before the page was filled, which
    // leaves 254 objects. Had a refused request recorded a step, the count here would differ.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(page->totalObjectCount(), 100 + 154);
}

// A typed text lives outside the list until setTextObject puts it there. The test follows it
// through both stages, then through undo and through being dropped.
TEST_F(PageObjectList, ANewTextIsPlacedOnTopAndSelectedAlone)
{
    auto rect = shape({10000, 10000, 20000, 20000});
    page->addObjectNotUpdate(rect);
    // Something has to be selected beforehand, otherwise the check that the new text is selected
    // alone would prove little.
    page->selectObject(0, false);
    page->setScaleRatio(1);
    page->createTextObjectAt({100, 100}, {});
    auto* typed = dynamic_cast<KROTextObject*>(page->tempTextObject());
    ASSERT_TRUE(typed);
    // With no attributes given the size falls back to 14 points; further down "AppMenuFontSize"
    // overrides it with 20.
    EXPECT_EQ(typed->fontPointSize(), 14);
    EXPECT_EQ(page->totalObjectCount(), 1);
    typed->setText("Hello");
    page->setTextObject();
    endUserAction();
    EXPECT_FALSE(page->tempTextObject());
    ASSERT_EQ(page->totalObjectCount(), 2);
    // The temporary object itself joins the page, so the pointer taken while typing stays valid.
    EXPECT_EQ(order()[1], typed);
    EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>{typed});
    EXPECT_TRUE(typed->isSelected());
    EXPECT_FALSE(rect->isSelected());
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(page->totalObjectCount(), 1);
    // Undoing the text also clears the selection; the rectangle selected earlier is not selected
    // again.
    EXPECT_TRUE(page->getSelectedObjectArray().empty());

    page->createTextObjectAt({100, 100}, {{"AppMenuFontSize", 20.0}});
    EXPECT_EQ(dynamic_cast<KROTextObject*>(page->tempTextObject())->fontPointSize(), 20);
    // After the text is cleared, setTextObject has nothing to place and must leave the page as it
    // is.
    page->clearTextObject();
    page->setTextObject();
    EXPECT_EQ(page->totalObjectCount(), 1);
}

// One delete request meets three outcomes: a fixed box stays in the list but loses its picture, a
// locked object is left alone, and a plain object leaves the page.
TEST_F(PageObjectList, DeletingLeavesLockedObjectsAndEmptiesFixedBoxes)
{
    const QString path = picture("p.png");
    auto fixedBox = box({10000, 10000, 40000, 40000}, true, path);
    // Switched on so that the check after the delete can see it being reset along with the
    // picture.
    fixedBox->setIsAutoEliminate(true);
    auto locked = shape({60000, 10000, 20000, 20000});
    locked->setLocked(true);
    auto rect = shape({90000, 10000, 20000, 20000});
    page->addObjectNotUpdate(fixedBox);
    page->addObjectNotUpdate(locked);
    page->addObjectNotUpdate(rect);
    const PageState before = snapshot(*page);

    page->removeObject({fixedBox.get(), locked.get(), rect.get()});
    endUserAction();
    EXPECT_EQ(order(), (std::vector<KROObject*>{fixedBox.get(), locked.get()}));
    EXPECT_FALSE(fixedBox->hasImage());
    EXPECT_FALSE(fixedBox->isAutoEliminate());
    const PageState after = snapshot(*page);

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_TRUE(fixedBox->hasImage());
    EXPECT_TRUE(fixedBox->isSelected());
    // Undo selects the objects that the delete had changed. The locked rectangle was in the
    // request but untouched, so it is not among them.
    EXPECT_EQ(page->getSelectedObjectArray(), (std::vector<KROObject*>{fixedBox.get(), rect.get()}));
    // Emptying the box and removing the rectangle were one step, so a single undo used up the
    // whole stack.
    EXPECT_FALSE(undo().canUndo());
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);

    // Only locked objects: nothing changes and nothing is recorded.
    KROPageObject other;
    auto alone = shape({0, 0, 1000, 1000});
    alone->setLocked(true);
    other.addObjectNotUpdate(alone);
    other.removeObject({alone.get()});
    EXPECT_EQ(other.totalObjectCount(), 1);
    EXPECT_FALSE(other.undoManager()->canUndo());
}

// The order in which objects are handed over must not decide where they return. After taking out
// 1, 2 and 4 only three objects are left, so putting 4 back first would point past the end; going
// 1, 2, 4 makes every index fit again.
TEST_F(PageObjectList, RemovedObjectsComeBackToTheirIndexesWhateverTheListOrder)
{
    std::vector<std::shared_ptr<KROShapeObject>> shapes;
    for (int i = 0; i < 6; ++i) {
        shapes.push_back(shape({1000.0 * i, 0, 1000, 1000}));
        page->addObjectNotUpdate(shapes.back());
    }
    const std::vector<KROObject*> before = order();
    struct Case {
        const char* name;
        std::vector<int> given;
    } cases[] = {{"descending", {4, 2, 1}}, {"ascending", {1, 2, 4}}, {"mixed", {2, 5, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KROObject*> given;
        for (int i : c.given)
            given.push_back(shapes[size_t(i)].get());
        page->removeObjectAbsolutely(given);
        endUserAction();
        EXPECT_EQ(page->totalObjectCount(), 3);
        ASSERT_TRUE(undo().undo());
        // The full order is compared, not only the count. It also lets the next case start from
        // the same six shapes.
        EXPECT_EQ(order(), before);
    }
}

TEST_F(PageObjectList, DeletingAMemberOfNestedGroupsDissolvesBothAndOneUndoRestoresThem)
{
    auto a = shape({0, 0, 1000, 1000});
    auto b = shape({2000, 0, 1000, 1000});
    auto c = shape({4000, 0, 1000, 1000});
    for (const auto& o : {a, b, c})
        page->addObjectNotUpdate(o);
    auto inner = std::make_shared<KROGroupObject>(std::vector<KROObject*>{a.get(), b.get()});
    auto outer = std::make_shared<KROGroupObject>(std::vector<KROObject*>{inner.get(), c.get()});
    page->addGroupObject(inner);
    page->addGroupObject(outer);
    // Asking for the group of an object gives the outermost one, not the inner group that holds it
    // directly.
    ASSERT_EQ(page->groupObject(a.get()), outer.get());
    const PageState before = snapshot(*page);

    page->removeObject({a.get()});
    endUserAction();
    // Without the first shape the inner group has one member left, and the outer group goes with
    // it. The other two shapes stay on the page, now without a group.
    EXPECT_TRUE(page->groupObjects().empty());
    EXPECT_EQ(page->groupObject(b.get()), nullptr);
    EXPECT_EQ(page->totalObjectCount(), 2);
    const PageState after = snapshot(*page);

    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(page->groupObject(a.get()), outer.get());
    // The nesting has to return too: the inner group must be known again as a member of the outer
    // one, not just be listed.
    EXPECT_EQ(page->upperGroupObject(inner.get()), outer.get());
    EXPECT_EQ(snapshot(*page), before);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);
}

// Replacing swaps out objects, groups and board at once but keeps the fill colours unless new ones
// are passed. All of it has to come back with one undo.
TEST_F(PageObjectList, ReplacingTheContentAndUndoingIt)
{
    const QString boardPath = picture("board.png", 30, 20);
    page->setBoard(boardPath);
    page->setFillRectColor(*ColorRGB::colorRGBWithRed(10, 20, 30), 1);
    auto a = shape({0, 0, 1000, 1000});
    auto b = shape({5000, 5000, 2000, 2000}, kObjectTypeEllipse);
    page->addObjectNotUpdate(a);
    page->addObjectNotUpdate(b);
    page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{a.get(), b.get()}));
    endUserAction();
    // Setting up the board and the colour must not remain on the stack, or the later check that
    // nothing is left to undo would fail.
    page->resetUndoStack();
    const PageState before = snapshot(*page);
    ASSERT_EQ(before.board, boardPath);

    // One new object placed outside the page comes inside its moving range.
    auto fresh = shape({0, 0, 30000, 30000});
    page->replaceObjectsAtPositionAtZOder({fresh}, std::vector<gfx::Rect>{{-40000, 10000, 30000, 30000}}, {0});
    endUserAction();
    EXPECT_EQ(order(), std::vector<KROObject*>{fresh.get()});
    // The rectangle asked for ends at -40000 + 30000 = -10000, wholly off the page. 5 mm, or 5000
    // units, must stay on it, so the left edge moves to 5000 - 30000 = -25000. The vertical
    // position already fits and is kept.
    EXPECT_EQ(fresh->getRect(), gfx::Rect(-25000, 10000, 30000, 30000));
    EXPECT_EQ(snapshot(*page).colors, before.colors);
    EXPECT_TRUE(page->getBoardPath().isEmpty());
    // No group is left pointing at objects that left the page.
    EXPECT_TRUE(page->groupObjects().empty());
    const PageState after = snapshot(*page);

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_FALSE(undo().canUndo());
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);

    // Clearing with colours: the colours change and come back.
    std::vector<std::unique_ptr<ColorRGB>> white;
    white.push_back(ColorRGB::whiteColorRGB());
    white.push_back(ColorRGB::whiteColorRGB());
    endUserAction();
    page->replaceObjectsAtPositionAtZOderBackColor({}, std::vector<gfx::Rect>{}, {}, &white);
    endUserAction();
    EXPECT_EQ(page->totalObjectCount(), 0);
    EXPECT_EQ(snapshot(*page).colors, (std::vector<QString>{"FFFFFF", "FFFFFF"}));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), after);
}

TEST_F(PageObjectList, FillAreaUnderAPointIsTheLastListedThatHoldsIt)
{
    // The point test takes view coordinates, so the scale has to be worked out for a known view
    // before any point can be converted.
    page->setScaleRatio(1);
    page->calcScaleRatio(false, gfx::Rect(0, 0, 100, 100));
    // Turns page pixels into layer units and then into view coordinates. At 254 pixels to the inch
    // and 25400 units to the inch a pixel is 100 units, so pixel 700 becomes 70000.
    auto viewOfPixel = [this](double x, double y) {
        return page->getViewPointFromLayerPoint({x / 254 * 25400, y / 254 * 25400});
    };
    // The areas cover 0 to 1000 and 500 to 1500 on both axes. Pixel 700 lies in both and the later
    // one wins, 1400 lies only in the second, and x = 1600 is past both.
    struct Case {
        const char* name;
        double x, y;
        qint64 area;
    } cases[] = {{"first only", 100, 100, 0},       {"both: the later", 700, 700, 1}, {"second only", 1400, 1400, 1},
                 {"left edge inside", 0, 100, 0},   {"outside", 1600, 100, KROPageObject::kNotFound}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page->pointOnFillArea(viewOfPixel(c.x, c.y)), c.area);
    }
}

// An object that is not on the page counts as above all others: it comes last in ascending order
// and first in descending order, so one result is the exact reverse of the other.
TEST_F(PageObjectList, SortingByStackingOrder)
{
    auto a = shape({0, 0, 1, 1});
    auto b = shape({0, 0, 1, 1});
    auto c = shape({0, 0, 1, 1});
    auto away = shape({0, 0, 1, 1});
    for (const auto& o : {a, b, c})
        page->addObjectNotUpdate(o);
    const std::vector<KROObject*> given = {c.get(), away.get(), a.get(), b.get()};
    EXPECT_EQ(page->sortObjectByZOrder(given, true),
              (std::vector<KROObject*>{a.get(), b.get(), c.get(), away.get()}));
    EXPECT_EQ(page->sortObjectByZOrder(given, false),
              (std::vector<KROObject*>{away.get(), c.get(), b.get(), a.get()}));
    EXPECT_TRUE(page->sortObjectByZOrder({}, true).empty());
}

TEST_F(PageObjectList, AttributesChangeOnUnlockedObjectsThatHaveThem)
{
    auto a = shape({0, 0, 1000, 1000});
    auto locked = shape({0, 0, 1000, 1000});
    locked->setLocked(true);
    auto l = lumora::testing::line({0, 0}, {1000, 1000});
    for (const std::shared_ptr<KROObject>& o : std::vector<std::shared_ptr<KROObject>>{a, locked, l})
        page->addObjectNotUpdate(o);
    const QString key = "AppMenuLineWidth";
    // Set on the line itself and not through the page, so it gives undo a known value to return to
    // without recording a step.
    l->setAttribute(3.0f, key);
    const QVariant former = l->attribute(key);
    page->setAttributeWithAttributeForKey({a.get(), locked.get(), l.get()}, 7.0f, key);
    endUserAction();
    EXPECT_EQ(l->attribute(key).toFloat(), 7.0f);
    EXPECT_EQ(KROPageObject::objectAttributes({l.get()}, key), QVariantList{QVariant(7.0f)});
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(l->attribute(key), former);

    // Without undo, or with nothing to change, nothing is recorded.
    page->setAttributeWithAttributeForKeyRegisterUndo({l.get()}, 9.0f, key, false);
    page->setAttributeWithAttributeForKey({locked.get()}, 9.0f, "AppMenuAngle");
    EXPECT_EQ(l->attribute(key).toFloat(), 9.0f);
    endUserAction();
    // The earlier step was already taken back by the undo above, so an empty stack shows that
    // neither of the last two calls recorded anything.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageObjectList, APictureHandedToABoxKeepsItsZoomWithinOneToAHundred)
{
    // A 2:1 picture covers a square box at zoom 1; the floating box has the box's size, so the
    // diagonal ratio is 1 and the zoom worked out is 1 / "image_scale_factor".
    const QString path = picture("wide.png", 200, 100);
    // The zoom is held between 1 and 100, and the offset of 5000 is multiplied by it only when it
    // was not held. A factor of 0.5 gives zoom 2 and offset 10000; 1/150 gives 150, held at 100,
    // and 2 gives 0.5, held at 1, both with the offset still 5000.
    struct Case {
        const char* name;
        double scaleFactor;
        double zoom, offsetX; // set before the picture is fitted to the box
    } cases[] = {{"zoom 150 is held at 100, offset kept", 1.0 / 150, 100, 5000},
                 {"zoom 2 doubles the offset", 0.5, 2, 10000},
                 {"zoom 0.5 is held at 1, offset kept", 2, 1, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = box({20000, 20000, 40000, 40000}, true);
        auto floating = box({100000, 100000, 40000, 40000}, false, path);
        // Remembers the place before the box is moved, as at the start of a drag. The handover
        // returns the box to this rectangle, which is checked below even though it has left the
        // page by then.
        floating->setBeforeRect();
        floating->setRect({120000, 90000, 40000, 40000});
        page->addObjectNotUpdate(target);
        page->addObjectNotUpdate(floating);
        QVariantMap info = floating->getInsideInformation();
        info.insert("rect", QRectF(20000, 20000, 40000, 40000));
        info.insert("fixed", true);
        info.insert("image_scale", 1.0f);
        info.insert("image_scale_factor", float(c.scaleFactor));
        info.insert("image_offset", QPointF(5000, 0));
        // The twin never joins the page. It goes through the same fitting with the expected zoom
        // and offset, so the comparison still holds where the fitting itself adjusts those values.
        auto twin = box({20000, 20000, 40000, 40000}, true);
        twin->setInsideInformation(info);
        twin->setImageZoomingInBox(c.zoom);
        twin->setImageOffsetInBox({c.offsetX, 0});
        twin->fitImageToBox();

        page->changeObjectInsideInfoFromFloating(target.get(), floating.get(), info);
        endUserAction();
        EXPECT_EQ(order(), std::vector<KROObject*>{target.get()});
        EXPECT_TRUE(target->hasImage());
        EXPECT_NEAR(target->imageZoomingInBox(), twin->imageZoomingInBox(), 1e-4);
        EXPECT_NEAR(target->imageOffsetInBox().x, twin->imageOffsetInBox().x, 1e-3);
        EXPECT_EQ(floating->getRect(), gfx::Rect(100000, 100000, 40000, 40000));
        EXPECT_FALSE(page->draggedObject());
        ASSERT_TRUE(undo().undo());
        // Undo puts the floating box back above the target, empties the target again and selects
        // the floating box alone.
        EXPECT_EQ(page->getObjectIndex(floating.get()), 1);
        EXPECT_FALSE(target->hasImage());
        EXPECT_EQ(page->getSelectedObjectArray(), std::vector<KROObject*>{floating.get()});
        ASSERT_TRUE(undo().redo());
        EXPECT_NEAR(target->imageOffsetInBox().x, twin->imageOffsetInBox().x, 1e-3);
        // The next case expects its two boxes at indexes 0 and 1, so the page and the undo stack
        // are emptied here.
        page->removeObjectAbsolutely(page->getObjectArray());
        page->resetUndoStack();
    }
}

// Each edit on the same content: done, undone (the page as before, in one step) and redone (the
// page as after).
TEST_F(PageObjectList, EveryEditIsUndoneAndRedoneExactly)
{
    const QString path = picture("p.png");
    const QString other = picture("q.png", 100, 300);
    // Builds the same start for every case, with list indexes 0 to 7 in the order added. Nothing
    // here records an undo step, which the check for a single step relies on.
    auto build = [&] {
        Content c;
        c.a = shape({10000, 10000, 20000, 20000});
        c.b = shape({40000, 10000, 20000, 20000});
        c.ellipse = shape({70000, 10000, 20000, 20000}, kObjectTypeEllipse);
        c.fixedBox = box({10000, 50000, 60000, 40000}, true, path);
        c.freeBox = box({80000, 50000, 30000, 60000}, false, other);
        c.locked = shape({10000, 150000, 20000, 20000});
        c.locked->setLocked(true);
        c.t1 = textObject("one", {10000, 200000});
        c.t2 = textObject("two", {10000, 250000});
        for (const std::shared_ptr<KROObject>& o : std::vector<std::shared_ptr<KROObject>>{
                 c.a, c.b, c.ellipse, c.fixedBox, c.freeBox, c.locked, c.t1, c.t2})
            page->addObjectNotUpdate(o);
        // The inner group is made and added before the outer one, which takes it as a member.
        c.inner = std::make_shared<KROGroupObject>(std::vector<KROObject*>{c.a.get(), c.b.get()});
        c.outer = std::make_shared<KROGroupObject>(std::vector<KROObject*>{c.inner.get(), c.ellipse.get()});
        page->addGroupObject(c.inner);
        page->addGroupObject(c.outer);
        return c;
    };
    using Edit = std::function<void(KROPageObject&, Content&)>;
    struct Case {
        const char* name;
        Edit edit;
        // Optional change made before the first snapshot, so it belongs to the starting state and
        // is not expected to be undone.
        Edit prepare = nullptr;
    } cases[] = {
        {"add", [](KROPageObject& p, Content&) { p.addObject(shape({-50000, 0, 20000, 20000})); }},
        {"add several", [](KROPageObject& p, Content&) {
             p.addObjects({shape({0, 0, 1000, 1000}), textObject("three", {0, 0}), shape({0, 0, 1, 1})});
         }},
        {"insert with a group", [](KROPageObject& p, Content&) {
             auto x = shape({-30000, 0, 20000, 20000});
             auto y = shape({0, 0, 2000, 2000});
             auto g = std::make_shared<KROGroupObject>(std::vector<KROObject*>{x.get(), y.get()});
             // The group arrives in the same call as its two members, so undo must remove all
             // three together.
             p.insertObject({x, y}, {x->getRect(), y->getRect()}, {0, 2}, {g});
         }},
        {"remove absolutely", [](KROPageObject& p, Content& c) {
             // Given out of list order, at indexes 7, 0 and 4, and with a member of the nested
             // groups, so both the places and the groups have to be restored.
             p.removeObjectAbsolutely({c.t2.get(), c.a.get(), c.freeBox.get()});
         }},
        {"delete", [](KROPageObject& p, Content& c) {
             // Mixes a locked object, a fixed box with a picture, a direct member of the outer
             // group and a text in one request.
             p.removeObject({c.locked.get(), c.fixedBox.get(), c.ellipse.get(), c.t1.get()});
         }},
        {"replace", [](KROPageObject& p, Content&) {
             p.replaceObjectsAtPositionAtZOder({shape({0, 0, 1, 1})}, std::nullopt, {0});
         }},
        {"attribute", [](KROPageObject& p, Content& c) {
             p.setAttributeWithAttributeArrayForKey({c.a.get(), c.freeBox.get()}, {30.0f, 45.0f}, "AppMenuAngle");
         }},
        {"fill colour", [](KROPageObject& p, Content&) { p.setFillRectColor(*ColorRGB::blackColorRGB(), 0); }},
        {"picture information", [](KROPageObject& p, Content& c) {
             QVariantMap info = c.freeBox->getInsideInformation();
             // The information comes from the free box, so its rectangle is replaced by that of
             // the fixed box; the picture moves over while the target keeps its place.
             info.insert("rect", QRectF(10000, 50000, 60000, 40000));
             p.changeObjectInsideInfoInfoDictFit(c.fixedBox.get(), info, true);
         }},
        {"picture from a floating box", [](KROPageObject& p, Content& c) {
             // The handover returns the floating box to its remembered rectangle, so that has to
             // be set first, even though the box has not moved here.
             c.freeBox->setBeforeRect();
             QVariantMap info = c.freeBox->getInsideInformation();
             info.insert("rect", QRectF(10000, 50000, 60000, 40000));
             info.insert("image_offset", QPointF(2000, 3000));
             p.changeObjectInsideInfoFromFloating(c.fixedBox.get(), c.freeBox.get(), info);
         }},
        {"picture from a fixed box", [](KROPageObject& p, Content& c) {
             // The source goes back to its own place, as after a drag out of it.
             QVariantMap emptied = c.fixedBox->getInsideInformation();
             // Adds the list index of the source to its own information, while the second map
             // carries its picture with the rectangle of the receiving box.
             emptied.insert("OBJECT_INDEX", p.getObjectIndex(c.fixedBox.get()));
             QVariantMap handed = c.fixedBox->getInsideInformation();
             handed.insert("rect", QRectF(80000, 50000, 30000, 60000));
             handed.insert("image_offset", QPointF(1000, 0));
             p.changeObjectInsideInfoFromFixed(c.fixedBox.get(), c.freeBox.get(), emptied, handed);
         }},
        {"pictures exchanged",
         [](KROPageObject& p, Content& c) {
             // Each map holds the picture of one box with the rectangle of the other, so the
             // pictures change places and the boxes stay where they are. The free box is made
             // fixed beforehand.
             QVariantMap first = c.freeBox->getInsideInformation();
             first.insert("rect", QRectF(10000, 50000, 60000, 40000));
             QVariantMap second = c.fixedBox->getInsideInformation();
             second.insert("rect", QRectF(80000, 50000, 30000, 60000));
             p.changeObjectInsideInfoReplace(c.fixedBox.get(), c.freeBox.get(), first, second);
         },
         [](KROPageObject&, Content& c) { c.freeBox->setFixed(true); }},
        {"template marks", [](KROPageObject& p, Content& c) {
             p.changeObjectTemplateImageFlagToObjectFromFlagToFlag(c.fixedBox.get(), c.freeBox.get(), true, true);
         }},
        {"board", [this](KROPageObject& p, Content&) { p.setBoard(picture("b.png", 10, 10)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case starts with an empty undo stack. The fill areas have to be
        // passed again because the fill colour case needs an area at index 0.
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254, fillAreas()),
                                               nullptr, false);
        Content content = build();
        if (c.prepare)
            c.prepare(*page, content);
        endUserAction();
        const PageState before = snapshot(*page);
        c.edit(*page, content);
        endUserAction();
        const PageState after = snapshot(*page);
        // An edit that did nothing would pass every comparison below, so it has to show in the
        // snapshot first.
        EXPECT_NE(after, before);
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(snapshot(*page), before);
        // Whatever the edit changed, from pictures to groups, must have been recorded as one step.
        EXPECT_FALSE(undo().canUndo());
        ASSERT_TRUE(undo().redo());
        EXPECT_EQ(snapshot(*page), after);
        // The second undo shows that redoing recorded a full way back, not only that the first one
        // worked.
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(snapshot(*page), before);
    }
}
