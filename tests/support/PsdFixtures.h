#pragma once

// Small Photoshop documents written by the tests themselves: header, colour-mode section,
// resource blocks, an empty layer section and raw or RLE image data.
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace lumora::testing {

inline void psdPut16(QByteArray& out, uint32_t v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

inline void psdPut32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// One "8BIM" resource block, name and data padded to even lengths.
inline QByteArray psdResource(uint16_t id, const QByteArray& data, const QByteArray& name = {})
{
    QByteArray out("8BIM");
    psdPut16(out, id);
    out += char(name.size());
    out += name;
    if ((name.size() + 1) % 2)
        out += '\0';
    psdPut32(out, uint32_t(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

// A thumbnail block (1036 by default) holding JFIF bytes.
inline QByteArray psdThumbnailResource(const QByteArray& jfif, int width, int height, uint16_t id = 1036)
{
    QByteArray data;
    psdPut32(data, 1); // JPEG RGB
    psdPut32(data, uint32_t(width));
    psdPut32(data, uint32_t(height));
    psdPut32(data, uint32_t((width * 24 + 31) / 32 * 4));
    psdPut32(data, uint32_t((width * 24 + 31) / 32 * 4 * height));
    psdPut32(data, uint32_t(jfif.size()));
    psdPut16(data, 24);
    psdPut16(data, 1);
    return psdResource(id, data + jfif);
}

// PackBits of one row, as the RLE image data stores it.
inline QByteArray psdPackBits(const uint8_t* row, int n)
{
    QByteArray out;
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out += char(uint8_t(257 - run));
            out += char(row[i]);
            i += run;
            continue;
        }
        int lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1]))
            ++lit;
        out += char(uint8_t(lit - 1));
        out.append(reinterpret_cast<const char*>(row + i), lit);
        i += lit;
    }
    return out;
}

struct PsdDocument {
    uint16_t channels = 3;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t depth = 8;
    uint16_t mode = 3; // RGB
    uint16_t compression = 0; // 0 raw, 1 RLE
    std::vector<uint8_t> planes; // channel after channel, width x height bytes each
    QByteArray colourModeData;
    QByteArray resources; // the blocks; the section length is computed
    QByteArray layers;    // the layer section's contents
    QByteArray imageDataOverride; // written instead of the encoded planes when not empty

    // Planes from a picture: red, green, blue and (with 4 channels) alpha, top row first.
    static PsdDocument fromImage(const QImage& picture, uint16_t channels = 3, uint16_t compression = 0)
    {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        PsdDocument d;
        d.channels = channels;
        d.width = uint32_t(argb.width());
        d.height = uint32_t(argb.height());
        d.compression = compression;
        const size_t plane = size_t(d.width) * d.height;
        d.planes.assign(plane * channels, 0);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = argb.pixel(x, y);
                const size_t i = size_t(y) * d.width + size_t(x);
                d.planes[i] = uint8_t(qRed(p));
                d.planes[plane + i] = uint8_t(qGreen(p));
                d.planes[2 * plane + i] = uint8_t(qBlue(p));
                if (channels >= 4)
                    d.planes[3 * plane + i] = uint8_t(qAlpha(p));
            }
        return d;
    }

    QByteArray imageData() const
    {
        QByteArray out;
        psdPut16(out, compression);
        if (compression == 0) {
            out.append(reinterpret_cast<const char*>(planes.data()), qsizetype(planes.size()));
        } else if (compression == 1) {
            QByteArray counts, rows;
            for (uint32_t c = 0; c < channels; ++c)
                for (uint32_t y = 0; y < height; ++y) {
                    const QByteArray packed =
                        psdPackBits(planes.data() + (size_t(c) * height + y) * width, int(width));
                    psdPut16(counts, uint32_t(packed.size()));
                    rows += packed;
                }
            out += counts + rows;
        }
        return out;
    }

    QByteArray bytes() const
    {
        QByteArray out("8BPS");
        psdPut16(out, 1);
        out += QByteArray(6, '\0');
        psdPut16(out, channels);
        psdPut32(out, height);
        psdPut32(out, width);
        psdPut16(out, depth);
        psdPut16(out, mode);
        psdPut32(out, uint32_t(colourModeData.size()));
        out += colourModeData;
        psdPut32(out, uint32_t(resources.size()));
        out += resources;
        psdPut32(out, uint32_t(layers.size()));
        out += layers;
        out += imageDataOverride.isEmpty() ? imageData() : imageDataOverride;
        return out;
    }
};

} // namespace lumora::testing
