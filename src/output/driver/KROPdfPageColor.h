#pragma once

#include <QByteArray>
#include <QString>

#include "platform/gfx/ColorSpace.h"

#include <cstdint>

namespace lumora {

// The print PDF draws every page image in the book's colour space, but pages are drawn in RGB
// (sRGB when the book's profile is grey or CMYK). A page JPEG is therefore re-encoded into the
// profile's own space before it goes into the PDF, so the image's samples are what its ICC colour
// space says they are.
class KROPdfPageColor {
public:
    // The profile's component count when it is a usable grey (1) or CMYK (4) profile, 3 for an
    // RGB profile, 0 for none usable.
    static int profileComponents(const QByteArray& icc);
    // Rewrites the RGB JPEG at `path` in the space of `icc` (grey or CMYK), keeping its pixel size
    // and density; an RGB profile leaves the file as it is. False when the file cannot be read or
    // written, or the profile cannot serve. Safe to call from several threads at once.
    static bool convertToProfile(const QString& path, const QByteArray& icc);
    // The values (0 to 1) an sRGB colour of 0..255 components gets in a page image of the grey or
    // CMYK `book`: the page pictures' own conversion, so a text painted with them prints the same
    // ink as a shape of its colour. False for any other space.
    static bool pageValues(const gfx::ColorSpacePtr& book, const uint8_t rgb[3], double out[4]);
};

} // namespace lumora
