#include "effects/ImageEffect.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

const QStringList& dropShadowKeys()
{
    static const QStringList k = {S("dropShadowSize"), S("dropShadowRange"), S("dropShadowAlpha"),
                                  S("dropShadowSpread"), S("dropShadowAngles")};
    return k;
}
const QStringList& keyLineKeys()
{
    static const QStringList k = {S("keylineColorR"), S("keylineColorG"), S("keylineColorB"), S("keyLineWidth")};
    return k;
}
const QStringList& toneKeys()
{
    static const QStringList k = {S("toneColorExposure"), S("toneColorGamma"),    S("toneColorTone"),
                                  S("toneColorColor"),    S("toneColorBright"),   S("toneColorContrust"),
                                  S("toneColorSharpe"),   S("toneColorUnify")};
    return k;
}
const QStringList& overlayKeys()
{
    static const QStringList k = {S("overlayColorR"),      S("overlayColorG"),        S("overlayColorB"),
                                  S("overlayApplyRate"),   S("overlayIsGradation"),   S("overlayAngles"),
                                  S("overlayGradationRate"), S("overlayFadeinRate")};
    return k;
}
const QStringList& invisibleKeys()
{
    static const QStringList k = {S("invisibleApplyRate"), S("invisibleIsGradation"), S("invisibleAngles"),
                                  S("invisibleGradationRate"), S("invisibleFadeinRate")};
    return k;
}

bool isColorKey(const QString& k)
{
    return k.startsWith(QLatin1String("keylineColor")) || k.startsWith(QLatin1String("overlayColor"));
}
bool isFlagKey(const QString& k)
{
    return k == QLatin1String("toneColorUnify") || k == QLatin1String("overlayIsGradation") ||
           k == QLatin1String("invisibleIsGradation");
}
bool isAngleKey(const QString& k)
{
    return k == QLatin1String("dropShadowAngles") || k == QLatin1String("overlayAngles") ||
           k == QLatin1String("invisibleAngles");
}

QVariantMap row(const QVariant& min, const QVariant& max, const QVariant& def)
{
    return {{S("min"), min}, {S("max"), max}, {S("default"), def}};
}

bool isToneValueKey(const QString& k)
{
    return k.startsWith(QLatin1String("toneColor")) && !isFlagKey(k);
}

// A colour component from a dictionary: 0..255, cut rather than wrapped.
uint16_t decodedColor(const QVariant& v, bool asUnsigned)
{
    const double d = v.toDouble();
    if (!(d > 0))
        return 0;
    if (d >= 255)
        return 255;
    return uint16_t(asUnsigned ? v.toUInt() : uint(v.toInt()));
}

} // namespace

double ImageEffect::decodedValue(const QString& key, double v)
{
    // The tone values feed the filter chain (a gamma of 0 becomes an infinite power), so those
    // read from files are held to the standard table; the other kinds are taken as they are.
    if (!isToneValueKey(key))
        return v;
    static const QVariantMap table = ImageEffect().effectValueDic();
    const QVariantMap entry = table.value(key).toMap();
    if (entry.isEmpty())
        return v;
    if (std::isnan(v))
        return entry.value(S("default")).toDouble();
    return std::clamp(v, entry.value(S("min")).toDouble(), entry.value(S("max")).toDouble());
}

ImageEffect::ImageEffect(NoInit) {}

// Each object starts from the standard values and tables, made once and shared (the tables are
// copied on write): a page document makes one for every object it holds.
ImageEffect::ImageEffect() : ImageEffect(NoInit{})
{
    static const ImageEffect standard{Standard{}};
    *this = standard;
}

ImageEffect::ImageEffect(Standard) : channelmixer_(std::make_unique<Channelmixer>())
{
    setEffectValue(S("dropShadowSize"), 50, 150, 100);
    setEffectValue(S("dropShadowRange"), 0, 1000, 10);
    setEffectValue(S("dropShadowAlpha"), 0, 100, 50);
    setEffectValue(S("dropShadowSpread"), 0, 250, 5);
    setEffectValue(S("dropShadowAngles"), -179, 180, -45);
    setEffectColor(S("keylineColorR"), 0);
    setEffectColor(S("keylineColorG"), 0);
    setEffectColor(S("keylineColorB"), 0);
    setEffectValue(S("keyLineWidth"), 1, 100, 6);
    setEffectValue(S("toneColorExposure"), -100, 100, 0);
    setEffectValue(S("toneColorGamma"), 0.1, 10, 1);
    setEffectValue(S("toneColorTone"), -180, 180, 0);
    setEffectValue(S("toneColorColor"), -100, 100, 0);
    setEffectValue(S("toneColorBright"), -100, 100, 0);
    setEffectValue(S("toneColorContrust"), -100, 100, 0);
    setEffectValue(S("toneColorSharpe"), -100, 100, 0);
    setEffectBool(S("toneColorUnify"), false);
    setEffectColor(S("overlayColorR"), 0);
    setEffectColor(S("overlayColorG"), 0);
    setEffectColor(S("overlayColorB"), 0);
    setEffectValue(S("overlayApplyRate"), 0, 100, 50);
    setEffectValue(S("overlayAngles"), -179, 180, -45);
    setEffectBool(S("overlayIsGradation"), false);
    setEffectValue(S("overlayGradationRate"), 0, 100, 100);
    setEffectValue(S("overlayFadeinRate"), 0, 100, 0);
    setEffectValue(S("invisibleApplyRate"), 0, 100, 50);
    setEffectValue(S("invisibleAngles"), -179, 180, -45);
    setEffectBool(S("invisibleIsGradation"), false);
    setEffectValue(S("invisibleGradationRate"), 0, 100, 100);
    setEffectValue(S("invisibleFadeinRate"), 0, 100, 100);
    setDefaultDropShadow();
    setDefaultKeyline();
    setDefaultToneColor();
    setDefaultOverlay();
    setDefaultInvisible();
}

ImageEffect::ImageEffect(const ImageEffect& o)
{
    *this = o;
}

ImageEffect& ImageEffect::operator=(const ImageEffect& o)
{
    if (this == &o)
        return *this;
    auto mixer = o.channelmixer_ ? o.channelmixer_->copyWithZone() : std::make_unique<Channelmixer>();
    // Copy every plain field, then give this record its own table and mixer.
    dropShadowSize = o.dropShadowSize;
    dropShadowRange = o.dropShadowRange;
    dropShadowAlpha = o.dropShadowAlpha;
    dropShadowSpread = o.dropShadowSpread;
    dropShadowAngles = o.dropShadowAngles;
    keylineColor = o.keylineColor;
    keyLineWidth = o.keyLineWidth;
    toneColorExposure = o.toneColorExposure;
    toneColorGamma = o.toneColorGamma;
    toneColorTone = o.toneColorTone;
    toneColorColor = o.toneColorColor;
    toneColorBright = o.toneColorBright;
    toneColorContrust = o.toneColorContrust;
    toneColorSharpe = o.toneColorSharpe;
    toneColorUnify = o.toneColorUnify;
    overlayColor = o.overlayColor;
    overlayApplyRate = o.overlayApplyRate;
    overlayIsGradation = o.overlayIsGradation;
    overlayAngles = o.overlayAngles;
    overlayGradationRate = o.overlayGradationRate;
    overlayFadeinRate = o.overlayFadeinRate;
    invisibleApplyRate = o.invisibleApplyRate;
    invisibleIsGradation = o.invisibleIsGradation;
    invisibleAngles = o.invisibleAngles;
    invisibleGradationRate = o.invisibleGradationRate;
    invisibleFadeinRate = o.invisibleFadeinRate;
    isEnableDropShadow = o.isEnableDropShadow;
    isEnableKeyLine = o.isEnableKeyLine;
    isEnableTone = o.isEnableTone;
    isEnableOverlay = o.isEnableOverlay;
    isEnableInvisible = o.isEnableInvisible;
    canSetDropShadow = o.canSetDropShadow;
    canSetKeyLine = o.canSetKeyLine;
    canSetTone = o.canSetTone;
    canSetOverlay = o.canSetOverlay;
    canSetInvisible = o.canSetInvisible;
    effectValueDic_ = o.effectValueDic_;
    channelmixer_ = std::move(mixer);
    return *this;
}

void ImageEffect::setChannelmixer(std::unique_ptr<Channelmixer> mixer)
{
    if (mixer)
        channelmixer_ = std::move(mixer);
}

double* ImageEffect::doubleField(const QString& k)
{
    static const QHash<QString, double ImageEffect::*> fields = {
        {S("dropShadowSize"), &ImageEffect::dropShadowSize},
        {S("dropShadowRange"), &ImageEffect::dropShadowRange},
        {S("dropShadowAlpha"), &ImageEffect::dropShadowAlpha},
        {S("dropShadowSpread"), &ImageEffect::dropShadowSpread},
        {S("dropShadowAngles"), &ImageEffect::dropShadowAngles},
        {S("keyLineWidth"), &ImageEffect::keyLineWidth},
        {S("toneColorExposure"), &ImageEffect::toneColorExposure},
        {S("toneColorGamma"), &ImageEffect::toneColorGamma},
        {S("toneColorTone"), &ImageEffect::toneColorTone},
        {S("toneColorColor"), &ImageEffect::toneColorColor},
        {S("toneColorBright"), &ImageEffect::toneColorBright},
        {S("toneColorContrust"), &ImageEffect::toneColorContrust},
        {S("toneColorSharpe"), &ImageEffect::toneColorSharpe},
        {S("overlayApplyRate"), &ImageEffect::overlayApplyRate},
        {S("overlayAngles"), &ImageEffect::overlayAngles},
        {S("overlayGradationRate"), &ImageEffect::overlayGradationRate},
        {S("overlayFadeinRate"), &ImageEffect::overlayFadeinRate},
        {S("invisibleApplyRate"), &ImageEffect::invisibleApplyRate},
        {S("invisibleAngles"), &ImageEffect::invisibleAngles},
        {S("invisibleGradationRate"), &ImageEffect::invisibleGradationRate},
        {S("invisibleFadeinRate"), &ImageEffect::invisibleFadeinRate}};
    const auto it = fields.find(k);
    return it == fields.end() ? nullptr : &(this->*(it.value()));
}

uint16_t* ImageEffect::colorField(const QString& k)
{
    RGBColor* c = k.startsWith(QLatin1String("keylineColor"))   ? &keylineColor
                  : k.startsWith(QLatin1String("overlayColor")) ? &overlayColor
                                                                : nullptr;
    if (!c || k.size() < 1)
        return nullptr;
    switch (k.back().toLatin1()) {
    case 'R': return &c->red;
    case 'G': return &c->green;
    case 'B': return &c->blue;
    default: return nullptr;
    }
}

bool* ImageEffect::flagField(const QString& k)
{
    if (k == QLatin1String("toneColorUnify"))
        return &toneColorUnify;
    if (k == QLatin1String("overlayIsGradation"))
        return &overlayIsGradation;
    if (k == QLatin1String("invisibleIsGradation"))
        return &invisibleIsGradation;
    return nullptr;
}

double ImageEffect::value(const QString& k) const
{
    auto* self = const_cast<ImageEffect*>(this);
    if (double* d = self->doubleField(k))
        return *d;
    if (uint16_t* c = self->colorField(k))
        return *c;
    if (bool* f = self->flagField(k))
        return *f ? 1 : 0;
    return 0;
}

void ImageEffect::setValue(const QString& k, double v)
{
    if (double* d = doubleField(k))
        *d = v;
    else if (uint16_t* c = colorField(k))
        *c = uint16_t(v);
    else if (bool* f = flagField(k))
        *f = v != 0;
}

void ImageEffect::setDefaults(const QStringList& keys)
{
    for (const QString& k : keys)
        setValue(k, effectValueDic_.value(k).toMap().value(S("default")).toDouble());
}

void ImageEffect::setDefaultDropShadow() { setDefaults(dropShadowKeys()); }
void ImageEffect::setDefaultKeyline() { setDefaults(keyLineKeys()); }
void ImageEffect::setDefaultToneColor()
{
    setDefaults(toneKeys());
    channelmixer_->setDefaultChannelmixerRGB();
}
void ImageEffect::setDefaultOverlay() { setDefaults(overlayKeys()); }
void ImageEffect::setDefaultInvisible() { setDefaults(invisibleKeys()); }

void ImageEffect::setEffectValue(const QString& key, double min, double max, double def)
{
    effectValueDic_.insert(key, row(QVariant(float(min)), QVariant(float(max)), QVariant(float(def))));
}

void ImageEffect::setEffectColor(const QString& key, uint16_t def)
{
    effectValueDic_.insert(key, row(QVariant::fromValue<ushort>(0), QVariant::fromValue<ushort>(255),
                                    QVariant::fromValue<ushort>(def)));
}

void ImageEffect::setEffectBool(const QString& key, bool def)
{
    effectValueDic_.insert(key, row(QVariant(false), QVariant(true), QVariant(def)));
}

void ImageEffect::setEffectFromDict(const QVariantMap& dict, int64_t type)
{
    auto readFloat = [&](const QString& k) { setValue(k, decodedValue(k, double(dict.value(k).toFloat()))); };
    auto readColor = [&](const QString& k) { setValue(k, double(decodedColor(dict.value(k), true))); };
    auto readBool = [&](const QString& k) { setValue(k, dict.value(k).toBool() ? 1 : 0); };
    auto readAll = [&](const QStringList& keys) {
        for (const QString& k : keys) {
            if (isColorKey(k))
                readColor(k);
            else if (isFlagKey(k))
                readBool(k);
            else
                readFloat(k);
        }
    };
    switch (type) {
    case DropShadow:
        isEnableDropShadow = 1;
        readAll(dropShadowKeys());
        break;
    case KeyLine:
        isEnableKeyLine = 1;
        readAll(keyLineKeys());
        // Read as an integer: a fraction is cut off.
        keyLineWidth = double(dict.value(S("keyLineWidth")).toDouble() >= 0
                                  ? std::floor(dict.value(S("keyLineWidth")).toDouble())
                                  : std::ceil(dict.value(S("keyLineWidth")).toDouble()));
        break;
    case Tone:
        isEnableTone = 1;
        readAll(toneKeys());
        for (const QString& k : Channelmixer::coefficientKeys())
            channelmixer_->setValue(k, Channelmixer::decodedValue(k, double(dict.value(k).toFloat())));
        channelmixer_->channelmixerMonochrome = dict.value(S("channelmixerMonochrome")).toBool();
        break;
    case Overlay:
        isEnableOverlay = 1;
        readAll(overlayKeys());
        break;
    case Invisible:
        isEnableInvisible = 1;
        readAll(invisibleKeys());
        break;
    default: break;
    }
}

bool ImageEffect::validateValue(QVariant* value, const QString& key) const
{
    if (!value)
        return true;
    const QVariantMap entry = effectValueDic_.value(key).toMap();
    if (entry.isEmpty())
        return true; // keys outside the table are taken as they are
    const double min = entry.value(S("min")).toDouble(), max = entry.value(S("max")).toDouble();
    if (isAngleKey(key)) {
        const double v = value->toDouble();
        int64_t a = std::isfinite(v) ? int64_t(v) % 360 : 0;
        if (a != 0) {
            if (a < min)
                a += int64_t(max + 1 - min);
            else if (a > max)
                a -= int64_t(2 * max);
        }
        *value = QVariant(double(a));
        return true;
    }
    if (!value->isValid() || value->toDouble() == 0)
        *value = QVariant(0);
    if (value->toDouble() <= min)
        *value = entry.value(S("min"));
    else if (value->toDouble() > max)
        *value = entry.value(S("max"));
    return true;
}

bool ImageEffect::canSetImageEffect() const
{
    return canSetDropShadow || canSetKeyLine || canSetTone || canSetOverlay || canSetInvisible;
}

bool ImageEffect::isEnableEffect() const
{
    return isEnableDropShadow || isEnableKeyLine || isEnableTone || isEnableOverlay || isEnableInvisible;
}

bool ImageEffect::differs(const QStringList& keys, const QVariantMap& dict) const
{
    for (const QString& k : keys) {
        const QVariant v = dict.value(k);
        if (isColorKey(k)) {
            if (value(k) != double(decodedColor(v, true)))
                return true;
        } else if (isFlagKey(k)) {
            if ((value(k) != 0) != v.toBool())
                return true;
        } else if (k == QLatin1String("keyLineWidth")) {
            if (keyLineWidth != double(v.toLongLong()))
                return true;
        } else if (value(k) != decodedValue(k, double(v.toFloat()))) {
            return true;
        }
    }
    return false;
}

bool ImageEffect::isDifferentForDropShadow(const QVariantMap& d) const { return differs(dropShadowKeys(), d); }
bool ImageEffect::isDifferentForKeyLine(const QVariantMap& d) const { return differs(keyLineKeys(), d); }
bool ImageEffect::isDifferentForOrverlay(const QVariantMap& d) const { return differs(overlayKeys(), d); }
bool ImageEffect::isDifferentForInvisible(const QVariantMap& d) const { return differs(invisibleKeys(), d); }

bool ImageEffect::isDifferentForToneColor(const QVariantMap& d) const
{
    if (differs(toneKeys(), d))
        return true;
    for (const QString& k : Channelmixer::coefficientKeys())
        if (channelmixer_->value(k) != Channelmixer::decodedValue(k, double(d.value(k).toFloat())))
            return true;
    return channelmixer_->channelmixerMonochrome != d.value(S("channelmixerMonochrome")).toBool();
}

void ImageEffect::changeColorSpace(const gfx::ColorSpacePtr& oldSpace, const gfx::ColorSpacePtr& newSpace)
{
    if (!oldSpace || !newSpace)
        return;
    // The colours are drawn in the books' pixel spaces (sRGB for grey and CMYK books).
    const gfx::ColorSpacePtr from = gfx::pixelSpaceFor(oldSpace), to = gfx::pixelSpaceFor(newSpace);
    if (from->sameProfileAs(*to))
        return;
    gfx::ColorTransform t(from, to, gfx::ColorTransform::Layout::RGBDouble,
                          gfx::ColorTransform::Layout::RGBDouble);
    if (!t.isValid())
        return;
    for (RGBColor* c : {&keylineColor, &overlayColor}) {
        const double in[3] = {c->red / 255.0, c->green / 255.0, c->blue / 255.0};
        double out[3];
        if (!t.convertRGB(in, out))
            continue;
        auto to8 = [](double v) { return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        *c = {to8(out[0]), to8(out[1]), to8(out[2])};
    }
}

void ImageEffect::encodeWithCoder(QVariantMap& coder) const
{
    for (const QStringList* keys : {&dropShadowKeys(), &keyLineKeys(), &toneKeys(), &overlayKeys(), &invisibleKeys()})
        for (const QString& k : *keys)
            if (!isColorKey(k) && !isFlagKey(k))
                coder.insert(QLatin1Char('_') + k, QVariant(float(value(k))));
    coder.insert(S("_keylineColorRed"), int(keylineColor.red));
    coder.insert(S("_keylineColorGreen"), int(keylineColor.green));
    coder.insert(S("_keylineColorBlue"), int(keylineColor.blue));
    coder.insert(S("_overlayColorRed"), int(overlayColor.red));
    coder.insert(S("_overlayColorGreen"), int(overlayColor.green));
    coder.insert(S("_overlayColorBlue"), int(overlayColor.blue));
    coder.insert(S("_toneColorUnify"), toneColorUnify);
    coder.insert(S("_overlayIsGradation"), overlayIsGradation);
    coder.insert(S("_invisibleIsGradation"), invisibleIsGradation);
    coder.insert(S("_isEnableDropShadow"), isEnableDropShadow != 0);
    coder.insert(S("_isEnableKeyLine"), isEnableKeyLine != 0);
    coder.insert(S("_isEnableTone"), isEnableTone != 0);
    coder.insert(S("_isEnableOverlay"), isEnableOverlay != 0);
    coder.insert(S("_isEnableInvisible"), isEnableInvisible != 0);
    coder.insert(S("_canSetDropShadow"), canSetDropShadow);
    coder.insert(S("_canSetKeyLine"), canSetKeyLine);
    coder.insert(S("_canSetTone"), canSetTone);
    coder.insert(S("_canSetOverlay"), canSetOverlay);
    coder.insert(S("_canSetInvisible"), canSetInvisible);
    coder.insert(S("_effectValueDic"), effectValueDic_);
    QVariantMap mixer;
    channelmixer_->encodeWithCoder(mixer);
    coder.insert(S("_channelmixer"), mixer);
}

std::unique_ptr<ImageEffect> ImageEffect::initWithCoder(const QVariantMap& c)
{
    std::unique_ptr<ImageEffect> e(new ImageEffect(NoInit{}));
    for (const QStringList* keys : {&dropShadowKeys(), &keyLineKeys(), &toneKeys(), &overlayKeys(), &invisibleKeys()})
        for (const QString& k : *keys)
            if (!isColorKey(k) && !isFlagKey(k))
                e->setValue(k, decodedValue(k, double(c.value(QLatin1Char('_') + k).toFloat())));
    const auto component = [&](const char* key) { return decodedColor(c.value(S(key)), false); };
    e->keylineColor = {component("_keylineColorRed"), component("_keylineColorGreen"), component("_keylineColorBlue")};
    e->overlayColor = {component("_overlayColorRed"), component("_overlayColorGreen"), component("_overlayColorBlue")};
    e->toneColorUnify = c.value(S("_toneColorUnify")).toBool();
    e->overlayIsGradation = c.value(S("_overlayIsGradation")).toBool();
    e->invisibleIsGradation = c.value(S("_invisibleIsGradation")).toBool();
    e->isEnableDropShadow = c.value(S("_isEnableDropShadow")).toBool() ? 1 : 0;
    e->isEnableKeyLine = c.value(S("_isEnableKeyLine")).toBool() ? 1 : 0;
    e->isEnableTone = c.value(S("_isEnableTone")).toBool() ? 1 : 0;
    e->isEnableOverlay = c.value(S("_isEnableOverlay")).toBool() ? 1 : 0;
    e->isEnableInvisible = c.value(S("_isEnableInvisible")).toBool() ? 1 : 0;
    e->canSetDropShadow = c.value(S("_canSetDropShadow")).toBool();
    e->canSetKeyLine = c.value(S("_canSetKeyLine")).toBool();
    e->canSetTone = c.value(S("_canSetTone")).toBool();
    e->canSetOverlay = c.value(S("_canSetOverlay")).toBool();
    e->canSetInvisible = c.value(S("_canSetInvisible")).toBool();
    e->effectValueDic_ = c.value(S("_effectValueDic")).toMap();
    e->channelmixer_ = Channelmixer::initWithCoder(c.value(S("_channelmixer")).toMap());
    return e;
}

} // namespace lumora

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void ImageEffect::encodeWithCoder(KeyedArchiver& coder) const
{
    for (const QStringList* keys : {&dropShadowKeys(), &keyLineKeys(), &toneKeys(), &overlayKeys(), &invisibleKeys()})
        for (const QString& k : *keys)
            if (!isColorKey(k) && !isFlagKey(k))
                coder.encodeFloat(float(value(k)), QLatin1Char('_') + k);
    coder.encodeInt32(keylineColor.red, S("_keylineColorRed"));
    coder.encodeInt32(keylineColor.green, S("_keylineColorGreen"));
    coder.encodeInt32(keylineColor.blue, S("_keylineColorBlue"));
    coder.encodeInt32(overlayColor.red, S("_overlayColorRed"));
    coder.encodeInt32(overlayColor.green, S("_overlayColorGreen"));
    coder.encodeInt32(overlayColor.blue, S("_overlayColorBlue"));
    coder.encodeBool(toneColorUnify, S("_toneColorUnify"));
    coder.encodeBool(overlayIsGradation, S("_overlayIsGradation"));
    coder.encodeBool(invisibleIsGradation, S("_invisibleIsGradation"));
    coder.encodeBool(isEnableDropShadow != 0, S("_isEnableDropShadow"));
    coder.encodeBool(isEnableKeyLine != 0, S("_isEnableKeyLine"));
    coder.encodeBool(isEnableTone != 0, S("_isEnableTone"));
    coder.encodeBool(isEnableOverlay != 0, S("_isEnableOverlay"));
    coder.encodeBool(isEnableInvisible != 0, S("_isEnableInvisible"));
    coder.encodeBool(canSetDropShadow, S("_canSetDropShadow"));
    coder.encodeBool(canSetKeyLine, S("_canSetKeyLine"));
    coder.encodeBool(canSetTone, S("_canSetTone"));
    coder.encodeBool(canSetOverlay, S("_canSetOverlay"));
    coder.encodeBool(canSetInvisible, S("_canSetInvisible"));
    coder.encodeVariant(QVariant(effectValueDic_), S("_effectValueDic"));
    coder.encodeObjectWith(S("_channelmixer"), [&](KeyedArchiver& nested) { channelmixer_->encodeWithCoder(nested); });
}

std::unique_ptr<ImageEffect> ImageEffect::initWithCoder(const KeyedUnarchiver& c)
{
    std::unique_ptr<ImageEffect> e(new ImageEffect(NoInit{}));
    for (const QStringList* keys : {&dropShadowKeys(), &keyLineKeys(), &toneKeys(), &overlayKeys(), &invisibleKeys()})
        for (const QString& k : *keys)
            if (!isColorKey(k) && !isFlagKey(k))
                e->setValue(k, decodedValue(k, double(c.decodeFloat(QLatin1Char('_') + k))));
    const auto component = [&](const char* key) { return uint16_t(std::clamp(c.decodeInt32(S(key)), 0, 65535)); };
    e->keylineColor = {component("_keylineColorRed"), component("_keylineColorGreen"), component("_keylineColorBlue")};
    e->overlayColor = {component("_overlayColorRed"), component("_overlayColorGreen"), component("_overlayColorBlue")};
    e->toneColorUnify = c.decodeBool(S("_toneColorUnify"));
    e->overlayIsGradation = c.decodeBool(S("_overlayIsGradation"));
    e->invisibleIsGradation = c.decodeBool(S("_invisibleIsGradation"));
    e->isEnableDropShadow = c.decodeBool(S("_isEnableDropShadow")) ? 1 : 0;
    e->isEnableKeyLine = c.decodeBool(S("_isEnableKeyLine")) ? 1 : 0;
    e->isEnableTone = c.decodeBool(S("_isEnableTone")) ? 1 : 0;
    e->isEnableOverlay = c.decodeBool(S("_isEnableOverlay")) ? 1 : 0;
    e->isEnableInvisible = c.decodeBool(S("_isEnableInvisible")) ? 1 : 0;
    e->canSetDropShadow = c.decodeBool(S("_canSetDropShadow"));
    e->canSetKeyLine = c.decodeBool(S("_canSetKeyLine"));
    e->canSetTone = c.decodeBool(S("_canSetTone"));
    e->canSetOverlay = c.decodeBool(S("_canSetOverlay"));
    e->canSetInvisible = c.decodeBool(S("_canSetInvisible"));
    e->effectValueDic_ = c.decodeVariant(S("_effectValueDic")).toMap();
    if (const KeyedUnarchiver* mixer = c.decodeObject(S("_channelmixer")))
        e->channelmixer_ = Channelmixer::initWithCoder(*mixer);
    else
        e->channelmixer_ = std::make_unique<Channelmixer>();
    return e;
}

bool ImageEffect::copyKindFrom(const ImageEffect& e, Kind kind)
{
    switch (kind) {
    case DropShadow:
        if (e.isEnableDropShadow == -1)
            return false;
        isEnableDropShadow = e.isEnableDropShadow;
        dropShadowSize = e.dropShadowSize;
        dropShadowRange = e.dropShadowRange;
        dropShadowAlpha = e.dropShadowAlpha;
        dropShadowSpread = e.dropShadowSpread;
        dropShadowAngles = e.dropShadowAngles;
        return true;
    case KeyLine:
        if (e.isEnableKeyLine == -1)
            return false;
        isEnableKeyLine = e.isEnableKeyLine;
        keylineColor = e.keylineColor;
        keyLineWidth = e.keyLineWidth;
        return true;
    case Tone:
        if (e.isEnableTone == -1)
            return false;
        isEnableTone = e.isEnableTone;
        toneColorExposure = e.toneColorExposure;
        toneColorGamma = e.toneColorGamma;
        toneColorTone = e.toneColorTone;
        toneColorColor = e.toneColorColor;
        toneColorBright = e.toneColorBright;
        toneColorContrust = e.toneColorContrust;
        toneColorSharpe = e.toneColorSharpe;
        toneColorUnify = e.toneColorUnify;
        setChannelmixer(std::make_unique<Channelmixer>(e.channelmixer()));
        return true;
    case Overlay:
        if (e.isEnableOverlay == -1)
            return false;
        isEnableOverlay = e.isEnableOverlay;
        overlayColor = e.overlayColor;
        overlayApplyRate = e.overlayApplyRate;
        overlayIsGradation = e.overlayIsGradation;
        overlayAngles = e.overlayAngles;
        overlayGradationRate = e.overlayGradationRate;
        overlayFadeinRate = e.overlayFadeinRate;
        return true;
    case Invisible:
        if (e.isEnableInvisible == -1)
            return false;
        isEnableInvisible = e.isEnableInvisible;
        invisibleApplyRate = e.invisibleApplyRate;
        invisibleIsGradation = e.invisibleIsGradation;
        invisibleAngles = e.invisibleAngles;
        invisibleGradationRate = e.invisibleGradationRate;
        invisibleFadeinRate = e.invisibleFadeinRate;
        return true;
    }
    return false;
}

} // namespace lumora
