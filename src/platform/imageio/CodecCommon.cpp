/*
 * Names a file's format from its leading bytes and gives the decoders one size limit, one choice
 * of profile and one way to pack RGB rows. The size check and the profile choice keep no state.
 * The row packer is built once for a pair of colour spaces, then fed row after row through one
 * scratch buffer.
 */
#include "platform/imageio/Codecs.h"

#include "platform/imageio/ImageSource.h"

#include <cstring>

namespace lumora::imageio::detail {

FileType sniff(ByteView b)
{
    auto starts = [&](const char* magic, size_t n, size_t at = 0) {
        return b.size >= at + n && std::memcmp(b.data + at, magic, n) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return FileType::JPEG;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return FileType::PNG;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return FileType::TIFF;
    // The major brand is bytes 8 to 11, after the box size and type, hence the 12 bytes needed.
    if (starts("ftyp", 4, 4) && b.size >= 12) {
        static const char* brands[] = {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif"};
        for (const char* brand : brands)
            if (std::memcmp(b.data + 8, brand, 4) == 0)
                return FileType::HEIC;
    }
    if (starts("BM", 2))
        return FileType::BMP;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return FileType::GIF;
    if (starts("8BPS", 4))
        return FileType::PSD;
    return FileType::Unknown;
}

int64_t maxPixelCount() { return ImageSource::maxPixelCount(); }

bool pixelCountAllowed(int64_t width, int64_t height)
{
    // Dividing keeps width * height from overflowing: with a limit of 100 and a height of 30,
    // widths up to 3 pass.
    return width > 0 && height > 0 && width <= maxPixelCount() / height;
}

gfx::ColorSpacePtr profileOrSRGB(const QByteArray& icc, gfx::ColorSpace::Model wanted)
{
    if (!icc.isEmpty()) {
        auto space = gfx::ColorSpace::fromICCData(icc);
        if (space && space->model() == wanted)
            return space;
    }
    // Models other than RGB have no fallback, so callers must expect null.
    return wanted == gfx::ColorSpace::Model::RGB ? gfx::ColorSpace::sRGB() : nullptr;
}

RgbRowPacker::RgbRowPacker(const gfx::ColorSpacePtr& from, const gfx::ColorSpacePtr& to)
{
    if (from && to && !from->sameProfileAs(*to)) {
        transform_ = std::make_unique<gfx::ColorTransform>(from, to);
        // Without a transform, pack keeps the colours as they are.
        if (!transform_->isValid())
            transform_.reset();
    }
}

void RgbRowPacker::pack(const uint8_t* rgb, uint32_t* out, int width)
{
    if (transform_) {
        scratch_.resize(size_t(width) * 3);
        transform_->apply(rgb, scratch_.data(), width);
        rgb = scratch_.data();
    }
    for (int x = 0; x < width; ++x, rgb += 3)
        out[x] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

} // namespace lumora::imageio::detail
