#include "services/KROServiceWorker.h"

#include "platform/MainThread.h"

#include <QThreadPool>

namespace lumora {

KROServiceWorker::KROServiceWorker(QObject* parent) : QObject(parent), pool_(std::make_unique<QThreadPool>())
{
    // Queries wait on the network, not on the processor: a few may stall at once.
    pool_->setMaxThreadCount(4);
}

KROServiceWorker::~KROServiceWorker()
{
    cancel_ = true;
    pool_->waitForDone();
    pool_.reset();
}

void KROServiceWorker::run(Job job)
{
    ++pending_;
    pool_->start([this, job = std::move(job)] {
        Delivery delivery = job(cancel_);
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
