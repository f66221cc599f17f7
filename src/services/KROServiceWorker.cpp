#include "services/KROServiceWorker.h"

#include "platform/MainThread.h"

#include <mutex>
#include <thread>

namespace lumora {

namespace {

std::atomic<int> s_runningJobs{0};

} // namespace

// What a worker shares with its job threads, which may outlive it.
struct KROServiceWorker::Shared {
    std::atomic<bool> cancel{false};
    std::mutex mutex;                    // held while a job hands its answer over, and while the worker goes
    KROServiceWorker* owner = nullptr;   // null once the worker is gone
};

KROServiceWorker::KROServiceWorker(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
}

KROServiceWorker::~KROServiceWorker()
{
    shared_->cancel = true;
    // No answer is queued to this worker once it has left this lock; one queued before is dropped
    // with it.
    std::lock_guard gone(shared_->mutex);
    shared_->owner = nullptr;
}

int KROServiceWorker::runningJobs() { return s_runningJobs; }

void KROServiceWorker::run(Job job)
{
    ++pending_;
    ++s_runningJobs;
    std::thread([shared = shared_, job = std::move(job)] {
        Delivery delivery = job(shared->cancel);
        {
            std::lock_guard handOver(shared->mutex);
            if (shared->owner && !shared->cancel) {
                KROServiceWorker* owner = shared->owner;
                runQueued(owner, [owner, delivery = std::move(delivery)] {
                    --owner->pending_;
                    if (delivery)
                        delivery();
                });
            }
        }
        --s_runningJobs;
    }).detach();
}

} // namespace lumora
