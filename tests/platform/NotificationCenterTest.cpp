/*
 * Observers are registered under a name, optionally bound to a sender, and a post calls the
 * matching ones with the name, object and user info. The tests cover that matching, removal by
 * token or by a handle's destructor, and a post from a worker that is delivered on the main thread
 * while the worker waits.
 */
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace lumora;

TEST(NotificationCenter, DeliversNameObjectAndUserInfo)
{
    NotificationCenter center;
    Notification got;
    int calls = 0;
    center.addObserver("OpenPage", [&](const Notification& n) { got = n, ++calls; });
    center.post("OpenPage", 3, {{"key", "value"}});
    center.post("Other");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.object.toInt(), 3);
    EXPECT_EQ(got.userInfo.value("key").toString(), "value");
}

TEST(NotificationCenter, SenderFilter)
{
    NotificationCenter center;
    int a = 0, b = 0, any = 0;
    int senderA = 0, senderB = 0;
    center.addObserver("N", [&](const Notification&) { ++a; }, &senderA);
    center.addObserver("N", [&](const Notification&) { ++b; }, &senderB);
    center.addObserver("N", [&](const Notification&) { ++any; });
    center.post("N", {}, {}, &senderA);
    // A post without a sender reaches only the unfiltered observer, so any ends at 2 and a stays
    // at 1.
    center.post("N");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter center;
    NotificationCenter::Token second = 0;
    int secondCalls = 0;
    // Captures second by reference, since the token is assigned only on the next line.
    center.addObserver("N", [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("N", [&](const Notification&) { ++secondCalls; });
    center.post("N");
    // The first observer now removes a token that is already gone, which must do no harm.
    center.post("N");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, ObserverHandleRemovesOnDestruction)
{
    NotificationCenter center;
    int calls = 0;
    {
        ObserverHandle handle(center, center.addObserver("N", [&](const Notification&) { ++calls; }));
        center.post("N");
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, WorkerPostIsDeliveredOnMainThreadWhileWorkerWaits)
{
    NotificationCenter center;
    QThread* deliveredOn = nullptr;
    std::atomic<bool> workerResumedAfterDelivery{false};
    bool delivered = false;
    center.addObserver("FromWorker", [&](const Notification&) {
        deliveredOn = QThread::currentThread();
        delivered = true;
    });
    std::thread worker([&] {
        center.postOnMainThreadAndWait(Notification{"FromWorker", {}, {}, nullptr});
        workerResumedAfterDelivery = delivered;
    });
    // The worker stays blocked until this thread handles its events, so joining before this loop
    // would never return.
    while (!delivered)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(workerResumedAfterDelivery);
    EXPECT_TRUE(isMainThread());
}
