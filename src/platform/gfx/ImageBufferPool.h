#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::gfx {

// Keeps the big pixel buffers (pages, pictures decoded for print) that images free during a
// batch of renders, so that the next page takes them back instead of mapping fresh memory. A
// fresh mapping costs a fault and a kernel-zeroed page for every page on first touch and a TLB
// shootdown on every thread when it goes; with pages rendered on all cores those serialise on
// the process's memory map and cost more than the drawing they feed.
//
// Buffers are kept only while an instance lives (a print PDF, a page export): the last one to
// end gives everything back to the system, so an idle editor holds nothing. What is kept is
// bounded by `capacity()` bytes; beyond it the oldest buffers go back first.
class ImageBufferPool {
public:
    ImageBufferPool();
    ~ImageBufferPool();
    ImageBufferPool(const ImageBufferPool&) = delete;
    ImageBufferPool& operator=(const ImageBufferPool&) = delete;

    // --- for Image's allocator ---
    // A kept mapping of at least `bytes` and not much more (its size in *mappedBytes), or null.
    static uint8_t* take(size_t bytes, size_t* mappedBytes);
    // Keeps a mapping that is no longer used; false when no instance lives (the caller unmaps it).
    static bool keep(uint8_t* buffer, size_t mappedBytes);

    static bool active();
    static size_t keptBytes();
    static size_t capacity();
};

} // namespace lumora::gfx
