/*
 * Keeps each waiting item in two structures per level: a deque that gives the order and a hash
 * that answers by identifier whether it waits. Every change must update both, under the lock.
 */
#include "materials/data/LORQueue.h"

#include "materials/data/LORQueueData.h"

#include <algorithm>

namespace lumora {

void LORQueue::enqueue(const Item& item, bool priority)
{
    if (!item)
        return;
    const QString id = item->dataID();
    if (id.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    // Locks the mutex a second time, which works only because it is recursive; lookup and
    // insertion thus stay one step for other threads.
    int where = duplicateResult(id);
    // Marks the list the item is about to join. An identifier waiting in the normal list gives 1 |
    // 2 = 3 and is moved; a new one gives 2 and is just added.
    if (priority)
        where |= 2;
    deleteDuplicateData(item, where, priority);
    if (priority) {
        _arrayDataPriority.push_back(item);
        _dicDataPriority.insert(id, item);
    } else {
        _arrayData.push_back(item);
        _dicData.insert(id, item);
    }
}

void LORQueue::deleteDuplicateData(const Item& item, int duplicateResult, bool priority)
{
    (void)priority;
    if (duplicateResult != 3)
        return;
    // The same item object the caller queued before: the producers re-enqueue their own items.
    const auto found = std::find(_arrayData.begin(), _arrayData.end(), item);
    if (found != _arrayData.end())
        _arrayData.erase(found);
    _dicData.remove(item->dataID());
}

LORQueue::Item LORQueue::dequeue()
{
    std::lock_guard lock(mutex_);
    // The list and its table must be chosen as a pair, or the removal below would hit the other
    // level's entry.
    std::deque<Item>* list = !_arrayDataPriority.empty() ? &_arrayDataPriority : &_arrayData;
    QHash<QString, Item>* table = list == &_arrayDataPriority ? &_dicDataPriority : &_dicData;
    if (list->empty())
        return nullptr;
    Item item = std::move(list->front());
    list->pop_front();
    table->remove(item->dataID());
    return item;
}

bool LORQueue::isEmpty() const
{
    std::lock_guard lock(mutex_);
    return _arrayData.empty() && _arrayDataPriority.empty();
}

void LORQueue::clear(bool demote)
{
    std::lock_guard lock(mutex_);
    if (!demote) {
        _arrayData.clear();
        _dicData.clear();
        return;
    }
    for (Item& item : _arrayDataPriority) {
        // The identifier has to be read before the next line moves the pointer out.
        _dicData.insert(item->dataID(), item);
        _arrayData.push_back(std::move(item));
    }
    _arrayDataPriority.clear();
    _dicDataPriority.clear();
}

// The order matters: demoting first would put the priority items into the normal list and then
// erase them with it.
void LORQueue::clear()
{
    clear(false);
    clear(true);
}

int LORQueue::duplicateResult(const QString& dataID) const
{
    std::lock_guard lock(mutex_);
    int result = 0;
    if (_dicData.contains(dataID))
        result |= 1;
    if (_dicDataPriority.contains(dataID))
        result |= 2;
    return result;
}

qsizetype LORQueue::count() const
{
    std::lock_guard lock(mutex_);
    return qsizetype(_arrayData.size() + _arrayDataPriority.size());
}

} // namespace lumora
