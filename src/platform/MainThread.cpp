#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace lumora {

namespace {

// Held while a call is queued and taken again before it runs: the queued call object and all the
// caller wrote before are ordered before the call by this lock, not only by Qt's. Recursive: the
// emptied copies Qt's moves leave, and a call Qt cannot queue at all, die on the poster's thread
// while it holds the lock.
std::recursive_mutex& handOffMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// The queued call. The lock is taken again before the work runs and, when the call is dropped
// unrun (its receiver went first), before the work and what it holds are destroyed there.
class QueuedWork {
public:
    explicit QueuedWork(std::function<void()> work) : work_(std::move(work)) {}
    QueuedWork(QueuedWork&&) = default;
    QueuedWork& operator=(QueuedWork&&) = delete;
    ~QueuedWork() { std::lock_guard order(handOffMutex()); }
    void operator()()
    {
        { std::lock_guard order(handOffMutex()); }
        work_();
    }

private:
    std::function<void()> work_;
};

// The end of a call another thread waits for.
class Completion {
public:
    void finish()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        // Under the lock: the waiter may leave as soon as it sees `done_`.
        ended_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
};

// Owned by the queued call only: a call deleted unrun (its receiver went first) ends the wait too.
class FinishOnDrop {
public:
    explicit FinishOnDrop(std::shared_ptr<Completion> completion) : completion_(std::move(completion)) {}
    ~FinishOnDrop() { completion_->finish(); }
    FinishOnDrop(const FinishOnDrop&) = delete;
    FinishOnDrop& operator=(const FinishOnDrop&) = delete;
    Completion& completion() { return *completion_; }

private:
    std::shared_ptr<Completion> completion_;
};

} // namespace

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runQueued(QObject* context, std::function<void()> work)
{
    std::lock_guard lock(handOffMutex());
    QMetaObject::invokeMethod(context, QueuedWork(std::move(work)), Qt::QueuedConnection);
}

void runQueuedAndWait(QObject* context, const std::function<void()>& work)
{
    if (QThread::currentThread() == context->thread()) {
        work();
        return;
    }
    auto completion = std::make_shared<Completion>();
    runQueued(context, [&work, end = std::make_shared<FinishOnDrop>(completion)] {
        work();
        end->completion().finish();
    });
    completion->wait();
}

void runOnMainThreadAndWait(const std::function<void()>& work)
{
    if (isMainThread()) {
        work();
        return;
    }
    runQueuedAndWait(QCoreApplication::instance(), work);
}

void runOnMainThread(std::function<void()> work)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    runQueued(app, std::move(work));
}

void runAwayFromMainThreadAndWait(const std::function<void()>& work)
{
    if (!QCoreApplication::instance() || !isMainThread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::thread worker([&loop, &work] {
        work();
        runQueued(&loop, [&loop] { loop.quit(); });
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

} // namespace lumora
