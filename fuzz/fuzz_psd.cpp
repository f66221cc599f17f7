// Feeds arbitrary bytes to the PSD reader: the whole picture and the thumbnail path, each as an
// image (fitted to a small size) and as the raw buffer. The picture limit is lowered so that a
// run explores the sections rather than sizes.
#include "platform/gfx/Image.h"
#include "platform/imageio/CPSD_Data.h"
#include "platform/imageio/ImageSource.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        lumora::imageio::ImageSource::setMaxPixelCount(int64_t(1) << 22);
        return true;
    }();
    (void)limited;
    using lumora::imageio::CPSD_Data;
    {
        CPSD_Data reader;
        std::vector<uint8_t> buffer;
        if (reader.Load(data, size, &buffer) == CPSD_Data::kOK &&
            buffer.size() != size_t(reader.header().nWidth) * reader.header().nHeight * reader.header().nChannels)
            __builtin_trap();
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        CPSD_Data reader;
        (void)reader.CreateImage(bytes, 48.0, nullptr, nullptr);
    }
    {
        CPSD_Data reader;
        (void)reader.CreateThumbnailImage(bytes, 48.0, nullptr, nullptr);
    }
    return 0;
}
