// BMP and GIF go through Qt's readers.
#include "platform/imageio/Codecs.h"

#include <QBuffer>
#include <QImageReader>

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
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    auto out = gfx::Image::fromQImage(image, gfx::ColorSpace::sRGB());
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    if (out && !to->isSRGB())
        return out->convertedTo(to);
    return out;
}

} // namespace lumora::imageio::detail
