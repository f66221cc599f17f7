#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumora {

struct Notification {
    QString name;
    QVariant object;         // the value the notification carries, if any
    QVariantMap userInfo;
    const void* sender = nullptr; // who posted it; observers may filter on it
};

// Named notifications delivered synchronously on the posting thread, in the order the observers
// were added. Observers may be added or removed while a notification is delivered; one removed
// during delivery is not called afterwards.
class NotificationCenter {
public:
    using Token = quint64;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `sender` non-null: only notifications posted by that sender reach the handler.
    Token addObserver(const QString& name, Handler handler, const void* sender = nullptr);
    void removeObserver(Token token);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {},
              const void* sender = nullptr);
    void post(const Notification& notification);
    // Delivers on the main thread; a worker waits until every observer has run.
    void postOnMainThreadAndWait(const Notification& notification);

private:
    struct Entry {
        Token token;
        QString name;
        const void* sender;
        Handler handler;
        std::atomic<bool> alive{true};
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

// Removes its observer when it goes out of scope.
class ObserverHandle {
public:
    ObserverHandle() = default;
    ObserverHandle(NotificationCenter& center, NotificationCenter::Token token)
        : center_(&center), token_(token) {}
    ObserverHandle(ObserverHandle&& other) noexcept { *this = std::move(other); }
    ObserverHandle& operator=(ObserverHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            center_ = other.center_;
            token_ = other.token_;
            other.center_ = nullptr;
        }
        return *this;
    }
    ~ObserverHandle() { reset(); }
    void reset()
    {
        if (center_)
            center_->removeObserver(token_);
        center_ = nullptr;
    }

private:
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

} // namespace lumora
