/*
 * Turns an effect record's tone settings into parameters for a filter chain and runs that chain on
 * a base image. Construction resets everything to neutral, then writes the channel mixer rows, the
 * toning colour and the converted tone values; currentImage applies the result. In one-colour
 * mode, hue and saturation go into a tint held in params_.monochromeColor, rgbInfo_ and hsvInfo_,
 * so unificationColor must fill these before setSaturation or setHue edits them. The
 * LORCIFilterInterface functions build a short-lived manager and use the record's tone settings
 * just when isEnableTone is exactly 1.
 */
#include "effects/LORCIFilterManager.h"

#include "effects/ImageEffect.h"

#include <cmath>

namespace lumora {

LORCIFilterManager::LORCIFilterManager(std::shared_ptr<const gfx::Image> baseImage)
    : baseImage_(std::move(baseImage))
{
    allResetFilterParam();
}

// Delegating first gives neutral parameters, so a null effect yields the neutral chain.
LORCIFilterManager::LORCIFilterManager(std::shared_ptr<const gfx::Image> baseImage, const ImageEffect* e)
    : LORCIFilterManager(std::move(baseImage))
{
    if (!e)
        return;
    const Channelmixer& m = e->channelmixer();
    if (m.channelmixerMonochrome) {
        // The same weights feed all three outputs, which gives gray; a weight of 100 becomes 1.
        const std::array<float, 4> g = {float(m.channelmixerGrayR / 100), float(m.channelmixerGrayG / 100),
                                        float(m.channelmixerGrayB / 100), 0};
        setColorMatrixParam(g, QStringLiteral("inputRVector"));
        setColorMatrixParam(g, QStringLiteral("inputGVector"));
        setColorMatrixParam(g, QStringLiteral("inputBVector"));
    } else {
        setColorMatrixParam({float(m.channelmixerRedR / 100), float(m.channelmixerRedG / 100),
                             float(m.channelmixerRedB / 100), 0},
                            QStringLiteral("inputRVector"));
        setColorMatrixParam({float(m.channelmixerGreenR / 100), float(m.channelmixerGreenG / 100),
                             float(m.channelmixerGreenB / 100), 0},
                            QStringLiteral("inputGVector"));
        setColorMatrixParam({float(m.channelmixerBlueR / 100), float(m.channelmixerBlueG / 100),
                             float(m.channelmixerBlueB / 100), 0},
                            QStringLiteral("inputBVector"));
    }
    // Must precede the setters below: it seeds hsvInfo_, whose lightness they keep while replacing
    // saturation and hue.
    unificationColor(e->toneColorUnify);
    auto set = [&](double v, const char* key) {
        const QString k = QString::fromLatin1(key);
        if (auto converted = convertToLORCIFilterParam(v, k))
            setFilterParam(*converted, k);
    };
    set(e->toneColorExposure, "inputEV");
    set(e->toneColorGamma, "inputPower");
    set(e->toneColorContrust, "inputContrast");
    set(e->toneColorBright, "inputBrightness");
    const double saturation = *convertToLORCIFilterParam(e->toneColorColor, QStringLiteral("inputSaturation"));
    // In one-colour mode these two choose the tint, and the chain's own saturation and angle stay
    // neutral. With the default colour's lightness of 0.45, colour -60 and tone 30 give saturation
    // 0.4 and hue 30, hence the tint (0.63, 0.45, 0.27).
    if (e->toneColorUnify) {
        setSaturation(saturation);
        setHue(e->toneColorTone);
    } else {
        setFilterParam(saturation, QStringLiteral("inputSaturation"));
        set(e->toneColorTone, "inputAngle");
    }
    set(e->toneColorSharpe, "inputSharpness");
}

std::unique_ptr<gfx::Image> LORCIFilterManager::currentImage() const
{
    if (!baseImage_)
        return nullptr;
    // Starts from the unchanged base image each time, so repeated calls do not stack the filter.
    return filters::ToneChain::apply(*baseImage_, params_);
}

void LORCIFilterManager::setFilterParam(double v, const QString& key)
{
    const float f = float(v);
    if (key == QLatin1String("inputEV"))
        params_.exposureEV = f;
    else if (key == QLatin1String("inputPower"))
        params_.gammaPower = f;
    else if (key == QLatin1String("inputBrightness"))
        params_.brightness = f;
    else if (key == QLatin1String("inputContrast"))
        params_.contrast = f;
    else if (key == QLatin1String("inputSaturation"))
        params_.saturation = f;
    else if (key == QLatin1String("inputAngle"))
        params_.hueAngle = f;
    else if (key == QLatin1String("inputSharpness"))
        params_.sharpness = f;
}

void LORCIFilterManager::setColorMatrixParam(const std::array<float, 4>& v, const QString& key)
{
    float* target = key == QLatin1String("inputRVector")      ? params_.rVector
                    : key == QLatin1String("inputGVector")    ? params_.gVector
                    : key == QLatin1String("inputBVector")    ? params_.bVector
                    : key == QLatin1String("inputAVector")    ? params_.aVector
                    : key == QLatin1String("inputBiasVector") ? params_.biasVector
                                                              : nullptr;
    if (target)
        std::copy(v.begin(), v.end(), target);
}

std::optional<double> LORCIFilterManager::convertToLORCIFilterParam(double x, const QString& key)
{
    if (key == QLatin1String("inputEV"))
        return x / 20;
    if (key == QLatin1String("inputPower"))
        return 1 / x;
    if (key == QLatin1String("inputBrightness"))
        return x / 100;
    if (key == QLatin1String("inputContrast")) {
        if (x == 0)
            return 1.0;
        // Both branches meet at 1 when x is 0 but have different slopes: 50 gives 2.5, -50 gives
        // 0.625 and -100 gives 0.25, so some contrast remains.
        return x > 0 ? 1 + double(0.03f) * x : ((x + 100) / 100) * 0.75 + 0.25;
    }
    if (key == QLatin1String("inputSaturation")) {
        if (x == 0)
            return 1.0;
        return x > 0 ? 1 + x / 100 : (x + 100) / 100;
    }
    if (key == QLatin1String("inputAngle"))
        return x / 180 * double(3.14f);
    if (key == QLatin1String("inputSharpness"))
        return x / 20;
    return std::nullopt;
}

void LORCIFilterManager::resetMatrix()
{
    const filters::ToneParameters neutral;
    std::copy(neutral.rVector, neutral.rVector + 4, params_.rVector);
    std::copy(neutral.gVector, neutral.gVector + 4, params_.gVector);
    std::copy(neutral.bVector, neutral.bVector + 4, params_.bVector);
    std::copy(neutral.aVector, neutral.aVector + 4, params_.aVector);
    std::copy(neutral.biasVector, neutral.biasVector + 4, params_.biasVector);
}

// Leaves the intensity at 1, so callers that want toning off must zero it afterwards.
void LORCIFilterManager::resetMonochrome()
{
    // The filter's defaults: colour (0.6, 0.45, 0.3), intensity 1.
    const filters::ToneParameters neutral;
    std::copy(neutral.monochromeColor, neutral.monochromeColor + 3, params_.monochromeColor);
    params_.monochromeIntensity = 1;
}

// Switching on keeps the current tint; switching off restores the default one. Either way the RGB
// and HSL copies are then taken from it, so later setters start from the colour in use.
void LORCIFilterManager::unificationColor(bool on)
{
    if (on) {
        params_.monochromeIntensity = 1;
    } else {
        resetMonochrome();
        params_.monochromeIntensity = 0;
    }
    rgbInfo_ = {params_.monochromeColor[0], params_.monochromeColor[1], params_.monochromeColor[2]};
    hsvInfo_ = convertToHSVFromRGB(rgbInfo_);
}

void LORCIFilterManager::applyToningColor()
{
    rgbInfo_ = convertToRGBFromHSV(hsvInfo_);
    params_.monochromeColor[0] = float(rgbInfo_.red);
    params_.monochromeColor[1] = float(rgbInfo_.green);
    params_.monochromeColor[2] = float(rgbInfo_.blue);
}

void LORCIFilterManager::setSaturation(double s)
{
    hsvInfo_.saturation = s;
    applyToningColor();
}

void LORCIFilterManager::setHue(double h)
{
    hsvInfo_.hue = h;
    applyToningColor();
}

// On makes each colour output the mean of the three inputs and leaves the alpha and bias rows
// alone; off resets the whole matrix, including weights set from the channel mixer.
void LORCIFilterManager::setMonoChrome(bool on)
{
    if (!on) {
        resetMatrix();
        return;
    }
    const float third = 1.0f / 3.0f;
    for (float* v : {params_.rVector, params_.gVector, params_.bVector}) {
        v[0] = v[1] = v[2] = third;
        v[3] = 0;
    }
}

void LORCIFilterManager::allResetFilterParam()
{
    resetMatrix();
    resetMonochrome();
    params_.monochromeIntensity = 0;
    params_.exposureEV = 0;
    params_.gammaPower = 1;
    params_.saturation = 1;
    params_.brightness = 0;
    params_.contrast = 1;
    params_.hueAngle = 0;
    params_.sharpness = 0;
    // Zeroed here rather than matched to the default tint: until unificationColor runs, setHue or
    // setSaturation would work from lightness 0 and produce black.
    rgbInfo_ = {};
    hsvInfo_ = {};
}

_LORhsvInfo LORCIFilterManager::convertToHSVFromRGB(const _LORrgbInfo& c)
{
    const double mx = std::max({c.red, c.green, c.blue}), mn = std::min({c.red, c.green, c.blue});
    _LORhsvInfo out;
    out.value = (mx + mn) / 2;
    // Gray has no hue and would divide by zero below, so hue and saturation stay 0.
    if (mx == mn)
        return out;
    // For example, (0.6, 0.45, 0.3) gives lightness 0.45, saturation 0.3 / 0.9 = 0.333 and hue 60
    // * 0.15 / 0.3 = 30.
    const double d = mx - mn;
    out.saturation = out.value <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (c.red == mx)
        h = (c.green - c.blue) / d;
    else if (c.green == mx)
        h = 2 + (c.blue - c.red) / d;
    else
        h = 4 + (c.red - c.green) / d;
    h *= 60;
    if (h < 0)
        h += 360;
    out.hue = h;
    return out;
}

// One channel's level along the hue circle: it rises from m1 to m2 between 0 and 60, holds m2 up
// to 180, falls back by 240 and then stays at m1. Hues outside 0 to 359 are wrapped first, so
// callers can pass hue + 120 or hue - 120 directly.
double LORCIFilterManager::hToVwithHH(int64_t h, double m1, double m2)
{
    h %= 360;
    if (h < 0)
        h += 360;
    if (h <= 59)
        return m1 + (m2 - m1) * double(h) / 60;
    if (h <= 179)
        return m2;
    if (h <= 239)
        return m1 + (m2 - m1) * double(240 - h) / 60;
    return m1;
}

_LORrgbInfo LORCIFilterManager::convertToRGBFromHSV(const _LORhsvInfo& hsv)
{
    const double S = std::clamp(hsv.saturation, 0.0, 1.0), L = std::clamp(hsv.value, 0.0, 1.0);
    // The hue is cut to whole degrees, so 30.9 becomes 30. Infinity and NaN have no integer value
    // to cast to, so they become 0.
    int64_t hue = std::isfinite(hsv.hue) ? int64_t(hsv.hue) % 360 : 0;
    if (hue < 0)
        hue += 360;
    // m2 and m1 are the highest and lowest channel levels; their mean is L.
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    return {hToVwithHH(hue + 120, m1, m2), hToVwithHH(hue, m1, m2), hToVwithHH(hue - 120, m1, m2)};
}

std::unique_ptr<gfx::Image> LORCIFilterInterface::newFilterCIImage(std::shared_ptr<const gfx::Image> image,
                                                                   const ImageEffect* effect)
{
    LORCIFilterManager manager(std::move(image), effect && effect->isEnableTone == 1 ? effect : nullptr);
    return manager.currentImage();
}

std::function<void(uint32_t*, int)> LORCIFilterInterface::newPointFilter(const ImageEffect* effect,
                                                                        const gfx::ColorSpacePtr& space)
{
    if (!effect || effect->isEnableTone != 1)
        return {};
    const LORCIFilterManager manager(nullptr, effect);
    return filters::ToneChain::pointFilter(manager.parameters(), space);
}

std::unique_ptr<gfx::Image> LORCIFilterInterface::newFilterImage(std::shared_ptr<const gfx::Image> image,
                                                                 const ImageEffect* effect)
{
    const ImageEffect neutral;
    // Passes a default-constructed record instead of null, so here the neutral values go through
    // the same conversions as real ones.
    LORCIFilterManager manager(std::move(image), effect && effect->isEnableTone == 1 ? effect : &neutral);
    return manager.newCurrentCGImageRef();
}

} // namespace lumora
