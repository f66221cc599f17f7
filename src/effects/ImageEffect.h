#pragma once

#include "effects/Channelmixer.h"
#include "foundation/color/RGBColor.h"
#include "platform/gfx/ColorSpace.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// The effect values a drawing object carries: drop shadow (kind 0), key line (1), tone (2),
// overlay (3) and transparency (4, "invisible"), each with a state (1 on, 0 off, -1 leave
// unchanged) and a may-be-set flag, plus the value table with min, max and default per value.
class ImageEffect {
public:
    enum Kind { DropShadow = 0, KeyLine = 1, Tone = 2, Overlay = 3, Invisible = 4 };

    ImageEffect();
    ImageEffect(const ImageEffect& other);
    ImageEffect& operator=(const ImageEffect& other);

    double dropShadowSize = 0, dropShadowRange = 0, dropShadowAlpha = 0, dropShadowSpread = 0, dropShadowAngles = 0;
    RGBColor keylineColor;
    double keyLineWidth = 0;
    double toneColorExposure = 0, toneColorGamma = 0, toneColorTone = 0, toneColorColor = 0, toneColorBright = 0,
           toneColorContrust = 0, toneColorSharpe = 0;
    bool toneColorUnify = false;
    RGBColor overlayColor;
    double overlayApplyRate = 0;
    bool overlayIsGradation = false;
    double overlayAngles = 0, overlayGradationRate = 0, overlayFadeinRate = 0;
    double invisibleApplyRate = 0;
    bool invisibleIsGradation = false;
    double invisibleAngles = 0, invisibleGradationRate = 0, invisibleFadeinRate = 0;
    int64_t isEnableDropShadow = 0, isEnableKeyLine = 0, isEnableTone = 0, isEnableOverlay = 0, isEnableInvisible = 0;
    bool canSetDropShadow = false, canSetKeyLine = false, canSetTone = false, canSetOverlay = false,
         canSetInvisible = false;

    void setKeyLineColor(const RGBColor& c) { keylineColor = c; }
    void setKeyLineColor(uint16_t r, uint16_t g, uint16_t b) { keylineColor = {r, g, b}; }
    void setOverlayColor(const RGBColor& c) { overlayColor = c; }
    void setOverlayColor(uint16_t r, uint16_t g, uint16_t b) { overlayColor = {r, g, b}; }

    Channelmixer& channelmixer() { return *channelmixer_; }
    const Channelmixer& channelmixer() const { return *channelmixer_; }
    void setChannelmixer(std::unique_ptr<Channelmixer> mixer);

    void setDefaultDropShadow();
    void setDefaultKeyline();
    void setDefaultToneColor();
    void setDefaultOverlay();
    void setDefaultInvisible();

    void setEffectValue(const QString& key, double min, double max, double def);
    void setEffectColor(const QString& key, uint16_t def);
    void setEffectBool(const QString& key, bool def);
    const QVariantMap& effectValueDic() const { return effectValueDic_; }

    // The flat dictionary form of page documents and presets; kinds outside 0..4 do nothing.
    void setEffectFromDict(const QVariantMap& dict, int64_t effectType);
    // Always accepts; may replace the value (angles wrapped into -179..180, others clamped).
    bool validateValue(QVariant* value, const QString& key) const;

    // Takes one kind's state and values from `from` unless its state there is -1 (several
    // differing objects); answers whether it did.
    bool copyKindFrom(const ImageEffect& from, Kind kind);

    bool canSetImageEffect() const;
    bool isEnableEffect() const;

    bool isDifferentForDropShadow(const QVariantMap& dict) const;
    bool isDifferentForKeyLine(const QVariantMap& dict) const;
    bool isDifferentForToneColor(const QVariantMap& dict) const;
    bool isDifferentForOrverlay(const QVariantMap& dict) const;
    bool isDifferentForInvisible(const QVariantMap& dict) const;

    // Converts the key-line and overlay colours between the two spaces.
    void changeColorSpace(const gfx::ColorSpacePtr& oldSpace, const gfx::ColorSpacePtr& newSpace);

    std::unique_ptr<ImageEffect> copyWithZone() const { return std::make_unique<ImageEffect>(*this); }

    // Keyed archive: values under the field names with a leading underscore, doubles as floats.
    void encodeWithCoder(QVariantMap& coder) const;
    static std::unique_ptr<ImageEffect> initWithCoder(const QVariantMap& coder);
    // The same keys in a keyed archive: float32 values, 32-bit integer colours, booleans, the
    // value table as a variant tree and the mixer as a nested object. A missing mixer reads as a
    // fresh one.
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::unique_ptr<ImageEffect> initWithCoder(const KeyedUnarchiver& coder);

    // A value read from a dictionary or an archive: tone values held to the standard table's
    // range (the default when not a number), every other value as it is.
    static double decodedValue(const QString& key, double v);

    // Value access by table key (colour components as "keylineColorR" ...).
    double value(const QString& key) const;
    void setValue(const QString& key, double v);

private:
    struct NoInit {};
    explicit ImageEffect(NoInit);
    struct Standard {};
    explicit ImageEffect(Standard);
    void setDefaults(const QStringList& keys);
    bool differs(const QStringList& keys, const QVariantMap& dict) const;
    double* doubleField(const QString& key);
    uint16_t* colorField(const QString& key);
    bool* flagField(const QString& key);

    QVariantMap effectValueDic_;
    std::unique_ptr<Channelmixer> channelmixer_;
};

} // namespace lumora
