/*
 * Builds colours from 0..255 components, converts them between colour spaces, and loads the colour
 * space of the current book. The raw functions attach the numbers to an RGB space unchanged, the
 * drawing functions attach them to the pixel space, and the others convert so that the look is
 * kept. Failure travels as nullopt or a null pointer, so each step of a conversion checks the one
 * before. The HLS pair works on plain 0..1 numbers and knows no colour space, and the book
 * functions read the user defaults again on each call.
 */
#include "foundation/utils/KROUtilsColor.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

const QString kBookAttributesKey = QStringLiteral("BookAttributes");
const QString kColorSpaceFileKey = QStringLiteral("ColorSpaceFile");
const QString kColorSpaceKeyKey = QStringLiteral("ColorSpaceKey");

bool isRGB(const gfx::ColorSpacePtr& space)
{
    // A null space counts as not RGB.
    return space && space->model() == gfx::ColorSpace::Model::RGB;
}

// component × 255 in double, then single precision rounded half away from zero. Values beyond
// 0..1 (or not a number) would wrap in a 16-bit record, so they are kept to 0..255.
quint16 recordComponent(double component)
{
    // 0.5 gives 127.5 and is stored as 128; 1.2 gives 306 and is cut to 255.
    const float scaled = float(component * 255.0);
    if (!(scaled > 0.0f))
        return 0;
    return quint16(std::min(std::lround(scaled), 255L));
}

// Red, green and blue of an RGB space as they are. A grey or CMYK space has no red, green and
// blue of its own: the values the user picked (on an sRGB screen) are matched into it, so the
// book's space decides how they print.
std::optional<gfx::Color> rawColor(const gfx::ColorSpacePtr& space, double red, double green, double blue)
{
    if (!space)
        return std::nullopt;
    if (isRGB(space))
        return gfx::Color::rgb(space, red, green, blue, 1.0);
    return gfx::Color::rgb(gfx::ColorSpace::sRGB(), red, green, blue, 1.0).convertedTo(space);
}

// Value function of the HLS model at an integer hue.
double hlsValue(double m1, double m2, int hue)
{
    // The curve climbs from m1 to m2 over the first 60 degrees, stays at m2 until 180, falls back
    // by 240 and then rests at m1. With m1 = 0 and m2 = 1, hues 30 and 210 both give 0.5. Callers
    // must pass 0 to 360, as nothing wraps here.
    if (hue <= 59)
        return m1 + (m2 - m1) * hue / 60.0;
    if (hue <= 179)
        return m2;
    if (hue <= 239)
        return m1 + (m2 - m1) * (240 - hue) / 60.0;
    return m1;
}

} // namespace

gfx::ColorSpacePtr KROUtilsColor::newSRGBColorSpace()
{
    return gfx::ColorSpace::sRGB();
}

gfx::Color KROUtilsColor::colorInSRGBColorSpaceWithRed(double red, double green, double blue, double alpha)
{
    return gfx::Color::rgb(gfx::ColorSpace::sRGB(), red, green, blue, alpha);
}

std::optional<gfx::Color> KROUtilsColor::colorWithColorSpaceRawColor(const gfx::ColorSpacePtr& space,
                                                                     const ColorRGB& color)
{
    return rawColor(space, color.selectColorRed() / 255.0, color.selectColorGreen() / 255.0,
                    color.selectColorBlue() / 255.0);
}

std::optional<gfx::Color> KROUtilsColor::colorWithColorSpaceRawRGB(const gfx::ColorSpacePtr& space, RGBColor rgb)
{
    return rawColor(space, rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
}

gfx::ColorSpacePtr KROUtilsColor::drawingColorSpace(const gfx::ColorSpacePtr& space)
{
    return space ? gfx::pixelSpaceFor(space) : nullptr;
}

std::optional<gfx::Color> KROUtilsColor::drawingColorRawColor(const gfx::ColorSpacePtr& space, const ColorRGB& color)
{
    // Tested first because drawingColorSpace hands a null space back as null.
    if (!space)
        return std::nullopt;
    return gfx::Color::rgb(drawingColorSpace(space), color.selectColorRed() / 255.0, color.selectColorGreen() / 255.0,
                           color.selectColorBlue() / 255.0, 1.0);
}

std::optional<gfx::Color> KROUtilsColor::drawingColorRawRGB(const gfx::ColorSpacePtr& space, RGBColor rgb)
{
    if (!space)
        return std::nullopt;
    return gfx::Color::rgb(drawingColorSpace(space), rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0, 1.0);
}

std::optional<gfx::Color> KROUtilsColor::colorWithColorSpaceColor(const gfx::ColorSpacePtr& space,
                                                                  const gfx::Color& color)
{
    // Unlike the raw functions this changes the numbers, so that the colour looks the same in the
    // new space.
    return color.convertedTo(space);
}

RGBColor KROUtilsColor::rgbColorFromColorRGB(const ColorRGB& color)
{
    // No scaling is needed, since both types hold components on the 0..255 scale.
    return {quint16(color.selectColorRed()), quint16(color.selectColorGreen()), quint16(color.selectColorBlue())};
}

std::unique_ptr<ColorRGB> KROUtilsColor::colorRGBFromRGBColor(RGBColor rgb)
{
    return ColorRGB::colorRGBWithRed(rgb.red, rgb.green, rgb.blue);
}

RGBColor KROUtilsColor::rgbColorFromColor(const gfx::Color& color)
{
    gfx::Color rgbColor = color;
    // A grey or CMYK colour has no red, green and blue of its own: read them in device RGB.
    if (color.isValid() && !isRGB(color.colorSpace())) {
        // sRGB plays the part of device RGB. A colour already in an RGB space skips this and keeps
        // the numbers of its own space, so the record means little without knowing that space.
        const std::optional<gfx::Color> converted = color.convertedTo(gfx::ColorSpace::sRGB());
        if (!converted)
            return {};
        rgbColor = *converted;
    }
    return {recordComponent(rgbColor.component(0)), recordComponent(rgbColor.component(1)),
            recordComponent(rgbColor.component(2))};
}

std::unique_ptr<ColorRGB> KROUtilsColor::colorRGBFromColor(const gfx::Color& color)
{
    return colorRGBFromRGBColor(rgbColorFromColor(color));
}

std::optional<RGBColor> KROUtilsColor::rgbColorWithColorSpace(const gfx::ColorSpacePtr& newSpace, RGBColor rgb,
                                                              const gfx::ColorSpacePtr& oldSpace)
{
    // With equal profiles the numbers go back untouched, which spares them a conversion and its
    // rounding.
    if (newSpace && oldSpace && newSpace->sameProfileAs(*oldSpace))
        return rgb;
    // The record is read in the old space, matched into the new one and rounded to 0..255 again.
    // If the new space is grey or CMYK, the last step reads the result through sRGB.
    const std::optional<gfx::Color> old = colorWithColorSpaceRawRGB(oldSpace, rgb);
    if (!old)
        return std::nullopt;
    const std::optional<gfx::Color> converted = colorWithColorSpaceColor(newSpace, *old);
    if (!converted)
        return std::nullopt;
    return rgbColorFromColor(*converted);
}

std::unique_ptr<ColorRGB> KROUtilsColor::colorRgbWithColorSpace(const gfx::ColorSpacePtr& newSpace,
                                                                const ColorRGB& color,
                                                                const gfx::ColorSpacePtr& oldSpace)
{
    // The same steps as rgbColorWithColorSpace, but the caller gets a new object even when nothing
    // changes, and null on failure.
    if (newSpace && oldSpace && newSpace->sameProfileAs(*oldSpace))
        return color.copy();
    const std::optional<gfx::Color> old = colorWithColorSpaceRawColor(oldSpace, color);
    if (!old)
        return nullptr;
    const std::optional<gfx::Color> converted = colorWithColorSpaceColor(newSpace, *old);
    if (!converted)
        return nullptr;
    return colorRGBFromColor(*converted);
}

void KROUtilsColor::RGBtoHLS(double r, double g, double b, int* h, double* l, double* s)
{
    const double maxValue = std::max({r, g, b});
    const double minValue = std::min({r, g, b});
    const double lightness = (maxValue + minValue) * 0.5;
    int hue = 0;
    double saturation = 0.0;
    // Greys keep hue 0 and saturation 0; the formulas below would divide by a zero delta.
    if (maxValue != minValue) {
        const double delta = maxValue - minValue;
        double rawHue;
        // The largest component picks the base angle 0, 120 or 240, and the other two shift it by
        // up to 60 either way. (1, 0.5, 0) gives hue 30, lightness 0.5 and saturation 1.
        if (r == maxValue)
            rawHue = (g - b) * 60.0 / delta + 0.0;
        else if (g == maxValue)
            rawHue = (b - r) * 60.0 / delta + 120.0;
        else
            rawHue = (r - g) * 60.0 / delta + 240.0;
        // Whole degrees only, so a trip through HLS and back may alter a colour slightly. Reds
        // with more blue than green come out negative: (1, 0, 0.5) gives -30, stored as 330.
        hue = int(std::lround(float(rawHue)));
        if (hue < 0)
            hue += 360;
        // For components in 0..1 neither divisor can be zero here, because black and white have
        // equal components and never reach this line.
        saturation = lightness < 0.5 ? delta / (maxValue + minValue) : delta / (2.0 - maxValue - minValue);
    }
    if (h)
        *h = hue;
    if (l)
        *l = lightness;
    if (s)
        *s = saturation;
}

void KROUtilsColor::HLStoRGB(int h, double l, double s, double* r, double* g, double* b)
{
    double red = l, green = l, blue = l;
    if (s != 0.0) {
        // m2 is the highest component of the result and m1 the lowest, and their mean is the
        // lightness.
        const double m2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        // The remainder keeps the sign of h, so -30 stays -30 and needs the added turn to become
        // 330.
        int hue = h % 360;
        if (hue < 0)
            hue += 360;
        // Red reads the curve 120 degrees ahead of green and blue 120 behind, each wrapped to stay
        // within 0 to 360. Hue 30 with l = 0.5 and s = 1 has m1 = 0 and m2 = 1, and gives back (1,
        // 0.5, 0).
        red = hue <= 240 ? hlsValue(m1, m2, hue + 120) : hlsValue(m1, m2, hue - 240);
        green = hlsValue(m1, m2, hue);
        blue = hue >= 120 ? hlsValue(m1, m2, hue - 120) : hlsValue(m1, m2, hue + 240);
    }
    if (r)
        *r = red;
    if (g)
        *g = green;
    if (b)
        *b = blue;
}

QString KROUtilsColor::bookColorSpacePath(QString* outKey)
{
    const QVariantMap attributes = UserDefaults::standard().dictionary(kBookAttributesKey);
    // The key is written whether or not the path below is accepted.
    if (outKey)
        *outKey = attributes.value(kColorSpaceKeyKey).toString();
    // The name comes from outside: it may reach into sub-folders of the root, never out of it.
    const std::optional<QString> path = safeJoinPath(
        KROUtilsPaths::xmlRootFolderPath(), attributes.value(kColorSpaceFileKey).toString(), true);
    return path.value_or(QString());
}

gfx::ColorSpacePtr KROUtilsColor::copyCurrentBookColorSpace(QString* outKey)
{
    QString key;
    const QString path = bookColorSpacePath(&key);
    if (path.isEmpty())
        return nullptr;
    gfx::ColorSpacePtr space = newColorSpaceFromPath(path);
    // The caller's key changes only once the profile has loaded, so after a failure it still holds
    // its old value.
    if (space && outKey)
        *outKey = key;
    return space;
}

gfx::ColorSpacePtr KROUtilsColor::copyCurrentBookNSColorSpace(QString* outKey)
{
    // One colour-space type serves both the drawing contexts and the colour objects.
    return copyCurrentBookColorSpace(outKey);
}

gfx::ColorSpacePtr KROUtilsColor::newColorSpaceFromPath(const QString& path)
{
    return gfx::ColorSpace::fromICCFile(path);
}

gfx::ColorSpacePtr KROUtilsColor::newColorSpaceLength(const char* bytes, qint32 length)
{
    // The sign test matters: QByteArray takes a negative length to mean text ending in a zero byte
    // and would measure the data itself.
    if (!bytes || length <= 0)
        return nullptr;
    return gfx::ColorSpace::fromICCData(QByteArray(bytes, length));
}

std::optional<gfx::Color> CGColorCreateFromNSColor(const gfx::ColorSpacePtr& space, const gfx::Color& color)
{
    if (!isRGB(space))
        return std::nullopt;
    const std::optional<gfx::Color> device = color.convertedTo(gfx::ColorSpace::sRGB());
    if (!device)
        return std::nullopt;
    // The sRGB numbers are relabelled with the target space, not matched into it, and alpha is
    // kept. For a match that preserves the look, use colorWithColorSpaceColor.
    return gfx::Color::rgb(space, device->component(0), device->component(1), device->component(2),
                           device->alpha());
}

} // namespace lumora
