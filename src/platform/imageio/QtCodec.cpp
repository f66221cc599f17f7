// BMP and GIF go through Qt's readers.
#include "platform/imageio/Codecs.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdint>

namespace lumora::imageio::detail {

std::optional<ImageProperties> qtProperties(ByteView bytes)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data), qsizetype(bytes.size));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    ImageProperties p;
    p.type = sniff(bytes);
    p.width = size.width();
    p.height = size.height();
    p.colorModel = QStringLiteral("RGB");
    p.depth = 8;
    return p;
}

std::unique_ptr<gfx::Image> qtDecode(ByteView bytes, const gfx::ColorSpacePtr& target)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data), qsizetype(bytes.size));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!pixelCountAllowed(size.width(), size.height()))
        return nullptr;
    // A GIF whose screen looks implausibly large for its frames tells the frames' size here, yet
    // decodes to the whole screen: the limit holds for what is made, and Qt refuses an allocation
    // beyond it before filling a pixel.
    const int64_t limitMb = (std::min(maxPixelCount(), INT64_MAX / 8) * 4 + (1 << 20) - 1) >> 20;
    if (limitMb < reader.allocationLimit())
        reader.setAllocationLimit(int(limitMb));
    const QImage image = reader.read();
    if (image.isNull() || !pixelCountAllowed(image.width(), image.height()))
        return nullptr;
    auto out = gfx::Image::fromQImage(image, gfx::ColorSpace::sRGB());
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    if (out && !to->isSRGB())
        return out->convertedTo(to);
    return out;
}

} // namespace lumora::imageio::detail
