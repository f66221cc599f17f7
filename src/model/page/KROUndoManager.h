#pragma once

#include "platform/UndoManager.h"

#include <atomic>

namespace lumora {

// The undo manager of one page. Besides the undo and redo steps it carries the page's two edit
// flags: edited (the book must be saved) and changed for the proof book. Every recorded edit sets
// both and shows Undo enabled and Redo disabled on the tool buttons; undo and redo leave the
// flags alone and set the buttons from what is left to undo and redo.
class KROUndoManager : public UndoManager {
public:
    // Levels of undo when the system settings give none.
    static constexpr int kDefaultLevels = 100;
    static constexpr int kUndoButton = 0;
    static constexpr int kRedoButton = 1;

    explicit KROUndoManager(int levelsOfUndo = kDefaultLevels);

    // "UNDO"/"UPPERLIMIT" of the system settings; kDefaultLevels when it is missing or not a
    // whole number of 0 or more (0: no limit).
    static int levelsFromSystemSettings();

    bool registerUndo(const void* target, Action action) override;
    bool undo() override;
    bool redo() override;
    void removeAllActions() override;
    void removeAllActionsWithTarget(const void* target) override;

    void setEdited(bool edited) { _isEditedFlag = edited; }
    bool isEdited() const { return _isEditedFlag; }
    void cancelEditedFlag() { _isEditedFlag = false; }
    void setProofBookEditFlag(bool edited) { _isProofBookEditFlag = edited; }
    bool isProofBookEditFlag() const { return _isProofBookEditFlag; }
    void cancelProofBookEditFlag() { _isProofBookEditFlag = false; }
    // Counts the edits, undos and redos so far: a changed count means a changed page.
    quint64 changeCount() const { return _changeCount; }

private:
    static void enableButtons(bool undo, bool redo);
    void updateButtons() const;

    // Workers mark pages edited while the main thread edits them.
    std::atomic<bool> _isEditedFlag{false};
    std::atomic<bool> _isProofBookEditFlag{false};
    std::atomic<quint64> _changeCount{0};
};

} // namespace lumora
