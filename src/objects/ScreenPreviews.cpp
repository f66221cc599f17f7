/*
 * Decodes preview images on background threads and hands them to their owners on the main thread.
 * A request queues a job and notes its id as pending; a worker takes the front job, decodes it
 * without the lock and posts the result, and the delivery accepts it only if that id is still
 * pending. Accepted previews are counted by bytes and dropped oldest first, except those used
 * since the page was last shown. The mutex is recursive because locked methods call one another
 * and the owners.
 */
#include "objects/ScreenPreviews.h"

#include "foundation/progress/WorkerRuns.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Image.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumora {

namespace {

// A depth rather than a flag, so that nested Deferring scopes end only with the outermost one.
// Each thread has its own.
thread_local int deferringDepth = 0;

size_t bytesOf(const gfx::Image* image)
{
    return image ? size_t(image->stride()) * size_t(image->height()) : 0;
}

} // namespace

ScreenPreviews& ScreenPreviews::shared()
{
    // Never destroyed: its workers and the queued hand-overs may outlive every other static.
    static ScreenPreviews* const previews = new ScreenPreviews;
    return *previews;
}

ScreenPreviews::ScreenPreviews() = default;

ScreenPreviews::~ScreenPreviews() = default;

ScreenPreviews::Deferring::Deferring() { ++deferringDepth; }

ScreenPreviews::Deferring::~Deferring() { --deferringDepth; }

// Deferring needs the main thread and an application object, since results come back through the
// main thread.
bool ScreenPreviews::defers() { return deferringDepth > 0 && QCoreApplication::instance() && isMainThread(); }

void ScreenPreviews::startWorkersLocked()
{
    // A few threads: the shown page's pictures decode side by side while the window stays free.
    const int wanted = std::clamp(WorkerPool::usableCores() - 1, 1, 3);
    // Workers loop without end and are detached, so _workers only grows and later calls start none
    // beyond the wanted number.
    for (; _workers < wanted; ++_workers)
        std::thread([this] {
            // Below the window's thread: on a busy or a single core the window still answers at
            // once, and the decodes take what it leaves.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            work();
        }).detach();
}

// An owner has at most one pending job. A repeated request drops its new decode function; at most
// it moves the queued job forward.
void ScreenPreviews::request(Owner* owner, std::function<Preview()> decode, bool ahead)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (const auto it = _pending.find(owner); it != _pending.end()) {
        // The shown page's picture goes before those ahead.
        if (!ahead)
            for (auto job = _queue.begin(); job != _queue.end(); ++job)
                if (job->owner == owner && job->ahead) {
                    Job moved = std::move(*job);
                    _queue.erase(job);
                    moved.ahead = false;
                    // The queue holds the shown page's jobs first and those ahead after them.
                    // Inserting before the first job ahead keeps that split and the order of
                    // asking among the shown ones.
                    _queue.insert(std::find_if(_queue.begin(), _queue.end(), [](const Job& j) { return j.ahead; }),
                                  std::move(moved));
                    break;
                }
        return;
    }
    const uint64_t id = _nextId++;
    _pending[owner] = id;
    Job job{owner, id, std::move(decode), ahead};
    if (ahead)
        _queue.push_back(std::move(job));
    else
        _queue.insert(std::find_if(_queue.begin(), _queue.end(), [](const Job& j) { return j.ahead; }),
                      std::move(job));
    startWorkersLocked();
    _wake.notify_one();
}

bool ScreenPreviews::pending(const Owner* owner) const
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _pending.count(owner) != 0;
}

void ScreenPreviews::cancel(const Owner* owner)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    // A queued job has a pending entry, so without one there is nothing to remove. A decode
    // already running is not stopped; its result is discarded on delivery.
    if (_pending.erase(owner) == 0)
        return;
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(), [owner](const Job& j) { return j.owner == owner; }),
                 _queue.end());
}

void ScreenPreviews::forget(const Owner* owner)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    cancel(owner);
    if (const auto it = _keptByOwner.find(owner); it != _keptByOwner.end()) {
        _bytes -= it->second->bytes;
        _kept.erase(it->second);
        _keptByOwner.erase(it);
    }
}

void ScreenPreviews::used(Owner* owner, size_t bytes)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (const auto it = _keptByOwner.find(owner); it != _keptByOwner.end()) {
        // The old size is taken off here and the new one added below, so a repeated use does not
        // count twice.
        _bytes -= it->second->bytes;
        it->second->bytes = bytes;
        it->second->stamp = ++_stamp;
        _kept.splice(_kept.begin(), _kept, it->second);
    } else {
        _kept.push_front({owner, bytes, ++_stamp});
        _keptByOwner[owner] = _kept.begin();
    }
    _bytes += bytes;
    evictLocked();
}

void ScreenPreviews::pageShown()
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Entries stamped up to now may be evicted. If the stamp is 12, those used later get 13 and up
    // and stay, even above the limit.
    _shownStamp = _stamp;
    // Only jobs still queued lose their pending entry; those being decoded are still delivered.
    for (const Job& job : _queue)
        _pending.erase(job.owner);
    _queue.clear();
}

void ScreenPreviews::evictLocked()
{
    // Oldest first; what was drawn since the page was shown stays.
    while (_bytes > _limit && !_kept.empty() && _kept.back().stamp <= _shownStamp) {
        // Copied because the node goes before the owner is told. By then list, map and total agree
        // again, in case the owner calls back in.
        const Kept victim = _kept.back();
        _kept.pop_back();
        _keptByOwner.erase(victim.owner);
        _bytes -= victim.bytes;
        victim.owner->dropScreenPreview();
    }
}

void ScreenPreviews::work()
{
    std::unique_lock<std::recursive_mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return !_queue.empty(); });
        Job job = std::move(_queue.front());
        _queue.pop_front();
        ++_running;
        // Copied under the lock, as setDecodeGate may replace it while this thread runs the gate
        // unlocked.
        const std::function<void()> gate = _gate;
        lock.unlock();
        if (gate)
            gate();
        Preview preview = job.decode();
        // Frees whatever the decode function captured before the lock is taken again.
        job.decode = nullptr;
        lock.lock();
        // Both counters change in one locked step; otherwise idle() could report true between
        // decoding and delivery.
        --_running;
        ++_delivering;
        lock.unlock();
        runOnMainThread([this, owner = job.owner, id = job.id, preview = std::move(preview)]() mutable {
            deliver(owner, id, std::move(preview));
        });
        lock.lock();
    }
}

void ScreenPreviews::deliver(Owner* owner, uint64_t id, Preview preview)
{
    std::vector<Listener> listeners;
    {
        const std::lock_guard<std::recursive_mutex> lock(_mutex);
        --_delivering;
        const auto it = _pending.find(owner);
        // A forgotten owner, or one that asked again since: not this result's.
        if (it == _pending.end() || it->second != id)
            return;
        _pending.erase(it);
        // Without an event loop (the application went) the hand-over ran on the worker.
        if (!isMainThread())
            return;
        // A progress window's worker may be changing the objects: they ask again after it.
        if (WorkerRuns::running())
            return;
        // Measured before the preview is moved away; an image serving as both original and
        // filtered counts once.
        const size_t bytes =
            bytesOf(preview.original.get()) + (preview.filtered != preview.original ? bytesOf(preview.filtered.get()) : 0);
        if (!owner->takeScreenPreview(std::move(preview)))
            return;
        if (bytes)
            used(owner, bytes);
        for (const auto& entry : _listeners)
            listeners.push_back(entry.second);
    }
    // Runs on a copy and without the lock, so a listener may add or remove listeners without
    // disturbing this loop.
    for (const Listener& listener : listeners)
        listener(owner);
}

int ScreenPreviews::addListener(Listener listener)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    const int id = _nextListener++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void ScreenPreviews::removeListener(int id)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(), [id](const auto& e) { return e.first == id; }),
                     _listeners.end());
}

void ScreenPreviews::setByteLimit(size_t bytes)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    _limit = bytes;
    // A lower limit takes effect at once, but previews used since the page was shown can still
    // hold the total above it.
    evictLocked();
}

size_t ScreenPreviews::byteLimit() const
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _limit;
}

size_t ScreenPreviews::bytesInUse() const
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _bytes;
}

size_t ScreenPreviews::ownerCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _kept.size();
}

bool ScreenPreviews::idle() const
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _queue.empty() && _running == 0 && _delivering == 0;
}

void ScreenPreviews::setDecodeGate(std::function<void()> gate)
{
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    _gate = std::move(gate);
}

} // namespace lumora
