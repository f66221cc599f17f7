#pragma once

#include "platform/gfx/Geometry.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace lumora {

namespace gfx {
class Image;
}

// The page JPEG of the print data and of the JPEG exports: baseline, quality 0.99, the bitmap's
// pixels in the book's colour space, with TIFF resolution and software tags and the Exif colour
// space. Readers of the page JPEG (the PDF writer) take the page resolution from the JFIF density
// at bytes 13 to 17, which therefore always holds the page's dpi in dots per inch.
class KROPageJpegWriter {
public:
    static constexpr float kQuality = 0.99f;

    // The encoded page, empty when the bitmap cannot be encoded. `colorSpaceName` is the book's
    // colour-space key: "srgb" in any case gives Exif colour space 1, anything else 65535.
    static QByteArray encode(const gfx::Image& bitmap, double dpi, const QString& colorSpaceName);
    // Writes the density into a JFIF 1.1 header (unit 1, the dpi truncated, 16-bit big-endian);
    // false, with the bytes unchanged, for any other header.
    static bool patchJfifDensity(QByteArray& jpeg, double dpi);
    // Encodes and replaces the file atomically.
    static bool write(const gfx::Image& bitmap, const QString& path, double dpi, const QString& colorSpaceName);
    // Encodes and writes the file plainly, with no rename and no sync to disk: for the page files
    // of a print run's private folder, which the PDF writer reads back and removes.
    static bool writeRunFile(const gfx::Image& bitmap, const QString& path, double dpi,
                             const QString& colorSpaceName);

    // --- export sizes ---
    // The scale of an export from a system-settings section with "WIDTH" and "HEIGHT" (a number
    // and a unit each) for a picture of `base` pixels: both "pixel" (any case) fit the picture
    // into that size, both "%" scale by the smaller percentage, either clamped to [0.01, 10]; any
    // other combination, a missing key included, is 1.
    static double exportFactor(const QVariantMap& section, gfx::Size base);
    // "JPEG_" and the upper-cased user-default language id ("JPEG_JA").
    static QString exportSectionName();
    // The section of the system settings; empty when there is none.
    static QVariantMap systemSettingSection(const QString& name);
};

} // namespace lumora
