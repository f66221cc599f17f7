// The page's undo manager: depth from the system settings, the edited and proof-book flags, the
// Undo and Redo buttons, and page edits as undo steps.
#include "model/page/KROUndoManager.h"

#include "model/ModelTestSupport.h"
#include "model/page/KROPageObject.h"
#include "objects/KROTextObject.h"

#include <QCoreApplication>

using namespace lumora;

namespace {

class UndoAndEditFlags : public lumora::testing::ModelTest {
protected:
    bool undoButton() const { return shell().toolButtons.value(KROUndoManager::kUndoButton); }
    bool redoButton() const { return shell().toolButtons.value(KROUndoManager::kRedoButton); }
    // Handling the pending events closes the current undo group: edits recorded before this call
    // share one step, and edits after it start the next.
    static void endUserAction() { QCoreApplication::processEvents(); }
};

// Changes the value and registers the opposite change, which is this same function called with the
// old value. When undo runs it, it registers once more, and that registration becomes the redo.
// The action holds the raw pointer and a reference to the manager, so both must live as long as
// the recorded steps.
void recordEdit(KROUndoManager& manager, int* value, int to)
{
    // Read before the assignment, because the captured copy is what undo writes back.
    const int from = *value;
    *value = to;
    manager.registerUndo(value, [&manager, value, from] { recordEdit(manager, value, from); });
}

} // namespace

TEST_F(UndoAndEditFlags, DepthComesFromTheSystemSettings)
{
    struct Case {
        const char* name;
        QVariant section;
        int levels;
    } cases[] = {
        {"limit of 3", QVariantMap{{"UPPERLIMIT", "3"}}, 3},
        {"no section", QVariant(), 100},
        {"no key", QVariantMap{}, 100},
        {"not a number", QVariantMap{{"UPPERLIMIT", "many"}}, 100},
        {"negative", QVariantMap{{"UPPERLIMIT", "-2"}}, 100},
        {"spaces around", QVariantMap{{"UPPERLIMIT", " 12 "}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell().systemSettings.remove("UNDO");
        // An invalid QVariant stands for an absent section, while an empty map is a valid value
        // and goes in as a section without the key. Both end at 100 levels.
        if (c.section.isValid())
            shell().systemSettings.insert("UNDO", c.section);
        EXPECT_EQ(KROUndoManager::levelsFromSystemSettings(), c.levels);
        KROPageObject page;
        EXPECT_EQ(page.undoManager()->levelsOfUndo(), c.levels);
    }
}

TEST_F(UndoAndEditFlags, UndoDepthThreeKeepsThreeSteps)
{
    shell().systemSettings.insert("UNDO", QVariantMap{{"UPPERLIMIT", "3"}});
    KROPageObject page;
    KROUndoManager& manager = *page.undoManager();
    int value = 0;
    for (int i = 1; i <= 4; ++i) {
        // The value goes 0, 1, 2, 3, 4 in four steps. With three levels the step from 0 to 1 drops
        // out, so three undos lead through 3 and 2 to 1, and 0 can no longer be reached.
        recordEdit(manager, &value, i);
        endUserAction();
    }
    int undone = 0;
    while (manager.canUndo() && manager.undo())
        ++undone;
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(value, 1);
}

TEST_F(UndoAndEditFlags, RecordingUndoingAndRedoingSetFlagsAndButtons)
{
    KROPageObject page;
    KROUndoManager& manager = *page.undoManager();
    EXPECT_FALSE(page.isEdited());
    EXPECT_FALSE(page.isProofBookEditFlag());

    int value = 0;
    recordEdit(manager, &value, 1);
    endUserAction();
    EXPECT_TRUE(page.isEdited());
    EXPECT_TRUE(page.isProofBookEditFlag());
    EXPECT_TRUE(undoButton());
    EXPECT_FALSE(redoButton());

    // Both flags are cleared so that the check after the undo sees the edited flag set by the undo
    // itself and not left over from recording.
    page.cancelEditedFlag();
    page.cancelProofBookEditFlag();
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undoButton());
    EXPECT_TRUE(redoButton());
    // Undoing back to the saved state is an edit of its own.
    EXPECT_TRUE(page.isEdited());

    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(undoButton());
    EXPECT_FALSE(redoButton());

    // Emptying the stack turns both buttons off but is no save: the edited and proof-book flags
    // stay set.
    page.resetUndoStack();
    EXPECT_FALSE(undoButton());
    EXPECT_FALSE(redoButton());
    EXPECT_TRUE(page.isEdited());
    EXPECT_TRUE(page.isProofBookEditFlag());
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(UndoAndEditFlags, FlagSettersOfThePage)
{
    KROPageObject page;
    page.setEditFlag();
    EXPECT_TRUE(page.isEdited());
    EXPECT_FALSE(page.isProofBookEditFlag());
    page.setProofBookEditFlag(true);
    EXPECT_TRUE(page.isProofBookEditFlag());
    page.setProofBookEditFlag(false);
    EXPECT_FALSE(page.isProofBookEditFlag());
    page.setProofBookEditFlag();
    EXPECT_TRUE(page.isProofBookEditFlag());
    page.cancelEditedFlag();
    EXPECT_FALSE(page.isEdited());
    EXPECT_TRUE(page.isProofBookEditFlag());
    // Nothing was recorded.
    EXPECT_FALSE(page.undoManager()->canUndo());
}

TEST_F(UndoAndEditFlags, OneUserActionIsOneUndoStepAndUndoRegistersRedo)
{
    KROPageObject page;
    KROTextObject text;
    text.setText("Sample");
    text.setIsAutoEliminate(true);

    // Two edits while one event is handled.
    page.setTextToTextObject(&text, "Hello", true);
    // No events are handled between this edit and the one before, so both fall into one step and a
    // single undo goes from "Hello world" straight back to "Sample".
    page.setTextToTextObject(&text, "Hello world", false);
    endUserAction();
    page.setTextToTextObject(&text, "Bye", false);
    endUserAction();

    KROUndoManager& manager = *page.undoManager();
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(text.text(), "Hello world");
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(text.text(), "Sample");
    // The step carries the mark as well as the text: undo brings it back and the redo below clears
    // it again.
    EXPECT_TRUE(text.isAutoEliminate());
    EXPECT_FALSE(manager.canUndo());

    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(text.text(), "Hello world");
    EXPECT_FALSE(text.isAutoEliminate());
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(text.text(), "Bye");
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(UndoAndEditFlags, EditingASampleTextMakesItTheUsersOutsideTestMode)
{
    struct Case {
        const char* name;
        bool testMode;
        const char* typed;
        bool markAfter;
    } cases[] = {
        {"changed", false, "Mine", false},
        {"unchanged", false, "Sample", true},
        {"changed in test mode", true, "Mine", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell().testMode = c.testMode;
        KROPageObject page;
        KROTextObject text;
        text.setText(c.typed); // in-place editing changes the text itself
        text.setIsAutoEliminate(true);
        // The text object already holds the typed text, so the old text is passed in, both to tell
        // whether anything changed and to give undo something to restore.
        page.endTextObjectEditing(&text, "Sample");
        endUserAction();
        EXPECT_EQ(text.isAutoEliminate(), c.markAfter);
        // A step is expected in all three rows, even in the one where the typed text equals the
        // old one.
        ASSERT_TRUE(page.undoManager()->undo());
        EXPECT_EQ(text.text(), "Sample");
        EXPECT_TRUE(text.isAutoEliminate());
    }
}
