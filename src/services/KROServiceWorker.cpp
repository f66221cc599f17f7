#include "services/KROServiceWorker.h"

#include "platform/MainThread.h"

#include <QThreadPool>

#include <mutex>

namespace lumora {

namespace {

// Held while a job goes to the pool and taken again before it runs: the pool's own lock is not
// seen by ThreadSanitizer, this one orders what the caller did before the job.
std::mutex& startOrder()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

KROServiceWorker::KROServiceWorker(QObject* parent) : QObject(parent), pool_(std::make_unique<QThreadPool>())
{
    // Queries wait on the network, not on the processor: a few may stall at once.
    pool_->setMaxThreadCount(4);
}

KROServiceWorker::~KROServiceWorker()
{
    cancel_ = true;
    pool_->waitForDone();
    // Every job left this lock before the pool was done (the pool's own wait is not seen by
    // ThreadSanitizer): what the jobs did with the worker is ordered before it goes.
    { std::lock_guard finished(finishOrder_); }
    pool_.reset();
}

void KROServiceWorker::run(Job job)
{
    ++pending_;
    std::lock_guard order(startOrder());
    pool_->start([this, job = std::move(job)] {
        { std::lock_guard ordered(startOrder()); }
        Delivery delivery = job(cancel_);
        std::lock_guard finished(finishOrder_);
        if (cancel_)
            return;
        // The worker outlives this call: its destructor waits for the pool first.
        runQueued(
            this,
            [this, delivery = std::move(delivery)] {
                --pending_;
                if (delivery)
                    delivery();
            });
    });
}

} // namespace lumora
