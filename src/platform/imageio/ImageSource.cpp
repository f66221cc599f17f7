/*
 * Turns picture bytes into properties, full images and thumbnails, choosing the decoder by the
 * type found in the bytes themselves. Creation only recognises the type; the header is parsed at
 * the first call that needs it and the result is kept. Decoding consults that result first, so a
 * picture with an unreadable header gives no image. Thumbnails try an embedded preview if asked,
 * then a reduced decode, then scaling, and are turned upright last. The pixel limit is
 * process-wide, not per source.
 */
#include "platform/imageio/ImageSource.h"

#include "platform/gfx/Resampler.h"
#include "platform/imageio/CPSD_Data.h"
#include "platform/imageio/Codecs.h"
#include "platform/imageio/Orientation.h"
#include "platform/UserDefaults.h"

#include <QFile>

#include <cairo.h>

#include <atomic>
#include <bit>
#include <cmath>

namespace lumora::imageio {

using detail::ByteView;

namespace {
// The result only points into the array, so the array must outlive it and stay unmodified
// meanwhile.
ByteView view(const QByteArray& b) { return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())}; }

// A PSD's header as stored, also for documents the reader refuses (so that their colour model
// and depth can be told).
std::optional<ImageProperties> psdProperties(ByteView b)
{
    const auto header = CPSD_Data::PeekHeader(b.data, b.size);
    if (!header)
        return std::nullopt;
    ImageProperties p;
    p.type = FileType::PSD;
    // The stored sizes are unsigned 32-bit: capping keeps a value such as 4294967295 from turning
    // negative as an int; it becomes 2147483647.
    p.width = int(std::min<uint32_t>(header->nWidth, INT32_MAX));
    p.height = int(std::min<uint32_t>(header->nHeight, INT32_MAX));
    p.depth = header->nBitsPerPixel;
    switch (header->nColourMode) {
    case 1: p.colorModel = QStringLiteral("Gray"); break;
    case 3: p.colorModel = QStringLiteral("RGB"); break;
    case 4: p.colorModel = QStringLiteral("CMYK"); break;
    case 9: p.colorModel = QStringLiteral("Lab"); break;
    default: break;
    }
    p.hasAlpha = header->nColourMode == 3 && header->nChannels >= 4;
    return p;
}
} // namespace

std::unique_ptr<ImageSource> ImageSource::createWithFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    return createWithData(file.readAll());
}

std::unique_ptr<ImageSource> ImageSource::createWithData(const QByteArray& bytes)
{
    const FileType type = detail::sniff(view(bytes));
    if (type == FileType::Unknown)
        return nullptr;
    std::unique_ptr<ImageSource> source(new ImageSource);
    source->bytes_ = bytes;
    source->type_ = type;
    return source;
}

namespace {
std::atomic<int64_t> maxPixelCountSet{0};
} // namespace

void ImageSource::setMaxPixelCount(int64_t pixels)
{
    maxPixelCountSet = std::max<int64_t>(0, pixels);
}

int64_t ImageSource::maxPixelCount()
{
    // One read of the atomic serves both the test and the result, so a setter on another thread
    // cannot slip a 0 in between.
    if (const int64_t set = maxPixelCountSet)
        return set;
    const qint64 preferred = UserDefaults::standard().integer(QString::fromLatin1(kMaxPixelCountKey));
    return preferred > 0 ? preferred : kDefaultMaxPixelCount;
}

FileType ImageSource::typeOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileType::Unknown;
    // The temporary array lives until the full expression ends, which keeps the view valid during
    // the call.
    return detail::sniff(view(file.read(16)));
}

const std::optional<ImageProperties>& ImageSource::properties() const
{
    if (!propertiesRead_) {
        // Marked before parsing, so a header that fails once is not parsed again: later calls
        // return the same empty optional. The cache is written without a lock, although the method
        // is const.
        propertiesRead_ = true;
        const ByteView b = view(bytes_);
        switch (type_) {
        case FileType::JPEG: properties_ = detail::jpegProperties(b); break;
        case FileType::PNG: properties_ = detail::pngProperties(b); break;
        case FileType::TIFF: properties_ = detail::tiffProperties(b); break;
        case FileType::HEIC: properties_ = detail::heifProperties(b); break;
        case FileType::BMP:
        case FileType::GIF: properties_ = detail::qtProperties(b); break;
        case FileType::PSD: properties_ = psdProperties(b); break;
        case FileType::Unknown: break;
        }
    }
    return properties_;
}

std::unique_ptr<gfx::Image> ImageSource::decode(const gfx::ColorSpacePtr& target, int eighths,
                                                bool heifThumbnail) const
{
    // The header read once for the properties decides: an unreadable or too large picture is
    // refused without a second parse (a HEIF thumbnail is checked by its own size).
    const auto& props = properties();
    if (!props || (!heifThumbnail && !detail::pixelCountAllowed(props->width, props->height)))
        return nullptr;
    const ByteView b = view(bytes_);
    switch (type_) {
    case FileType::JPEG: return detail::jpegDecodeEighths(b, target, eighths);
    case FileType::PNG: return detail::pngDecode(b, target);
    case FileType::TIFF: return detail::tiffDecode(b, target);
    case FileType::HEIC: return detail::heifDecode(b, target, heifThumbnail);
    case FileType::BMP:
    case FileType::GIF: return detail::qtDecode(b, target);
    case FileType::PSD: {
        CPSD_Data reader;
        auto image = reader.CreateImage(bytes_, std::nullopt, nullptr, nullptr);
        const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
        // The PSD reader is not given the target, so matching happens here, while the other
        // decoders receive it directly. An image without a colour space is returned unconverted.
        if (image && image->colorSpace() && !image->colorSpace()->sameProfileAs(*to))
            return image->convertedTo(to);
        return image;
    }
    case FileType::Unknown: break;
    }
    return nullptr;
}

std::unique_ptr<gfx::Image> ImageSource::createImage(const gfx::ColorSpacePtr& target) const
{
    return decode(target, 8, false);
}

QByteArray ImageSource::embeddedThumbnailData() const
{
    if (type_ == FileType::PSD) {
        CPSD_Data reader;
        bool found = false;
        if (reader.LoadThumbnail(view(bytes_).data, size_t(bytes_.size()), nullptr, &found) != CPSD_Data::kOK || !found)
            return {};
        return reader.thumbnailJfif();
    }
    if (type_ != FileType::JPEG && type_ != FileType::TIFF)
        return {};
    // The EXIF reader fills properties as well; they go into a throwaway object so the cached ones
    // stay untouched.
    ImageProperties scratch;
    QByteArray thumb;
    detail::readExif(view(bytes_), scratch, &thumb);
    return thumb;
}

std::unique_ptr<gfx::Image> ImageSource::scaleToFit(const gfx::Image& image, int maxPixelSize)
{
    const int w = image.width(), h = image.height();
    if (maxPixelSize <= 0 || (w <= maxPixelSize && h <= maxPixelSize))
        return image.copy();
    // The longer side sets the scale: 4000 x 3000 to fit 1000 gives 0.25 and 1000 x 750. For 10000
    // x 3 to fit 100 the height would round to 0, hence the minimum of 1.
    const double scale = double(maxPixelSize) / std::max(w, h);
    const int nw = std::max(1, int(std::lround(w * scale))), nh = std::max(1, int(std::lround(h * scale)));
    if (image.format() != gfx::Image::Format::ARGB32) {
        auto src = image.toARGB32();
        return src ? gfx::Resampler::resize(*src, nw, nh) : nullptr;
    }
    auto out = gfx::Resampler::resize(image, nw, nh);
    return out;
}

std::unique_ptr<gfx::Image> ImageSource::createThumbnail(const ThumbnailOptions& options,
                                                         const gfx::ColorSpacePtr& target) const
{
    const auto& props = properties();
    if (!props)
        return nullptr;
    const int orientation = props->orientation ? props->orientation : props->tiffOrientation;
    std::unique_ptr<gfx::Image> image;
    const bool useEmbedded = options.fromImageIfAbsent && !options.fromImageAlways;
    if (useEmbedded) {
        const QByteArray thumb = embeddedThumbnailData();
        if (!thumb.isEmpty())
            image = detail::jpegDecode(view(thumb), target, 1);
    }
    // A preview that fails to decode is treated like a missing one: the picture itself is decoded
    // instead.
    if (!image) {
        int eighths = 8;
        if (type_ == FileType::JPEG && options.maxPixelSize > 0) {
            const int longest = std::max(props->width, props->height);
            if (options.decodeAtLeastMaxPixelSize) {
                // Output: the smallest DCT scale in eighths that still leaves the asked size,
                // never above the picture's own, taken up to the next of 1/8, 2/8, 4/8 and 8/8:
                // libjpeg-turbo has vector inverse DCTs for those only, and decoding at 6/8 (with
                // its chroma at 12 x 12) takes about 1.5 times as long as at 8/8. The resampler
                // makes up the larger reduction for less.
                eighths = std::min(8, detail::jpegScaleEighths(longest, options.maxPixelSize));
                // For a 4000 pixel side, 1800 asked gives 4 eighths (2000 pixels) and stays 4;
                // 2400 asked gives 5, taken up to 8. After the cap at 8 the rounding cannot pass
                // 8.
                eighths = int(std::bit_ceil(unsigned(eighths)));
            } else {
                // The largest halving that still leaves at least the asked size: the resampler
                // takes it from there.
                int denom = 1;
                // Tests the next halving, rounded up, before taking it. With 4000 and 900 asked,
                // 2000 and 1000 pass and 500 does not, so denom ends at 4 and eighths at 2.
                while (denom < 8 && (longest + 2 * denom - 1) / (2 * denom) >= options.maxPixelSize)
                    denom *= 2;
                eighths = 8 / denom;
            }
        }
        // embeddedThumbnailData gives nothing for HEIC, so the file's own thumbnail is requested
        // from the decoder here. Only the JPEG branch of decode uses eighths.
        image = decode(target, eighths, useEmbedded && type_ == FileType::HEIC);
    }
    if (!image)
        return nullptr;
    if (options.maxPixelSize > 0 && !options.decodeAtLeastMaxPixelSize &&
        (image->width() > options.maxPixelSize || image->height() > options.maxPixelSize))
        image = scaleToFit(*image, options.maxPixelSize);
    // Turning comes last, so it handles the reduced picture; the longer side keeps its length
    // either way, so the size limit still holds. Orientation 1 is already upright.
    if (image && options.withTransform && orientation > 1 && orientation <= 8)
        image = Orientation::apply(*image, orientation);
    return image;
}

} // namespace lumora::imageio
