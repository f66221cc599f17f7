#pragma once

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Color.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumora::objectcolor {

// A platform colour in a keyed archive: its space (sRGB by flag, else the profile) and its
// components and alpha as doubles.
inline void encodeColor(KeyedArchiver& coder, const gfx::Color& color, const QString& key)
{
    coder.encodeObjectWith(key, [&](KeyedArchiver& nested) {
        const bool srgb = !color.colorSpace() || color.colorSpace()->isSRGB();
        nested.encodeBool(srgb, QStringLiteral("sRGB"));
        if (!srgb)
            nested.encodeBytes(color.colorSpace()->iccData(), QStringLiteral("profile"));
        nested.encodeInt32(color.componentCount(), QStringLiteral("count"));
        for (int i = 0; i < color.componentCount(); ++i)
            nested.encodeDouble(color.component(i), QStringLiteral("c%1").arg(i));
        nested.encodeDouble(color.alpha(), QStringLiteral("alpha"));
    });
}

// Untrusted input: a bad profile reads as sRGB, components are kept within 0 to 1.
inline gfx::Color decodeColor(const KeyedUnarchiver& coder, const QString& key, const gfx::Color& fallback)
{
    const KeyedUnarchiver* nested = coder.decodeObject(key);
    if (!nested)
        return fallback;
    gfx::ColorSpacePtr space;
    if (!nested->decodeBool(QStringLiteral("sRGB")))
        space = gfx::ColorSpace::fromICCData(nested->decodeBytes(QStringLiteral("profile")));
    if (!space)
        space = gfx::ColorSpace::sRGB();
    const auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    double c[4] = {0, 0, 0, 0};
    const int count = std::clamp<int>(nested->decodeInt32(QStringLiteral("count")), 0, 4);
    for (int i = 0; i < count; ++i)
        c[i] = unit(nested->decodeDouble(QStringLiteral("c%1").arg(i)));
    const double alpha = nested->containsValueForKey(QStringLiteral("alpha"))
                             ? unit(nested->decodeDouble(QStringLiteral("alpha")))
                             : 1.0;
    return gfx::Color(space, {c[0], c[1], c[2], c[3]}, alpha);
}

// Grey and CMYK books draw their colours in sRGB; an archive made when they were drawn in the
// book's space is drawn from its 0..255 value (an sRGB colour) instead.
inline void drawInPixels(gfx::Color& color, const ColorRGB* value)
{
    if (!value || !color.colorSpace() || color.colorSpace()->model() == gfx::ColorSpace::Model::RGB)
        return;
    color = gfx::Color::rgb(gfx::ColorSpace::sRGB(), value->selectColorRed() / 255.0, value->selectColorGreen() / 255.0,
                            value->selectColorBlue() / 255.0, color.alpha());
}

inline void encodeColorRGB(KeyedArchiver& coder, const ColorRGB* color, const QString& key)
{
    if (color)
        coder.encodeObjectWith(key, [&](KeyedArchiver& nested) { color->encodeWithCoder(nested); });
}

inline std::unique_ptr<ColorRGB> decodeColorRGB(const KeyedUnarchiver& coder, const QString& key)
{
    const KeyedUnarchiver* nested = coder.decodeObject(key);
    return nested ? ColorRGB::initWithCoder(*nested) : nullptr;
}

// "AppMenuColorRGB" travels in attribute dictionaries as the colour's "red", "green", "blue"
// entries (a copy, never the object itself).
inline QVariant colorRGBAttribute(const ColorRGB* color)
{
    return color ? QVariant(color->archiveValues()) : QVariant();
}

inline std::unique_ptr<ColorRGB> colorRGBFromAttribute(const QVariant& value)
{
    if (!value.isValid() || value.isNull() || value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    return ColorRGB::fromArchiveValues(value.toMap());
}

// Takes a colour attribute as the object's 0..255 value and its drawing colour for `space`; false,
// with nothing changed, for no colour. The drawing colour stays when it cannot be made.
inline bool takeColorAttribute(const QVariant& attribute, const gfx::ColorSpacePtr& space, gfx::Color& color,
                               std::unique_ptr<ColorRGB>& value)
{
    std::unique_ptr<ColorRGB> taken = colorRGBFromAttribute(attribute);
    if (!taken)
        return false;
    value = std::move(taken);
    if (std::optional<gfx::Color> c = KROUtilsColor::drawingColorRawColor(space, *value))
        color = *c;
    return true;
}

// Moves an object's drawing colour into the drawing space of `space` and keeps its 0..255 value in step with it.
// Nothing changes when there is no value or the conversion fails.
inline void convertIntoSpace(const gfx::ColorSpacePtr& space, gfx::Color& color, std::unique_ptr<ColorRGB>& value)
{
    if (!value)
        return;
    if (std::optional<gfx::Color> c = KROUtilsColor::colorWithColorSpaceColor(KROUtilsColor::drawingColorSpace(space), color)) {
        color = *c;
        value = KROUtilsColor::colorRGBFromColor(*c);
    }
}

} // namespace lumora::objectcolor
