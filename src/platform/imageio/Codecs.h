#pragma once

// Per-format readers and writers behind ImageSource and ImageDestination.
#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageProperties.h"

#include <memory>
#include <optional>

namespace lumora::imageio::detail {

struct ByteView {
    const uint8_t* data;
    size_t size;
};

FileType sniff(ByteView bytes);

// Header-level properties (no pixel decoding); nothing when the header is unreadable.
std::optional<ImageProperties> jpegProperties(ByteView bytes);
std::optional<ImageProperties> pngProperties(ByteView bytes);
std::optional<ImageProperties> tiffProperties(ByteView bytes);
std::optional<ImageProperties> heifProperties(ByteView bytes);
std::optional<ImageProperties> qtProperties(ByteView bytes);

// Decoding into ARGB32 in `target` (the file's own profile, sRGB without one, is matched into
// it). scaleDenom (JPEG only): 1, 2, 4 or 8, the DCT scaling. Nothing on any error, truncated
// data included.
std::unique_ptr<gfx::Image> jpegDecode(ByteView bytes, const gfx::ColorSpacePtr& target, int scaleDenom = 1);
// The same at a DCT scale of eighths/8 (1 to 16; 8 is the picture's own size): each side comes
// out as ceil(side * eighths / 8).
std::unique_ptr<gfx::Image> jpegDecodeEighths(ByteView bytes, const gfx::ColorSpacePtr& target, int eighths);
// The smallest DCT scale in eighths (1 to 16) whose longer side still has neededPixels; 8 when
// either is not positive.
int jpegScaleEighths(int64_t longerSide, int64_t neededPixels);
std::unique_ptr<gfx::Image> pngDecode(ByteView bytes, const gfx::ColorSpacePtr& target);
std::unique_ptr<gfx::Image> tiffDecode(ByteView bytes, const gfx::ColorSpacePtr& target);
std::unique_ptr<gfx::Image> heifDecode(ByteView bytes, const gfx::ColorSpacePtr& target, bool thumbnail);
std::unique_ptr<gfx::Image> qtDecode(ByteView bytes, const gfx::ColorSpacePtr& target);

// EXIF through exiv2: fills exif, dateTimeOriginal and (when given) orientation; the embedded
// JPEG thumbnail when asked for.
void readExif(ByteView bytes, ImageProperties& props, QByteArray* thumbnail = nullptr);
void readExifBlock(ByteView tiffHeaderBlock, ImageProperties& props);
QByteArray heifExifBlock(ByteView bytes); // the TIFF-header block of a HEIF file's Exif item

// EXIF tags from exiv2 keys and text values into a TIFF-header block (without "Exif\0\0").
QByteArray encodeExif(const QVariantMap& tags);

// Shared helpers for the decoders.
// ImageSource::maxPixelCount(): the largest picture decoded.
int64_t maxPixelCount();
// Whether a picture of width x height may be decoded (positive sides, within the limit).
bool pixelCountAllowed(int64_t width, int64_t height);
gfx::ColorSpacePtr profileOrSRGB(const QByteArray& icc, gfx::ColorSpace::Model wanted);
// Packs 8-bit RGB rows into opaque ARGB32 after matching from `from` into `to`.
class RgbRowPacker {
public:
    RgbRowPacker(const gfx::ColorSpacePtr& from, const gfx::ColorSpacePtr& to);
    void pack(const uint8_t* rgb, uint32_t* out, int width);

private:
    std::unique_ptr<gfx::ColorTransform> transform_;
    std::vector<uint8_t> scratch_;
};

} // namespace lumora::imageio::detail
