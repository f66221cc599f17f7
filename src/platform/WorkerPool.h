#pragma once

#include <functional>

namespace lumora {

// The process's one pool of worker threads for data-parallel pixel work (bands of rows).
// A call splits [0, count) into chunks, runs them on the pool and on the calling thread, and
// returns when all are done. The caller always works on its own job too, so a call made from
// inside a chunk (a nested call) finishes even when every worker is busy.
class WorkerPool {
public:
    // Threads: one fewer than the cores (the caller is the last one).
    static WorkerPool& shared();
    // How many threads a call can use at most, the caller included.
    int concurrency() const;
    // The cores this process may run on: taskset or a container's CPU set may leave it fewer
    // than the machine has, and threads beyond them only wait for each other.
    static int usableCores();

    // work(begin, end) over consecutive chunks of at most `grain` items; at most `maxThreads`
    // threads at once (0: all). Chunks run in any order, each exactly once.
    void parallelFor(int count, int grain, const std::function<void(int begin, int end)>& work, int maxThreads = 0);

    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    WorkerPool();
    struct Impl;
    Impl* d_;
};

} // namespace lumora
