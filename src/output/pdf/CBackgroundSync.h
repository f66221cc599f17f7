#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

namespace lumora {

// Makes a file that is being appended to durable step by step, on a thread of its own. A disk
// with a write cache (a virtual one above all) pays for everything written since its last flush
// when the file is finally synced; flushing while the file grows spreads that cost over the
// writing, so the sync before the file is moved into place only waits for the tail. The writer
// only reports how far the file has grown and never waits for a flush.
// Start, Grown and Stop belong to one writer thread.
class CBackgroundSync {
public:
    explicit CBackgroundSync(int64_t step = int64_t(8) << 20);
    ~CBackgroundSync();
    CBackgroundSync(const CBackgroundSync&) = delete;
    CBackgroundSync& operator=(const CBackgroundSync&) = delete;

    // Begins following the open file `fd`, which must stay open until Stop. False when the
    // thread cannot be started (the file is then simply synced at the end).
    bool Start(int fd);
    // The file now holds `size` bytes; a flush starts when a step's worth has come since the last.
    void Grown(int64_t size);
    // The writing is done at `size` bytes: what is left is flushed at once, beside whatever the
    // writer still has to do before its own final sync.
    void Complete(int64_t size);
    // Waits for a flush under way or asked for by Complete, and lets the file go. False when
    // any flush failed: a write error reported to a flush is not reported again to a later sync
    // of the same descriptor, so the caller must not take the file for durable.
    bool Stop();
    bool Running() const { return fd_ >= 0; }

private:
    static void* RunThread(void* self);
    void Run();
    // A flush is wanted; under the lock.
    bool Due() const;

    const int64_t step_;
    // the writer's side
    int fd_ = -1;
    int64_t reported_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    int syncFd_ = -1;      // the file the thread flushes; -1 while it has none
    int64_t size_ = 0;     // reported by the writer
    int64_t flushed_ = 0;  // durable up to here
    bool complete_ = false; // flush the rest without waiting for a step
    bool flushing_ = false;
    bool failed_ = false;
    bool stop_ = false;
    pthread_t thread_{};
    bool threadStarted_ = false;
};

} // namespace lumora
