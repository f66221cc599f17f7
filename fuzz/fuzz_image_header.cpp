// Feeds arbitrary bytes to the picture header readers: type sniffing, properties with EXIF, the
// embedded thumbnail and the path-based size readers.
#include "FuzzFile.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/KROImagePropertyInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        lumora::imageio::ImageSource::setMaxPixelCount(int64_t(1) << 22);
        return true;
    }();
    (void)limited;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto source = lumora::imageio::ImageSource::createWithData(bytes)) {
        if (const auto& props = source->properties()) {
            (void)props->exif.size();
            (void)props->iccProfile.size();
        }
        (void)source->embeddedThumbnailData();
    }
    const QString path = lumora::fuzz::scratchFile(data, size, ".img");
    (void)lumora::imageio::ImageSource::typeOfFile(path);
    (void)lumora::KROImagePropertyInfo::getSizeByJpeg(path);
    int orientation = 0;
    (void)lumora::KROImagePropertyInfo::getSizeByHeic(path, &orientation);
    return 0;
}
