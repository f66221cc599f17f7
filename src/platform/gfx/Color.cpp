/*
 * Builds colours tagged with a space, compares them and matches them between spaces through lcms2.
 * A conversion returns early when both profiles agree; otherwise the components are scaled to
 * lcms2's double ranges, run through a shared cached transform, scaled back and clamped. Alpha is
 * carried beside the components and never enters the transform.
 */
#include "platform/gfx/Color.h"

#include "platform/gfx/ColorTransformCache.h"

#include <lcms2.h>

#include <algorithm>

namespace lumora::gfx {

namespace {

// lcms2 double formats; CMYK doubles run from 0 to 100.
bool lcmsDoubleFormat(ColorSpace::Model model, cmsUInt32Number* format, double* scale)
{
    switch (model) {
    case ColorSpace::Model::Gray: *format = TYPE_GRAY_DBL; *scale = 1.0; return true;
    case ColorSpace::Model::RGB: *format = TYPE_RGB_DBL; *scale = 1.0; return true;
    case ColorSpace::Model::CMYK: *format = TYPE_CMYK_DBL; *scale = 100.0; return true;
    case ColorSpace::Model::Other: return false;
    }
    return false;
}

} // namespace

Color::Color(ColorSpacePtr space, std::initializer_list<double> components, double alpha)
    : space_(std::move(space)), alpha_(alpha)
{
    // componentCount() reads space_, which is already set here; without a space it is 0, so
    // nothing is copied and the components stay zero.
    const int count = std::min<int>(int(components.size()), componentCount());
    std::copy_n(components.begin(), count, components_.begin());
}

Color Color::rgb(ColorSpacePtr space, double red, double green, double blue, double alpha)
{
    return Color(std::move(space), {red, green, blue}, alpha);
}

double Color::component(int index) const
{
    return index >= 0 && index < componentCount() ? components_[size_t(index)] : 0.0;
}

std::optional<Color> Color::convertedTo(const ColorSpacePtr& space) const
{
    if (!space_ || !space)
        return std::nullopt;
    Color result;
    result.space_ = space;
    result.alpha_ = alpha_;
    // Tested before the formats are looked up, so equal profiles skip both lcms2 and the clamping
    // below.
    if (space_ == space || space_->sameProfileAs(*space)) {
        result.components_ = components_;
        return result;
    }
    cmsUInt32Number inFormat = 0, outFormat = 0;
    double inScale = 1.0, outScale = 1.0;
    if (!lcmsDoubleFormat(space_->model(), &inFormat, &inScale)
        || !lcmsDoubleFormat(space->model(), &outFormat, &outScale))
        return std::nullopt;
    // Same intent and flags as the picture transforms, so swatches match the pictures.
    const std::shared_ptr<void> transform =
        sharedLcmsTransform(*space_, inFormat, *space, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (!transform)
        return std::nullopt;
    double in[kMaxComponents] = {};
    double out[kMaxComponents] = {};
    // For CMYK, 0.5 goes in as 50, and an output of 50 is divided back to 0.5; Gray and RGB keep
    // their values.
    for (int i = 0; i < componentCount(); ++i)
        in[i] = components_[size_t(i)] * inScale;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform.get()), in, out, 1);
    // Floating-point transforms are unbounded; a colour outside the target gamut is clipped.
    for (int i = 0; i < result.componentCount(); ++i)
        result.components_[size_t(i)] = std::clamp(out[i] / outScale, 0.0, 1.0);
    return result;
}

bool operator==(const Color& a, const Color& b)
{
    // Two colours without a space pass this test and are compared by value; one with a space never
    // equals one without.
    if (a.space_ != b.space_ && !(a.space_ && b.space_ && a.space_->sameProfileAs(*b.space_)))
        return false;
    return a.components_ == b.components_ && a.alpha_ == b.alpha_;
}

} // namespace lumora::gfx
