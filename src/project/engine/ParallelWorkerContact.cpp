/*
 * Lets several threads put their stop, cancel and pause questions and their item counts to one
 * progress object in turn under a mutex, while atomic flags carry the outcome to the others.
 */
#include "project/engine/ParallelWorkerContact.h"

#include "project/engine/CProjectProgress.h"

#include <chrono>
#include <thread>

namespace lumora {

bool ParallelWorkerContact::keepGoing()
{
    if (_halt)
        return false;
    if (!_progress)
        return true;
    const std::lock_guard<std::mutex> lock(_lock);
    if (_halt)
        return false;
    if (_progress->isCancel()) {
        _cancelled = true;
        _halt = true;
        return false;
    }
    // The lock stays held through the pause, so other threads block on it, in itemDone() as well;
    // a state of 2 after the wait counts as a stop.
    while (_progress->threadStateFlag() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (_progress->threadStateFlag() == 2) {
        _stopped = true;
        _halt = true;
        return false;
    }
    return true;
}

void ParallelWorkerContact::itemDone(double from, double span, long long total)
{
    const std::lock_guard<std::mutex> lock(_lock);
    ++_done;
    if (_progress && total > 0)
        _progress->requestSetValuePI(from + span * double(_done) / double(total));
}

void ParallelWorkerContact::restartCount()
{
    const std::lock_guard<std::mutex> lock(_lock);
    _done = 0;
}

} // namespace lumora

