/*
 * Splits a range of items into chunks and runs them on the calling thread and a fixed set of
 * workers. parallelFor queues one ticket per helper it wants, each sharing the same job, then
 * claims chunks itself; a worker that takes a ticket claims chunks of that job until none is left.
 * The caller returns once the count of finished chunks reaches the total. Tickets still queued by
 * then keep the job alive, but find nothing to run.
 */
#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace lumora {

namespace {
// One parallelFor call: chunks are claimed through `next`; `done` counts finished chunks.
struct PoolJob {
    // Belongs to the caller and is needed only until its parallelFor returns; a ticket taken later
    // claims no chunk and so never follows this pointer.
    const std::function<void(int, int)>* work = nullptr;
    int count = 0, grain = 1, chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    // Runs chunks until none is left; true when this call finished the last one.
    void runChunks()
    {
        int ran = 0;
        for (int c; (c = next.fetch_add(1)) < chunks; ++ran) {
            // With count 10 and grain 4 there are 3 chunks: 0 to 4, 4 to 8 and 8 to 10, ends
            // excluded.
            const int begin = c * grain;
            (*work)(begin, std::min(count, begin + grain));
        }
        if (ran && done.fetch_add(ran) + ran == chunks) {
            // Taken although done is atomic: without the lock the notification could fall between
            // the waiter's check and its sleep and be lost.
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_all();
        }
    }
};
} // namespace

struct WorkerPool::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<PoolJob>> tickets; // one entry per helper wanted
    std::vector<std::thread> threads;
    bool stopping = false;

    void loop()
    {
        for (;;) {
            std::shared_ptr<PoolJob> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !tickets.empty(); });
                if (stopping)
                    return;
                job = std::move(tickets.front());
                tickets.pop_front();
            }
            job->runChunks();
        }
    }
};

int WorkerPool::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // The standard library may report 0 when it cannot tell, hence the floor of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool() : d_(new Impl)
{
    const int cores = usableCores();
    for (int i = 0; i + 1 < cores; ++i)
        d_->threads.emplace_back([this] { d_->loop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        d_->stopping = true;
    }
    d_->wake.notify_all();
    for (std::thread& t : d_->threads)
        t.join();
    delete d_;
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool;
    return pool;
}

int WorkerPool::concurrency() const { return int(d_->threads.size()) + 1; }

void WorkerPool::parallelFor(int count, int grain, const std::function<void(int, int)>& work, int maxThreads)
{
    if (count <= 0)
        return;
    grain = std::max(1, grain);
    const int chunks = (count + grain - 1) / grain;
    const int threads = std::min({chunks, maxThreads > 0 ? maxThreads : concurrency(), concurrency()});
    // Covers a single chunk, a limit of 1 and a pool without workers: no job or lock is needed.
    if (threads <= 1) {
        for (int begin = 0; begin < count; begin += grain)
            work(begin, std::min(count, begin + grain));
        return;
    }
    auto job = std::make_shared<PoolJob>();
    job->work = &work;
    job->count = count;
    job->grain = grain;
    job->chunks = chunks;
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        for (int i = 1; i < threads; ++i)
            d_->tickets.push_back(job);
    }
    // One helper woken per ticket: a job of few chunks leaves the rest of the pool asleep.
    for (int i = 1; i < threads; ++i)
        d_->wake.notify_one();
    job->runChunks();
    // Only chunks already running elsewhere can be outstanding here: waiting cannot deadlock.
    std::unique_lock<std::mutex> lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done.load() == job->chunks; });
}

} // namespace lumora
