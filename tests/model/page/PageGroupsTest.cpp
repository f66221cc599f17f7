// Grouping and ungrouping with undo, nested groups, the units of a selection and how a click
// selects a group or a member inside it.
#include "model/PageTestSupport.h"

#include <map>
#include <string>

using namespace lumora;
using lumora::testing::PageState;
using lumora::testing::shape;
using lumora::testing::snapshot;

namespace {

// Checks that groups on a page stay consistent through clicks, nesting and undo. A test puts
// shapes on the page, then either builds a KROGroupObject itself and hands it to addGroupObject,
// or lets addGroupWithObjectArray make the group. Results are read back as ordered lists of object
// pointers, so the order of a selection is tested along with its members. Where undo is tested,
// endUserAction follows the edit and comes before undo. The shared pointers held by the tests keep
// the shapes alive behind the raw pointers.
class PageGroups : public lumora::testing::PageTest {
protected:
    void addAll(const std::vector<std::shared_ptr<KROObject>>& objects)
    {
        // The order of the list becomes the order on the page: the first object added to an empty
        // page has index 0. Tests that select by index or expect a top index rely on this.
        for (const auto& o : objects)
            page->addObjectNotUpdate(o);
    }
    std::vector<KROObject*> raw(const std::vector<std::shared_ptr<KROObject>>& objects)
    {
        std::vector<KROObject*> r;
        for (const auto& o : objects)
            r.push_back(o.get());
        return r;
    }
};

} // namespace

// Every row of the click rules: the state reached by the set-up clicks, then one click.
TEST_F(PageGroups, AClickSelectsTheGroupOrMembersInsideItByTheTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> setup; // object, then '+' multiple or '-', then 'r' right button or '-'
        std::string click;
        // Letters in selection order, the last selected object at the end, so "acb" and "cba" are
        // different results.
        const char* selection;
        // Members picked out inside the group, in order. It is empty both when the group is
        // selected as a whole and when it is not selected.
        const char* sub;
        bool groupSelected;
        bool changed;
    } cases[] = {
        {"plain, group not selected: all members, the clicked one last", {"o--"}, "b--", "acb", "", true, true},
        {"plain, group selected with others: members to the end", {"b--", "o+-"}, "a--", "ocba", "", true, true},
        {"plain, group alone, member not inside: only that member", {"b--"}, "c--", "c", "c", true, true},
        {"plain, member already inside: it becomes the last", {"b--", "a--", "c+-"}, "a--", "ca", "ca", true, true},
        {"right, group not selected: all members", {"o--"}, "b-r", "acb", "", true, true},
        {"right, another member inside: it replaces them", {"b--", "a--"}, "b-r", "b", "b", true, true},
        {"right, member inside: it becomes the last", {"b--", "a--", "c+-"}, "a-r", "ca", "ca", true, true},
        {"right, nothing inside: only the order changes", {"b--"}, "a-r", "cba", "", true, true},
        {"multiple, group not selected: members added", {"o--"}, "b+-", "oacb", "", true, true},
        {"multiple, group selected with others: the group leaves", {"o--", "b+-"}, "a+-", "o", "", false, true},
        {"multiple, group alone: the member joins those inside", {"b--", "a--"}, "c+-", "ac", "ac", true, true},
        {"multiple, member inside with others inside: it leaves", {"b--", "a--", "c+-"}, "a+-", "c", "c", true, true},
        {"multiple, the last member inside leaves: the whole group", {"b--", "a--"}, "a+-", "cba", "", true, true},
        {"plain, the only member inside again: nothing changes", {"b--", "a--"}, "a--", "a", "a", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each row keeps the selection and groups of one row out of the next.
        page = std::make_unique<KROPageObject>(0, lumora::testing::pageDescription(2000, 3000, 254), nullptr, false);
        std::map<char, std::shared_ptr<KROObject>> named;
        for (char n : std::string("abco")) {
            // The shapes may share one rectangle because clicks are passed as objects or indexes,
            // not as points on the page.
            named[n] = shape({10000, 10000, 10000, 10000});
            named[n]->setSelected(false); // a new shape comes selected
        }
        addAll({named['a'], named['b'], named['c'], named['o']});
        auto group = std::make_shared<KROGroupObject>(
            std::vector<KROObject*>{named['a'].get(), named['b'].get(), named['c'].get()});
        page->addGroupObject(group);
        // The object o is in no group, so it goes through selectObject by its index and its third
        // letter is not read. Both calls must return the same type, or the lambda's return type
        // could not be deduced.
        auto click = [&](const std::string& step) {
            KROObject* o = named[step[0]].get();
            if (step[0] == 'o')
                return page->selectObject(page->getObjectIndex(o), step[1] == '+');
            return page->selectGroupObject(o, step[1] == '+', step[2] == 'r');
        };
        for (const std::string& step : c.setup)
            click(step);
        const bool changed = click(c.click);

        // Turns pointers back into letters. The outer loop runs over the list, so the letters keep
        // the list's order and not the map's.
        auto names = [&](const std::vector<KROObject*>& list) {
            std::string s;
            for (KROObject* o : list)
                for (const auto& [n, object] : named)
                    if (object.get() == o)
                        s += n;
            return s;
        };
        EXPECT_EQ(names(page->getSelectedObjectArray()), c.selection);
        EXPECT_EQ(names(group->drawTrackerObjects()), c.sub);
        EXPECT_EQ(group->isSelected(), c.groupSelected);
        EXPECT_EQ(changed, c.changed);
        // Each object's flag is in step with the list.
        const std::string selected = names(page->getSelectedObjectArray());
        // A selected group does not imply selected members: with only c picked inside the group,
        // the flags of a and b must be false while the group's own flag is true.
        for (const auto& [n, object] : named)
            EXPECT_EQ(object->isSelected(), selected.find(n) != std::string::npos) << n;
    }
}

TEST_F(PageGroups, GroupingFreesFixedBoxesAndOneUndoFixesThemAgain)
{
    auto fixed = box({10000, 10000, 40000, 30000}, true, picture("p.png"));
    auto rect = shape({60000, 10000, 20000, 20000});
    auto locked = shape({90000, 10000, 20000, 20000});
    locked->setLocked(true);
    addAll({fixed, rect, locked});
    const PageState before = snapshot(*page);

    // Fixed, free and locked objects are passed together, so one call has to sort out which of
    // them may join.
    ASSERT_TRUE(page->addGroupWithObjectArray({fixed.get(), rect.get(), locked.get()}));
    endUserAction();
    ASSERT_EQ(page->groupObjects().size(), 1u);
    KROGroupObject* group = page->groupObjects().front().get();
    EXPECT_EQ(group->containObjects(), (std::vector<KROObject*>{fixed.get(), rect.get()})); // locked stays out
    EXPECT_FALSE(fixed->isFixed());
    EXPECT_TRUE(group->isSelected());
    EXPECT_EQ(page->getLastSelectObject(), group->lastSelectObject());
    const PageState grouped = snapshot(*page);

    // One undo must take back both the group and the freed box, so the two changes have to belong
    // to the same user action.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
    EXPECT_TRUE(fixed->isFixed());
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(snapshot(*page), grouped);
    // A second undo after the redo shows that redoing leaves the step ready to be undone again.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(snapshot(*page), before);
}

TEST_F(PageGroups, GroupingOnlyLockedObjectsMakesNoGroup)
{
    auto a = shape({10000, 10000, 20000, 20000});
    auto b = shape({40000, 10000, 20000, 20000});
    a->setLocked(true);
    b->setLocked(true);
    addAll({a, b});
    EXPECT_FALSE(page->addGroupWithObjectArray({a.get(), b.get()}));
    // An empty list is refused in the same way as a list with nothing left after the locked
    // objects are skipped.
    EXPECT_FALSE(page->addGroupWithObjectArray({}));
    endUserAction();
    EXPECT_TRUE(page->groupObjects().empty());
    EXPECT_TRUE(page->getSelectedObjectArray().empty());
    // Ending a user action in which nothing changed must not leave an empty undo step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(PageGroups, NestedGroupsAndUngroupingOneLevel)
{
    auto a = shape({10000, 10000, 20000, 20000});
    auto b = shape({40000, 10000, 20000, 20000});
    auto c = shape({70000, 10000, 20000, 20000});
    addAll({a, b, c});
    ASSERT_TRUE(page->addGroupWithObjectArray({a.get(), b.get()}));
    endUserAction();
    KROGroupObject* inner = page->groupObjects().front().get();
    // The group and an object: the group nests.
    ASSERT_TRUE(page->addGroupWithObjectArray({a.get(), c.get()}));
    endUserAction();
    ASSERT_EQ(page->groupObjects().size(), 2u);
    KROGroupObject* outer = page->groupObjects().back().get();
    // With nested groups, groupObject gives the outermost one, while upperGroupObject goes up from
    // a given group to the one around it.
    EXPECT_EQ(page->groupObject(a.get()), outer);
    EXPECT_EQ(page->upperGroupObject(inner), outer);
    // Three objects under the same outer group collapse to one entry, without duplicates.
    EXPECT_EQ(page->groupObjectArray({a.get(), b.get(), c.get()}), std::vector<KROObject*>{outer});
    // The inner group reaches index 1 and c has index 2, so the highest index found through both
    // levels is 2.
    EXPECT_EQ(page->topObjectIndex(outer), 2);
    EXPECT_EQ(page->topObjectIndex(nullptr), KROPageObject::kNotFound);

    // Only the outer level goes; the inner group stays in the page's list, which keeps the pointer
    // to it valid.
    page->removeGroup(outer);
    endUserAction();
    EXPECT_EQ(page->groupObjects().size(), 1u);
    EXPECT_EQ(page->groupObject(a.get()), inner);
    EXPECT_TRUE(inner->isSelected());
    EXPECT_TRUE(a->isSelected() && b->isSelected() && c->isSelected());
    ASSERT_TRUE(undo().undo());
    // The comparison is by address, so undo has to bring back the same group object and not a copy
    // of it.
    EXPECT_EQ(page->groupObject(b.get()), outer);
}

TEST_F(PageGroups, UnitListsOfTheSelection)
{
    std::vector<std::shared_ptr<KROObject>> o;
    for (int i = 0; i < 8; ++i)
        o.push_back(shape({10000.0 * i, 10000, 5000, 5000}));
    addAll(o);
    // The members are deliberately out of page order. This tells the group's own order (2, 7, 4)
    // apart from page order (2, 4, 7) in the lists below.
    auto group = std::make_shared<KROGroupObject>(std::vector<KROObject*>{o[2].get(), o[7].get(), o[4].get()});
    page->addGroupObject(group);
    // The top index is the highest among the members, 7, and not that of the last member, 4. A
    // group without members gives -1.
    EXPECT_EQ(page->topObjectIndex(group.get()), 7);
    EXPECT_EQ(page->topObjectIndex(std::make_shared<KROGroupObject>().get()), -1);

    page->selectObject(1, false);
    page->selectObject(4, true); // the group joins: its members follow the selection
    page->selectObject(5, true);
    // Members of a group come before the object that brought them, in the group's order.
    EXPECT_EQ(page->selectedObjectAndGroupArray(), raw({o[1], o[2], o[7], o[4], o[5]}));
    EXPECT_EQ(page->selectedObjectArrayWithoutGroup(), raw({o[1], o[5]}));
    // The group stands once, at the place in the selection where its members are, between objects
    // 1 and 5.
    EXPECT_EQ(page->selectedGroupObjectArray(), (std::vector<KROObject*>{o[1].get(), group.get(), o[5].get()}));
}
