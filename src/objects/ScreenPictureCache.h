#pragma once

#include "platform/gfx/Geometry.h"

#include <QByteArray>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumora {

namespace gfx {
class Image;
}

// The page view's finished drawings of picture objects, one per object: the pixels exactly as
// the object lands on the screen at the current zoom (effects, decoration and shadow composed,
// resampled to device pixels), so that a redraw copies them instead of composing the picture
// again. An entry is found only under the key it was made with; the key names everything the
// pixels depend on except the object's position, so a move keeps the entry and a change of
// content, size, effects or zoom misses it. Entries are dropped least recently used first once
// their pixels pass the byte limit; a drawing larger than the limit is not kept at all.
//
// Owners are objects; an owner's entry goes with it (`forget`). Safe to call from any thread.
class ScreenPictureCache {
public:
    struct Drawing {
        std::shared_ptr<const gfx::Image> pixels;
        // Where the pixels' top-left corner lies from the object's view rectangle origin.
        gfx::Point offset;
    };

    static ScreenPictureCache& shared();

    ScreenPictureCache() = default;
    ScreenPictureCache(const ScreenPictureCache&) = delete;
    ScreenPictureCache& operator=(const ScreenPictureCache&) = delete;

    // The owner's drawing when it was made under `key`; it becomes the most recently used.
    std::optional<Drawing> find(const void* owner, const QByteArray& key);
    // Replaces the owner's drawing. `keep` holds what the key names by address (source images)
    // alive with the entry, so that no other image can take such an address while it lives.
    void store(const void* owner, const QByteArray& key, Drawing drawing,
               std::vector<std::shared_ptr<const void>> keep = {});
    void forget(const void* owner);
    void clear();

    // 0 keeps nothing.
    void setByteLimit(size_t bytes);
    size_t byteLimit() const;
    size_t bytesInUse() const;
    size_t count() const;
    // Drawings stored since the start: a redraw that stores none was served from the cache.
    size_t storedCount() const;

private:
    struct Entry {
        const void* owner = nullptr;
        QByteArray key;
        Drawing drawing;
        std::vector<std::shared_ptr<const void>> keep;
        size_t bytes = 0;
    };
    void evictLocked();
    void eraseLocked(std::list<Entry>::iterator it);

    mutable std::mutex _mutex;
    // Most recently used first.
    std::list<Entry> _entries;
    std::unordered_map<const void*, std::list<Entry>::iterator> _byOwner;
    size_t _bytes = 0;
    size_t _stored = 0;
    // A few whole views of drawings at a high zoom.
    size_t _limit = size_t(256) << 20;
};

} // namespace lumora
