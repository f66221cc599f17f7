// Queued hand-offs to another thread's object. The poster signals the receiving thread only
// through a relaxed flag, which orders nothing: whatever ThreadSanitizer sees ordered here is
// ordered by the hand-off itself, as it is when Qt's own queue is the only link.
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

void waitFor(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

TEST(MainThread, QueuedCallRunsOnceOnTheReceiversThreadAndSeesWhatThePosterWrote)
{
    QObject receiver;
    std::atomic<bool> posted{false};
    int runs = 0;
    long sum = 0;
    std::thread::id ranOn;
    std::thread poster([&] {
        auto values = std::make_shared<std::vector<int>>(1000, 7);
        runQueued(&receiver, [&, values] {
            ++runs;
            ranOn = std::this_thread::get_id();
            sum = std::accumulate(values->begin(), values->end(), 0L);
        });
        posted.store(true, std::memory_order_relaxed);
    });
    waitFor(posted);
    QCoreApplication::sendPostedEvents(&receiver);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(sum, 7000);
    poster.join();
}

// A receiver that goes first drops its queued calls on its own thread: the work does not run,
// and what it held is destroyed there, after all the poster wrote into it.
TEST(MainThread, CallDroppedWithItsReceiverReleasesWhatItHeld)
{
    auto receiver = std::make_unique<QObject>();
    QObject* const target = receiver.get();
    std::atomic<bool> posted{false};
    bool ran = false;
    auto values = std::make_shared<std::vector<int>>();
    const std::weak_ptr<std::vector<int>> held = values;
    std::thread poster([&, target, values = std::move(values)]() mutable {
        values->assign(1000, 7);
        runQueued(target, [&ran, values = std::move(values)] { ran = !values->empty(); });
        posted.store(true, std::memory_order_relaxed);
    });
    waitFor(posted);
    receiver.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(held.expired());
    poster.join();
}

} // namespace
