#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace lumora {

// Service queries off the main thread, so that a slow or silent service never holds up the
// window. A job runs on a thread of its own and returns what is to be done with its answer; that
// runs later on the main thread. Destroying the worker cancels the transfers under way (jobs pass
// `cancel` to their requests) and drops answers not yet delivered, but never waits: a job still
// reading a reply finishes on its thread, which the process does not wait for either. So a job
// works only on what it holds (copies, never the caller's objects); only its delivery may reach
// them. Used from the main thread.
class KROServiceWorker : public QObject {
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(const std::atomic<bool>& cancel)>;

    explicit KROServiceWorker(QObject* parent = nullptr);
    ~KROServiceWorker() override;

    void run(Job job);
    // Jobs whose answer has not been delivered yet.
    int pending() const { return pending_; }
    // Job threads of every worker still running, for the quit's tests.
    static int runningJobs();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    int pending_ = 0;
};

} // namespace lumora
