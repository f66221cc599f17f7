#pragma once

#include "platform/gfx/ColorSpace.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace lumora::gfx {

// A bitmap in memory, drawable by cairo.
//  ARGB32: 32-bit native-endian premultiplied ARGB (cairo's format; bytes B,G,R,A on little-endian).
//  Gray8:  8-bit grey samples, an opaque grey picture.
//  Mask8:  8-bit image-mask samples: 0 paints, 255 leaves the page untouched (inverse alpha).
// Rows are top row first; stride() bytes per row.
class Image {
public:
    enum class Format { ARGB32, Gray8, Mask8 };

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A zeroed image; nothing when the size is not positive, too large or memory is short.
    static std::unique_ptr<Image> create(int width, int height, Format format = Format::ARGB32,
                                         ColorSpacePtr colorSpace = {});
    // The same, the pixels left as the allocator gives them: for decoders that write every row.
    static std::unique_ptr<Image> createUninitialized(int width, int height, Format format = Format::ARGB32,
                                                      ColorSpacePtr colorSpace = {});
    // Takes over a malloc'ed buffer of rows (stride bytes each, stride >= the format's minimum).
    static std::unique_ptr<Image> adopt(uint8_t* mallocBuffer, int width, int height, int stride,
                                        Format format, ColorSpacePtr colorSpace = {});
    // Copies a QImage (any format) into ARGB32.
    static std::unique_ptr<Image> fromQImage(const QImage& image, ColorSpacePtr colorSpace = {});

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    Format format() const { return format_; }
    // Write access: the pixels may no longer be what a decoder vouched for (see knownOpaque).
    uint8_t* data()
    {
        forgetOpaque();
        return data_;
    }
    const uint8_t* data() const { return data_; }
    uint8_t* row(int y)
    {
        forgetOpaque();
        return data_ + static_cast<size_t>(y) * stride_;
    }
    const uint8_t* row(int y) const { return data_ + static_cast<size_t>(y) * stride_; }

    // Every pixel opaque, as vouched for by the decoder of a format without alpha once it has
    // written the last row; any later write access (data(), row(), setPixel, a Context) forgets
    // it. False means only that nobody vouched.
    bool knownOpaque() const { return knownOpaque_.load(std::memory_order_relaxed); }
    void markKnownOpaque() { knownOpaque_.store(format_ == Format::ARGB32, std::memory_order_relaxed); }
    void forgetOpaque()
    {
        // Loaded first: bands written on many threads do not all store into one line.
        if (knownOpaque_.load(std::memory_order_relaxed))
            knownOpaque_.store(false, std::memory_order_relaxed);
    }

    // The space the samples are in; sRGB when none was given.
    const ColorSpacePtr& colorSpace() const { return colorSpace_; }
    void setColorSpace(ColorSpacePtr space);

    // ARGB32 pixel as 0xAARRGGBB premultiplied (Gray8/Mask8: the sample in the low byte).
    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t argb);

    std::unique_ptr<Image> copy() const;
    // The same pixels converted to ARGB32 (Gray8 as opaque grey, Mask8 as black with alpha 255 - S).
    std::unique_ptr<Image> toARGB32() const;
    // An ARGB32 copy converted into `space` (a plain copy when the spaces are the same).
    std::unique_ptr<Image> convertedTo(const ColorSpacePtr& space) const;

    // The pixels seen by Qt without a copy: valid only while this image lives and is unchanged in size.
    QImage toQImage() const;
    // The same, keeping the image alive as long as the QImage (or its copies) exist.
    static QImage toQImage(const std::shared_ptr<Image>& image);

    // cairo surface over the same memory (owned by the image).
    cairo_surface_t* surface() const { return surface_; }

private:
    Image() = default;
    uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    Format format_ = Format::ARGB32;
    ColorSpacePtr colorSpace_;
    cairo_surface_t* surface_ = nullptr;
    std::atomic<bool> knownOpaque_{false};
};

} // namespace lumora::gfx
