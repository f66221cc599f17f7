/*
 * Collects inverse actions into groups and replays whole groups for undo and redo. Registration
 * appends to the innermost group in open_, opening one by itself when there is none; ending the
 * outermost group moves it to the undo stack, or to the redo stack while an undo runs. Both undo
 * and redo go through run, which executes a popped group inside a fresh one, so what the actions
 * register lands on the opposite stack. Nothing here is locked, so calls from different threads
 * must not overlap.
 */
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace lumora {

UndoManager::UndoManager() : timerContext_(std::make_unique<QObject>())
{
    // Pages are often made by a worker (a book opened or created under a progress window); the
    // end of an event is the main loop's, so the close runs there.
    if (QCoreApplication* app = QCoreApplication::instance())
        timerContext_->moveToThread(app->thread());
}

UndoManager::~UndoManager() = default;

bool UndoManager::registerUndo(const void* target, Action action)
{
    if (disabled_ > 0 || !action)
        return false;
    if (open_.empty()) {
        if (!groupsByEvent_)
            return false;
        openEventGroup();
    } else if (eventGroupOpen_ && !closeScheduled_ && open_.size() == 1 && onLoopThread()) {
        // A step left open off the main loop (by a worker) ends before this event's own.
        endUndoGrouping();
        openEventGroup();
    }
    open_.back().entries.push_back({target, std::move(action)});
    // During an undo or redo the redo stack must stay: it holds the steps that are still to be
    // redone.
    if (!undoing_ && !redoing_)
        redoStack_.clear();
    return true;
}

void UndoManager::openEventGroup()
{
    open_.emplace_back();
    eventGroupOpen_ = true;
    scheduleClose();
}

bool UndoManager::onLoopThread() const
{
    return QCoreApplication::instance() && QThread::currentThread() == timerContext_->thread();
}

void UndoManager::scheduleClose()
{
    // The group of this event ends when control is back in the main loop. One opened off the main
    // thread ends before the next registration made on it, or at the next undo.
    if (closeScheduled_ || !onLoopThread())
        return;
    // One pending timer is enough: when undo closes a group early, the next group opened in the
    // same event is ended by the timer already set.
    closeScheduled_ = true;
    QTimer::singleShot(0, timerContext_.get(), [this] {
        closeScheduled_ = false;
        closeEventGroup();
    });
}

void UndoManager::closeEventGroup()
{
    if (eventGroupOpen_ && open_.size() == 1)
        endUndoGrouping();
}

void UndoManager::beginUndoGrouping() { open_.emplace_back(); }

// Nested groups dissolve into their parent in order: a parent holding A that gets an inner group
// with B and C ends up as A, B, C.
void UndoManager::endUndoGrouping()
{
    if (open_.empty())
        return;
    Group group = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
        Group& parent = open_.back();
        for (Entry& entry : group.entries)
            parent.entries.push_back(std::move(entry));
        if (parent.name.isEmpty())
            parent.name = group.name;
        return;
    }
    eventGroupOpen_ = false;
    if (group.entries.empty())
        return;
    push(undoing_ ? redoStack_ : undoStack_, std::move(group));
}

void UndoManager::push(std::vector<Group>& stack, Group group)
{
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::trim(std::vector<Group>& stack) const
{
    // With a limit of 3 and 5 groups, the erased range covers the first 2, the oldest; the newest
    // sit at the back.
    if (levels_ > 0 && stack.size() > static_cast<size_t>(levels_))
        stack.erase(stack.begin(), stack.end() - levels_);
}

void UndoManager::setLevelsOfUndo(int levels)
{
    levels_ = std::max(levels, 0);
    trim(undoStack_);
    trim(redoStack_);
}

void UndoManager::enableUndoRegistration()
{
    // Surplus enables are ignored; a count below 0 would make the next disable ineffective.
    if (disabled_ > 0)
        --disabled_;
}

bool UndoManager::undo()
{
    if (undoing_ || redoing_)
        return false;
    // A lone open group is ended first, so that what it recorded is undone; deeper nesting makes
    // the undo fail.
    if (open_.size() == 1)
        endUndoGrouping();
    if (!open_.empty())
        return false;
    return run(undoStack_, true);
}

bool UndoManager::redo()
{
    if (undoing_ || redoing_ || !open_.empty())
        return false;
    return run(redoStack_, false);
}

bool UndoManager::run(std::vector<Group>& from, bool asUndo)
{
    if (from.empty())
        return false;
    Group group = std::move(from.back());
    from.pop_back();
    bool& flag = asUndo ? undoing_ : redoing_;
    flag = true;
    beginUndoGrouping();
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it)
        it->action();
    // An action may have emptied everything (removeAllActions); the step then leaves no trace.
    if (!open_.empty()) {
        open_.back().name = group.name;
        endUndoGrouping();
    }
    // Reset only after the group has ended: endUndoGrouping reads undoing_ to choose the stack.
    flag = false;
    return true;
}

bool UndoManager::canUndo() const
{
    if (!undoStack_.empty())
        return true;
    return std::any_of(open_.begin(), open_.end(), [](const Group& g) { return !g.entries.empty(); });
}

bool UndoManager::canRedo() const { return !redoStack_.empty(); }

void UndoManager::removeAllActions()
{
    undoStack_.clear();
    redoStack_.clear();
    open_.clear();
    eventGroupOpen_ = false;
    disabled_ = 0;
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    auto strip = [target](Group& group) {
        std::erase_if(group.entries, [target](const Entry& e) { return e.target == target; });
    };
    for (auto* stack : {&undoStack_, &redoStack_}) {
        for (Group& group : *stack)
            strip(group);
        std::erase_if(*stack, [](const Group& g) { return g.entries.empty(); });
    }
    // Open groups stay even when emptied, because their endUndoGrouping is still to come, and that
    // discards an empty outermost group.
    for (Group& group : open_)
        strip(group);
}

void UndoManager::setActionName(const QString& name)
{
    if (!open_.empty())
        open_.front().name = name;
    else if (!undoStack_.empty())
        undoStack_.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (!open_.empty() && !open_.front().entries.empty())
        return open_.front().name;
    return undoStack_.empty() ? QString() : undoStack_.back().name;
}

QString UndoManager::redoActionName() const { return redoStack_.empty() ? QString() : redoStack_.back().name; }

} // namespace lumora
