#pragma once

#include "platform/gfx/ColorSpace.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageProperties.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace lumora::imageio {

// A picture file opened for reading: its type, the properties of its first image, the full image
// and thumbnails. The bytes are read once; every operation is bounds-checked and gives nothing for
// a file it cannot read. One source is used by one thread at a time; sources share nothing.
class ImageSource {
public:
    struct ThumbnailOptions {
        // Longest side of the thumbnail in pixels (the picture is never enlarged); 0: the picture's own size.
        int maxPixelSize = 0;
        // Use the thumbnail embedded in the file when there is one (taken as it is, even when small),
        // otherwise make one from the picture.
        bool fromImageIfAbsent = false;
        // Always make the thumbnail from the picture.
        bool fromImageAlways = false;
        // Turn the thumbnail upright by the file's orientation.
        bool withTransform = false;
        // For output: decode at the smallest DCT scale (any M/8) that still leaves maxPixelSize
        // on the longer side, and scale no further (the drawing resamples once, to the size it
        // draws).
        bool decodeAtLeastMaxPixelSize = false;
    };

    static std::unique_ptr<ImageSource> createWithFile(const QString& path);
    static std::unique_ptr<ImageSource> createWithData(const QByteArray& bytes);
    static FileType typeOfFile(const QString& path);

    FileType type() const { return type_; }
    // Nothing when the header cannot be read.
    const std::optional<ImageProperties>& properties() const;
    // The full picture in its stored orientation, matched into `target` (sRGB when null).
    std::unique_ptr<gfx::Image> createImage(const gfx::ColorSpacePtr& target = {}) const;
    std::unique_ptr<gfx::Image> createThumbnail(const ThumbnailOptions& options,
                                                const gfx::ColorSpacePtr& target = {}) const;
    // The JPEG bytes of the EXIF thumbnail; empty without one.
    QByteArray embeddedThumbnailData() const;

    // The largest picture (width x height) decoded; larger ones give no image. The setter wins
    // (0 returns to the user default "ImageMaxPixelCount", else 2^28).
    static constexpr const char* kMaxPixelCountKey = "ImageMaxPixelCount";
    static constexpr int64_t kDefaultMaxPixelCount = int64_t(1) << 28;
    static void setMaxPixelCount(int64_t pixels);
    static int64_t maxPixelCount();

    // Scales down to fit maxPixelSize on the longer side with the print-quality resampler (box
    // steps by two first, so the cost stays near one pass over the picture); a copy when it
    // already fits.
    static std::unique_ptr<gfx::Image> scaleToFit(const gfx::Image& image, int maxPixelSize);

private:
    ImageSource() = default;
    // eighths: the JPEG DCT scale, eighths/8 (8 for the picture's own size).
    std::unique_ptr<gfx::Image> decode(const gfx::ColorSpacePtr& target, int eighths, bool heifThumbnail) const;

    QByteArray bytes_;
    FileType type_ = FileType::Unknown;
    mutable bool propertiesRead_ = false;
    mutable std::optional<ImageProperties> properties_;
};

} // namespace lumora::imageio
