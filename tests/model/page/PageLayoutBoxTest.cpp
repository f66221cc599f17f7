// Box layouts applied to a page: which boxes take which slots, new empty fixed boxes, the limits,
// and undo and redo of the whole placement; removing empty fixed boxes.
#include "model/PageTestSupport.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxTemplate.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// Checks how setLayoutBox spreads the slots of a layout over existing and new boxes, and how
// removeEmptyFixedBox clears unused ones. The fixture builds a page with one mount area, and the
// layouts refer to that area by its id. Expected rectangles come from slotRects, which feeds the
// same mount area to KROBoxTemplate, so the tests check who gets which slot and not the slot
// geometry itself. Most placements are then closed with endUserAction and undone, and the page is
// compared with a snapshot taken before.
QVariantMap layoutSection(const char* x1, const char* y1, const char* x2, const char* y2)
{
    return {{"offset", "a"}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"rotate", "0.0"}};
}

class PageLayoutBox : public PageTest {
protected:
    // One mount area over the whole 2000 x 3000 pixel page.
    QVariantMap mountArea() const
    {
        // The same map goes into the page description and into slotRects. If the two differed, the
        // expected slots would no longer match the placed boxes.
        return {{"Offset", "a"},
                {"BoxMountAreaBox", gfx::stringFromRect({100, 100, 1800, 2800})},
                {"BoxMountAreaMax", gfx::stringFromRect({0, 0, 2000, 3000})}};
    }
    void SetUp() override
    {
        PageTest::SetUp();
        QVariantMap description = pageDescription(2000, 3000, 254);
        // The id "L1" links the area to the "boxid" of a layout. A layout with another id places
        // nothing.
        description.insert("BoxArea", QVariantList{QVariantMap{{"BoxArea", "L1"}, {"BoxMountArea", QVariantList{mountArea()}}}});
        // The area is part of the description, so it has to be inserted before the page is built.
        // This page replaces the one from the base fixture.
        page = std::make_unique<KROPageObject>(0, description, nullptr, false);
    }
    // Slots: an upright one, then two lying ones.
    static QVariantMap threeSlots()
    {
        // The area is taller than wide, so num1, with equal spans of 0 to 50 both ways, still
        // comes out upright.
        return {{"information", QVariantMap{{"boxid", "L1"}}},
                {"num1", layoutSection("0.0", "0.0", "50.0", "50.0")},
                {"num2", layoutSection("50.0", "0.0", "100.0", "20.0")},
                {"num3", layoutSection("0.0", "60.0", "100.0", "100.0")}};
    }
    static QVariantMap uprightAndLying()
    {
        return {{"information", QVariantMap{{"boxid", "L1"}}},
                {"num1", layoutSection("0.0", "0.0", "50.0", "50.0")},
                {"num2", layoutSection("50.0", "0.0", "100.0", "20.0")}};
    }
    std::vector<gfx::Rect> slotRects(const QVariantMap& layout) const
    {
        std::vector<gfx::Rect> rects;
        // The template gives the rectangles as strings in pixels. They are converted to page units
        // with the page's dpi, as getRect of a box is compared with them directly.
        for (const QVariant& v : KROBoxTemplate::getBoxLocatesAllOffset(layout, {mountArea()}, false, false))
            rects.push_back(KROUtils::convertMicroMUnitFromFromRect(
                KROUtils::kUnitPixel, gfx::rectFromString(v.toMap().value("box_rect").toString()), page->getDpi()));
        return rects;
    }
    // The middle of the page in page units: at 254 dpi a pixel is 100 units, so the page is 200000
    // x 300000.
    static gfx::Point centre() { return {100000, 150000}; }
    std::vector<KROBoxObject*> boxes() const
    {
        std::vector<KROBoxObject*> list;
        // The cast leaves out shapes and texts, so counts of boxes are not disturbed by other
        // objects. The list keeps page order.
        for (KROObject* o : page->getObjectArray())
            if (auto* b = dynamic_cast<KROBoxObject*>(o))
                list.push_back(b);
        return list;
    }
};

} // namespace

TEST_F(PageLayoutBox, ASelectedFilledBoxTakesTheSlotOfItsFormAndNewBoxesFillTheRest)
{
    const std::vector<gfx::Rect> slots = slotRects(threeSlots());
    ASSERT_EQ(slots.size(), 3u);
    // The rest of the test needs slot 0 to be upright (form 1) and slot 1 to be lying (form 2), so
    // a changed layout fails here first.
    ASSERT_EQ(KROPageObject::formFromObject(slots[0], 0), 1);
    ASSERT_EQ(KROPageObject::formFromObject(slots[1], 0), 2);

    const QString photo = picture("photo.png");
    auto emptyFixed = box({150000, 250000, 20000, 20000}, true);
    auto filled = box({20000, 200000, 20000, 40000}, false, photo); // upright
    page->addObjectNotUpdate(emptyFixed);
    page->addObjectNotUpdate(filled);
    // Added last, the text starts on top of both boxes.
    page->addObjectNotUpdate(textObject("above", {10000, 10000}));
    // The selection is what brings this box into the placement: it is not fixed and isAuto is
    // false.
    page->selectObject(page->getObjectIndex(filled.get()), false);
    const PageState before = snapshot(*page);

    // Starting from -1 shows that the call really writes the status, since 0 is a result of its
    // own.
    int status = -1;
    page->setLayoutBox(threeSlots(), centre(), false, false, false, &status);
    EXPECT_EQ(status, 0);
    endUserAction();
    const PageState after = snapshot(*page);

    // The empty fixed box left even without isAuto; the filled box took the upright slot.
    EXPECT_EQ(page->getObjectIndex(emptyFixed.get()), KROPageObject::kNotFound);
    // One existing box and two new ones for three slots; the empty fixed box is no longer counted.
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(filled->getRect(), slots[0]);
    EXPECT_TRUE(filled->isFixed());
    EXPECT_TRUE(filled->hasImage());
    EXPECT_TRUE(filled->isSelected());
    int created = 0;
    for (KROBoxObject* b : boxes()) {
        if (b == filled.get())
            continue;
        ++created;
        EXPECT_TRUE(b->isFixed());
        EXPECT_FALSE(b->hasImage());
        // Which new box gets which of the two lying slots is left open.
        EXPECT_TRUE(b->getRect() == slots[1] || b->getRect() == slots[2]) << b->getRect();
    }
    EXPECT_EQ(created, 2);
    // The text stays on top.
    EXPECT_EQ(page->getObjectArray().back()->objectType(), kObjectTypeText);

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), after);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageLayoutBox, TheObjectLimitStopsThePlacementAndKeepsTheSlotsPlaced)
{
    // With the filled box this makes 254 objects. Moving that box into its slot adds nothing, the
    // first new box brings the total to 255, and the second would exceed the limit.
    for (int i = 0; i < 253; ++i)
        page->addObjectNotUpdate(shape({1000, 1000, 1000, 1000}));
    auto filled = box({20000, 200000, 20000, 40000}, false, picture("photo.png"));
    page->addObjectNotUpdate(filled);
    page->selectObject(page->getObjectIndex(filled.get()), false);
    const PageState before = snapshot(*page);

    int status = -1;
    page->setLayoutBox(threeSlots(), centre(), false, false, false, &status);
    // Status 1 reports the stop. The placement is not rolled back: the filled box and one new box
    // remain.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(page->totalObjectCount(), 255);
    EXPECT_EQ(boxes().size(), 2u);
    endUserAction();
    // A placement cut short is still one user action, so a single undo restores the page.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageLayoutBox, WithIsAutoTheBoxesInTheAreaMoveAndAFixedOneWithoutSlotGoesFree)
{
    const std::vector<gfx::Rect> slots = slotRects(uprightAndLying());
    const QString photo = picture("photo.png");
    // All four boxes are lying, but the layout has only one lying slot. This forces the choice
    // between a matching form, any free slot and no slot.
    auto a = box({20000, 150000, 40000, 20000}, true, photo); // lying, lowest
    auto b = box({70000, 150000, 40000, 20000}, true, photo); // lying
    auto c = box({120000, 150000, 40000, 20000}, true, photo); // lying, highest
    auto loose = box({20000, 250000, 40000, 20000}, false, photo);
    for (const auto& x : {a, b, c, loose})
        page->addObjectNotUpdate(x);
    const PageState before = snapshot(*page);

    int status = -1;
    page->setLayoutBox(uprightAndLying(), centre(), false, false, true, &status);
    EXPECT_EQ(status, 0);
    // a took the lying slot when the lists were made; b, left without one, fills the upright slot.
    EXPECT_EQ(a->getRect(), slots[1]);
    EXPECT_EQ(b->getRect(), slots[0]);
    // With both slots taken, c keeps its place and only loses its fixed state. Index 2 in the
    // snapshot is c, by the order of adding.
    EXPECT_EQ(c->getRect(), before.objects[2].rect);
    EXPECT_FALSE(c->isFixed());
    EXPECT_FALSE(loose->isFixed());
    // Four boxes before and after: existing boxes filled both slots, so none was created.
    EXPECT_EQ(boxes().size(), 4u);
    endUserAction();
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);

    // Without isAuto the boxes in the area stay and new boxes take the slots.
    page->setLayoutBox(uprightAndLying(), centre(), false, false, false, &status);
    // The undo put back the four boxes, and the two slots now get a new box each, which makes six.
    EXPECT_EQ(boxes().size(), 6u);
    EXPECT_EQ(a->getRect(), before.objects[0].rect);
}

TEST_F(PageLayoutBox, ADropOutsideEveryMountAreaPlacesNothing)
{
    int status = -1;
    // The point lies beyond the 200000 x 300000 page. Hitting no area is not an error, so the
    // status is 0.
    page->setLayoutBox(threeSlots(), {500000, 500000}, false, false, false, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(page->totalObjectCount(), 0);
    QVariantMap other = threeSlots();
    other["information"] = QVariantMap{{"boxid", "nope"}};
    page->setLayoutBox(other, centre(), false, false, false, &status);
    EXPECT_EQ(page->totalObjectCount(), 0);
    endUserAction();
    // Checked once after both calls, so neither of them may have recorded a step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageLayoutBox, RemovingEmptyFixedBoxes)
{
    // On a page without boxes the call must do nothing and leave no undo step.
    page->removeEmptyFixedBox();
    endUserAction();
    EXPECT_FALSE(undo().canUndo());

    // The four boxes differ in one property each from the one to be removed: only a box that is
    // fixed, empty and not locked goes, which leaves three.
    auto empty = box({10000, 10000, 20000, 20000}, true);
    auto lockedEmpty = box({40000, 10000, 20000, 20000}, true);
    lockedEmpty->setLocked(true);
    auto filled = box({70000, 10000, 20000, 20000}, true, picture("photo.png"));
    auto freeEmpty = box({100000, 10000, 20000, 20000}, false);
    for (const auto& x : {empty, lockedEmpty, filled, freeEmpty})
        page->addObjectNotUpdate(x);
    const PageState before = snapshot(*page);
    page->removeEmptyFixedBox();
    EXPECT_EQ(page->totalObjectCount(), 3);
    EXPECT_EQ(page->getObjectIndex(empty.get()), KROPageObject::kNotFound);
    endUserAction();
    ASSERT_TRUE(undo().undo());
    // Only the objects are compared here, not the whole page state as in the placement tests.
    EXPECT_EQ(snapshot(*page).objects, before.objects);
}
