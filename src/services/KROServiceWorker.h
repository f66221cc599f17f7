#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

namespace lumora {

// Service queries off the main thread, so that a slow or silent service never holds up the
// window. A job runs on one of the worker's threads and returns what is to be done with its
// answer; that runs later on the main thread. Destroying the worker cancels the transfers under
// way (jobs pass `cancel` to their requests), waits for its threads and drops answers not yet
// delivered. Used from the main thread.
class KROServiceWorker : public QObject {
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(const std::atomic<bool>& cancel)>;

    explicit KROServiceWorker(QObject* parent = nullptr);
    ~KROServiceWorker() override;

    void run(Job job);
    // Jobs whose answer has not been delivered yet.
    int pending() const { return pending_; }

private:
    std::atomic<bool> cancel_{false};
    std::mutex finishOrder_; // held by each job's last steps with the worker
    std::unique_ptr<QThreadPool> pool_;
    int pending_ = 0;
};

} // namespace lumora
