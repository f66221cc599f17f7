/*
 * Runs one-shot callbacks on QTimers and names them by rising numbers from 1, so 0 can mean "no
 * timer" to callers.
 */
#include "order/store/StoreCheckClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <map>

namespace lumora {

namespace {

// The application owns the timers; QPointer turns null if it deletes one first.
class QtClock : public StoreCheckClock {
public:
    int start(int ms, std::function<void()> fire) override
    {
        const int id = next_++;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timers_[id] = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fire = std::move(fire)] {
            // The entry goes before `fire` runs, so a stop() from inside finds nothing.
            // deleteLater() keeps the timer, and this lambda with it, alive until the callback
            // returns.
            timers_.erase(id);
            timer->deleteLater();
            fire();
        });
        timer->start(ms);
        return id;
    }

    void stop(int id) override
    {
        const auto found = timers_.find(id);
        if (found == timers_.end())
            return;
        if (found->second) {
            found->second->stop();
            found->second->deleteLater();
        }
        timers_.erase(found);
    }

private:
    int next_ = 1;
    std::map<int, QPointer<QTimer>> timers_;
};

} // namespace

StoreCheckClock& StoreCheckClock::applicationClock()
{
    static QtClock clock;
    return clock;
}

} // namespace lumora
