#include "platform/gfx/ImageBufferPool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace lumora::gfx {

namespace {

struct KeptBuffer {
    uint8_t* data = nullptr;
    size_t size = 0;
};

struct BufferPoolState {
    std::mutex mutex;
    int instances = 0;
    size_t kept = 0;
    std::vector<KeptBuffer> buffers; // oldest first
};

BufferPoolState& bufferPoolState()
{
    static BufferPoolState state;
    return state;
}

void unmapKept(const std::vector<KeptBuffer>& buffers)
{
    for (const KeptBuffer& buffer : buffers)
        munmap(buffer.data, buffer.size);
}

// A kept buffer serves a request of at least half its size (the closest size is taken first). The
// part the request leaves untouched is resident already, so handing it out costs no more memory
// than keeping it, and spares a fresh mapping: the pictures of one page take back what another
// page's texts and pictures of other sizes gave back. A far larger buffer stays for a request
// that needs it.
bool keptBufferFits(size_t size, size_t bytes)
{
    return size >= bytes && size - bytes <= bytes;
}

} // namespace

ImageBufferPool::ImageBufferPool()
{
    BufferPoolState& s = bufferPoolState();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.instances;
}

ImageBufferPool::~ImageBufferPool()
{
    BufferPoolState& s = bufferPoolState();
    std::vector<KeptBuffer> released;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (--s.instances > 0)
            return;
        released.swap(s.buffers);
        s.kept = 0;
    }
    unmapKept(released);
}

uint8_t* ImageBufferPool::take(size_t bytes, size_t* mappedBytes)
{
    BufferPoolState& s = bufferPoolState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto best = s.buffers.end();
    for (auto it = s.buffers.begin(); it != s.buffers.end(); ++it)
        if (keptBufferFits(it->size, bytes) && (best == s.buffers.end() || it->size < best->size))
            best = it;
    if (best == s.buffers.end())
        return nullptr;
    uint8_t* data = best->data;
    *mappedBytes = best->size;
    s.kept -= best->size;
    s.buffers.erase(best);
    return data;
}

bool ImageBufferPool::keep(uint8_t* buffer, size_t mappedBytes)
{
    BufferPoolState& s = bufferPoolState();
    const size_t limit = capacity();
    std::vector<KeptBuffer> released;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.instances == 0 || mappedBytes > limit)
            return false;
        try {
            s.buffers.push_back({buffer, mappedBytes});
        } catch (const std::bad_alloc&) {
            return false;
        }
        s.kept += mappedBytes;
        size_t drop = 0;
        while (s.kept > limit) {
            s.kept -= s.buffers[drop].size;
            ++drop;
        }
        released.assign(s.buffers.begin(), s.buffers.begin() + std::ptrdiff_t(drop));
        s.buffers.erase(s.buffers.begin(), s.buffers.begin() + std::ptrdiff_t(drop));
    }
    unmapKept(released);
    return true;
}

bool ImageBufferPool::active()
{
    BufferPoolState& s = bufferPoolState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.instances > 0;
}

size_t ImageBufferPool::keptBytes()
{
    BufferPoolState& s = bufferPoolState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.kept;
}

size_t ImageBufferPool::capacity()
{
    // Room for about two pages' buffers (a 30 cm page at 350 dpi with three large photos and
    // its texts frees about 250 MB), so later pages map little fresh, and no more: buffers of
    // sizes no later page asks for would otherwise pile up with every page, and the peak of a
    // long book would grow with its length up to a quarter of the memory.
    static const size_t bytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        const size_t physical = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : size_t(0);
        return std::clamp(physical / 4, size_t(64) << 20, size_t(512) << 20);
    }();
    return bytes;
}

} // namespace lumora::gfx
