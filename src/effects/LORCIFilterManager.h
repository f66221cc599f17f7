#pragma once

#include "platform/filters/ToneChain.h"
#include "platform/gfx/Image.h"

#include <QString>

#include <array>
#include <memory>

namespace lumora {

class ImageEffect;

struct _LORrgbInfo {
    double red = 0, green = 0, blue = 0;
};
struct _LORhsvInfo {
    double hue = 0, saturation = 0, value = 0; // value is the HSL lightness
};

// Builds the tone chain for one picture from an effect record and hands out its result.
class LORCIFilterManager {
public:
    explicit LORCIFilterManager(std::shared_ptr<const gfx::Image> baseImage);
    LORCIFilterManager(std::shared_ptr<const gfx::Image> baseImage, const ImageEffect* effect);

    // The chain's output for the current parameters.
    std::unique_ptr<gfx::Image> currentImage() const;
    std::unique_ptr<gfx::Image> newCurrentCGImageRef() const { return currentImage(); }

    void setFilterParam(double value, const QString& key);
    void setColorMatrixParam(const std::array<float, 4>& vector, const QString& key);
    static std::optional<double> convertToLORCIFilterParam(double value, const QString& key);

    void unificationColor(bool on);
    void setSaturation(double s);
    void setHue(double h);
    _LORhsvInfo getHsvInfo() const { return hsvInfo_; }
    _LORrgbInfo getRgbInfo() const { return rgbInfo_; }
    void setMonoChrome(bool on);
    void allResetFilterParam();

    static _LORhsvInfo convertToHSVFromRGB(const _LORrgbInfo& rgb);
    static _LORrgbInfo convertToRGBFromHSV(const _LORhsvInfo& hsv);
    static double hToVwithHH(int64_t h, double m1, double m2);

    const filters::ToneParameters& parameters() const { return params_; }

private:
    void resetMatrix();
    void resetMonochrome();
    void applyToningColor();

    std::shared_ptr<const gfx::Image> baseImage_;
    filters::ToneParameters params_;
    _LORrgbInfo rgbInfo_;
    _LORhsvInfo hsvInfo_;
};

// Entry points for the image box and the illustration.
struct LORCIFilterInterface {
    // The tone chain applied when the record's tone state is exactly 1, the neutral chain otherwise.
    static std::unique_ptr<gfx::Image> newFilterCIImage(std::shared_ptr<const gfx::Image> image,
                                                        const ImageEffect* effect);
    static std::unique_ptr<gfx::Image> newFilterImage(std::shared_ptr<const gfx::Image> image,
                                                      const ImageEffect* effect);
    // The same chain as a per-pixel filter for pictures of `space`, to run after resampling;
    // empty when the tone state is not 1, the chain is neutral, or it sharpens.
    static std::function<void(uint32_t*, int)> newPointFilter(const ImageEffect* effect,
                                                              const gfx::ColorSpacePtr& space);
};

// Placeholders of an optional filter library: they do no filtering.
struct PvxInterface {
    static void initializePvxLibrary() {}
    static void finalizePvxLibrary() {}
    static std::unique_ptr<gfx::Image> newFilterImage(const gfx::Image& image, const ImageEffect*)
    {
        return image.copy();
    }
};
struct PvxFilter {
    static bool setIPTCRecord(const QVariantList&, const QString&) { return true; }
    static QVariantList IPTCRecord(const QString&) { return {}; }
};

} // namespace lumora
