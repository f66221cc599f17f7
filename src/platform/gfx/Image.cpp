#include "platform/gfx/Image.h"

#include "platform/gfx/ImageBufferPool.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace lumora::gfx {

namespace {
constexpr int64_t kMaxPixels = int64_t(1) << 31; // 2 gigapixels: far beyond any picture we accept

int minStride(int width, Image::Format format)
{
    return cairo_format_stride_for_width(format == Image::Format::ARGB32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8,
                                         width);
}
} // namespace

namespace {
// Big pixel buffers (pages, pictures decoded for print) get mappings of their own, so that the
// pool can hand them from page to page and freeing gives them straight back to the system. They
// stay on the kernel's small pages: a 2 MB page is zeroed whole on its first touch, and on a
// virtual machine whose host has taken back the guest's idle memory that first touch ran at a
// twentieth of the small pages' speed and cost more than the drawing. The kernel hands the pages
// out zeroed; a buffer taken back from the pool is zeroed here when asked. The buffers mapped here
// are listed so that freeing finds them; every other buffer comes from malloc.
constexpr size_t kMappedFrom = size_t(8) << 20;

std::mutex& mappedPixelsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<void*, size_t>& mappedPixels()
{
    // Never destroyed: a detached worker (a page-cache write) may still free a picture while the
    // process exits.
    static auto* buffers = new std::unordered_map<void*, size_t>;
    return *buffers;
}

// Registers a mapping so that freeing finds it; false (the mapping unmapped) when memory is short.
bool registerMapped(uint8_t* buffer, size_t size)
{
    try {
        std::lock_guard<std::mutex> lock(mappedPixelsMutex());
        mappedPixels().emplace(buffer, size);
    } catch (const std::bad_alloc&) {
        munmap(buffer, size);
        return false;
    }
    return true;
}

uint8_t* mapPixels(size_t bytes, bool zeroed)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = (bytes + page - 1) / page * page;
    size_t keptSize = 0;
    if (uint8_t* kept = ImageBufferPool::take(size, &keptSize)) {
        if (!registerMapped(kept, keptSize))
            return nullptr;
        if (zeroed)
            std::memset(kept, 0, bytes);
        return kept;
    }
    void* raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto* mapped = static_cast<uint8_t*>(raw);
    return registerMapped(mapped, size) ? mapped : nullptr;
}

void releasePixels(uint8_t* buffer)
{
    if (!buffer)
        return;
    size_t mapped = 0;
    {
        std::lock_guard<std::mutex> lock(mappedPixelsMutex());
        auto it = mappedPixels().find(buffer);
        if (it != mappedPixels().end()) {
            mapped = it->second;
            mappedPixels().erase(it);
        }
    }
    if (!mapped)
        std::free(buffer);
    else if (!ImageBufferPool::keep(buffer, mapped))
        munmap(buffer, mapped);
}

uint8_t* allocatePixels(int width, int height, Image::Format format, bool zeroed, int* stride)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return nullptr;
    *stride = minStride(width, format);
    if (*stride <= 0)
        return nullptr;
    const size_t rows = static_cast<size_t>(height), bytes = static_cast<size_t>(*stride);
    if (rows * bytes >= kMappedFrom)
        if (uint8_t* mapped = mapPixels(rows * bytes, zeroed))
            return mapped;
    return static_cast<uint8_t*>(zeroed ? std::calloc(rows, bytes) : std::malloc(rows * bytes));
}
} // namespace

Image::~Image()
{
    if (surface_)
        cairo_surface_destroy(surface_);
    releasePixels(data_);
}

std::unique_ptr<Image> Image::create(int width, int height, Format format, ColorSpacePtr colorSpace)
{
    int stride = 0;
    uint8_t* buffer = allocatePixels(width, height, format, true, &stride);
    return buffer ? adopt(buffer, width, height, stride, format, std::move(colorSpace)) : nullptr;
}

std::unique_ptr<Image> Image::createUninitialized(int width, int height, Format format, ColorSpacePtr colorSpace)
{
    int stride = 0;
    uint8_t* buffer = allocatePixels(width, height, format, false, &stride);
    return buffer ? adopt(buffer, width, height, stride, format, std::move(colorSpace)) : nullptr;
}

std::unique_ptr<Image> Image::adopt(uint8_t* buffer, int width, int height, int stride, Format format,
                                    ColorSpacePtr colorSpace)
{
    if (!buffer)
        return nullptr;
    if (width <= 0 || height <= 0 || stride < minStride(width, format) || stride % 4 != 0) {
        releasePixels(buffer);
        return nullptr;
    }
    std::unique_ptr<Image> image(new Image);
    image->data_ = buffer;
    image->width_ = width;
    image->height_ = height;
    image->stride_ = stride;
    image->format_ = format;
    image->colorSpace_ = colorSpace ? std::move(colorSpace) : ColorSpace::sRGB();
    image->surface_ = cairo_image_surface_create_for_data(
        buffer, format == Format::ARGB32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, width, height, stride);
    if (cairo_surface_status(image->surface_) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return image;
}

std::unique_ptr<Image> Image::fromQImage(const QImage& source, ColorSpacePtr colorSpace)
{
    if (source.isNull())
        return nullptr;
    const QImage converted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto image = create(converted.width(), converted.height(), Format::ARGB32, std::move(colorSpace));
    if (!image)
        return nullptr;
    for (int y = 0; y < image->height(); ++y)
        std::memcpy(image->row(y), converted.constScanLine(y), size_t(image->width()) * 4);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

void Image::setColorSpace(ColorSpacePtr space)
{
    colorSpace_ = space ? std::move(space) : ColorSpace::sRGB();
}

uint32_t Image::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    cairo_surface_flush(surface_);
    if (format_ == Format::ARGB32)
        return reinterpret_cast<const uint32_t*>(row(y))[x];
    return row(y)[x];
}

void Image::setPixel(int x, int y, uint32_t value)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cairo_surface_flush(surface_);
    if (format_ == Format::ARGB32)
        reinterpret_cast<uint32_t*>(row(y))[x] = value;
    else
        row(y)[x] = static_cast<uint8_t>(value);
    cairo_surface_mark_dirty(surface_);
}

std::unique_ptr<Image> Image::copy() const
{
    auto out = create(width_, height_, format_, colorSpace_);
    if (!out)
        return nullptr;
    cairo_surface_flush(surface_);
    std::memcpy(out->data_, data_, size_t(stride_) * height_);
    cairo_surface_mark_dirty(out->surface_);
    return out;
}

std::unique_ptr<Image> Image::toARGB32() const
{
    if (format_ == Format::ARGB32)
        return copy();
    auto out = create(width_, height_, Format::ARGB32, colorSpace_);
    if (!out)
        return nullptr;
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* in = row(y);
        auto* o = reinterpret_cast<uint32_t*>(out->row(y));
        for (int x = 0; x < width_; ++x) {
            const uint32_t s = in[x];
            o[x] = format_ == Format::Gray8 ? (0xFF000000u | (s << 16) | (s << 8) | s) : ((255u - s) << 24);
        }
    }
    cairo_surface_mark_dirty(out->surface_);
    return out;
}

std::unique_ptr<Image> Image::convertedTo(const ColorSpacePtr& space) const
{
    auto out = toARGB32();
    if (!out || !space || !colorSpace_ || colorSpace_->sameProfileAs(*space))
        return out;
    // Bitmaps of grey and CMYK spaces hold sRGB pixels: only the RGB spaces of the pixels count.
    const ColorSpacePtr from = pixelSpaceFor(colorSpace_), to = pixelSpaceFor(space);
    if (from->sameProfileAs(*to)) {
        out->setColorSpace(space);
        return out;
    }
    ColorTransform transform(from, to, ColorTransform::Layout::BGRA8, ColorTransform::Layout::BGRA8);
    if (!transform.isValid())
        return out;
    std::vector<uint8_t> line(size_t(width_) * 4);
    for (int y = 0; y < height_; ++y) {
        uint8_t* px = out->row(y);
        // Colour matching works on unpremultiplied values.
        for (int x = 0; x < width_; ++x) {
            uint8_t* p = px + 4 * x;
            const int a = p[3];
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (p[c] * 255 + a / 2) / a));
            line[4 * x + 3] = static_cast<uint8_t>(a);
        }
        transform.apply(line.data(), line.data(), width_);
        for (int x = 0; x < width_; ++x) {
            uint8_t* p = px + 4 * x;
            const int a = p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((line[4 * x + c] * a + 127) / 255);
        }
    }
    out->setColorSpace(space);
    cairo_surface_mark_dirty(out->surface());
    return out;
}

QImage Image::toQImage() const
{
    cairo_surface_flush(surface_);
    return QImage(data_, width_, height_, stride_,
                  format_ == Format::ARGB32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Grayscale8);
}

QImage Image::toQImage(const std::shared_ptr<Image>& image)
{
    if (!image)
        return {};
    cairo_surface_flush(image->surface_);
    auto* keeper = new std::shared_ptr<Image>(image);
    return QImage(
        image->data_, image->width_, image->height_, image->stride_,
        image->format_ == Format::ARGB32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Grayscale8,
        [](void* info) { delete static_cast<std::shared_ptr<Image>*>(info); }, keeper);
}

} // namespace lumora::gfx
