#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace lumora {

// Undo and redo stacks of recorded inverse actions, grouped per user action.
//
// An action is a closure recorded for a target (the object it works on; never owned). What is
// recorded while one event of the main loop is handled forms one group, one undo step: the first
// registration outside an explicit group opens a group that closes when control returns to the
// event loop (or at the next undo or redo). Undo runs the newest group's actions newest first;
// whatever they register meanwhile becomes one group on the redo stack, and redo does the same
// the other way round. So an inverse that registers its own inverse gives redo for free. A new
// registration outside undo and redo clears the redo stack. With a level limit above 0 the oldest
// groups are dropped beyond it. For the main thread only.
class UndoManager {
public:
    using Action = std::function<void()>;

    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Records an action; nothing while registration is disabled. False when nothing was recorded
    // (disabled, or no group is open and grouping by event is off).
    virtual bool registerUndo(const void* target, Action action);

    // Runs the newest group; false when there is none, when a nested group is open, or while
    // undoing or redoing.
    virtual bool undo();
    virtual bool redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Explicit groups nest; only the outermost one becomes an undo step.
    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(open_.size()); }
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool on) { groupsByEvent_ = on; }

    // 0: no limit.
    int levelsOfUndo() const { return levels_; }
    void setLevelsOfUndo(int levels);

    // Counted: registration is on again after as many enables as disables.
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // Both stacks and any open group are emptied; registration is enabled again.
    virtual void removeAllActions();
    // Every action of the target leaves both stacks; groups left empty go too.
    virtual void removeAllActionsWithTarget(const void* target);

    // The name of the open (or else the newest) group; undoActionName and redoActionName give
    // the name of the step that would run, empty when none was set or there is none.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

private:
    struct Entry {
        const void* target;
        Action action;
    };
    struct Group {
        std::vector<Entry> entries;
        QString name;
    };

    void openEventGroup();
    void scheduleClose();
    bool onLoopThread() const;
    void closeEventGroup();
    void push(std::vector<Group>& stack, Group group);
    void trim(std::vector<Group>& stack) const;
    bool run(std::vector<Group>& from, bool asUndo);

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> open_;
    bool eventGroupOpen_ = false;
    bool closeScheduled_ = false;
    bool groupsByEvent_ = true;
    bool undoing_ = false;
    bool redoing_ = false;
    int levels_ = 0;
    int disabled_ = 0;
    // Context of the end-of-event timer: deleting it with the manager cancels a pending close.
    std::unique_ptr<QObject> timerContext_;
};

} // namespace lumora
