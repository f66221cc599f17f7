// Feeds arbitrary bytes to the picture decoders: the full picture, a DCT-scaled thumbnail and the
// embedded one. The pixel limit is lowered so that a run explores formats rather than sizes (a
// megapixel picture still decodes, but inputs are no longer spent scaling larger ones down for
// the thumbnail); run with -malloc_limit_mb so an allocation beyond it is reported.
#include "platform/gfx/ColorSpace.h"
#include "platform/imageio/ImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        lumora::imageio::ImageSource::setMaxPixelCount(int64_t(1) << 20);
        return true;
    }();
    (void)limited;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto source = lumora::imageio::ImageSource::createWithData(bytes);
    if (!source)
        return 0;
    (void)source->createImage();
    lumora::imageio::ImageSource::ThumbnailOptions options;
    options.maxPixelSize = 64;
    options.fromImageIfAbsent = true;
    options.withTransform = true;
    (void)source->createThumbnail(options);
    return 0;
}
