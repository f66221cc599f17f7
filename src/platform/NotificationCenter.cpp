/*
 * Keeps a list of observers behind a mutex and calls the matching ones on the posting thread. A
 * post copies shared pointers to the matching entries under the lock and calls them after
 * releasing it, so an entry outlives its removal while a post still holds it. An observer added
 * during delivery first hears the next post.
 */
#include "platform/NotificationCenter.h"

#include "platform/MainThread.h"

#include <algorithm>

namespace lumora {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler,
                                                          const void* sender)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->sender = sender;
    entry->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    entry->token = next_++;
    entries_.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [token](const auto& e) { return e->token == token; });
    // A post under way may hold its own pointer to this entry; the cleared flag is what makes it
    // skip the handler. An unknown token changes nothing.
    if (it != entries_.end()) {
        (*it)->alive = false;
        entries_.erase(it);
    }
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo,
                              const void* sender)
{
    post(Notification{name, object, userInfo, sender});
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e->name == notification.name && (!e->sender || e->sender == notification.sender))
                targets.push_back(e);
    }
    // Never hold the lock while observers run: they may post or (un)register.
    for (const auto& e : targets)
        if (e->alive)
            e->handler(notification);
}

void NotificationCenter::postOnMainThreadAndWait(const Notification& notification)
{
    runOnMainThreadAndWait([this, &notification] { post(notification); });
}

} // namespace lumora
