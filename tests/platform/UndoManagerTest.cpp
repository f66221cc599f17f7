/*
 * Exercises UndoManager through actions that push numbers into a vector or through a Value whose
 * setter registers its own inverse. By default, what is registered during one pass of the event
 * loop becomes one step, so a test calls endEvent between edits that must be undone separately.
 * Undo and redo run the same setter that recorded the edit, and what it registers meanwhile
 * becomes the step for the opposite direction. The later tests replace or restrict that automatic
 * grouping with level limits, explicit groups, disabled registration and removal of actions.
 */
#include "platform/UndoManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace lumora;

namespace {

// A value whose setter records its own inverse, as every undoable edit does.
struct Value {
    UndoManager* manager;
    int value = 0;
    void set(int v)
    {
        // The old value has to be read before it is overwritten. Going from 1 to 2 registers
        // set(1); when undo runs that, it registers set(2), which is the redo.
        const int old = value;
        value = v;
        // The action keeps `this`, so a Value must stay alive at the same address for as long as
        // the manager may run what it registered.
        manager->registerUndo(this, [this, old] { set(old); });
    }
};

// Ends the current pass of the event loop, which closes the group of that event.
void endEvent() { QCoreApplication::processEvents(); }

} // namespace

TEST(UndoManager, EverythingRecordedInOneEventIsOneStepUndoneNewestFirst)
{
    UndoManager manager;
    std::vector<int> order;
    manager.registerUndo(nullptr, [&] { order.push_back(1); });
    manager.registerUndo(nullptr, [&] { order.push_back(2); });
    endEvent();
    manager.registerUndo(nullptr, [&] { order.push_back(3); });
    endEvent();

    // The first undo takes only the action of the second event. The next one runs both actions of
    // the first event, 2 before 1, which gives {3, 2, 1}.
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(order, (std::vector<int>{3}));
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.undo());
}

// Books are opened and created by workers, so their pages' managers are made off the main
// thread; each edit made afterwards on the main thread is still a step of its own, also when a
// worker left its own registration open.
TEST(UndoManager, AManagerMadeByAWorkerStillGroupsByTheMainLoopsEvents)
{
    for (const bool workerRegisters : {false, true}) {
        SCOPED_TRACE(workerRegisters ? "the worker left a step open" : "made by a worker");
        std::unique_ptr<UndoManager> manager;
        int loaded = 0;
        // The join below makes the manager written by the worker visible to the main thread before
        // it is used there.
        std::thread worker([&] {
            manager = std::make_unique<UndoManager>();
            if (workerRegisters)
                manager->registerUndo(nullptr, [&] { loaded = -1; });
        });
        worker.join();
        // This pass lies between the worker's registration and the first edit, so the two must not
        // share a step: the three undos below reach only the edits and leave `loaded` at 0.
        endEvent();
        Value v{manager.get()};
        for (const int value : {1, 2, 3}) {
            v.set(value);
            endEvent();
        }
        for (const int expected : {2, 1, 0}) {
            ASSERT_TRUE(manager->undo());
            EXPECT_EQ(v.value, expected);
        }
        EXPECT_EQ(loaded, 0);
        // The last undo went from 1 to 0 and registered set(1), so a single redo brings back 1.
        ASSERT_TRUE(manager->redo());
        EXPECT_EQ(v.value, 1);
    }
}

TEST(UndoManager, UndoRightAfterRecordingClosesTheOpenStep)
{
    UndoManager manager;
    Value v{&manager};
    // No event ends after this edit, so its group is still open when canUndo and undo are called.
    // Both have to count it, and undo has to close it before running it.
    v.set(5);
    EXPECT_TRUE(manager.canUndo());
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(v.value, 0);
}

TEST(UndoManager, UndoRegistersRedoAndANewEditClearsRedo)
{
    UndoManager manager;
    Value v{&manager};
    v.set(1);
    endEvent();
    v.set(2);
    endEvent();

    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(v.value, 1);
    EXPECT_TRUE(manager.canRedo());
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(v.value, 2);
    EXPECT_FALSE(manager.canRedo());
    // Redo recorded the undo again.
    ASSERT_TRUE(manager.undo());
    // Two undos lead from 2 to 0 and leave two redo steps; the redo below uses one of them, so
    // canRedo stays true for the step back to 2.
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(v.value, 0);
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(v.value, 1);
    EXPECT_TRUE(manager.canRedo());

    // The edit goes from 1 to 7 and registers set(1). The pending redo to 2 no longer fits the
    // state and is dropped, and undo returns to 1.
    v.set(7);
    endEvent();
    EXPECT_FALSE(manager.canRedo());
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(v.value, 1);
}

TEST(UndoManager, LevelLimitKeepsTheNewestSteps)
{
    // A level count of 0 means no limit, so all 6 edits can be undone. With 3 levels and 4 edits
    // the oldest inverse, set(0), is gone, and the undos stop at 4 - 3 = 1.
    struct Case {
        int levels;
        int edits;
        int undoable;
    } cases[] = {{3, 4, 3}, {3, 3, 3}, {1, 5, 1}, {0, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        UndoManager manager;
        manager.setLevelsOfUndo(c.levels);
        Value v{&manager};
        for (int i = 1; i <= c.edits; ++i) {
            v.set(i);
            endEvent();
        }
        int undone = 0;
        // The loop ends because undo returns false once no step is left; the redo steps it builds
        // up on the way do not feed it.
        while (manager.undo())
            ++undone;
        EXPECT_EQ(undone, c.undoable);
        EXPECT_EQ(v.value, c.edits - c.undoable);
    }
}

TEST(UndoManager, LoweringTheLimitDropsOldStepsAtOnce)
{
    UndoManager manager;
    Value v{&manager};
    for (int i = 1; i <= 5; ++i) {
        v.set(i);
        endEvent();
    }
    // Of the inverses set(0) to set(4), only set(3) and set(4) survive, so two undos lead from 5
    // over 4 to 3.
    manager.setLevelsOfUndo(2);
    EXPECT_TRUE(manager.undo());
    EXPECT_TRUE(manager.undo());
    EXPECT_FALSE(manager.undo());
    EXPECT_EQ(v.value, 3);
}

TEST(UndoManager, NestedGroupsFormOneStep)
{
    UndoManager manager;
    Value v{&manager};
    manager.beginUndoGrouping();
    v.set(1);
    manager.beginUndoGrouping();
    v.set(2);
    // Undo is refused while an inner group is open.
    EXPECT_FALSE(manager.undo());
    manager.endUndoGrouping();
    manager.endUndoGrouping();
    // Once both groups are closed, one undo runs set(1) and then set(0). The inner group does not
    // become a step of its own.
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, WithoutGroupingByEventNothingIsRecordedOutsideAGroup)
{
    UndoManager manager;
    manager.setGroupsByEvent(false);
    // The return value tells whether the action was recorded. With grouping by event off, no group
    // opens by itself, so the action is turned away until beginUndoGrouping opens one.
    EXPECT_FALSE(manager.registerUndo(nullptr, [] {}));
    manager.beginUndoGrouping();
    EXPECT_TRUE(manager.registerUndo(nullptr, [] {}));
    manager.endUndoGrouping();
    EXPECT_TRUE(manager.canUndo());
}

TEST(UndoManager, DisabledRegistrationIsCounted)
{
    UndoManager manager;
    manager.disableUndoRegistration();
    manager.disableUndoRegistration();
    EXPECT_FALSE(manager.registerUndo(nullptr, [] {}));
    // Two disables need two enables; after the first enable the count is still one and
    // registration is still refused.
    manager.enableUndoRegistration();
    EXPECT_FALSE(manager.registerUndo(nullptr, [] {}));
    manager.enableUndoRegistration();
    EXPECT_TRUE(manager.registerUndo(nullptr, [] {}));
}

TEST(UndoManager, UndoAndRedoRefusedFromInsideAnAction)
{
    UndoManager manager;
    // Both start as true, so finding them false afterwards proves that the action ran and that
    // each inner call was refused.
    bool innerUndo = true, innerRedo = true;
    manager.registerUndo(nullptr, [&] {
        innerUndo = manager.undo();
        innerRedo = manager.redo();
    });
    endEvent();
    ASSERT_TRUE(manager.undo());
    EXPECT_FALSE(innerUndo);
    EXPECT_FALSE(innerRedo);
}

TEST(UndoManager, RemovingATargetsActionsDropsStepsLeftEmpty)
{
    UndoManager manager;
    // Only the addresses matter here: they tell the two targets apart.
    int a = 0, b = 0;
    std::vector<int> ran;
    manager.registerUndo(&a, [&] { ran.push_back(1); });
    endEvent();
    manager.registerUndo(&a, [&] { ran.push_back(2); });
    manager.registerUndo(&b, [&] { ran.push_back(3); });
    endEvent();

    // The first step held only an action of `a` and disappears. The second keeps the action of
    // `b`, so one undo gives {3} and the next finds nothing.
    manager.removeAllActionsWithTarget(&a);
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(ran, (std::vector<int>{3}));
    EXPECT_FALSE(manager.undo());
}

TEST(UndoManager, RemoveAllActionsEmptiesBothStacksAndEnablesRegistration)
{
    UndoManager manager;
    Value v{&manager};
    v.set(1);
    endEvent();
    v.set(2);
    endEvent();
    // This undo moves a step to the redo side, so neither stack is empty when everything is
    // removed.
    manager.undo();
    manager.disableUndoRegistration();
    manager.removeAllActions();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
}

TEST(UndoManager, ActionNameTravelsWithTheStep)
{
    UndoManager manager;
    Value v{&manager};
    v.set(1);
    // The name is set while the step is still open, before the event ends, and so belongs to that
    // step.
    manager.setActionName(QStringLiteral("Move"));
    endEvent();
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Move"));
    manager.undo();
    EXPECT_EQ(manager.redoActionName(), QStringLiteral("Move"));
    EXPECT_TRUE(manager.undoActionName().isEmpty());
}
