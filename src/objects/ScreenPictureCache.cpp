/*
 * Keeps at most one finished drawing per owner in a list ordered by use, with a map from owner to
 * list node for the lookup. A find moves the entry to the front, a store replaces it and then
 * drops entries from the back until the byte total fits the limit. List, map and total change
 * together under one mutex; the methods ending in Locked expect it to be held already.
 */
#include "objects/ScreenPictureCache.h"

#include "platform/gfx/Image.h"

namespace lumora {

ScreenPictureCache& ScreenPictureCache::shared()
{
    // Never destroyed: objects held by other statics forget their entries during exit.
    static ScreenPictureCache* const cache = new ScreenPictureCache;
    return *cache;
}

std::optional<ScreenPictureCache::Drawing> ScreenPictureCache::find(const void* owner, const QByteArray& key)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    const auto it = _byOwner.find(owner);
    if (it == _byOwner.end() || it->second->key != key)
        return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator in _byOwner stays valid.
    _entries.splice(_entries.begin(), _entries, it->second);
    return it->second->drawing;
}

void ScreenPictureCache::store(const void* owner, const QByteArray& key, Drawing drawing,
                               std::vector<std::shared_ptr<const void>> keep)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    // The old entry goes first, even if the new drawing turns out to be empty or too large to
    // keep.
    if (const auto it = _byOwner.find(owner); it != _byOwner.end())
        eraseLocked(it->second);
    if (!drawing.pixels)
        return;
    const size_t bytes = size_t(drawing.pixels->stride()) * size_t(drawing.pixels->height());
    if (bytes > _limit)
        return;
    _entries.push_front({owner, key, std::move(drawing), std::move(keep), bytes});
    ++_stored;
    _byOwner[owner] = _entries.begin();
    _bytes += bytes;
    evictLocked();
}

void ScreenPictureCache::forget(const void* owner)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (const auto it = _byOwner.find(owner); it != _byOwner.end())
        eraseLocked(it->second);
}

void ScreenPictureCache::clear()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
    _byOwner.clear();
    _bytes = 0;
}

void ScreenPictureCache::setByteLimit(size_t bytes)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _limit = bytes;
    evictLocked();
}

size_t ScreenPictureCache::byteLimit() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _limit;
}

size_t ScreenPictureCache::bytesInUse() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _bytes;
}

size_t ScreenPictureCache::count() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}

size_t ScreenPictureCache::storedCount() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _stored;
}

void ScreenPictureCache::evictLocked()
{
    while (_bytes > _limit && !_entries.empty())
        eraseLocked(std::prev(_entries.end()));
}

void ScreenPictureCache::eraseLocked(std::list<Entry>::iterator it)
{
    // The total and the map entry are updated through the iterator, so erasing the node must come
    // last.
    _bytes -= it->bytes;
    _byOwner.erase(it->owner);
    _entries.erase(it);
}

} // namespace lumora
