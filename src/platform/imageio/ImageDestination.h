#pragma once

#include "platform/gfx/Image.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace lumora::imageio {

// Writes pictures. Files are replaced atomically: a failed write leaves any previous file intact.
class ImageDestination {
public:
    struct Options {
        // JPEG quality 0..1 (0.99 → IJG 99 with 4:2:0 sampling, baseline).
        double quality = 0.99;
        // Resolution in dots per inch (JFIF density unit 1, PNG pHYs, TIFF resolution); 0: none
        // (JPEG then keeps the JFIF defaults: unit 0, density 1).
        int dpi = 0;
        // EXIF tags by exiv2 key and text value ("Exif.Image.Orientation" → "6").
        QVariantMap exif;
        // TIFF only: orientation tag 1..8 (0: none written).
        int tiffOrientation = 0;
        // Embed the image's ICC profile.
        bool embedProfile = true;
    };

    // Encoded bytes; empty on failure. JPEG drops alpha (premultiplied values, i.e. over black).
    static QByteArray encodeJPEG(const gfx::Image& image, const Options& options);
    static QByteArray encodePNG(const gfx::Image& image, const Options& options);
    static QByteArray encodeTIFF(const gfx::Image& image, const Options& options);

    static bool writeJPEG(const gfx::Image& image, const QString& path, const Options& options);
    static bool writePNG(const gfx::Image& image, const QString& path, const Options& options);
    static bool writeTIFF(const gfx::Image& image, const QString& path, const Options& options);
    // Encoded bytes into `path` atomically (the old file stays on failure); false for none.
    static bool save(const QByteArray& bytes, const QString& path);
};

} // namespace lumora::imageio
