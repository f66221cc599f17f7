#pragma once

#include "foundation/color/RGBColor.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ColorSpace.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace lumora {

class ColorRGB;

// Colour values, colour records and platform colours in colour spaces; RGB <-> HLS for the
// colour window; the current book's colour space.
struct KROUtilsColor {
    // --- conversion ---
    static gfx::ColorSpacePtr newSRGBColorSpace();
    static gfx::Color colorInSRGBColorSpaceWithRed(double red, double green, double blue, double alpha);
    // Components ÷ 255 taken as they are in an RGB `space`, alpha 1; in a grey or CMYK space the
    // sRGB colour of those components matched into it. Nothing without a space or when the
    // matching fails.
    static std::optional<gfx::Color> colorWithColorSpaceRawColor(const gfx::ColorSpacePtr& space,
                                                                 const ColorRGB& color);
    static std::optional<gfx::Color> colorWithColorSpaceRawRGB(const gfx::ColorSpacePtr& space, RGBColor rgb);
    // The space a page of a book in `space` is drawn in: an RGB space itself; for a grey or CMYK
    // book sRGB, where the user picked the colours. Its page picture is converted into the
    // book's space once, for print, and the screen shows that print's proof.
    static gfx::ColorSpacePtr drawingColorSpace(const gfx::ColorSpacePtr& space);
    // Components ÷ 255 as they are drawn on a page of a book in `space`: in drawingColorSpace,
    // alpha 1. Nothing without a space.
    static std::optional<gfx::Color> drawingColorRawColor(const gfx::ColorSpacePtr& space, const ColorRGB& color);
    static std::optional<gfx::Color> drawingColorRawRGB(const gfx::ColorSpacePtr& space, RGBColor rgb);
    // The colour matched into `space`; nothing when the conversion fails.
    static std::optional<gfx::Color> colorWithColorSpaceColor(const gfx::ColorSpacePtr& space,
                                                              const gfx::Color& color);

    static RGBColor rgbColorFromColorRGB(const ColorRGB& color);
    static std::unique_ptr<ColorRGB> colorRGBFromRGBColor(RGBColor rgb);
    // First three components × 255, rounded through single precision (halves away from zero).
    static RGBColor rgbColorFromColor(const gfx::Color& color);
    static std::unique_ptr<ColorRGB> colorRGBFromColor(const gfx::Color& color);

    // The record taken in `oldSpace`, matched into `newSpace` and rounded back. Nothing when
    // either space is missing or the conversion fails.
    static std::optional<RGBColor> rgbColorWithColorSpace(const gfx::ColorSpacePtr& newSpace, RGBColor rgb,
                                                          const gfx::ColorSpacePtr& oldSpace);
    static std::unique_ptr<ColorRGB> colorRgbWithColorSpace(const gfx::ColorSpacePtr& newSpace,
                                                            const ColorRGB& color,
                                                            const gfx::ColorSpacePtr& oldSpace);

    // r, g, b in 0..1 -> hue 0..359, lightness and saturation 0..1. Null out pointers are skipped.
    static void RGBtoHLS(double r, double g, double b, int* h, double* l, double* s);
    static void HLStoRGB(int h, double l, double s, double* r, double* g, double* b);

    // --- the book's colour space ---
    // The root folder of definition files joined with "BookAttributes"/"ColorSpaceFile"; empty
    // when no name is set or the name would leave the folder. Writes "ColorSpaceKey" to `outKey`
    // when given.
    static QString bookColorSpacePath(QString* outKey);
    // The current book's profile as a colour space; nothing when there is none or it cannot be
    // read. `outKey` is written only when a space was made.
    static gfx::ColorSpacePtr copyCurrentBookColorSpace(QString* outKey);
    static gfx::ColorSpacePtr copyCurrentBookNSColorSpace(QString* outKey);
    static gfx::ColorSpacePtr newColorSpaceFromPath(const QString& path);
    // Made straight from the bytes; nothing for a null pointer, a negative length or bad data.
    static gfx::ColorSpacePtr newColorSpaceLength(const char* bytes, qint32 length);
};

// `color` matched into device RGB, its red, green, blue and alpha used as the components of a
// colour in `space`. Nothing without an RGB space or when the conversion fails.
std::optional<gfx::Color> CGColorCreateFromNSColor(const gfx::ColorSpacePtr& space, const gfx::Color& color);

} // namespace lumora
