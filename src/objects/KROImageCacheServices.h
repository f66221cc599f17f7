#pragma once

#include <QString>

#include <atomic>

namespace lumora {

// The picture-file cache of the process: copies of the user's pictures under the user's "cache"
// folder.
class KROImageCacheServices {
public:
    virtual ~KROImageCacheServices() = default;

    // The path of the picture's copy, copying on first use; a path already inside the cache comes
    // back unchanged; empty for empty.
    virtual QString cachePath(const QString& path) = 0;

    // The installed cache; null until the application (or a test) installs one.
    static KROImageCacheServices* instance() { return instance_.load(); }
    static void setInstance(KROImageCacheServices* cache) { instance_.store(cache); }

private:
    static inline std::atomic<KROImageCacheServices*> instance_{nullptr};
};

} // namespace lumora
