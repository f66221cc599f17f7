#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

namespace lumora {

class LORQueueData;

// The thread-safe queue of pending thumbnail work, first in first out on two levels: the priority
// list is always served before the normal list. Enqueuing with priority an item already waiting in
// the normal list moves it to the priority list, so visible thumbnails run ahead of the rest.
// Items are shared with their producers; the queue keeps each waiting item alive. Every operation
// holds the queue's own recursive lock; `clear()` takes it once per step.
class LORQueue {
public:
    using Item = std::shared_ptr<LORQueueData>;

    LORQueue() = default;
    LORQueue(const LORQueue&) = delete;
    LORQueue& operator=(const LORQueue&) = delete;

    // An absent item, or one whose identifier is empty, is ignored.
    void enqueue(const Item& item, bool priority);
    // The next item, priority list first; null when both lists are empty.
    Item dequeue();
    bool isEmpty() const;
    // true demotes: the priority items, in order, go to the end of the normal list. false empties
    // the normal list and leaves the priority list alone.
    void clear(bool demote);
    // clear(false), then clear(true): the former priority items stay waiting, at the head.
    void clear();
    // Where an identifier waits: bit 0 the normal list, bit 1 the priority list.
    int duplicateResult(const QString& dataID) const;
    // Waiting entries of both lists (an item queued twice counts twice).
    qsizetype count() const;

private:
    void deleteDuplicateData(const Item& item, int duplicateResult, bool priority);

    mutable std::recursive_mutex mutex_;
    std::deque<Item> _arrayData;
    std::deque<Item> _arrayDataPriority;
    QHash<QString, Item> _dicData;
    QHash<QString, Item> _dicDataPriority;
};

} // namespace lumora
