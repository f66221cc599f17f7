/*
 * Flushes a growing file on a second thread with fdatasync, a step at a time. The writer reports
 * sizes through Grown and Complete, Due compares them with flushed_, and Run flushes outside the
 * lock so that the writer can go on reporting. fd_ and reported_ are the writer's own, while
 * syncFd_ and the sizes are shared under the mutex. Stop must come before the descriptor is
 * closed.
 */
#include "output/pdf/CBackgroundSync.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace lumora {

namespace {

constexpr size_t kSyncThreadStack = size_t(256) << 10;

} // namespace

CBackgroundSync::CBackgroundSync(int64_t step) : step_(std::max<int64_t>(step, 4096)) {}

CBackgroundSync::~CBackgroundSync()
{
    Stop();
    if (threadStarted_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        pthread_join(thread_, nullptr);
    }
}

bool CBackgroundSync::Start(int fd)
{
    Stop();
    if (fd < 0)
        return false;
    if (!threadStarted_) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setstacksize(&attributes, kSyncThreadStack);
        threadStarted_ = pthread_create(&thread_, &attributes, &CBackgroundSync::RunThread, this) == 0;
        pthread_attr_destroy(&attributes);
        if (!threadStarted_)
            return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    syncFd_ = fd;
    size_ = 0;
    flushed_ = 0;
    complete_ = false;
    failed_ = false;
    fd_ = fd;
    reported_ = 0;
    return true;
}

void CBackgroundSync::Grown(int64_t size)
{
    // Called for every write, so the lock is only taken once a step's worth has come.
    if (fd_ < 0 || size - reported_ < step_)
        return;
    reported_ = size;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_ = size;
    }
    changed_.notify_all();
}

void CBackgroundSync::Complete(int64_t size)
{
    if (fd_ < 0)
        return;
    reported_ = size;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_ = size;
        complete_ = true;
    }
    changed_.notify_all();
}

bool CBackgroundSync::Stop()
{
    if (fd_ < 0)
        return true;
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for a flush in progress and for the rest after Complete. Without Complete, a step that
    // is due but not begun is dropped when syncFd_ is cleared.
    changed_.wait(lock, [this] { return !flushing_ && !(complete_ && size_ > flushed_); });
    syncFd_ = -1;
    complete_ = false;
    fd_ = -1;
    return !failed_;
}

bool CBackgroundSync::Due() const
{
    // With a step of 8 MiB, 20 MiB written and 8 MiB flushed, the 12 MiB between them are due.
    return syncFd_ >= 0 && (size_ - flushed_ >= step_ || (complete_ && size_ > flushed_));
}

void* CBackgroundSync::RunThread(void* self)
{
    static_cast<CBackgroundSync*>(self)->Run();
    return nullptr;
}

void CBackgroundSync::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || Due(); });
        if (stop_)
            return;
        const int fd = syncFd_;
        // Read before the flush: bytes written while it runs may miss it and must count towards
        // the next one.
        const int64_t target = size_;
        flushing_ = true;
        lock.unlock();
        int result;
        do
            result = ::fdatasync(fd);
        while (result != 0 && errno == EINTR);
        lock.lock();
        flushing_ = false;
        if (result != 0)
            failed_ = true;
        // Advances after a failure too, or the same bytes would stay due and keep Stop waiting;
        // failed_ keeps the result.
        flushed_ = target;
        changed_.notify_all();
    }
}

} // namespace lumora
