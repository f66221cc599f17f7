/*
 * Finds the pixel size of a picture without decoding it. The JPEG route walks the file segment by
 * segment and reads only a few bytes of each, while the HEIC route loads the whole file and takes
 * size and orientation from its parsed properties. Failure gives a default QSize, which is
 * invalid.
 */
#include "platform/imageio/KROImagePropertyInfo.h"

#include "platform/imageio/Codecs.h"

#include <QFile>

namespace lumora {

QSize KROImagePropertyInfo::getSizeByJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Walk the marker segments up to the first start-of-frame.
    const QByteArray head = file.read(2);
    if (head.size() != 2 || uint8_t(head[0]) != 0xFF || uint8_t(head[1]) != 0xD8)
        return {};
    for (;;) {
        QByteArray marker = file.read(2);
        if (marker.size() != 2 || uint8_t(marker[0]) != 0xFF)
            return {};
        uint8_t code = uint8_t(marker[1]);
        while (code == 0xFF) { // fill bytes
            const QByteArray next = file.read(1);
            if (next.size() != 1)
                return {};
            code = uint8_t(next[0]);
        }
        // These markers stand alone, with no length field; reading one would swallow the next
        // marker.
        if (code == 0xD8 || (code >= 0xD0 && code <= 0xD7) || code == 0x01)
            continue;
        if (code == 0xD9 || code == 0xDA)
            return {};
        const QByteArray len = file.read(2);
        if (len.size() != 2)
            return {};
        const int length = (uint8_t(len[0]) << 8) | uint8_t(len[1]);
        if (length < 2)
            return {};
        // C4, C8 and CC lie in the same range but do not start a frame.
        const bool isSof = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (isSof) {
            const QByteArray sof = file.read(5);
            if (sof.size() != 5)
                return {};
            // Byte 0 is the sample precision; height comes before width, high byte first: 0x0F
            // 0xA0 is 4000.
            const int h = (uint8_t(sof[1]) << 8) | uint8_t(sof[2]);
            const int w = (uint8_t(sof[3]) << 8) | uint8_t(sof[4]);
            if (w <= 0 || h <= 0)
                return {};
            return QSize(w, h);
        }
        // The length counts its own two bytes, already read: 16 skips 14 more.
        if (!file.seek(file.pos() + length - 2))
            return {};
    }
}

QSize KROImagePropertyInfo::getSizeByHeic(const QString& path, int* orientation)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const imageio::detail::ByteView view{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    const auto props = imageio::detail::heifProperties(view);
    if (!props || props->width <= 0 || props->height <= 0)
        return {};
    // Written only on success; a missing or out-of-range value is reported as 1, upright.
    if (orientation)
        *orientation = props->orientation >= 1 && props->orientation <= 8 ? props->orientation : 1;
    return QSize(props->width, props->height);
}

} // namespace lumora
