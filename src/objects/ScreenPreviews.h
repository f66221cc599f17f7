#pragma once

#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Geometry.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace lumora {

class ImageEffect;
namespace gfx {
class Image;
}

// The page view's previews of picture objects: what a page turn would otherwise decode on the
// window's thread. A frame drawn inside a `Deferring` scope (the view's paint event) queues the
// decode of a missing preview on worker threads and draws what is at hand meanwhile; the result
// goes to its object on the main thread, and the view draws again. The pages beside the shown
// one are decoded ahead the same way. Previews the page view drew are kept up to a byte limit:
// past it, the least recently drawn objects give theirs back, except those drawn since the last
// page was shown (that page and its neighbours).
//
// An owner forgets itself when it goes (its queued decode is dropped, a running one is dropped
// when it ends); a result reaches only the owner that asked for it, and only while that owner
// still wants it (see Owner::takeScreenPreview). Owners are called on the main thread, with the
// store's lock held, so an owner going on another thread waits for the call to end.
class ScreenPreviews {
public:
    // A decoded preview with what it was decoded for.
    struct Preview {
        QString path;
        gfx::ColorSpacePtr space;
        std::shared_ptr<const ImageEffect> effect;
        // Null when the picture could not be loaded.
        std::shared_ptr<gfx::Image> original;
        // The original through the effect's tone chain.
        std::shared_ptr<gfx::Image> filtered;
        // The file's pixel size, turned as the picture is shown.
        gfx::Size realSize;
    };

    class Owner {
    public:
        // Takes a finished decode; false when the owner no longer wants it (another picture or
        // colour space meanwhile): it is then dropped.
        virtual bool takeScreenPreview(Preview&& preview) = 0;
        // Lets go of the preview to stay within the limit; the next drawing asks for it again.
        virtual void dropScreenPreview() = 0;

    protected:
        ~Owner() = default;
    };

    // Never destroyed: objects held by other statics forget themselves during exit.
    static ScreenPreviews& shared();

    ScreenPreviews();
    ~ScreenPreviews();
    ScreenPreviews(const ScreenPreviews&) = delete;
    ScreenPreviews& operator=(const ScreenPreviews&) = delete;

    // Page-view drawing on this thread inside the scope leaves missing previews to the workers.
    struct Deferring {
        Deferring();
        ~Deferring();
        Deferring(const Deferring&) = delete;
        Deferring& operator=(const Deferring&) = delete;
    };
    // Inside a Deferring scope, with an event loop to hand results back to.
    static bool defers();

    // Queues `decode` (run on a worker; it must not touch the owner) unless the owner has a
    // decode pending. Decodes for the shown page run before those ahead. Main thread.
    void request(Owner* owner, std::function<Preview()> decode, bool ahead);
    bool pending(const Owner* owner) const;
    // Drops the owner's pending decode: its result will not be handed over.
    void cancel(const Owner* owner);
    // cancel, and the owner's preview is no longer counted.
    void forget(const Owner* owner);
    // The owner's preview of `bytes` was drawn; previews past the limit are given back. Main thread.
    void used(Owner* owner, size_t bytes);
    // A page is being shown: decodes queued for other pages are dropped (their objects ask again
    // when drawn), and what is drawn from now on is kept whatever the limit.
    void pageShown();

    // Called on the main thread after a preview reached its owner.
    using Listener = std::function<void(const Owner* owner)>;
    int addListener(Listener listener);
    void removeListener(int id);

    void setByteLimit(size_t bytes);
    size_t byteLimit() const;
    size_t bytesInUse() const;
    size_t ownerCount() const;
    // No decode queued, running or waiting for the main thread.
    bool idle() const;
    // Tests: every decode calls it before it starts, on its worker.
    void setDecodeGate(std::function<void()> gate);

private:
    struct Job {
        Owner* owner = nullptr;
        uint64_t id = 0;
        std::function<Preview()> decode;
        bool ahead = false;
    };
    struct Kept {
        Owner* owner = nullptr;
        size_t bytes = 0;
        uint64_t stamp = 0;
    };
    void startWorkersLocked();
    void work();
    void deliver(Owner* owner, uint64_t id, Preview preview);
    void evictLocked();

    mutable std::recursive_mutex _mutex;
    std::condition_variable_any _wake;
    std::deque<Job> _queue;
    // The decode each owner waits for, queued or running.
    std::unordered_map<const Owner*, uint64_t> _pending;
    size_t _running = 0;
    size_t _delivering = 0;
    uint64_t _nextId = 1;
    std::function<void()> _gate;
    int _workers = 0;
    // Most recently drawn first.
    std::list<Kept> _kept;
    std::unordered_map<const Owner*, std::list<Kept>::iterator> _keptByOwner;
    size_t _bytes = 0;
    uint64_t _stamp = 0;
    uint64_t _shownStamp = 0;
    // About ten pages of three photos at the standard preview size (each kept with its filtered copy).
    size_t _limit = size_t(64) << 20;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextListener = 1;
};

} // namespace lumora
