#pragma once

#include <atomic>
#include <mutex>

namespace lumora {

class CProjectProgress;

// The worker of one engine operation as seen from the several threads that share the operation:
// one thread at a time asks it, a pause holds every thread at its next question, and the first
// stop, cancel or failure halts them all. Progress goes through the same lock, so the worker hears
// from one thread at a time.
class ParallelWorkerContact {
public:
    explicit ParallelWorkerContact(CProjectProgress* progress) : _progress(progress) {}

    // False once halted; otherwise waits out a pause, then false (and halted) on a stop or cancel.
    bool keepGoing();
    // Ends the operation for every thread (a failure).
    void halt() { _halt = true; }
    bool halted() const { return _halt; }
    bool stopped() const { return _stopped; }
    bool cancelled() const { return _cancelled; }
    // One more of `total` items is done: progress from + span * done / total.
    void itemDone(double from, double span, long long total);
    // Counts items again from none (a second round over the same items).
    void restartCount();

private:
    CProjectProgress* _progress;
    std::mutex _lock;
    long long _done = 0;
    std::atomic<bool> _halt{false};
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _cancelled{false};
};

} // namespace lumora
